// Data-update actions: a timing table for the pointer, size and rectangle tweens (each run on
// a copy too; reverses as their own rows), the instant writers and bit flags, the owner kept
// alive by the action, and the frame and speed setters.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ActionTest.h"
#include "engine/actions/Actions.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "library/actions/DataUpdateActions.h"

using namespace engine;
using namespace tavishe;
using namespace libtest;

namespace {

// Checks actions that write into plain variables or into a node's own properties, in two ways.
// Tweens and instant writers are mostly driven by hand: the test starts the action on a node,
// calls update or step itself and stops it, so no scheduler is involved and each written value can
// be read straight away. Where lifetime or interplay matters, the action runs on a node of the
// live scene and whole frames of 1/64 s are stepped, which keeps expected values exact.
class ActionsData : public ActionTest {};

// Holds the variables the pointer tweens write to. An action keeps the bare address of one member,
// so the Store has to outlive the action made from it.
struct Store {
    float f = 0;
    int32_t i = 0;
    uint32_t u = 0;
    Point p;
};

struct Sample {
    float t;
    float expected;
};

// One row of the timing table. makeAction receives the Store so that the action points into the
// very instance that prepare fills and probe reads. probe turns whatever was written into a float,
// so rows of different types share one comparison.
struct TweenCase {
    std::string name;
    std::function<void(Store&, Node*)> prepare;  // the state before the action starts
    std::function<FiniteTimeAction*(Store&)> makeAction;
    std::function<float(const Store&, Node*)> probe;
    float atStart;
    std::vector<Sample> samples;
};

// Drives one action by hand from start to stop on a fresh sprite. prepare runs before the start,
// which also wipes out what an earlier run on the same store left behind. The check against
// atStart shows that starting alone writes nothing: a tween from 0 to 1 over a variable holding 42
// still reads 42 until the first update.
void runTween(const TweenCase& c, Store& store, FiniteTimeAction* action, const char* which)
{
    SCOPED_TRACE(c.name + " (" + which + ")");
    Ref<Sprite> sprite = Sprite::create();
    c.prepare(store, sprite.get());
    action->startWithTarget(sprite.get());
    EXPECT_FLOAT_EQ(c.probe(store, sprite.get()), c.atStart) << "at start";
    for (const Sample& s : c.samples) {
        // The argument is progress from 0 to 1, not seconds, so the duration given at creation
        // plays no part here.
        action->update(s.t);
        EXPECT_FLOAT_EQ(c.probe(store, sprite.get()), s.expected) << "t = " << s.t;
    }
    action->stop();
}

// Counts the calls that reach setDisplayFrame. That tells a skipped call apart from one that sets
// an equal frame, which the sprite's look alone could not show.
class CountingSprite : public Sprite {
public:
    static CountingSprite* create()
    {
        return createAutoreleased<CountingSprite>(&CountingSprite::init);
    }
    void setDisplayFrame(SpriteFrame* frame) override
    {
        ++frameSets;
        Sprite::setDisplayFrame(frame);
    }
    int frameSets = 0;
};

}  // namespace

