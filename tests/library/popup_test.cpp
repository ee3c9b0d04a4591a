/*
 * Follows SimplePopup through showing, dismissing, input handling and removal, together with the
 * shared queue that makes popups take turns. A popup is added hidden to the running scene; show()
 * and dismiss() take an optional animation and a flag that chooses between running directly and
 * joining the queue. Nothing plays until frames are stepped, and the recorder, acting as delegate,
 * logs each report with its popup's name and frame number. The tests compare that log, the popup's
 * flags and the queue length after a given number of frames.
 */
#include <string>
#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/director/Director.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "library/popup/SimplePopup.h"
#include "support/EngineTest.h"
#include "support/SceneTest.h"

using namespace engine;
using tavishe::SimplePopup;
using tavishe::SimplePopupActionManager;

namespace {

// A popup with one button (tag 7) in its own menu, one step more urgent than itself.
class TestPopup : public SimplePopup {
public:
    // Shared by all instances and therefore set back to zero before each test. It reveals whether
    // a popup really died or is still held somewhere.
    static int destroyed;
    static TestPopup* create(const std::string& name)
    {
        return createAutoreleased<TestPopup>([&name](TestPopup* p) {
            // The name is set before init() so that any report can already be matched to its
            // popup.
            p->m_name = name;
            return p->init();
        });
    }
    ~TestPopup() override { ++destroyed; }
    bool init() override
    {
        // The base goes first because the touch priority read further down belongs to it.
        if (!SimplePopup::init()) return false;
        // The popup is its own target: a press goes to SimplePopup::menu, which passes the item on
        // to the delegate.
        button = MenuItem::create(this, sel(&SimplePopup::menu));
        button->setContentSize(Size(100, 100));
        button->setPosition(Point(500, 500));
        button->setTag(7);
        Menu* menu = Menu::create(button, nullptr);
        // Lower numbers are served first. The popup sits at -129, so its menu at -130 sees a touch
        // before the popup swallows it.
        menu->setTouchPriority(getTouchPriority() - 1);
        addChild(menu);
        // Being a child is not enough: the popup switches the menu on and off through this
        // reference when it shows and dismisses.
        setMenu(menu);
        return true;
    }
    MenuItem* button = nullptr;
    std::string m_name;
};
int TestPopup::destroyed = 0;

// Every report, with the frame it came in.
class Recorder : public tavishe::SimplePopupDelegate {
public:
    void onSimplePopupMenuTouched(SimplePopup* p, MenuItem* item) override
    {
        // A missing item is logged as -1 instead of being dereferenced.
        log(p, "menu " + std::to_string(item ? item->getTag() : -1));
    }
    // Cuts the six decimals of to_string to two, so 0.1 becomes "0.10". This holds for durations
    // below ten seconds.
    void onSimplePopupShow(SimplePopup* p, float d) override { log(p, "show " + std::to_string(d).substr(0, 4)); }
    void onSimplePopupShowFinished(SimplePopup* p) override { log(p, "shown"); }
    void onSimplePopupDismiss(SimplePopup* p, float d) override
    {
        log(p, "dismiss " + std::to_string(d).substr(0, 4));
    }
    void onSimplePopupDismissFinished(SimplePopup* p) override
    {
        log(p, "dismissed");
        // Must come after the log call, which reads the popup's name: removal may drop the last
        // reference and destroy it.
        if (removeOnDismissed) p->removeFromParentAndCleanup(true);
    }
    void onSimplePopupKeyBackClicked(SimplePopup* p) override { log(p, "back"); }
    void onSimplePopupTouchBegan(SimplePopup* p, Touch*) override { log(p, "touch"); }

    struct Event {
        std::string who;
        std::string what;
        unsigned frame;
    };
    std::vector<Event> events;
    bool removeOnDismissed = false;

