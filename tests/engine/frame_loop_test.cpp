// One main-loop step: dt, scheduler tick (actions, updates by priority, selectors,
// deliveries), the pending scene request, drawing, then the pool drain.

#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/gl/Renderer.h"
#include "engine/nodes/Layer.h"
#include "engine/scheduler/Scheduler.h"
#include "support/EngineTest.h"
#include "support/LogScene.h"

using namespace engine;
using testsupport::Log;
using testsupport::LogScene;

namespace {

// Logs each step it takes.
class LogAction : public ActionInterval {
public:
    // Hands the new action to the autorelease pool, so the caller owns no reference and runAction
    // has to take its own. The action adds one entry for each step it is given, which makes
    // missing or extra steps visible.
    static LogAction* create(Log& log)
    {
        auto* a = new LogAction(log);
        a->initWithDuration(10);
        a->autorelease();
        return a;
    }
    void update(float) override { m_log.push_back("action"); }

private:
    explicit LogAction(Log& log) : m_log(log) {}
    Log& m_log;
};

// One class serves as update target, selector target and pooled object; only the name tells the
// entries apart. The destructor logs as well, so the log also shows when an object dies. The Log
// is held by reference and must outlive the target.
class LogTarget : public Object {
public:
    LogTarget(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    ~LogTarget() override { m_log.push_back(m_name + ".dtor"); }
    void update(float) override { m_log.push_back(m_name); }
    void fire(float) { m_log.push_back(m_name); }

private:
    std::string m_name;
    Log& m_log;
};

class DrawLogger : public Node {
public:
    static DrawLogger* create(Log& log)
    {
        auto* n = new DrawLogger(log);
        n->init();
        n->autorelease();
        return n;
    }
    void draw() override { m_log.push_back("draw"); }

private:
    explicit DrawLogger(Log& log) : m_log(log) {}
    Log& m_log;
};

class FrameLoopTest : public EngineTest {
protected:
    Log log;  // outlives the scenes, which go in TearDown
};

TEST_F(FrameLoopTest, OneStepRunsItsPhasesInOrder)
{
    Scheduler* scheduler = director()->getScheduler();
    Scene* first = Scene::create();
    Node* mover = Node::create();
    first->addChild(mover);
    director()->runWithScene(first);
    // Makes the first scene the running one before anything that logs exists, so the log covers
    // exactly the one step below.
    step();

    // Registered in the opposite order of their priorities.
    Ref<LogTarget> update0 = adoptRef(new LogTarget("update0", log));
    // The lower priority number runs first: -2 comes before 0 although it is registered second.
    Ref<LogTarget> updateMinus2 = adoptRef(new LogTarget("update-2", log));
    Ref<LogTarget> selector = adoptRef(new LogTarget("selector", log));
    scheduler->scheduleUpdateForTarget(update0.get(), 0, false);
    scheduler->scheduleUpdateForTarget(updateMinus2.get(), -2, false);
    scheduler->scheduleSelector(sel(&LogTarget::fire), selector.get(), 0, false);
    mover->runAction(LogAction::create(log));

    // The delivery below captures this scene as a bare pointer; nextRef holds the scene for the
    // rest of the test.
    LogScene* next = LogScene::create("S", log);
    next->addChild(DrawLogger::create(log));
    Ref<Scene> nextRef(next);
    // A worker's result, delivered in the tick; it asks for the next scene.
    scheduler->performInMainThread([this, next] {
        log.push_back("delivery");
        Director::getInstance()->replaceScene(next);
    });
    // Lives until the pool drains at the end of the frame.
    (new LogTarget("pool", log))->autorelease();

    // The scene request made by the delivery is carried out in the same step, so "draw" already
    // comes from the new scene. "pool.dtor" comes last because the pool drains after drawing.
    step();
    EXPECT_EQ(log, (Log{"action", "update-2", "update0", "selector", "delivery", "S.enter", "S.enterFinished", "draw",
                        "pool.dtor"}));
    // The targets are taken off the scheduler before their Refs go out of scope at the end of the
    // test.
    scheduler->unscheduleAllForTarget(update0.get());
    scheduler->unscheduleAllForTarget(updateMinus2.get());
    scheduler->unscheduleAllForTarget(selector.get());
}

// Runs an action on a node from its per-frame update.
class Starter : public Object {
public:
    Starter(Node* node, Log& log) : m_node(node), m_log(log) {}
    void update(float) override
    {
        // The scheduler calls this in each step; the flag keeps it to a single action, so later
        // "action" entries all come from that one.
        if (m_started) return;
        m_started = true;
        m_log.push_back("run");
        m_node->runAction(LogAction::create(m_log));
    }

private:
    Node* m_node;
    Log& m_log;
    bool m_started = false;
};

TEST_F(FrameLoopTest, AnActionRunFromAnUpdateIsFirstSteppedInTheNextStep)
{
    Scene* s = Scene::create();
    Node* node = Node::create();
    s->addChild(node);
    director()->runWithScene(s);
    step();
    Ref<Starter> starter = adoptRef(new Starter(node, log));
    director()->getScheduler()->scheduleUpdateForTarget(starter.get(), 0, false);
    // Actions are stepped before updates, so the action started by this step's update has missed
    // its turn. The log holds only "run" until the next step adds "action".
    step();
    EXPECT_EQ(log, (Log{"run"}));
    step();
    EXPECT_EQ(log, (Log{"run", "action"}));
    director()->getScheduler()->unscheduleUpdateForTarget(starter.get());
}

TEST_F(FrameLoopTest, WhilePausedNothingTicksButFramesAreStillDrawn)
{
    Scene* s = Scene::create();
    s->addChild(DrawLogger::create(log));
    director()->runWithScene(s);
    step();
    // Drops the "draw" of the step that started the scene, so that only frames after the pause are
    // counted.
    log.clear();
    director()->pause();
    // Queued during the pause, the function is held back rather than lost: two frames draw without
    // it, and the first step after resume runs it before drawing.
    director()->getScheduler()->performInMainThread([this] { log.push_back("delivery"); });
    run(2);
    EXPECT_EQ(log, (Log{"draw", "draw"}));
    director()->resume();
    step();
    EXPECT_EQ(log, (Log{"draw", "draw", "delivery", "draw"}));
}

TEST_F(FrameLoopTest, NoDrawModeTicksWithoutDrawing)
{
    Scene* s = Scene::create();
    s->addChild(DrawLogger::create(log));
    director()->runWithScene(s);
    // Set before the first step, so no frame is ever drawn, yet the scene must still start
    // running. Two steps give one "delivery" because a queued function runs once.
    harness().setNoDraw(true);
    director()->getScheduler()->performInMainThread([this] { log.push_back("delivery"); });
    run(2);
    EXPECT_EQ(log, (Log{"delivery"}));
    EXPECT_TRUE(s->isRunning());
}

TEST_F(FrameLoopTest, EachFrameStartsFromAClearScreenAndAFreshDrawCount)
{
    Scene* s = Scene::create();
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255));
    s->addChild(layer);
    director()->runWithScene(s);
    step();
    EXPECT_TRUE(pixelNear(Point(10, 10), Color4B(0, 255, 0, 255)));
    // Kept from the first frame for comparison: with the same scene, a counter that was not
    // restarted would have grown by the second frame.
    const unsigned calls = Renderer::instance().drawCalls();
    EXPECT_GT(calls, 0u);
    step();
    EXPECT_EQ(Renderer::instance().drawCalls(), calls) << "the counter must restart each frame";
    // With the only visible layer hidden, nothing covers the screen. A black pixel and zero calls
    // then show that the green of the last frame was cleared and not left over.
    layer->setVisible(false);
    step();
    EXPECT_TRUE(pixelNear(Point(10, 10), Color4B(0, 0, 0, 255)));
    EXPECT_EQ(Renderer::instance().drawCalls(), 0u);
}

TEST_F(FrameLoopTest, MainLoopTakesItsDeltaFromTheEngineClock)
{
    director()->mainLoop();  // the first frame uses the animation interval
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 1.f / 60);
    // The next delta is the clock's movement since the previous loop, here 0.25.
    harness().advanceClock(0.25);
    director()->mainLoop();
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.25f);
    harness().step(0.5f);
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.5f);
    // The first loop moved the clock by nothing, advanceClock by 0.25 and step by 0.5, which gives
    // 0.75. So step moves the clock as well as setting the delta.
    EXPECT_DOUBLE_EQ(harness().now(), 0.75);
}

}  // namespace
