// Director: scene stack and transitions, notification node, pause, sizes, the GL view,
// projections and depth, GL defaults, the context-rebuild path, the application object.

#include <cmath>

#include "engine/actions/ActionInterval.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/director/Transition.h"
#include "engine/events/NotificationCenter.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Renderer.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/nodes/Layer.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Texture.h"
#include "support/EngineTest.h"
#include "support/LogScene.h"

using namespace engine;
using testsupport::Log;
using testsupport::LogScene;

namespace {

// 1/64 s steps add up exactly, so 16 of them are exactly the 0.25 s fade.
constexpr float kStep = 1.f / 64;

// All scenes a test makes write to one log, so the order of events between two scenes can be
// compared, not just the order within one.
class DirectorSceneTest : public EngineLogicTest {
protected:
    LogScene* scene(const char* name) { return LogScene::create(name, log); }
    // Runs O as the only scene and forgets its log.
    LogScene* runFirst(const char* name = "O")
    {
        // The request is applied only by the step, which logs the enter events. Clearing
        // afterwards lets a test list just what its own request causes.
        LogScene* s = scene(name);
        director()->runWithScene(s);
        step(kStep);
        log.clear();
        return s;
    }
    Log log;
};

TEST_F(DirectorSceneTest, RunWithSceneEntersAndFinishesInTheNextStep)
{
    LogScene* s = scene("S");
    director()->runWithScene(s);
    // runWithScene only records the request. Nothing is entered until the next step.
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    step();
    EXPECT_EQ(director()->getRunningScene(), s);
    EXPECT_EQ(log, (Log{"S.enter", "S.enterFinished"}));
    EXPECT_TRUE(s->isRunning());
}

TEST_F(DirectorSceneTest, ReplaceExitsTheOldSceneWhileItStillRuns)
{
    runFirst();
    director()->replaceScene(scene("S"));
    step();
    // The old scene is taken down completely before the new one enters, but it is destroyed last,
    // after the new scene has finished entering.
    EXPECT_EQ(log, (Log{"O.exitStart", "O.exit", "O.cleanup", "S.enter", "S.enterFinished", "O.dtor"}));
}

TEST_F(DirectorSceneTest, ReplaceRunsExitWithTheOldSceneRunning)
{
    // The reference keeps O alive past the swap, which would otherwise destroy it before
    // runningAtExit can be read.
    Ref<LogScene> old = runFirst();
    director()->replaceScene(scene("S"));
    step();
    EXPECT_EQ(old->runningAtExit, old.get());
}

TEST_F(DirectorSceneTest, ReplaceWithFadeFinishesAfterTheOldSceneExits)
{
    Ref<LogScene> old = runFirst();
    LogScene* in = scene("S");
    Ref<TransitionFade> fade = TransitionFade::create(0.25f, in);
    director()->replaceScene(fade.get());
    step(kStep);
    // Starting the fade gives each scene half of its events: the old one has begun to exit and the
    // new one has entered. The other halves wait for the end of the fade, and until then both
    // scenes run under the transition.
    EXPECT_EQ(log, (Log{"O.exitStart", "S.enter"}));
    EXPECT_EQ(director()->getRunningScene(), fade.get());
    EXPECT_TRUE(director()->isTransitionRunning());
    EXPECT_TRUE(in->isRunning());
    EXPECT_TRUE(old->isRunning());

    old = nullptr;  // the transition holds the last reference
    run(15, kStep);  // 15/64 s of the fade
    // The step that installed the fade added no time to it, so 15 steps make 15/64 s, just short
    // of 16/64.
    EXPECT_EQ(log.size(), 2u) << "finished before 0.25 s";
    step(kStep);  // 0.25 s
    // With the test's reference gone, O is destroyed while the fade ends, before S hears that it
    // has finished entering.
    EXPECT_EQ(log, (Log{"O.exitStart", "S.enter", "O.exit", "O.cleanup", "O.dtor", "S.enterFinished"}));
    EXPECT_EQ(director()->getRunningScene(), in);
    EXPECT_FALSE(director()->isTransitionRunning());
}

TEST_F(DirectorSceneTest, FadeRunsInSchedulerTime)
{
    runFirst();
    director()->replaceScene(TransitionFade::create(0.25f, scene("S")));
    step(kStep);
    // At scale 4 each 1/64 s step counts as 1/16 s, so four steps finish the fade instead of
    // sixteen. The scale is set after the installing step, so it affects only the fade's own time.
    director()->getScheduler()->setTimeScale(4);
    run(3, kStep);  // 0.1875 s of scheduler time
    EXPECT_TRUE(director()->isTransitionRunning());
    step(kStep);  // 0.25 s
    EXPECT_FALSE(director()->isTransitionRunning());
}

TEST_F(DirectorSceneTest, PushKeepsTheOldSceneAliveAndPopRevealsIt)
{
    Ref<LogScene> old = runFirst();
    director()->pushScene(scene("S"));
    step();
    // There is no O.cleanup, unlike in a replace: a pushed-over scene exits but keeps what it
    // needs to be entered again.
    EXPECT_EQ(log, (Log{"O.exitStart", "O.exit", "S.enter", "S.enterFinished"}));
    EXPECT_FALSE(old->isRunning());
    // The two references are the one in this test and the one on the stack.
    EXPECT_EQ(old->retainCount(), 2u) << "the stack holds it";
    EXPECT_EQ(director()->getSceneCount(), 2u);

    log.clear();
    director()->popScene();
    step();
    // The popped scene is cleaned up and destroyed before the scene below enters. In a replace the
    // destruction comes last.
    EXPECT_EQ(log, (Log{"S.exitStart", "S.exit", "S.cleanup", "S.dtor", "O.enter", "O.enterFinished"}));
    EXPECT_EQ(director()->getRunningScene(), old.get());
    EXPECT_EQ(director()->getSceneCount(), 1u);
}

TEST_F(DirectorSceneTest, PopRunsExitWithThePoppedSceneRunning)
{
    runFirst("R");
    // The pop drops the stack's reference, so the test needs its own to look at the scene
    // afterwards.
    Ref<LogScene> top = scene("O");
    director()->pushScene(top.get());
    step();
    director()->popScene();
    step();
    EXPECT_EQ(top->runningAtExit, top.get());
}

TEST_F(DirectorSceneTest, PushWithFadeKeepsTheOldScene)
{
    Ref<LogScene> old = runFirst();
    LogScene* in = scene("S");
    director()->pushScene(TransitionFade::create(0.25f, in));
    // One step installs the fade and 16 more make up its 0.25 s.
    run(17, kStep);
    EXPECT_EQ(log, (Log{"O.exitStart", "S.enter", "O.exit", "S.enterFinished"}));
    EXPECT_EQ(director()->getRunningScene(), in);
    // Only O and S are counted. The transition does not stay on the stack once it is over, so a
    // single pop goes straight back to O.
    EXPECT_EQ(director()->getSceneCount(), 2u);
    log.clear();
    director()->popScene();
    step();
    EXPECT_EQ(log, (Log{"S.exitStart", "S.exit", "S.cleanup", "S.dtor", "O.enter", "O.enterFinished"}));
}

TEST_F(DirectorSceneTest, PopOfTheLastSceneIsRefused)
{
    LogScene* s = runFirst();
    director()->popScene();
    step();
    EXPECT_EQ(director()->getRunningScene(), s);
    // The empty log shows that the scene was not exited and entered again, which the pointer
    // comparison alone would not reveal.
    EXPECT_TRUE(log.empty());
}

// Replaces the scene from a scheduled selector, i.e. during the tick.
class Replacer : public Object {
public:
    // next is a plain pointer that keeps nothing alive, so the scene must exist until this is
    // called.
    void fire(float) { Director::getInstance()->replaceScene(next); }
    Scene* next = nullptr;
};

TEST_F(DirectorSceneTest, RequestDuringTheTickTakesEffectInThatFrame)
{
    runFirst();
    auto replacer = adoptRef(new Replacer());
    LogScene* s = scene("S");
    replacer->next = s;
    director()->getScheduler()->scheduleSelector(sel(&Replacer::fire), replacer.get(), 0, 0, 0, false);
    step();
    // fire() ran inside this same step, so pending requests have to be applied after the
    // scheduler's tick and not before it.
    EXPECT_EQ(director()->getRunningScene(), s);
}

TEST_F(DirectorSceneTest, RequestBetweenFramesWaitsForTheNextStep)
{
    LogScene* old = runFirst();
    LogScene* s = scene("S");
    director()->replaceScene(s);
    EXPECT_EQ(director()->getRunningScene(), old);
    // The old scene gets no exit event at the time of the request. Its whole takedown belongs to
    // the step.
    EXPECT_TRUE(log.empty());
    step();
    EXPECT_EQ(director()->getRunningScene(), s);
}

TEST_F(DirectorSceneTest, RequestsDuringATransitionWaitForItsEnd)
{
    runFirst();
    director()->replaceScene(TransitionFade::create(0.25f, scene("S")));
    step(kStep);
    LogScene* x = scene("X");
    // This request must neither cut the fade short nor get lost; the steps below show it waiting
    // until the fade has run its 16 steps.
    director()->replaceScene(x);
    run(15, kStep);
    EXPECT_TRUE(director()->isTransitionRunning());
    log.clear();
    step(kStep);  // the fade ends; the waiting replace follows it
    EXPECT_EQ(director()->getRunningScene(), x);
    // The fade completes first: O is taken down and S finishes entering. Only then is S replaced,
    // with the same order as in any replace, so S goes through a full enter and exit even though X
    // follows at once.
    EXPECT_EQ(log, (Log{"O.exit", "O.cleanup", "O.dtor", "S.enterFinished", "S.exitStart", "S.exit", "S.cleanup",
                        "X.enter", "X.enterFinished", "S.dtor"}));
}

// Counts touches and back presses that reach it.
class Catcher : public Layer {
public:
    // new gives the object one reference, which autorelease() hands to the pool. A caller that
    // needs it beyond the current frame must hold a Ref.
    static Catcher* create()
    {
        auto* c = new Catcher();
        c->init();
        c->autorelease();
        return c;
    }
    // Returning true claims the touch for this layer.
    bool ccTouchBegan(Touch*) override { ++touches; return true; }
    void keyBackClicked() override { ++backs; }
    int touches = 0;
    int backs = 0;
};

TEST_F(DirectorSceneTest, NoTouchOrBackKeyReachesHandlersDuringATransition)
{
    runFirst();
    Ref<Catcher> catcher = Catcher::create();
    // The catcher is registered with the dispatchers directly and is in no scene, so the scene
    // change cannot be what stops its events.
    director()->getTouchDispatcher()->addTargetedDelegate(catcher.get(), 0, true);
    director()->getKeypadDispatcher()->addDelegate(catcher.get());
    director()->replaceScene(TransitionFade::create(0.25f, scene("S")));
    step(kStep);
    harness().tap(1, Point(100, 100));
    harness().back();
    EXPECT_EQ(catcher->touches, 0);
    EXPECT_EQ(catcher->backs, 0);
    run(16, kStep);
    ASSERT_FALSE(director()->isTransitionRunning());
    harness().tap(1, Point(100, 100));
    harness().back();
    // Exactly one of each: the tap and key press made during the fade were dropped, not kept for
    // delivery after it.
    EXPECT_EQ(catcher->touches, 1);
    EXPECT_EQ(catcher->backs, 1);
}

// Schedules a zero-delay one-shot from its enter-transition-finished.
class LoadingScene : public Scene {
public:
    static LoadingScene* create()
    {
        auto* s = new LoadingScene();
        s->init();
        s->autorelease();
        return s;
    }
    void onEnterTransitionDidFinish() override
    {
        // The base class goes first, then the frame number is taken. Zero stands for "not yet" in
        // both counters.
        Scene::onEnterTransitionDidFinish();
        finishedFrame = Director::getInstance()->getTotalFrames();
        scheduleOnce(sel(&LoadingScene::loadData), 0);
    }
    void loadData(float) { loadedFrame = Director::getInstance()->getTotalFrames(); }
    unsigned finishedFrame = 0;
    unsigned loadedFrame = 0;
};

TEST_F(DirectorSceneTest, ScheduleOnceFromEnterFinishedRunsInTheNextFrame)
{
    struct Case {
        const char* name;
        bool fade;
    };
    for (const Case& c : {Case{"plain replace", false}, Case{"fade", true}}) {
        SCOPED_TRACE(c.name);
        runFirst();
        Ref<LoadingScene> s = LoadingScene::create();
        // The two branches have different pointer types, so one is cast to the common base for the
        // conditional to compile.
        director()->replaceScene(c.fade ? static_cast<Scene*>(TransitionFade::create(0.25f, s.get())) : s.get());
        // A plain replace finishes on the first step and the fade after 17. The limit of 40 keeps
        // a transition that never finishes from hanging the test.
        for (int i = 0; i < 40 && s->finishedFrame == 0; ++i) step(kStep);
        ASSERT_NE(s->finishedFrame, 0u);
        // The selector was scheduled during the step that just ended. A zero delay still must not
        // let it run before the next frame's tick.
        EXPECT_EQ(s->loadedFrame, 0u) << "ran in the same frame";
        step(kStep);
        EXPECT_EQ(s->loadedFrame, s->finishedFrame + 1);
        // The second case calls runWithScene again, which is refused while a scene is running, so
        // the director has to be emptied first.
        director()->resetForTests();
    }
}

TEST_F(DirectorSceneTest, EndExitsTheScenesAndStopsTheLoop)
{
    runFirst("R");
    director()->pushScene(scene("S"));
    step();
    log.clear();
    director()->end();
    // end() is a request like the others; the scenes stay as they are until the step carries it
    // out.
    EXPECT_FALSE(director()->isEnded());
    step();
    EXPECT_TRUE(director()->isEnded());
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    // R had already exited when S was pushed over it, so it gets only the cleanup. Both scenes are
    // cleaned up before either is destroyed.
    EXPECT_EQ(log, (Log{"S.exitStart", "S.exit", "S.cleanup", "R.cleanup", "S.dtor", "R.dtor"}));
}

// ---- pause and time --------------------------------------------------------------------

class Ticker : public Object {
public:
    void update(float dt) override { ticks++, last = dt; }
    int ticks = 0;
    float last = 0;
};

TEST_F(DirectorSceneTest, PauseStopsTheTickAndDeltaTimeStaysUnscaled)
{
    auto t = adoptRef(new Ticker());
    director()->getScheduler()->scheduleUpdateForTarget(t.get(), 0, false);
    director()->getScheduler()->setTimeScale(4);
    step(0.1f);
    EXPECT_EQ(t->ticks, 1);
    // The scheduler multiplies the 0.1 s step by 4 before passing it on, while the director
    // reports the step as it came.
    EXPECT_FLOAT_EQ(t->last, 0.4f);
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.1f);
    director()->pause();
    EXPECT_TRUE(director()->isPaused());
    // Steps still happen while paused, but none of the three reaches the ticker.
    run(3, 0.1f);
    EXPECT_EQ(t->ticks, 1);
    director()->resume();
    step(0.1f);
    EXPECT_EQ(t->ticks, 2);
    // The target is taken off the scheduler before this test drops its reference to it.
    director()->getScheduler()->unscheduleUpdateForTarget(t.get());
}