    std::vector<std::string> whats() const
    {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.who + ":" + e.what);
        return out;
    }
    // Gives the frame of the first match only. Zero stands for "never reported", which tests use
    // to prove that something did not happen.
    unsigned frameOf(const std::string& who, const std::string& what) const
    {
        for (const auto& e : events)
            if (e.who == who && e.what == what) return e.frame;
        return 0;
    }

private:
    void log(SimplePopup* p, const std::string& what)
    {
        // The downcast is valid only because the popups given this delegate are all TestPopup
        // objects.
        events.push_back({static_cast<TestPopup*>(p)->m_name, what, Director::getInstance()->getTotalFrames()});
    }
};


// A tap target of the scene below, in an ordinary menu at the engine's default priority.
class SceneButton : public Object {
public:
    void pressed(Object*) { ++presses; }
    int presses = 0;
};

class PopupTest : public LogicSceneTest {
protected:
    void SetUp() override
    {
        LogicSceneTest::SetUp();
        // Popups left in the scene die during teardown, after a test's own checks, so the count
        // has to start afresh here.
        TestPopup::destroyed = 0;
    }
    void TearDown() override
    {
        // The queue is a singleton and would carry over into the next test, where several checks
        // expect none to exist. It goes before the scene and its popups do.
        SimplePopupActionManager::purgeForTests();
        LogicSceneTest::TearDown();
    }

    // The returned pointer is not retained; the scene's child list keeps the popup alive. Tests
    // that remove a popup and still look at it hold a Ref of their own.
    TestPopup* addPopup(const std::string& name)
    {
        TestPopup* p = TestPopup::create(name);
        p->setDelegate(&recorder);
        scene->addChild(p);
        return p;
    }
    static TouchDispatcher* touches() { return Director::getInstance()->getTouchDispatcher(); }
    // Looks the queue up without creating it, so a test can check that nobody has needed one yet.
    static SimplePopupActionManager* manager() { return SimplePopupActionManager::getInstanceIfExists(); }

    Recorder recorder;
};

}  // namespace

TEST_F(PopupTest, NewPopupIsHiddenUnregisteredAndWithoutQueue)
{
    TestPopup* p = addPopup("a");
    EXPECT_FALSE(p->isVisible());
    EXPECT_FALSE(p->getIsShowing());
    EXPECT_FALSE(p->getIsShowActionRunning());
    EXPECT_FALSE(p->getIsDismissActionRunning());
    EXPECT_EQ(p->getTouchPriority(), -129);
    EXPECT_FALSE(touches()->isRegistered(static_cast<TargetedTouchDelegate*>(p)));
    EXPECT_EQ(p->getSimplePopupActionManager(), nullptr);

    // Direct calls make no shared queue.
    p->show(nullptr, false);
    run(2);
    p->dismiss(nullptr, false);
    run(2);
    EXPECT_EQ(manager(), nullptr);
    EXPECT_EQ(p->getSimplePopupActionManager(), nullptr);

    // The popup was dismissed above, so this show is accepted. The queue is created during the
    // call itself, before another frame runs.
    p->show(nullptr, true);
    ASSERT_NE(manager(), nullptr);
    EXPECT_EQ(p->getSimplePopupActionManager(), manager());
}

// Without an animation the duration is 0, and a single step carries the popup from hidden to fully
// usable, with menu, back key and touches all on.
TEST_F(PopupTest, DirectShowWithoutAnimationRunsEveryPhaseInOneFrame)
{
    TestPopup* p = addPopup("a");
    EXPECT_EQ(p->show(nullptr, false), 0.f);
    EXPECT_FALSE(p->getMenu()->isEnabled());  // off until the show finishes
    step();
    EXPECT_EQ(recorder.whats(), (std::vector<std::string>{"a:show 0.00", "a:shown"}));
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(p->getIsShowing());
    EXPECT_FALSE(p->getIsShowActionRunning());
    EXPECT_TRUE(p->getMenu()->isEnabled());
    EXPECT_TRUE(p->isKeypadEnabled());
    EXPECT_TRUE(touches()->isRegistered(static_cast<TargetedTouchDelegate*>(p)));
    EXPECT_EQ(touches()->getPriority(static_cast<TargetedTouchDelegate*>(p)), -129);
}

