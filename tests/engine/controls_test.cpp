// Controls: the base's touch claims and target-action events, and the stepper's value rules,
// steps on touch, hold-to-repeat on the scheduler and its priority over scroll views.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/controls/Control.h"
#include "engine/controls/ControlStepper.h"
#include "engine/director/Director.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/labels/LabelTTF.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Texture.h"
#include "engine/views/ScrollView.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// A target that records what it is sent. For a stepper it also notes the value at the moment of
// the event, which shows that the value was already set when the event went out. The sender is
// kept as a plain pointer and not retained.
class Actions : public Object {
public:
    void onEvent(Object* sender, int event)
    {
        this->sender = sender;
        events.push_back(event);
        if (auto* s = dynamic_cast<ControlStepper*>(sender)) values.push_back(s->getValue());
    }
    // A second action on the same target, counted apart so that tests can remove one and watch the
    // other.
    void onOther(Object*, int) { ++others; }
    int count(int event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }

    Object* sender = nullptr;
    std::vector<int> events;
    std::vector<double> values;
    int others = 0;
};

Sprite* partSprite()
{
    // Four bytes per pixel, all 255: opaque white, so no image file is needed.
    const std::vector<uint8_t> px(40 * 30 * 4, 255);
    auto* t = new Texture();
    t->initWithData(px.data(), PixelFormat::RGBA8888, 40, 30, Size(40, 30));
    t->autorelease();
    return Sprite::createWithTexture(t);
}

class ControlsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        actions = adoptRef(new Actions());
        scene = Scene::create();
        parent = Node::create();
        scene->addChild(parent);
        director()->runWithScene(scene);
        // Runs a frame so the scene is active before any control is added; the tests then send
        // touches right after adding one, without another step.
        step();
    }
    void TearDown() override
    {
        // One test speeds the scheduler up to 4, which must be undone while the director can still
        // be reached.
        director()->getScheduler()->setTimeScale(1);
        EngineTest::TearDown();
    }

    // Centred at (320, 500): minus covers x 280..320, plus 320..360, y 485..515.
    ControlStepper* addStepper()
    {
        ControlStepper* s = ControlStepper::create(partSprite(), partSprite());
        s->setPosition(Point(320, 500));
        parent->addChild(s);
        return s;
    }
    // Subscribes to all events unless told otherwise. actions is held by the fixture, so it
    // outlives the test body.
    void listen(Control* c, unsigned events = kControlEventAll)
    {
        c->addTargetWithActionForControlEvents(actions.get(), sel(&Actions::onEvent), events);
    }

    Ref<Actions> actions;
    Scene* scene = nullptr;
    Node* parent = nullptr;
};

// The middles of the two 40-wide parts of a stepper placed by addStepper.
const Point kMinus(300, 500), kPlus(340, 500);

TEST_F(ControlsTest, EverySetOfTheValueSendsValueChangedAlsoWhenNothingChanges)
{
    ControlStepper* s = addStepper();
    listen(s, kControlEventValueChanged);
    s->setValue(5);
    // The second set repeats the same value on purpose: listeners must not take the event as proof
    // of a change.
    s->setValue(5);
    EXPECT_EQ(actions->count(kControlEventValueChanged), 2);
    EXPECT_EQ(actions->sender, s);
    EXPECT_EQ(actions->values, (std::vector<double>{5, 5}));
}

TEST_F(ControlsTest, TheValueIsClampedAndTheMinimumWinsAnEmptyRange)
{
    struct Case {
        // The last two rows have a maximum below the minimum. The minimum then wins whatever is
        // set: both 0.5 and 7 end as 1.
        double minimum, maximum, set, expected;
    } const cases[] = {
        {0, 100, 150, 100}, {0, 100, -5, 0}, {0, 100, 42.5, 42.5}, {10, 20, 0, 10}, {1, 0, 0.5, 1}, {1, 0, 7, 1},
    };
    for (const Case& c : cases) {
        ControlStepper* s = addStepper();
        s->setMinimumValue(c.minimum);
        s->setMaximumValue(c.maximum);
        s->setValue(c.set);
        EXPECT_EQ(s->getValue(), c.expected) << c.minimum << ".." << c.maximum << " set " << c.set;
    }
    // The order a settings screen uses: minimum, then maximum, then value; listen afterwards.
    ControlStepper* s = addStepper();
    // The maximum goes below the minimum for a moment; the value must hold at 1 and not drop to 0.
    s->setMinimumValue(1);
    s->setMaximumValue(0);
    EXPECT_EQ(s->getValue(), 1);
    listen(s);
    // Raising the minimum past the current value pulls it from 1 to 3. The listener joined after
    // the earlier calls, so just this one event is counted.
    s->setMinimumValue(3);
    EXPECT_EQ(s->getValue(), 3);
    EXPECT_EQ(actions->count(kControlEventValueChanged), 1) << "re-clamping sends to whoever listens";
}

