// Notification centre: order, duplicates, filters, changes during a post, nesting, retention.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// Writes its name to the shared log on each call, so a test checks delivery and order by comparing
// one vector of strings.
class Listener : public Object {
public:
    Listener(Log* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void onNote(Object*)
    {
        m_log->push_back(m_name);
        // The name is logged before the action runs, so whatever a nested post records comes after
        // this entry.
        if (action) action();
    }
    void onOther(Object*) { m_log->push_back(m_name + ".other"); }
    std::function<void()> action;

private:
    Log* m_log;
    std::string m_name;
};

class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override { nc = NotificationCenter::getInstance(); }
    void TearDown() override
    {
        // Only our own registrations: the centre is shared with the rest of the process.
        for (Listener* l : listeners) {
            // Unregistering comes before the release, while the pointer still refers to a live
            // object.
            nc->removeAllObservers(l);
            l->release();
        }
    }
    // The reference from new stays with the fixture until TearDown, so a test must not release a
    // listener it got here.
    Listener* listener(const std::string& name)
    {
        auto* l = new Listener(&log, name);
        listeners.push_back(l);
        return l;
    }
    void observe(Listener* l, const std::string& name, Object* filter = nullptr)
    {
        // Registers onNote each time; a test that needs another selector calls addObserver itself.
        nc->addObserver(l, sel(&Listener::onNote), name, filter);
    }

    NotificationCenter* nc = nullptr;
    Log log;
    std::vector<Listener*> listeners;
};

TEST_F(NotificationsTest, ObserversAreCalledInRegistrationOrder)
{
    Listener* c = listener("C");
    Listener* a = listener("A");
    Listener* b = listener("B");
    observe(c, "6");
    observe(a, "6");
    observe(b, "6");
    // A second name for the same target must not add a delivery to the post of "6".
    observe(a, "7");
    nc->postNotification("6");
    EXPECT_EQ(log, (Log{"C", "A", "B"}));
}

TEST_F(NotificationsTest, RemovalDuringAPostTakesEffectAtOnceAndAddsWaitForTheNextPost)
{
    Listener* a = listener("A");
    Listener* b = listener("B");
    Listener* c = listener("C");
    Listener* d = listener("D");
    // A runs first, so at that moment B is registered but not yet called, and D is not registered
    // at all.
    a->action = [&] {
        nc->removeObserver(b, "n");
        observe(d, "n");
    };
    observe(a, "n");
    observe(b, "n");
    observe(c, "n");
    nc->postNotification("n");
    EXPECT_EQ(log, (Log{"A", "C"}));
    log.clear();
    // Without this the second post would run the removal and the add again.
    a->action = nullptr;
    nc->postNotification("n");
    // D was added during the first post and now comes last, after the survivors in their old
    // order.
    EXPECT_EQ(log, (Log{"A", "C", "D"}));
}

TEST_F(NotificationsTest, AnObserverMayRemoveItselfAndEveryoneDuringAPost)
{
    Listener* a = listener("A");
    Listener* b = listener("B");
    a->action = [&] {
        nc->removeAllObservers(a);
        nc->removeAllObservers(b);
    };
    // Both names are registered so that the removal made while "x" is posted is also seen to cover
    // "y".
    for (const char* name : {"x", "y"}) {
        observe(a, name);
        observe(b, name);
    }
    nc->postNotification("x");
    nc->postNotification("y");
    // A logs itself once and then removes both, so B is not reached for "x" and nobody is left for
    // "y".
    EXPECT_EQ(log, (Log{"A"}));
    EXPECT_FALSE(nc->isObserving(a, "y"));
}

TEST_F(NotificationsTest, AddingTheSameTargetAndNameTwiceDeliversOnce)
{
    Listener* a = listener("A");
    observe(a, "n");
    nc->addObserver(a, sel(&Listener::onOther), "n", nullptr);  // also ignored: same (target, name)
    nc->postNotification("n");
    EXPECT_EQ(log, (Log{"A"}));
}