TEST_F(ActionsData, TweenTimingTable)
{
    // Builds the prepare step for the pointer rows. The point is set to (-1, -1) whatever the
    // arguments are, which is why the point rows pass zeros and still expect -1 at the start.
    auto set = [](float f, int32_t i, uint32_t u) {
        return [f, i, u](Store& s, Node*) {
            s.f = f;
            s.i = i;
            s.u = u;
            s.p = Point(-1, -1);
        };
    };
    auto f = [](const Store& s, Node*) { return s.f; };
    auto i = [](const Store& s, Node*) { return float(s.i); };
    auto u = [](const Store& s, Node*) { return float(s.u); };
    auto px = [](const Store& s, Node*) { return s.p.x; };
    auto py = [](const Store& s, Node*) { return s.p.y; };
    auto sized = [](Store&, Node* n) { n->setContentSize(Size(3, 3)); };
    auto width = [](const Store&, Node* n) { return n->getContentSize().width; };
    auto height = [](const Store&, Node* n) { return n->getContentSize().height; };
    // The cast from Node to Sprite here and in the probes below holds because runTween passes in a
    // Sprite for every row.
    auto rectAt = [](Store&, Node* n) { static_cast<Sprite*>(n)->setTextureRect(Rect(5, 6, 1, 1)); };
    auto rx = [](const Store&, Node* n) { return static_cast<Sprite*>(n)->getTextureRect().origin.x; };
    auto ry = [](const Store&, Node* n) { return static_cast<Sprite*>(n)->getTextureRect().origin.y; };
    auto rw = [](const Store&, Node* n) { return static_cast<Sprite*>(n)->getTextureRect().size.width; };
    auto rh = [](const Store&, Node* n) { return static_cast<Sprite*>(n)->getTextureRect().size.height; };

    // Integer rows pin down truncation toward zero rather than rounding. From 0 to 10 at 0.95
    // gives 9.5, stored as 9; from -10 to 10 at 0.26 gives -4.8, stored as -4, where rounding down
    // would store -5. The unsigned row from 10 to 0 at 0.05 gives 9.5, stored as 9.
    const std::vector<TweenCase> cases = {
        {"float 0 to 1", set(42, 0, 0),
         [](Store& s) { return CCUpdateDataFloatInterval::create(1, nullptr, &s.f, 0, 1); }, f, 42,
         {{0, 0}, {0.5f, 0.5f}, {1, 1}}},
        {"float reversed", set(42, 0, 0),
         [](Store& s) { return CCUpdateDataFloatInterval::create(1, nullptr, &s.f, 0, 1)->reverse(); }, f, 42,
         {{0, 1}, {0.5f, 0.5f}, {1, 0}}},
        {"int 0 to 10 truncates", set(0, 42, 0),
         [](Store& s) { return CCUpdateDataIntInterval::create(1, nullptr, &s.i, 0, 10); }, i, 42,
         {{0, 0}, {0.5f, 5}, {0.95f, 9}, {1, 10}}},
        {"int -10 to 10 truncates toward zero", set(0, 42, 0),
         [](Store& s) { return CCUpdateDataIntInterval::create(1, nullptr, &s.i, -10, 10); }, i, 42,
         {{0, -10}, {0.26f, -4}, {0.5f, 0}, {0.74f, 4}, {1, 10}}},
        {"int reversed", set(0, 42, 0),
         [](Store& s) { return CCUpdateDataIntInterval::create(1, nullptr, &s.i, 0, 10)->reverse(); }, i, 42,
         {{0, 10}, {0.95f, 0}, {1, 0}}},
        {"uint 10 down to 0 never wraps", set(0, 0, 42),
         [](Store& s) { return CCUpdateDataUIntInterval::create(1, nullptr, &s.u, 10, 0); }, u, 42,
         {{0, 10}, {0.05f, 9}, {0.5f, 5}, {0.99f, 0}, {1, 0}}},
        {"uint reversed", set(0, 0, 42),
         [](Store& s) { return CCUpdateDataUIntInterval::create(1, nullptr, &s.u, 10, 0)->reverse(); }, u, 42,
         {{0, 0}, {0.5f, 5}, {1, 10}}},
        {"point x", set(0, 0, 0),
         [](Store& s) { return CCUpdateDataCCPInterval::create(1, nullptr, &s.p, Point(0, 0), Point(10, 20)); }, px,
         -1, {{0, 0}, {0.5f, 5}, {1, 10}}},
        {"point y reversed", set(0, 0, 0),
         [](Store& s) {
             // Reversing swaps the end points, so y runs from 20 to 0 and halfway is 10 in both
             // directions.
             return CCUpdateDataCCPInterval::create(1, nullptr, &s.p, Point(0, 0), Point(10, 20))->reverse();
         },
         py, -1, {{0, 20}, {0.5f, 10}, {1, 0}}},
        {"content width", sized, [](Store&) { return CCUpdateContentSize::create(1, Size(10, 10), Size(30, 50)); },
         width, 3, {{0, 10}, {0.5f, 20}, {1, 30}}},
        {"content height", sized, [](Store&) { return CCUpdateContentSize::create(1, Size(10, 10), Size(30, 50)); },
         height, 3, {{0, 10}, {0.5f, 30}, {1, 50}}},
        {"texture rect x", rectAt,
         [](Store&) { return CCUpdateTextureRect::create(1, Rect(0, 0, 10, 10), Rect(20, 40, 30, 50)); }, rx, 5,
         {{0, 0}, {0.5f, 10}, {1, 20}}},
        {"texture rect height", rectAt,
         [](Store&) { return CCUpdateTextureRect::create(1, Rect(0, 0, 10, 10), Rect(20, 40, 30, 50)); }, rh, 1,
         {{0, 10}, {0.5f, 30}, {1, 50}}},
        {"texture size keeps x", rectAt,
         [](Store&) { return CCUpdateTextureSize::create(1, Size(10, 10), Size(30, 50)); }, rx, 5,
         {{0, 5}, {0.5f, 5}, {1, 5}}},
        {"texture size keeps y", rectAt,
         [](Store&) { return CCUpdateTextureSize::create(1, Size(10, 10), Size(30, 50)); }, ry, 6,
         {{0, 6}, {0.5f, 6}, {1, 6}}},
        {"texture size width", rectAt,
         [](Store&) { return CCUpdateTextureSize::create(1, Size(10, 10), Size(30, 50)); }, rw, 1,
         {{0, 10}, {0.5f, 20}, {1, 30}}},
    };

    for (const TweenCase& c : cases) {
        // Declared before the action, so it is destroyed after it. The rows pass no owner, which
        // leaves this scope alone to keep the written address valid.
        Store store;
        Ref<FiniteTimeAction> action = c.makeAction(store);
        ASSERT_NE(action.get(), nullptr) << c.name;
        runTween(c, store, action.get(), "original");
        // The copy is taken after the original has run and stopped, and it must still carry the
        // same pointer and end points. copy() hands over a reference, which is given back once the
        // second run is done.
        auto* copy = static_cast<FiniteTimeAction*>(action->copy());
        ASSERT_NE(copy, nullptr) << c.name;
        // Compares the dynamic types through the dereferenced pointers. A copy made by a base
        // class would pass the null check but fail here.
        EXPECT_EQ(typeid(*copy), typeid(*action)) << c.name;
        runTween(c, store, copy, "copy");
        copy->release();
    }
}