TEST_F(PopupTest, ShowAnimationPhasesAndFlags)
{
    TestPopup* p = addPopup("a");
    // The return value is the animation's duration, which lets a caller time other work to it.
    EXPECT_FLOAT_EQ(p->show(DelayTime::create(0.1f), false), 0.1f);
    step();
    EXPECT_EQ(recorder.whats(), (std::vector<std::string>{"a:show 0.10"}));
    EXPECT_TRUE(p->getIsShowing());
    EXPECT_TRUE(p->getIsShowActionRunning());
    EXPECT_FALSE(p->getMenu()->isEnabled());
    // The popup already counts as showing, but its menu and back key stay off until the animation
    // has ended.
    EXPECT_FALSE(p->isKeypadEnabled());
    run(10);
    EXPECT_EQ(recorder.whats().back(), "a:shown");
    EXPECT_FALSE(p->getIsShowActionRunning());

    EXPECT_FLOAT_EQ(p->dismiss(DelayTime::create(0.1f), false), 0.1f);
    step();
    // Showing ends as soon as the dismissal starts, while the popup stays visible and registered
    // for touches until the animation is over. Only then is it hidden and unregistered.
    EXPECT_FALSE(p->getIsShowing());
    EXPECT_TRUE(p->getIsDismissActionRunning());
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(touches()->isRegistered(static_cast<TargetedTouchDelegate*>(p)));
    run(10);
    EXPECT_EQ(recorder.whats().back(), "a:dismissed");
    EXPECT_FALSE(p->isVisible());
    EXPECT_FALSE(p->getIsDismissActionRunning());
    EXPECT_FALSE(p->isKeypadEnabled());
    EXPECT_FALSE(touches()->isRegistered(static_cast<TargetedTouchDelegate*>(p)));
    EXPECT_EQ(p->getParent(), scene);  // the delegate removes it, not the popup
}

TEST_F(PopupTest, ShowIsRefusedWhileShowingAndLeavesTheMenuAlone)
{
    TestPopup* p = addPopup("a");
    p->show(nullptr, false);
    step();
    ASSERT_TRUE(p->getMenu()->isEnabled());
    // A refused show returns 0, just like an accepted one without animation, so the value alone
    // does not tell them apart. The refusal also leaves the enabled menu on.
    EXPECT_EQ(p->show(DelayTime::create(1), false), 0.f);
    EXPECT_EQ(p->show(DelayTime::create(1), true), 0.f);
    EXPECT_TRUE(p->getMenu()->isEnabled());
    // The refusal comes before the queue is touched, so even the queued variant did not create
    // one.
    EXPECT_EQ(manager(), nullptr);
    run(3);
    EXPECT_EQ(recorder.events.size(), 2u);
}

// Whether a show is refused depends on the popup's state at the time of the call. Neither entry
// has started when the second is added, so both are accepted, and the second later plays on a
// popup that is already showing.
TEST_F(PopupTest, TwoQueuedShowsBeforeTheFirstStartsAreBothAccepted)
{
    TestPopup* p = addPopup("a");
    EXPECT_FLOAT_EQ(p->show(DelayTime::create(0.05f), true), 0.05f);
    EXPECT_FLOAT_EQ(p->show(DelayTime::create(0.05f), true), 0.05f);
    EXPECT_EQ(manager()->queuedCount(), 2u);
    run(20);
    EXPECT_EQ(recorder.whats(), (std::vector<std::string>{"a:show 0.05", "a:shown", "a:show 0.05", "a:shown"}));
}