TEST_F(ControlsTest, DefaultsAndLayout)
{
    ControlStepper* s = addStepper();
    EXPECT_EQ(s->getMinimumValue(), 0);
    EXPECT_EQ(s->getMaximumValue(), 100);
    EXPECT_EQ(s->getValue(), 0);
    EXPECT_EQ(s->getStepValue(), 1);
    EXPECT_FALSE(s->isWraps());
    EXPECT_TRUE(s->isAutorepeat());
    EXPECT_TRUE(s->isContinuous());
    EXPECT_EQ(s->getContentSize(), Size(80, 30));
    EXPECT_EQ(s->getMinusLabel()->getString(), "-");
    EXPECT_EQ(s->getPlusLabel()->getString(), "+");
    EXPECT_EQ(s->getTouchPriority(), kControlDefaultTouchPriority);
    // Asked of the dispatcher, not only of the stepper: the priority has to be registered as soon
    // as the stepper is in the running scene.
    EXPECT_EQ(director()->getTouchDispatcher()->getPriority(s), -128);
}

TEST_F(ControlsTest, ATouchStepsAtOnceAndTheEndPartsGreyOut)
{
    ControlStepper* s = addStepper();
    // With a step of 1 this leaves the values 0, 1 and 2, so both ends are a tap or two away.
    s->setMaximumValue(2);
    EXPECT_EQ(s->getMinusSprite()->getColor(), colors::gray) << "at the minimum";
    EXPECT_EQ(s->getPlusSprite()->getColor(), colors::white);
    harness().touchBegin(1, kPlus);
    EXPECT_EQ(s->getValue(), 1) << "on touch, before any frame";
    harness().touchEnd(1, kPlus);
    EXPECT_EQ(s->getMinusSprite()->getColor(), colors::white);
    harness().tap(1, kPlus);
    EXPECT_EQ(s->getValue(), 2);
    EXPECT_EQ(s->getPlusSprite()->getColor(), colors::gray);
    EXPECT_EQ(s->getPlusLabel()->getColor(), colors::gray);
    // At the maximum with wrapping off, a further tap changes nothing.
    harness().tap(1, kPlus);
    EXPECT_EQ(s->getValue(), 2) << "held at the maximum";
    harness().tap(1, kMinus);
    EXPECT_EQ(s->getValue(), 1);
    s->setWraps(true);
    s->setValue(2);
    // 2 + 1 passes the maximum and lands on 0; the minus tap below goes the other way, from 0 to
    // 2.
    harness().tap(1, kPlus);
    EXPECT_EQ(s->getValue(), 0) << "past the maximum wraps to the minimum";
    harness().tap(1, kMinus);
    EXPECT_EQ(s->getValue(), 2);
}

TEST_F(ControlsTest, HoldingRepeatsAfterHalfASecondThenEveryTenthOnSchedulerTime)
{
    ControlStepper* s = addStepper();
    listen(s, kControlEventValueChanged);
    // The run calls count frames of 1/60 s: 27 frames make 0.45 s, 31 make 0.52 s and 37 make 0.62
    // s. That places the checks before the first repeat at 0.5 s, after it, and after the second
    // at 0.6 s.
    harness().touchBegin(1, kPlus);
    // Scheduler time 0.45 s: only the step on touch.
    run(27);
    EXPECT_EQ(s->getValue(), 1);
    run(4);  // 0.52 s
    EXPECT_EQ(s->getValue(), 2);
    run(6);  // 0.62 s
    EXPECT_EQ(s->getValue(), 3);
    harness().touchEnd(1, kPlus);
    run(30);
    EXPECT_EQ(s->getValue(), 3) << "the release stops the repeat";

    // One second held at four times speed is four seconds of scheduler time: the step on
    // touch and repeats at 0.5, 0.6, ... 4.0 s.
    s->setValue(0);
    // The reset to 0 sent an event of its own, so the log is cleared before counting.
    actions->events.clear();
    director()->getScheduler()->setTimeScale(4);
    harness().touchBegin(1, kPlus);
    run(60);
    // From 0.5 to 4.0 s in tenths there are 36 repeats, plus the step on touch: 37. The frames are
    // long here, 4/60 or about 0.067 s, and no repeat may be lost to that.
    EXPECT_EQ(s->getValue(), 1 + 36);
    harness().touchEnd(1, kPlus);
    run(10);
    EXPECT_EQ(s->getValue(), 37);
    EXPECT_EQ(actions->count(kControlEventValueChanged), 37);
}