// ---- sizes and view ----------------------------------------------------------------------

TEST_F(DirectorSceneTest, WindowSizeIsTheDesignSizeAndPixelsFollowTheScaleFactor)
{
    harness().setFrameSize(320, 568);
    // The frame is half the design size in each direction, yet the window size stays in design
    // units. Only the pixel size is multiplied by the content scale: 640 x 2 = 1280 and 1136 x 2 =
    // 2272.
    EXPECT_EQ(director()->getWinSize(), Size(640, 1136));
    EXPECT_EQ(director()->getWinSizeInPixels(), Size(640, 1136));
    harness().setContentScaleFactor(2);
    EXPECT_EQ(director()->getWinSizeInPixels(), Size(1280, 2272));
    EXPECT_EQ(director()->getVisibleSize(), Size(640, 1136));
    EXPECT_EQ(director()->getVisibleOrigin(), Point(0, 0));
}

TEST(DirectorGLView, ShowAllScalesUniformlyAndCentresTheViewport)
{
    // The scale is the smaller of the two frame-to-design ratios, and the viewport is the scaled
    // design centred in the frame. For 1280 x 1136 the ratios are 2 and 1, so the scale is 1 and x
    // starts at (1280 - 640) / 2 = 320. For 568 x 1136 the scale is 0.8875, the height 1136 x
    // 0.8875 = 1008.2 and y (1136 - 1008.2) / 2 = 63.9.
    struct Case {
        Size frame, design;
        float scale;
        Rect viewport;
    };
    const Case cases[] = {
        {{640, 1136}, {640, 1136}, 1, {0, 0, 640, 1136}},
        {{1280, 2272}, {640, 1136}, 2, {0, 0, 1280, 2272}},
        {{1280, 1136}, {640, 1136}, 1, {320, 0, 640, 1136}},   // bars left and right
        {{640, 1336}, {640, 1136}, 1, {0, 100, 640, 1136}},    // bars top and bottom
        {{568, 1136}, {640, 1136}, 568.f / 640, {0, 63.9f, 568, 1008.2f}},
        {{480, 320}, {480, 320}, 1, {0, 0, 480, 320}},
        {{320, 480}, {320, 480}, 1, {0, 0, 320, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frame.width << "x" << c.frame.height);
        Ref<GLView> view = GLView::create();
        view->setFrameSize(c.frame.width, c.frame.height);
        view->setDesignResolutionSize(c.design.width, c.design.height, ResolutionPolicy::kShowAll);
        EXPECT_FLOAT_EQ(view->getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(view->getScaleY(), c.scale);
        const Rect& vp = view->getViewPortRect();
        EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, 0.01);
        EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, 0.01);
        EXPECT_NEAR(vp.size.width, c.viewport.size.width, 0.01);
        EXPECT_NEAR(vp.size.height, c.viewport.size.height, 0.1);
        // Show-all adds bars but never crops, so the whole design is visible from the origin in
        // each case.
        EXPECT_EQ(view->getVisibleSize(), c.design);
        EXPECT_EQ(view->getVisibleOrigin(), Point());
    }
}