TEST_F(PopupTest, QueueMakesOneTransitionPerFrame)
{
    TestPopup* a = addPopup("a");
    TestPopup* b = addPopup("b");
    TestPopup* c = addPopup("c");
    a->show(nullptr, true);
    b->show(DelayTime::create(0.1f), true);
    c->show(nullptr, true);
    // Taken before any frame runs; the frame numbers at the end are measured from here.
    const unsigned start = director()->getTotalFrames();

    // Frame 1 hands a over; frame 2 steps it (all its phases) and finds it done.
    step();
    EXPECT_TRUE(recorder.events.empty());
    // The per-popup lookup returns the current action only if it belongs to that popup, and null
    // for the others.
    EXPECT_EQ(manager()->getCurrentAction(), manager()->getCurrentActionForPopup(a));
    step();
    EXPECT_EQ(recorder.whats(), (std::vector<std::string>{"a:show 0.00", "a:shown"}));
    EXPECT_EQ(manager()->getCurrentAction(), nullptr);
    // Frame 3 hands b over, frame 4 starts it.
    step();
    EXPECT_EQ(recorder.events.size(), 2u);
    EXPECT_NE(manager()->getCurrentActionForPopup(b), nullptr);
    EXPECT_EQ(manager()->getCurrentActionForPopup(a), nullptr);
    step();
    EXPECT_EQ(recorder.whats().back(), "b:show 0.10");
    // A waiting popup is untouched: its flags change when its own entry starts, not when it is
    // queued.
    EXPECT_FALSE(c->getIsShowing());
    run(20);

    // The frame counter moves on after each frame's tick.
    EXPECT_EQ(recorder.frameOf("a", "show 0.00"), start + 1);
    // The fourth frame carries the number start + 3, since the counter still shows the previous
    // value while a frame's tick is running.
    EXPECT_EQ(recorder.frameOf("b", "show 0.10"), start + 3);
    // c is handed over the frame after b was found done, and starts one frame later.
    EXPECT_EQ(recorder.frameOf("c", "show 0.00"), recorder.frameOf("b", "shown") + 2);
    EXPECT_TRUE(c->getIsShowing());
}

// An empty queue takes itself off the scheduler and does not tick for nothing. Each addition must
// therefore be able to schedule it again, or a later entry would wait forever.
TEST_F(PopupTest, QueueStopsItsFramesWhenEmptyAndResumesOnTheNextAddition)
{
    TestPopup* a = addPopup("a");
    a->show(nullptr, true);
    Scheduler* scheduler = director()->getScheduler();
    EXPECT_TRUE(scheduler->hasUpdate(manager()));
    // Handing over and finishing an action without duration takes two frames; the third is spare.
    run(3);
    EXPECT_EQ(manager()->queuedCount(), 0u);
    EXPECT_FALSE(scheduler->hasUpdate(manager()));

    a->dismiss(nullptr, true);
    EXPECT_TRUE(scheduler->hasUpdate(manager()));
    run(3);
    EXPECT_EQ(recorder.whats().back(), "a:dismissed");
    EXPECT_FALSE(scheduler->hasUpdate(manager()));
}

// A dismissal does not require a previous show: both reports arrive and the popup ends up hidden
// with its menu off.
TEST_F(PopupTest, DismissOfANeverShownPopupRunsItsPhases)
{
    TestPopup* p = addPopup("a");
    EXPECT_EQ(p->dismiss(nullptr, false), 0.f);
    step();
    EXPECT_EQ(recorder.whats(), (std::vector<std::string>{"a:dismiss 0.00", "a:dismissed"}));
    EXPECT_FALSE(p->isVisible());
    EXPECT_FALSE(p->getMenu()->isEnabled());
}