TEST_F(ActionsData, UnsignedTweenDownToZeroStaysInRangeAtEveryStep)
{
    // Starts at 7, inside the allowed range but at neither end point. Going from 10 down to 0 is
    // the risky direction for unsigned arithmetic: 0 - 10 in uint32_t wraps to 4294967286, and the
    // bound of 10 in the loop would catch a value spoiled by that at any of the 1001 steps.
    uint32_t value = 7;
    Ref<CCUpdateDataUIntInterval> tween = CCUpdateDataUIntInterval::create(1, nullptr, &value, 10, 0);
    Ref<Node> node = Node::create();
    tween->startWithTarget(node.get());
    for (int k = 0; k <= 1000; ++k) {
        tween->update(k / 1000.f);
        ASSERT_LE(value, 10u) << k;
    }
    EXPECT_EQ(value, 0u);
}

TEST_F(ActionsData, TweenKeepsItsOwnerAliveUntilTheActionIsGone)
{
    bool destroyed = false;
    // Created with one reference, held by the test. Once that is released below, the action is
    // what keeps the object alive, so reading owner->value later is valid only while the action
    // still exists.
    auto* owner = new TrackedObject(&destroyed);
    Node* node = addNode(Point());
    // Half a second is 32 frames. After the first 16 the tween from 0 to 2 stands at 1.
    node->runAction(CCUpdateDataFloatInterval::create(0.5f, owner, &owner->value, 0, 2));
    owner->release();  // nobody else holds it now
    seconds(0.25f);
    EXPECT_FALSE(destroyed);
    EXPECT_FLOAT_EQ(owner->value, 1);
    seconds(0.25f);
    // The last step wrote through the pointer; the finished action then let go of its owner.
    frames(1);
    EXPECT_TRUE(destroyed);
}