TEST(DirectorGLView, WindowPixelsConvertToDesignPoints)
{
    Ref<GLView> view = GLView::create();
    view->setFrameSize(1280, 2472);  // scale 2, bars of 100 px above and below
    view->setDesignResolutionSize(640, 1136, ResolutionPolicy::kShowAll);
    // ((x - vp.x) / sx, (frameH - y - vp.y) / sy)
    EXPECT_EQ(view->convertToGL(Point(0, 2472 - 100)), Point(0, 0));
    // Window y runs down from the top and design y up from the bottom, hence the flip: (2472 - 100
    // - 100) / 2 = 1136, the top edge of the design.
    EXPECT_EQ(view->convertToGL(Point(1280, 100)), Point(640, 1136));
    EXPECT_EQ(view->convertToGL(Point(200, 1000)), Point(100, (2472 - 1000 - 100) / 2.f));
    // Converting to the window and back must give the same point, so the two functions have to use
    // the same scale, bars and flip.
    EXPECT_EQ(view->convertToGL(view->convertToWindow(Point(33, 77))), Point(33, 77));
}

TEST(DirectorGLView, DpiIsNeverZeroAndTheRendererCanBeOverridden)
{
    Ref<GLView> view = GLView::create();
    EXPECT_EQ(view->getDPI(), 160);
    view->setDPI(320);
    EXPECT_EQ(view->getDPI(), 320);
    // Zero is not stored as a density. It brings the fallback of 160 back, so code that divides by
    // the value never meets a zero.
    view->setDPI(0);
    EXPECT_EQ(view->getDPI(), 160);
    view->setRendererOverride("NVIDIA Tegra 3");
    EXPECT_EQ(view->getRendererString(), "NVIDIA Tegra 3");
}