TEST_F(PopupTest, DismissRefusalFollowsTheRunningDismissOnly)
{
    TestPopup* p = addPopup("a");
    p->show(nullptr, false);
    step();

    // Two queued dismisses while the first still waits: both accepted.
    EXPECT_FLOAT_EQ(p->dismiss(DelayTime::create(0.1f), true), 0.1f);
    EXPECT_FLOAT_EQ(p->dismiss(DelayTime::create(0.1f), true), 0.1f);
    EXPECT_EQ(manager()->queuedCount(), 2u);
    run(2);  // the first one runs now
    ASSERT_TRUE(p->getIsDismissActionRunning());
    // A direct one during the running dismiss animation is refused.
    EXPECT_EQ(p->dismiss(DelayTime::create(0.1f), false), 0.f);
    EXPECT_EQ(p->dismiss(DelayTime::create(0.1f), true), 0.f);
    // The running entry still counts as queued until it is done, so two means that the refused
    // call added nothing.
    EXPECT_EQ(manager()->queuedCount(), 2u);
    run(30);
    int dismissed = 0;
    for (const auto& w : recorder.whats()) dismissed += w == "a:dismissed";
    // The second accepted dismissal runs in full although the popup is already hidden by then, so
    // a delegate can see the final report twice.
    EXPECT_EQ(dismissed, 2);
}

TEST_F(PopupTest, MenuStaysDisabledAfterADismissalUntilTheNextShowFinishes)
{
    TestPopup* p = addPopup("a");
    p->show(nullptr, false);
    step();
    ASSERT_TRUE(p->getMenu()->isEnabled());
    p->dismiss(nullptr, false);
    // The menu goes off within the dismiss() call itself, before any frame, so a tap cannot get in
    // between.
    EXPECT_FALSE(p->getMenu()->isEnabled());
    step();
    EXPECT_EQ(recorder.whats().back(), "a:dismissed");
    EXPECT_FALSE(p->getMenu()->isEnabled());
    run(3);
    EXPECT_FALSE(p->getMenu()->isEnabled());

    p->show(DelayTime::create(0.05f), false);
    step();
    // Starting the next show is not enough to bring the menu back; it returns when the animation
    // ends.
    EXPECT_FALSE(p->getMenu()->isEnabled());
    run(5);
    EXPECT_TRUE(p->getMenu()->isEnabled());
}

TEST_F(PopupTest, QueuedShowOfAPopupThatLeftTheSceneIsDropped)
{
    TestPopup* a = addPopup("a");
    // The Ref lets b be inspected after it has left the scene.
    Ref<TestPopup> b(addPopup("b"));
    a->show(DelayTime::create(0.1f), true);
    b->show(nullptr, true);
    TestPopup* c = addPopup("c");
    c->show(nullptr, true);
    step();
    // After one step only a has been handed over, so b's show is still waiting and is dropped when
    // its turn comes. The entry for c behind it must not get stuck.
    b->removeFromParentAndCleanup(true);
    run(20);

    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(b->getIsShowing());
    EXPECT_EQ(recorder.frameOf("b", "show 0.00"), 0u);
    for (const auto& e : recorder.events) EXPECT_NE(e.who, "b");
    EXPECT_TRUE(c->getIsShowing());
    EXPECT_EQ(manager()->queuedCount(), 0u);
}

TEST_F(PopupTest, RunningQueuedActionIsDroppedWhenItsPopupLeavesTheScene)
{
    Ref<TestPopup> a(addPopup("a"));
    TestPopup* b = addPopup("b");
    a->show(DelayTime::create(1.0f), true);
    b->show(nullptr, true);
    // One frame hands the show over, the next starts it, and its full second is far from over when
    // the popup is removed.
    run(3);
    ASSERT_TRUE(a->getIsShowActionRunning());
    a->removeFromParentAndCleanup(true);
    run(4);
    // A dropped animation gives no finishing report, so a delegate cannot rely on each show being
    // followed by one.
    EXPECT_EQ(recorder.frameOf("a", "shown"), 0u);
    EXPECT_TRUE(b->getIsShowing());
    EXPECT_EQ(manager()->queuedCount(), 0u);
}