TEST_F(ActionsData, InstantWritersAndBitFlags)
{
    struct Values {
        bool b = false;
        int32_t i = 0;
        uint32_t u = 0;
        float f = 0;
        Point p;
        uint32_t bits = 0x10;
    } v;
    Ref<Node> node = Node::create();
    // Takes an instant action through its whole life without a running scene. A step of zero
    // seconds must be enough to finish it, because its work doesn't depend on elapsed time.
    auto run = [&node](FiniteTimeAction* a) {
        a->startWithTarget(node.get());
        a->step(0);
        EXPECT_TRUE(a->isDone());
        a->stop();
    };
    run(CCUpdateDataBool::create(nullptr, &v.b, true));
    run(CCUpdateDataInt::create(nullptr, &v.i, -7));
    // Lies above 2147483647, the largest int32_t, so the upper half of the unsigned range is
    // covered.
    run(CCUpdateDataUInt::create(nullptr, &v.u, 4000000000u));
    run(CCUpdateDataFloat::create(nullptr, &v.f, 2.5f));
    run(CCUpdateDataCCP::create(nullptr, &v.p, Point(3, 4)));
    EXPECT_TRUE(v.b);
    EXPECT_EQ(v.i, -7);
    EXPECT_EQ(v.u, 4000000000u);
    EXPECT_FLOAT_EQ(v.f, 2.5f);
    EXPECT_EQ(v.p, Point(3, 4));

    // Setting the same bits twice separates OR from toggling or adding. From 0x10, OR with 0x3
    // gives 0x13 both times, whereas a toggle would return to 0x10 and an addition would reach
    // 0x16.
    run(CCUpdateDataSetBitFlag::create(nullptr, &v.bits, 0x3));
    run(CCUpdateDataSetBitFlag::create(nullptr, &v.bits, 0x3));
    EXPECT_EQ(v.bits, 0x13u);
    run(CCUpdateDataResetBitFlag::create(nullptr, &v.bits, 0x1));
    EXPECT_EQ(v.bits, 0x12u);
    // Bit 0x100 isn't set, so clearing it must change nothing. A toggle would switch it on.
    run(CCUpdateDataResetBitFlag::create(nullptr, &v.bits, 0x100));
    EXPECT_EQ(v.bits, 0x12u);

    // A copy writes the same value through the same pointer.
    v.i = 0;
    Ref<CCUpdateDataInt> writer = CCUpdateDataInt::create(nullptr, &v.i, 9);
    // The original is never started, so the 9 read below can only have been written by the copy.
    CCUpdateDataInt* copy = writer->copy();
    run(copy);
    copy->release();
    EXPECT_EQ(v.i, 9);
}

TEST_F(ActionsData, DisplayFrameOnlyWhenTheSpriteShowsAnotherOne)
{
    // The two frames share a null texture and differ only in the x of their rectangle, 0 against
    // 10, so the rectangle alone must tell them apart.
    Ref<SpriteFrame> shown = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 10, 10));
    Ref<SpriteFrame> other = SpriteFrame::createWithTexture(nullptr, Rect(10, 0, 10, 10));
    CountingSprite* sprite = addNode<CountingSprite>(Point());
    sprite->setDisplayFrame(shown.get());
    ASSERT_EQ(sprite->frameSets, 1);

    // A new object with the same texture and rectangle as the frame on show. The count staying at
    // 1 proves that frames are compared by content, not by address.
    sprite->runAction(CCUpdateDisplayFrame::create(SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 10, 10))));
    frames(1);
    EXPECT_EQ(sprite->frameSets, 1);

    SpriteFrameCache::getInstance()->addSpriteFrame(other.get(), "lib.actions.other");
    sprite->runAction(CCUpdateDisplayFrame::createWithSpriteFrameName("lib.actions.other"));
    frames(1);
    EXPECT_EQ(sprite->frameSets, 2);
    EXPECT_TRUE(sprite->isFrameDisplayed(other.get()));

    // Unknown names and targets that are no sprites: nothing happens.
    sprite->runAction(CCUpdateDisplayFrame::createWithSpriteFrameName("lib.actions.missing"));
    Node* plain = addNode(Point());
    plain->runAction(CCUpdateDisplayFrame::create(shown.get()));
    frames(1);
    EXPECT_EQ(sprite->frameSets, 2);
    EXPECT_EQ(plain->numberOfRunningActions(), 0u);
}

TEST_F(ActionsData, UpdateSpeedOnlyTouchesSpeedActions)
{
    Node* node = addNode(Point());
    // The inner action repeats forever, so the Speed stays on the node and the raw pointer can
    // still be read after the frames below.
    Speed* speed = Speed::create(RepeatForever::create(RotateBy::create(1, 90)), 1);
    node->runAction(speed)->setTag(5);
    Action* move = node->runAction(MoveBy::create(1, Point(64, 0)));
    move->setTag(6);
    // Three cases: tag 5 finds a Speed, tag 6 finds a plain move, and tag 99 finds nothing. They
    // are added after the actions they look for, whose tags must be set by then.
    node->runAction(CCUpdateSpeed::create(5, 2.5f));
    node->runAction(CCUpdateSpeed::create(6, 3));
    node->runAction(CCUpdateSpeed::create(99, 3));
    frames(1);
    EXPECT_FLOAT_EQ(speed->getSpeed(), 2.5f);
    // The move covers 64 points in 64 frames, one per frame. Had the factor of 3 reached it, x
    // would run ahead of 1 and 2 here.
    EXPECT_FLOAT_EQ(node->getPositionX(), 1);
    frames(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 2);
}