class DirectorGLTest : public EngineTest {};

TEST_F(DirectorGLTest, RendererStringComesFromGLUnlessOverridden)
{
    GLView* view = director()->getOpenGLView();
    const std::string real = view->getRendererString();
    EXPECT_FALSE(real.empty());
    harness().setRendererOverride("NVIDIA Tegra 3");
    EXPECT_EQ(view->getRendererString(), "NVIDIA Tegra 3");
    harness().setRendererOverride("");
    EXPECT_EQ(view->getRendererString(), real);
    EXPECT_GE(view->getStencilBits(), 8);
}

TEST_F(DirectorGLTest, ScissorInPointsMapsThroughTheViewportOrOneToOneOffscreen)
{
    harness().setFrameSize(1280, 2472);  // scale 2, viewport origin (0, 100)
    GLView* view = director()->getOpenGLView();
    GLint box[4];
    view->setScissorInPoints(10, 20, 30, 40);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // Position is scaled and shifted by the viewport, size is only scaled: x 10 x 2 + 0 = 20, y 20
    // x 2 + 100 = 140, width 30 x 2 = 60, height 40 x 2 = 80.
    EXPECT_EQ(box[0], 20);
    EXPECT_EQ(box[1], 140);
    EXPECT_EQ(box[2], 60);
    EXPECT_EQ(box[3], 80);
    // While an offscreen target is pushed, the window's scale and bars do not apply and the
    // numbers reach GL unchanged. Each push needs its pop, or the window's scissor would stay
    // unmapped.
    view->pushOffscreenTarget();
    view->setScissorInPoints(10, 20, 30, 40);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[1], 20);
    EXPECT_EQ(box[2], 30);
    EXPECT_EQ(box[3], 40);
    view->popOffscreenTarget();
    EXPECT_FALSE(view->isOffscreenTargetBound());
}