TEST_F(PopupTest, StopAllActionForPopupRemovesItsEntriesAndStopsTheCurrentOne)
{
    TestPopup* a = addPopup("a");
    TestPopup* b = addPopup("b");
    a->show(DelayTime::create(1.0f), true);
    b->show(nullptr, true);
    a->dismiss(nullptr, true);
    run(3);
    ASSERT_NE(manager()->getCurrentActionForPopup(a), nullptr);
    // Here a owns both the running show and the dismissal queued behind b. Both go, and the one
    // entry left is b's.
    manager()->stopAllActionForPopup(a);
    EXPECT_EQ(manager()->getCurrentAction(), nullptr);
    EXPECT_EQ(manager()->queuedCount(), 1u);
    run(4);
    EXPECT_EQ(recorder.frameOf("a", "shown"), 0u);
    EXPECT_EQ(recorder.frameOf("a", "dismiss 0.00"), 0u);
    EXPECT_TRUE(b->getIsShowing());
    // The action is stopped on the node as well, not merely forgotten by the queue.
    EXPECT_EQ(a->numberOfRunningActions(), 0u);

    manager()->stopAllActionForPopup(nullptr);  // ignored
    manager()->addAction(nullptr);
    // An action without a popup is refused just like a missing action, and the queue stays empty.
    manager()->addAction(DelayTime::create(1), nullptr);
    EXPECT_EQ(manager()->queuedCount(), 0u);
}

TEST_F(PopupTest, QueuedPauseBetweenPopupsAndItsRemovalWhenThePopupDies)
{
    TestPopup* a = addPopup("a");
    TestPopup* b = addPopup("b");
    a->show(nullptr, true);
    // Any action can be queued for a popup. This delay takes its turn like a show does, which
    // holds b back for half a second.
    manager()->addAction(DelayTime::create(0.5f), a);
    b->show(nullptr, true);
    run(10);
    EXPECT_TRUE(a->getIsShowing());
    EXPECT_FALSE(b->getIsShowing());  // still behind the pause
    run(40);
    EXPECT_TRUE(b->getIsShowing());

    // A pause does not hold its popup; when the popup dies the entry goes with it.
    {
        Ref<TestPopup> c(TestPopup::create("c"));
        scene->addChild(c.get());
        manager()->addAction(DelayTime::create(5), c.get());
        manager()->addAction(DelayTime::create(5), c.get());
        c->removeFromParentAndCleanup(true);
        // Leaving the scene does not clear the entries at once; both are still there because no
        // frame has run.
        EXPECT_EQ(manager()->queuedCount(), 2u);
        // Drops the reference left over from create(), so the Ref is the last one and the popup
        // dies at the closing brace.
        AutoreleasePool::instance().drain();
    }
    EXPECT_EQ(TestPopup::destroyed, 1);
    // No frame has passed since the removal, so it is the popup's destruction that cleared the
    // entries, not a tick of the queue.
    EXPECT_EQ(manager()->queuedCount(), 0u);
    run(3);  // nothing left that points at it
}

TEST_F(PopupTest, ShowForCallFuncQueuesFromARunningSequence)
{
    TestPopup* a = addPopup("a");
    TestPopup* b = addPopup("b");
    // The last argument of CallFuncO is handed to showForCallFunc as the show animation, so a
    // popup can be opened from the middle of another node's sequence.
    a->runAction(Sequence::create(DelayTime::create(0.05f),
                                  CallFuncO::create(b, sel(&SimplePopup::showForCallFunc), DelayTime::create(0.05f)),
                                  nullptr));
    run(5);
    // The queue exists now although the test never passed the queued flag: this route always goes
    // through it.
    ASSERT_NE(manager(), nullptr);
    run(10);
    EXPECT_TRUE(b->getIsShowing());
    // With null in place of an animation the dismissal is immediate, but it still waits its turn
    // in the queue.
    b->runAction(CallFuncO::create(b, sel(&SimplePopup::dismissForCallFunc), nullptr));
    run(5);
    EXPECT_EQ(recorder.whats().back(), "b:dismissed");
}