// The numbers index the objects array in the test body: filter 1 with posted 2 registers for X and
// posts Y, which must not arrive.
struct FilterCase {
    const char* name;
    int filter;  // 0 none, 1 X, 2 Y
    int posted;  // 0 null, 1 X, 2 Y
    bool delivered;
};

class NotificationsFilter : public NotificationsTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(NotificationsFilter, FilterObjectIsMatchedByIdentity)
{
    const FilterCase& c = GetParam();
    Ref<Integer> x = Integer::create(1);
    Ref<Integer> y = Integer::create(1);  // equal value, different object
    Object* objects[] = {nullptr, x.get(), y.get()};
    observe(listener("A"), "n", objects[c.filter]);
    nc->postNotification("n", objects[c.posted]);
    EXPECT_EQ(log.size(), c.delivered ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotificationsFilter,
                         ::testing::Values(FilterCase{"filterX_postX", 1, 1, true},
                                           FilterCase{"filterX_postY", 1, 2, false},
                                           FilterCase{"filterX_postNull", 1, 0, false},
                                           FilterCase{"noFilter_postX", 0, 1, true},
                                           FilterCase{"noFilter_postY", 0, 2, true},
                                           FilterCase{"noFilter_postNull", 0, 0, true}),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST_F(NotificationsTest, NamesAreComparedByContent)
{
    observe(listener("A"), std::string("6"));
    char buffer[2] = {'6', 0};  // a different pointer with the same text
    nc->postNotification(buffer);
    EXPECT_EQ(log, (Log{"A"}));
}

TEST_F(NotificationsTest, NestedPostsFromAHandlerAreDelivered)
{
    Listener* a = listener("A");
    Listener* b = listener("B");
    Listener* c = listener("C");
    // The nested posts finish inside A's handler: A logs, "18" reaches B, "16" reaches C, and only
    // then does the outer post go on to B. That gives A, B, C, B.
    a->action = [&] {
        nc->postNotification("18");
        nc->postNotification("16");
    };
    observe(a, "dismiss");
    observe(b, "18");
    observe(c, "16");
    observe(b, "dismiss");
    nc->postNotification("dismiss");
    EXPECT_EQ(log, (Log{"A", "B", "C", "B"}));
}

TEST_F(NotificationsTest, ObserversAndFiltersAreNotRetainedAndADyingObserverIsForgotten)
{
    // Kept out of the listeners list because the test releases it itself; TearDown would otherwise
    // touch a dead object.
    auto* dying = new Listener(&log, "dying");
    Ref<Integer> filter = Integer::create(3);
    // The count is compared with this earlier reading, not with a fixed number, since it depends
    // on who else holds the integer.
    const unsigned filterRefs = filter->retainCount();
    nc->addObserver(dying, sel(&Listener::onNote), "n", filter.get());
    nc->addObserver(dying, sel(&Listener::onNote), "m", nullptr);
    // One reference remains, the one from new, although the object is registered twice.
    EXPECT_EQ(dying->retainCount(), 1u);
    EXPECT_EQ(filter->retainCount(), filterRefs);
    Listener* other = listener("other");
    observe(other, "n");

    dying->release();  // never removed itself
    // Posting the very object used as the filter means a mismatch cannot explain why the dying
    // listener stays silent.
    nc->postNotification("n", filter.get());
    nc->postNotification("m");
    EXPECT_EQ(log, (Log{"other"}));
}

TEST_F(NotificationsTest, AnObserverDestroyedByAnEarlierHandlerIsSkipped)
{
    Listener* a = listener("A");
    auto* victim = new Listener(&log, "victim");
    // This drops the victim's only reference while the post is under way and the victim's turn is
    // still to come. It too stays out of the listeners list.
    a->action = [&] { victim->release(); };
    observe(a, "n");
    observe(victim, "n");
    nc->postNotification("n");
    EXPECT_EQ(log, (Log{"A"}));
}

}  // namespace