// ---- projection and depth ----------------------------------------------------------------

// Clip-space position of a point under the current projection.
void project(float x, float y, float z, float& ox, float& oy, float& oz)
{
    MatrixStack::instance().projection().transformPoint(x, y, z, ox, oy, oz);
}

TEST_F(DirectorGLTest, Default3DProjectionMapsTheDesignRectOneToOne)
{
    EXPECT_EQ(director()->getProjection(), Projection::k3D);
    // Half the design height over tan(30 degrees): 568 / 0.577 is about 984. From that distance a
    // 60 degree field of view covers exactly 1136 units at z 0, which is why the design's corners
    // land on the corners of clip space.
    const float zeye = 1136.f / 2 / std::tan(3.14159265f / 6);
    EXPECT_NEAR(director()->getZEye(), zeye, 1e-3);
    step();
    float x, y, z;
    project(0, 0, 0, x, y, z);
    EXPECT_NEAR(x, -1, 1e-4);
    EXPECT_NEAR(y, -1, 1e-4);
    project(640, 1136, 0, x, y, z);
    EXPECT_NEAR(x, 1, 1e-4);
    EXPECT_NEAR(y, 1, 1e-4);
    // Vertex z down to -1000 stays inside the far plane.
    project(320, 568, -1000, x, y, z);
    EXPECT_LT(z, 1);
}

TEST_F(DirectorGLTest, Orthographic2DKeepsZFromMinus1024To1024WithLargerZNearer)
{
    director()->setProjection(Projection::k2D);
    float x, y, zFar, zNear;
    project(640, 0, -1000, x, y, zFar);
    EXPECT_NEAR(x, 1, 1e-5);
    EXPECT_NEAR(y, -1, 1e-5);
    project(640, 0, 100, x, y, zNear);
    // A z of -1000 must still fall within the clip range. Depth grows away from the viewer, so z
    // 100 has to give a smaller value than z -1000.
    EXPECT_GT(zFar, -1);
    EXPECT_LT(zFar, 1);
    EXPECT_LT(zNear, zFar);
    // Starting a frame must not put the default projection back over the one that was chosen.
    step();
    project(0, 1136, 0, x, y, zNear);
    EXPECT_NEAR(x, -1, 1e-5) << "kept across frames";
    EXPECT_NEAR(y, 1, 1e-5);
}