TEST_F(ControlsTest, WithoutContinuousTheRepeatsSendOneEventAtTheEnd)
{
    ControlStepper* s = addStepper();
    s->setContinuous(false);
    listen(s, kControlEventValueChanged);
    harness().touchBegin(1, kPlus);
    run(45);  // 0.75 s: repeats at 0.5, 0.6, 0.7
    // One step on touch and three repeats make 4, yet only the first has been announced. The
    // release sends the second event, so a listener gets the final value then.
    EXPECT_EQ(s->getValue(), 4);
    EXPECT_EQ(actions->count(kControlEventValueChanged), 1);
    harness().touchEnd(1, kPlus);
    EXPECT_EQ(actions->count(kControlEventValueChanged), 2);
    // With autorepeat off, a full second of holding gives just the step on touch: 4 becomes 5.
    s->setAutorepeat(false);
    harness().touchBegin(1, kPlus);
    run(60);
    harness().touchEnd(1, kPlus);
    EXPECT_EQ(s->getValue(), 5);
}

TEST_F(ControlsTest, AStepperInsideAScrollViewKeepsTheTouchesThatBeginOnIt)
{
    ScrollView* view = ScrollView::create(Size(640, 800));
    view->setContentSize(Size(640, 2500));
    // The offset shifts the container down by 1000, which brings the stepper's y from 1500 to 500
    // on screen.
    view->setContentOffset(Point(0, -1000));
    ControlStepper* s = ControlStepper::create(partSprite(), partSprite());
    s->setPosition(Point(320, 1500));  // (320, 500) on screen
    s->setScale(2.2f);                  // covers x 232..408, y 467..533
    view->getContainer()->addChild(s);
    parent->addChild(view);

    // x 400 lies beyond the unscaled stepper, which would end at 360, so a hit here shows that the
    // scale is taken into account.
    harness().touchBegin(1, Point(400, 500));  // inside the scaled plus part only
    EXPECT_EQ(s->getValue(), 1);
    // The finger leaves the stepper, whose top edge is at 533, and the view still gets nothing:
    // the touch stays with whoever claimed it at the start.
    for (int y = 510; y <= 560; y += 10) harness().touchMove(1, Point(400, float(y)));
    harness().touchEnd(1, Point(400, 560));
    EXPECT_EQ(view->getContentOffset(), Point(0, -1000)) << "the view never saw the touch";

    harness().touchBegin(1, Point(100, 300));  // beside the stepper: the view drags
    for (int y = 310; y <= 360; y += 10) harness().touchMove(1, Point(100, float(y)));
    harness().touchEnd(1, Point(100, 360));
    EXPECT_EQ(s->getValue(), 1);
    EXPECT_NE(view->getContentOffset(), Point(0, -1000));
}