TEST_F(PopupTest, PopupSwallowsTouchesAboveTheSceneMenuAndItsOwnMenuGetsThemFirst)
{
    SceneButton target;
    MenuItem* below = MenuItem::create(&target, sel(&SceneButton::pressed));
    below->setContentSize(Size(100, 100));
    below->setPosition(Point(200, 200));
    scene->addChild(Menu::create(below, nullptr));
    TestPopup* p = addPopup("a");
    step();

    // A control tap: it proves the scene's button works while the popup is hidden, so the
    // unchanged count later on is the popup's doing.
    harness().tap(1, Point(200, 200));
    EXPECT_EQ(target.presses, 1);

    p->show(DelayTime::create(0.1f), false);
    step();
    // During the show animation the popup's own button is off: the popup swallows the tap.
    harness().tap(1, Point(500, 500));
    EXPECT_EQ(recorder.whats().back(), "a:touch");
    run(10);

    harness().tap(1, Point(200, 200));
    EXPECT_EQ(target.presses, 1);
    EXPECT_EQ(recorder.whats().back(), "a:touch");
    // The same spot that was swallowed during the animation now reaches the button, because the
    // menu was switched on when the show finished.
    harness().tap(1, Point(500, 500));
    EXPECT_EQ(recorder.whats().back(), "a:menu 7");

    p->dismiss(nullptr, false);
    step();
    // Once dismissed, the popup no longer takes touches and the scene's button responds again.
    harness().tap(1, Point(200, 200));
    EXPECT_EQ(target.presses, 2);
    harness().tap(1, Point(500, 500));
    EXPECT_NE(recorder.whats().back(), "a:menu 7");
}

TEST_F(PopupTest, BackKeyIsReportedOnlyWhileShown)
{
    TestPopup* p = addPopup("a");
    p->show(DelayTime::create(0.1f), false);
    step();
    harness().back();
    // The back key left no entry, since the keypad is off until the show has finished.
    EXPECT_EQ(recorder.whats().back(), "a:show 0.10");
    run(10);
    harness().back();
    EXPECT_EQ(recorder.whats().back(), "a:back");
    EXPECT_TRUE(p->getIsShowing());  // the popup does not close itself
    p->dismiss(nullptr, false);
    step();
    harness().back();
    // The last entry is still the dismissal, so the key press after it was not reported.
    EXPECT_EQ(recorder.whats().back(), "a:dismissed");
}

TEST_F(PopupTest, DelegateMayRemoveThePopupFromItsOwnReports)
{
    // Makes the delegate remove the popup inside its last report, while the queue is still busy
    // with that popup's action. The queue must get through this and come out empty.
    recorder.removeOnDismissed = true;
    TestPopup* p = addPopup("a");
    p->show(nullptr, true);
    run(3);
    p->dismiss(DelayTime::create(0.05f), true);
    run(10);
    EXPECT_EQ(recorder.whats().back(), "a:dismissed");
    // One destruction shows that neither the queue nor the finished action kept a reference.
    EXPECT_EQ(TestPopup::destroyed, 1);
    EXPECT_EQ(manager()->queuedCount(), 0u);
}

TEST_F(PopupTest, ShownPopupStaysModalAfterItsSceneComesBack)
{
    TestPopup* p = addPopup("a");
    p->show(nullptr, false);
    step();
    director()->pushScene(Scene::create());
    step();
    // A covered scene's popup gives up its touch registration, so it cannot swallow taps meant for
    // the scene on top.
    EXPECT_FALSE(touches()->isRegistered(static_cast<TargetedTouchDelegate*>(p)));
    director()->popScene();
    step();
    // Registration returns with the scene, without another show(), because the popup is still in
    // its shown state. The tap on an empty spot confirms that it swallows touches again.
    EXPECT_TRUE(touches()->isRegistered(static_cast<TargetedTouchDelegate*>(p)));
    harness().tap(1, Point(10, 10));
    EXPECT_EQ(recorder.whats().back(), "a:touch");
}