TEST_F(DirectorGLTest, DepthTestUsesLequalAndTheDefaultsTurnItOff)
{
    director()->setDepthTest(true);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0, mask = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(func, GL_LEQUAL);
    EXPECT_EQ(mask, GL_TRUE);
    // Moves the projection off its default first, so that the check for k3D below proves it was
    // reset.
    director()->setProjection(Projection::k2D);
    director()->setGLDefaultValues();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(director()->isDepthTest());
    EXPECT_EQ(director()->getProjection(), Projection::k3D);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    // ONE with ONE_MINUS_SRC_ALPHA is blending for colours already multiplied by their alpha.
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
}

// A 100x100 opaque white texture from memory, tinted per sprite.
Sprite* square(const Color3B& color, Point at, float z)
{
    // Four bytes of 255 per pixel make opaque white, so multiplying by the sprite's colour yields
    // exactly that colour on screen.
    std::vector<uint8_t> white(100 * 100 * 4, 255);
    auto texture = adoptRef(new Texture());
    texture->initWithData(white.data(), PixelFormat::RGBA8888, 100, 100, Size(100, 100));
    Sprite* sprite = Sprite::createWithTexture(texture.get());
    sprite->setColor(color);
    sprite->setPosition(at);
    sprite->setVertexZ(z);
    return sprite;
}