TEST_F(ControlsTest, AControlClaimsOnlyWhenEnabledVisibleAndHit)
{
    // setup changes the control before the tap and may be null. The edge itself counts as a hit,
    // and scaling by 2 widens the area to 220..420, which takes in x 410.
    struct Case {
        const char* what;
        std::function<void(Control*)> setup;
        Point at;
        bool claimed;
    } const cases[] = {
        {"hit", nullptr, Point(320, 500), true},
        {"on the edge", nullptr, Point(370, 550), true},
        {"beside", nullptr, Point(380, 500), false},
        {"disabled", [](Control* c) { c->setEnabled(false); }, Point(320, 500), false},
        {"hidden", [](Control* c) { c->setVisible(false); }, Point(320, 500), false},
        {"parent hidden", [](Control* c) { c->getParent()->setVisible(false); }, Point(320, 500), false},
        {"scaled up", [](Control* c) { c->setScale(2); }, Point(410, 500), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The "parent hidden" row leaves the shared parent invisible, which would make later rows
        // fail to claim.
        parent->setVisible(true);
        Control* control = Control::create();
        control->setContentSize(Size(100, 100));
        control->setPosition(Point(320, 500));  // centred: 270..370 x 450..550
        parent->addChild(control);
        listen(control);
        actions->events.clear();
        // Runs after the control has been added, because one setup reaches for its parent.
        if (c.setup) c.setup(control);
        harness().tap(1, c.at);
        if (c.claimed)
            EXPECT_EQ(actions->events, (std::vector<int>{kControlEventTouchDown, kControlEventTouchUpInside}));
        else
            EXPECT_TRUE(actions->events.empty());
        // A control left in place would sit under the next row's touch and could claim it instead.
        control->removeFromParent();
    }
}

TEST_F(ControlsTest, TouchEventsFollowTheFingerInAndOut)
{
    Control* c = Control::create();
    c->setContentSize(Size(100, 100));
    c->setPosition(Point(320, 500));
    parent->addChild(c);
    listen(c);
    // Registered for a release inside only. The first touch ends outside and the second is
    // cancelled, so it must not be called in the first half.
    c->addTargetWithActionForControlEvents(actions.get(), sel(&Actions::onOther), kControlEventTouchUpInside);
    harness().touchBegin(1, Point(320, 500));
    EXPECT_TRUE(c->isHighlighted());
    // x 330 is still inside 270..370 and counts as dragging inside; 500 is outside and also ends
    // the highlight.
    harness().touchMove(1, Point(330, 500));
    harness().touchMove(1, Point(500, 500));
    EXPECT_FALSE(c->isHighlighted());
    harness().touchEnd(1, Point(500, 500));
    harness().touchBegin(1, Point(320, 500));
    // A cancel sends its own event even with the finger inside, and no touch-up event follows.
    harness().touchCancel(1, Point(320, 500));
    EXPECT_EQ(actions->events,
              (std::vector<int>{kControlEventTouchDown, kControlEventTouchDragInside, kControlEventTouchDragOutside,
                                kControlEventTouchUpOutside, kControlEventTouchDown, kControlEventTouchCancel}));
    EXPECT_EQ(actions->others, 0);

    // Removal goes by target and action together, so onOther on the same target keeps working.
    c->removeTargetWithActionForControlEvents(actions.get(), sel(&Actions::onEvent), kControlEventAll);
    actions->events.clear();
    harness().tap(1, Point(320, 500));
    EXPECT_TRUE(actions->events.empty());
    EXPECT_EQ(actions->others, 1) << "the other action stays";
}

TEST_F(ControlsTest, AnActionMayRemoveActionsAndTheControlDuringTheCall)
{
    // Its first action changes both things the control is using while it sends: the list of
    // actions and the control's place in the tree.
    struct Remover : Object {
        void first(Object* sender, int)
        {
            ++calls;
            auto* c = static_cast<Control*>(sender);
            // A null action matches whatever this target has registered, so second goes as well.
            c->removeTargetWithActionForControlEvents(this, nullptr, kControlEventAll);
            c->removeFromParent();
        }
        void second(Object*, int) { ++calls; }
        int calls = 0;
    };
    auto remover = adoptRef(new Remover());
    Control* c = Control::create();
    c->setContentSize(Size(100, 100));
    c->setPosition(Point(320, 500));
    parent->addChild(c);
    // first is registered ahead of second for the same event, so second is still waiting its turn
    // when it is removed.
    c->addTargetWithActionForControlEvents(remover.get(), sel(&Remover::first), kControlEventTouchDown);
    c->addTargetWithActionForControlEvents(remover.get(), sel(&Remover::second), kControlEventTouchDown);
    // The tap also brings a touch end, which arrives after the control has left its parent.
    harness().tap(1, Point(320, 500));
    EXPECT_EQ(remover->calls, 1) << "removed during the call: not called afterwards";
    step();
}

}  // namespace