TEST_F(DirectorGLTest, DepthTestInTwoDKeepsPaintersOrderAtEqualDepthAndHidesFartherSprites)
{
    director()->setProjection(Projection::k2D);
    director()->setDepthTest(true);
    Scene* s = Scene::create();
    s->addChild(square(Color3B(255, 0, 0), Point(100, 100), 0));
    s->addChild(square(Color3B(0, 255, 0), Point(150, 100), 0));  // same depth, drawn later
    s->addChild(square(Color3B(0, 0, 255), Point(400, 100), 0));
    s->addChild(square(Color3B(255, 255, 0), Point(450, 100), -1000));  // farther, drawn later
    director()->runWithScene(s);
    step();
    // The squares are centred on their positions: red covers x 50 to 150, green 100 to 200, blue
    // 350 to 450 and yellow 400 to 500. Thus 75 shows red alone, while 125 and 425 lie in the
    // overlaps.
    EXPECT_TRUE(pixelNear(Point(75, 100), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(pixelNear(Point(125, 100), Color4B(0, 255, 0, 255))) << "LEQUAL lets the later one draw";
    EXPECT_TRUE(pixelNear(Point(425, 100), Color4B(0, 0, 255, 255))) << "the farther sprite must be hidden";
    // Outside the overlap the yellow square is visible, so at 425 it lost to the depth test and
    // was not simply clipped away at z -1000.
    EXPECT_TRUE(pixelNear(Point(490, 100), Color4B(255, 255, 0, 255)));
}

TEST_F(DirectorGLTest, TheDepthBufferIsClearedEveryFrame)
{
    director()->setProjection(Projection::k2D);
    director()->setDepthTest(true);
    Scene* s = Scene::create();
    Sprite* nearSprite = square(Color3B(255, 0, 0), Point(100, 100), 500);
    s->addChild(nearSprite);
    s->addChild(square(Color3B(0, 255, 0), Point(100, 100), -500));
    director()->runWithScene(s);
    step();
    EXPECT_TRUE(pixelNear(Point(100, 100), Color4B(255, 0, 0, 255)));
    // The green square was behind the red one. If the first frame's depth values survived, it
    // would still fail the test here, although nothing covers it any more.
    nearSprite->setVisible(false);
    step();
    EXPECT_TRUE(pixelNear(Point(100, 100), Color4B(0, 255, 0, 255)));
}

// Draws its children with the depth test on and turns it off again, inside one frame.
class DepthPass : public Node {
public:
    static DepthPass* create()
    {
        auto* n = new DepthPass();
        n->init();
        n->autorelease();
        return n;
    }
    void visit() override
    {
        Director::getInstance()->setDepthTest(true);
        Node::visit();
        // Sprites are only queued by the visit. They must be drawn before the depth test goes off,
        // or they would reach GL later without it.
        Renderer::instance().flush();
        Director::getInstance()->setDepthTest(false);
    }
};

TEST_F(DirectorGLTest, DepthWrittenWithinAFrameIsClearedBeforeTheNext)
{
    director()->setProjection(Projection::k2D);
    Scene* s = Scene::create();
    DepthPass* pass = DepthPass::create();
    Sprite* nearSprite = square(Color3B(255, 0, 0), Point(100, 100), 500);
    pass->addChild(nearSprite);
    s->addChild(pass);
    director()->runWithScene(s);
    step();
    ASSERT_TRUE(pixelNear(Point(100, 100), Color4B(255, 0, 0, 255)));
    // The next frame therefore begins with the depth test off while the buffer holds the near
    // sprite's values. The clear must not depend on the test being on.
    EXPECT_FALSE(director()->isDepthTest()) << "off again at the frame's start";
    // The replacement lies farther away at the same spot, so it can appear only if the old depth
    // was cleared.
    nearSprite->removeFromParent();
    pass->addChild(square(Color3B(0, 255, 0), Point(100, 100), -500));
    step();
    EXPECT_TRUE(pixelNear(Point(100, 100), Color4B(0, 255, 0, 255))) << "the near sprite's depth is gone";
}

// ---- notification node -----------------------------------------------------------------

// Logs every draw under its name.
class DrawLogger : public Node {
public:
    static DrawLogger* create(const char* name, Log& log)
    {
        auto* n = new DrawLogger(name, log);
        n->init();
        n->autorelease();
        return n;
    }
    void draw() override { m_log.push_back(m_name); }

private:
    DrawLogger(const char* name, Log& log) : m_name(name), m_log(log) {}
    std::string m_name;
    // A reference, so the log must outlive the last draw of the node.
    Log& m_log;
};

TEST_F(DirectorGLTest, NotificationNodeIsDrawnAfterTheSceneEveryFrameTransitionsIncluded)
{
    Log log;
    Scene* first = Scene::create();
    first->addChild(DrawLogger::create("scene", log));
    director()->runWithScene(first);
    director()->setNotificationNode(DrawLogger::create("overlay", log));
    step();
    step();
    // Two frames, each with the scene first and the overlay on top.
    EXPECT_EQ(log, (Log{"scene", "overlay", "scene", "overlay"}));
    log.clear();
    Scene* second = Scene::create();
    second->addChild(DrawLogger::create("next", log));
    director()->replaceScene(TransitionFade::create(0.25f, second));
    step(kStep);
    // In its first frame the fade draws only the old scene; the new one is entered but not yet
    // shown.
    EXPECT_EQ(log, (Log{"scene", "overlay"}));
    run(16, kStep);
    EXPECT_EQ(log.back(), "overlay");
    // After the fade the new scene takes the old one's place, still directly before the overlay.
    EXPECT_EQ(log[log.size() - 2], "next");
}

TEST_F(DirectorGLTest, NotificationNodeIsNotEnteredByTheDirector)
{
    director()->runWithScene(Scene::create());
    Node* overlay = Node::create();
    Node* child = Node::create();
    overlay->addChild(child);
    director()->setNotificationNode(overlay);
    // The action is started on a child whose parent has not been entered, so it is held until
    // onEnter() reaches the child.
    child->runAction(MoveBy::create(1, Point(100, 0)));
    run(10);
    // Being installed and drawn does not make the node run. Whoever installs it has to call
    // onEnter() for its actions to move.
    EXPECT_FALSE(overlay->isRunning());
    EXPECT_EQ(child->getPosition(), Point(0, 0)) << "actions wait for the installer's enter";
    overlay->onEnter();
    run(30);
    EXPECT_GT(child->getPosition().x, 0);
    EXPECT_EQ(director()->getNotificationNode(), overlay);
}

// ---- transitions on screen ---------------------------------------------------------------

Scene* coloured(const Color4B& c)
{
    Scene* s = Scene::create();
    s->addChild(LayerColor::create(c));
    return s;
}

TEST_F(DirectorGLTest, FadeDarkensTheOldSceneThenBrightensTheNewOne)
{
    director()->runWithScene(coloured(Color4B(255, 0, 0, 255)));
    step(kStep);
    director()->replaceScene(TransitionFade::create(0.25f, coloured(Color4B(0, 255, 0, 255))));
    step(kStep);  // starts
    run(4, kStep);  // progress 1/4: the black cover is half on
    // The cover is fully opaque at half time, so at 1/4 it is half way there: 255 x 0.5 is about
    // 127. The second half runs the other way, which gives the new scene the same value at 3/4.
    EXPECT_TRUE(rgbNear(Point(320, 568), Color3B(127, 0, 0), 2));
    run(8, kStep);  // progress 3/4: the new scene half back
    EXPECT_TRUE(rgbNear(Point(320, 568), Color3B(0, 127, 0), 2));
    run(4, kStep);  // done
    EXPECT_TRUE(pixelNear(Point(320, 568), Color4B(0, 255, 0, 255)));
}

TEST_F(DirectorGLTest, CrossFadeBlendsTheOldSceneOverTheNewOne)
{
    director()->runWithScene(coloured(Color4B(255, 0, 0, 255)));
    step(kStep);
    director()->replaceScene(TransitionCrossFade::create(0.5f, coloured(Color4B(0, 255, 0, 255))));
    step(kStep);
    run(16, kStep);  // half way: old at opacity 128
    // 16 of 32 steps leave the old scene at opacity 128 over the new one: red 128, green 255 x
    // 127/255 = 127, and alpha still full.
    EXPECT_TRUE(pixelNear(Point(320, 568), Color4B(128, 127, 0, 255), 2));
    // A point near the corner shows that the blended picture covers the screen without an offset
    // or a border.
    EXPECT_TRUE(pixelNear(Point(2, 2), Color4B(128, 127, 0, 255), 2));
    run(16, kStep);
    EXPECT_FALSE(director()->isTransitionRunning());
    EXPECT_TRUE(pixelNear(Point(320, 568), Color4B(0, 255, 0, 255)));
}

// ---- context rebuild -----------------------------------------------------------------------

class ForegroundProbe : public Object {
public:
    void onForeground(Object*)
    {
        ++calls;
        // Recorded at the moment of the notification, because by the time the test can look the
        // defaults are back and the order would be lost.
        depthOnAtPost = Director::getInstance()->isDepthTest();
    }
    int calls = 0;
    bool depthOnAtPost = false;
};

TEST_F(DirectorGLTest, LostContextReloadsAndRestoresTheDefaultsAfterTheNotification)
{
    // Programs and GL state must come back; a colour layer needs no texture.
    director()->runWithScene(coloured(Color4B(0, 0, 255, 255)));
    step();
    ASSERT_TRUE(pixelNear(Point(320, 568), Color4B(0, 0, 255, 255)));

    auto probe = adoptRef(new ForegroundProbe());
    NotificationCenter::getInstance()->addObserver(probe.get(), sel(&ForegroundProbe::onForeground),
                                                   kEventComeToForeground);
    // Projection and depth test are moved away from their defaults, so their return after the
    // context loss can be seen.
    director()->setProjection(Projection::k2D);
    director()->setDepthTest(true);
    ASSERT_TRUE(harness().loseContext());
    // The observer is removed before the probe goes out of scope at the end of the test.
    NotificationCenter::getInstance()->removeAllObservers(probe.get());
    EXPECT_EQ(probe->calls, 1);
    EXPECT_TRUE(probe->depthOnAtPost) << "defaults come after the notification";
    EXPECT_FALSE(director()->isDepthTest());
    EXPECT_EQ(director()->getProjection(), Projection::k3D);
    step();
    // The same picture as before the loss, which takes a rebuilt program and working GL state.
    EXPECT_TRUE(pixelNear(Point(320, 568), Color4B(0, 0, 255, 255)));
}

// ---- application -------------------------------------------------------------------------

class TestApp : public Application {
public:
    bool applicationDidFinishLaunching() override
    {
        log.push_back("launch");
        return true;
    }
    void applicationDidEnterBackground() override
    {
        // The log text records whether the director was already paused, so the test can tell which
        // side of the pause each call came on.
        log.push_back(Director::getInstance()->isPaused() ? "background(paused)" : "background");
    }
    void applicationWillEnterForeground() override
    {
        log.push_back("foreground");
        // With an application installed, resuming is done here by the application's own handler.
        Director::getInstance()->resume();
    }
    Log log;
};

class Listener : public Object {
public:
    explicit Listener(TestApp& app) : m_app(app) {}
    void onBackground(Object*) { m_app.log.push_back(Director::getInstance()->isPaused() ? "posted(paused)" : "posted"); }

private:
    // A reference, so the application must outlive the listener. The test declares the application
    // first, which destroys it last.
    TestApp& m_app;
};

TEST_F(DirectorSceneTest, ApplicationLaunchesSynchronouslyAndGetsLifecycleCalls)
{
    TestApp app;
    // Constructing the object is enough to make it the current application; run() is not needed
    // for that.
    EXPECT_EQ(Application::getInstance(), &app);
    EXPECT_EQ(app.run(), 0);
    // run() launches and returns without entering a loop, so the test goes on driving the frames
    // itself.
    EXPECT_EQ(app.log, (Log{"launch"}));

    auto listener = adoptRef(new Listener(app));
    NotificationCenter::getInstance()->addObserver(listener.get(), sel(&Listener::onBackground),
                                                   kEventComeToBackground);
    harness().enterBackground();
    EXPECT_TRUE(director()->isPaused());
    harness().enterForeground();
    EXPECT_FALSE(director()->isPaused());
    NotificationCenter::getInstance()->removeAllObservers(listener.get());
    // The order on going to the background is: the application's handler while the director still
    // runs, then the pause, then the notification to observers.
    EXPECT_EQ(app.log, (Log{"launch", "background", "posted(paused)", "foreground"}));
}

TEST_F(DirectorSceneTest, WithoutAnApplicationForegroundResumes)
{
    // An application left over from elsewhere would receive the foreground call in place of the
    // default, so its absence is checked first.
    ASSERT_EQ(Application::getInstance(), nullptr);
    harness().enterBackground();
    EXPECT_TRUE(director()->isPaused());
    // With no handler to call resume(), coming to the foreground has to end the pause by itself.
    harness().enterForeground();
    EXPECT_FALSE(director()->isPaused());
}

}  // namespace
