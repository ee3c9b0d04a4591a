/*
 * Runs the engine frame by frame: a step ticks the scheduler, carries out queued scene requests,
 * draws, then drains the autorelease pool. The public scene calls only queue a request;
 * applyPendingRequests() picks what may go ahead and apply() changes the stack and the running
 * scene, using switchTo() for run, replace and push. The stack and m_runningScene hold separate
 * references, so a scene can leave one and still live through its exit by the other. While a
 * transition runs it is itself the running scene, and it fills the stack slot that its incoming
 * scene takes over at the end.
 */
#include "engine/director/Director.h"

#include <cmath>

#include "engine/actions/ActionManager.h"
#include "engine/base/ResettableState.h"
#include "engine/data/Log.h"
#include "engine/director/Clock.h"
#include "engine/director/GLView.h"
#include "engine/director/Transition.h"
#include "engine/draw/DrawPrimitives.h"
#include "engine/events/NotificationCenter.h"
#include "engine/gl/GL.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/ShaderCache.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"

namespace engine {

namespace {
// In 3D the near plane lies kNear3D from the eye and the far plane kDepthRange2D behind z = 0; in
// 2D the range reaches kDepthRange2D to both sides of z = 0.
constexpr float kNear3D = 1;
constexpr float kDepthRange2D = 1024;
}  // namespace

Director* Director::getInstance()
{
    // Leaked on purpose: static initialisers and destructors may reach it.
    static Director* director = new Director();
    return director;
}

Director::Director()
    : m_scheduler(new Scheduler()),
      m_actionManager(new ActionManager()),
      m_touchDispatcher(new TouchDispatcher()),
      m_keypadDispatcher(new KeypadDispatcher())
{
    m_scheduler->setActionManager(m_actionManager);
}

// ---- view and sizes ------------------------------------------------------------------

void Director::setOpenGLView(GLView* view)
{
    // Setting the same view again returns here, so the current projection and depth test survive;
    // a new view resets both.
    if (view == m_glView) return;
    assignRetained(m_glView, view);
    // Runs after m_glView is assigned, because applyProjection() reads the viewport and the design
    // size from it.
    if (m_glView) setGLDefaultValues();
}

Size Director::getWinSize() const { return m_glView ? m_glView->getDesignResolutionSize() : Size(); }

// A 480x320 window with a content scale factor of 2 gives 960x640.
Size Director::getWinSizeInPixels() const { return getWinSize() * m_contentScaleFactor; }

Size Director::getVisibleSize() const { return m_glView ? m_glView->getVisibleSize() : Size(); }

Point Director::getVisibleOrigin() const { return m_glView ? m_glView->getVisibleOrigin() : Point(); }

TextureCache* Director::getTextureCache() const { return TextureCache::getInstance(); }

// ---- scenes --------------------------------------------------------------------------

void Director::queue(Request kind, Scene* scene)
{
    // The request holds its own reference until it has been applied or dropped. Without it, an
    // autoreleased scene queued while drawing could die in the pool drain before the next scene
    // step. Pop and end carry no scene.
    safeRetain(scene);
    m_requests.push_back({kind, scene});
}

void Director::runWithScene(Scene* scene)
{
    if (scene) queue(Request::kRun, scene);
}

void Director::replaceScene(Scene* scene)
{
    if (scene) queue(Request::kReplace, scene);
}

void Director::pushScene(Scene* scene)
{
    if (scene) queue(Request::kPush, scene);
}

void Director::popScene() { queue(Request::kPop, nullptr); }

void Director::end() { queue(Request::kEnd, nullptr); }

// Called from the transition's own update(), so it goes through the queue: the transition must not
// be exited and released while that call is still running.
void Director::finishTransition(TransitionScene* transition) { queue(Request::kTransitionDone, transition); }

// A null running scene also gives false, so the first request is not held back.
bool Director::isTransitionRunning() const { return dynamic_cast<TransitionScene*>(m_runningScene) != nullptr; }

void Director::applyPendingRequests()
{
    if (m_requests.empty()) return;
    // Requests made while these are carried out (from enter handlers) wait for the next frame.
    std::vector<PendingRequest> pending;
    pending.swap(m_requests);
    // The transition check is made again on every pass, since the request just applied may have
    // started or ended one.
    while (!pending.empty()) {
        size_t pick = 0;
        // With [replace A, transition done, push B] and a transition running, the done request
        // goes first, then replace A, then push B. If A is a transition too, push B waits for A to
        // end.
        if (isTransitionRunning()) {
            // Only the transition's end (or the director's) goes ahead; the rest waits for it.
            while (pick < pending.size() && pending[pick].kind != Request::kTransitionDone &&
                   pending[pick].kind != Request::kEnd)
                ++pick;
            if (pick == pending.size()) break;
        }
        PendingRequest r = pending[pick];
        // Taken out before it is applied; the copy in r now carries the queue's reference,
        // released once apply() returns.
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pick));
        apply(r);
        safeRelease(r.scene);
        // After the end nothing else is carried out, but the references held by the remaining
        // requests must still be given back.
        if (m_ended) {
            for (auto& rest : pending) safeRelease(rest.scene);
            pending.clear();
        }
    }
    // What still waits goes ahead of anything queued meanwhile.
    if (!pending.empty()) m_requests.insert(m_requests.begin(), pending.begin(), pending.end());
}

// The caller keeps its own reference to r.scene during the call, so each case retains again for
// the stack. Requests that do not fit the current state leave the stack as it is.
void Director::apply(const PendingRequest& r)
{
    Scene* scene = r.scene;
    switch (r.kind) {
    case Request::kRun:
        if (m_runningScene || !m_sceneStack.empty()) {
            devLog("runWithScene while a scene runs; use replaceScene");
            return;
        }
        scene->retain();
        m_sceneStack.push_back(scene);
        switchTo(scene, false);
        return;
    case Request::kReplace:
        // With nothing to replace, this acts as a run request.
        if (m_sceneStack.empty()) {
            scene->retain();
            m_sceneStack.push_back(scene);
            switchTo(scene, false);
            return;
        }
        scene->retain();
        // The running scene's own reference keeps the old top alive through its exit.
        m_sceneStack.back()->release();
        m_sceneStack.back() = scene;
        switchTo(scene, true);
        return;
    case Request::kPush:
        scene->retain();
        m_sceneStack.push_back(scene);
        // No cleanup: the covered scene stays in the stack and is entered again when this one is
        // popped.
        switchTo(scene, false);
        return;
    case Request::kPop: {
        // The last scene cannot be popped, which would leave nothing to reveal; end() is the way
        // to stop.
        if (m_sceneStack.size() < 2) {
            devLog("popScene with no scene below the running one");
            return;
        }
        // m_runningScene's reference keeps the old scene alive after the stack lets go of it
        // below.
        Scene* old = m_runningScene;
        if (old) {
            old->onExitTransitionDidStart();
            old->onExit();  // still the running scene
            old->cleanup();
        }
        m_sceneStack.back()->release();
        m_sceneStack.pop_back();
        // Cleared before the release, so code run by the old scene's destruction does not find it
        // as the running scene.
        m_runningScene = nullptr;
        safeRelease(old);
        Scene* revealed = m_sceneStack.back();
        revealed->retain();
        m_runningScene = revealed;
        revealed->onEnter();
        revealed->onEnterTransitionDidFinish();
        return;
    }
    case Request::kTransitionDone: {
        auto* transition = static_cast<TransitionScene*>(scene);
        // A finish from a transition that is no longer the running scene has nothing left to hand
        // over.
        if (m_runningScene != transition) return;
        Scene* in = transition->getInScene();
        // The incoming scene takes the slot that held the transition, so the scene count stays the
        // same and the scenes below are untouched.
        for (auto& s : m_sceneStack) {
            if (s != transition) continue;
            in->retain();
            s->release();
            s = in;
        }
        // Exits (and for a replace cleans up and lets go of) the outgoing scene.
        transition->onExit();
        transition->cleanup();
        in->retain();
        m_runningScene = in;
        transition->release();
        // The transition's onEnter() already entered this scene, so only the finished call is due.
        in->onEnterTransitionDidFinish();
        return;
    }
    case Request::kEnd:
        endScenes();
        m_ended = true;
        return;
    }
}

// Makes the scene the running one; the stack is the caller's job. A plain scene is swapped in at
// once, old one out first. A transition instead receives the old scene and exits it later, with
// cleanupOld telling it whether to clean up as well.
void Director::switchTo(Scene* scene, bool cleanupOld)
{
    Scene* old = m_runningScene;
    if (auto* transition = dynamic_cast<TransitionScene*>(scene)) {
        // The transition runs from now on; it takes over the outgoing scene.
        scene->retain();
        m_runningScene = scene;
        // Must come before onEnter(), which tells the outgoing scene that its exit has started.
        // begin() also takes its own reference before the running one is released below.
        transition->begin(old, cleanupOld);
        safeRelease(old);
        scene->onEnter();
        return;
    }
    if (old) {
        old->onExitTransitionDidStart();
        old->onExit();  // still the running scene
        if (cleanupOld) old->cleanup();
    }
    scene->retain();
    // Set before onEnter(), so enter handlers that ask for the running scene get the new one.
    m_runningScene = scene;
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    // Released last, since after a replace this may be the old scene's final reference.
    safeRelease(old);
}

// Ends everything at once, bypassing the queue. Exit and cleanup come first, while the running
// scene and the stack still hold their references; the releases follow.
void Director::endScenes()
{
    for (auto& r : m_requests) safeRelease(r.scene);
    m_requests.clear();
    if (Scene* running = m_runningScene) {
        auto* transition = dynamic_cast<TransitionScene*>(running);
        // A running transition has two scenes on stage. Its onExit() takes care of the outgoing
        // one; the incoming one is exited here afterwards.
        Scene* in = transition ? transition->getInScene() : nullptr;
        safeRetain(in);
        running->onExitTransitionDidStart();
        running->onExit();
        running->cleanup();
        if (in) {
            // Entered by the transition but never handed over.
            in->onExitTransitionDidStart();
            in->onExit();
            in->cleanup();
            in->release();
        }
    }
    // Top first; pushed scenes are off-stage already and only need their cleanup.
    for (auto it = m_sceneStack.rbegin(); it != m_sceneStack.rend(); ++it) {
        // The running scene was cleaned up above. If a transition was pushing B over A, its exit
        // left A without cleanup, as A is still in the stack, and this loop does it.
        if (*it != m_runningScene) (*it)->cleanup();
    }
    safeRelease(m_runningScene);
    for (auto it = m_sceneStack.rbegin(); it != m_sceneStack.rend(); ++it) (*it)->release();
    m_sceneStack.clear();
}

void Director::pause() { m_paused = true; }

void Director::resume() { m_paused = false; }

void Director::setNotificationNode(Node* node) { assignRetained(m_notificationNode, node); }

// ---- frame loop ----------------------------------------------------------------------

void Director::mainLoopStep(float dt)
{
    // Written as a negation so that NaN, which fails every comparison, becomes 0 along with
    // negative values.
    if (!(dt >= 0)) dt = 0;
    m_deltaTime = dt;
    if (!m_ended) {
        // The tick comes before the scene step, so a scene change asked for by an update shows in
        // this same frame.
        if (!m_paused) m_scheduler->update(dt);
        applyPendingRequests();
        if (m_drawEnabled && m_glView) drawScene();
    }
    // Drained even after the end or with drawing off, so autoreleased objects do not pile up.
    AutoreleasePool::instance().drain();
    ++m_totalFrames;
}

void Director::mainLoop()
{
    const double now = Clock::now();
    // The first call has no earlier time to compare with and uses the animation interval, 1/60 s
    // by default. A clock that steps back gives a negative value, which mainLoopStep() turns into
    // 0.
    const double dt = m_lastClock < 0 ? m_animationInterval : now - m_lastClock;
    m_lastClock = now;
    mainLoopStep(static_cast<float>(dt));
}

void Director::drawScene()
{
    Renderer& renderer = Renderer::instance();
    renderer.startFrame();
    glBindFramebuffer(GL_FRAMEBUFFER, m_glView->getFramebuffer());
    // Depth and stencil are one buffer here, cleared only when something wrote it since the
    // last clear: the depth test was on, or a stencil writer marked it.
    const bool stencilWritten = gl::takeStencilWritten();
    if (m_depthTest || m_depthWritten || stencilWritten) {
        glDepthMask(GL_TRUE);  // a depth clear needs writes on
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // With the depth test off, this full clear is the last one until something writes again;
        // later frames clear colour only. With it on, every frame clears all three.
        m_depthWritten = m_depthTest;
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Set anew each frame, so a viewport or projection changed during the last frame does not
    // carry over.
    applyProjection();

    MatrixStack& stack = MatrixStack::instance();
    stack.setMode(MatrixStack::kModelView);
    stack.push();
    if (m_runningScene) m_runningScene->visit();
    if (m_notificationNode) m_notificationNode->visit();
    renderer.flush();
    // A visited node may have left another matrix mode selected; the pop has to match the push on
    // the model-view stack.
    stack.setMode(MatrixStack::kModelView);
    stack.pop();
}

// ---- GL state ------------------------------------------------------------------------

float Director::getZEye() const
{
    // tan 30 degrees: half of the 60-degree field of view.
    return getWinSize().height / 2 / std::tan(3.14159265358979f / 6);
}

Mat4 Director::projectionMatrix() const
{
    const Size s = getWinSize();
    // No view or an empty size would make the aspect ratio below a division by zero.
    if (s.width <= 0 || s.height <= 0) return Mat4::identity();
    if (m_projection == Projection::k2D) return Mat4::orthographic(0, s.width, 0, s.height, -kDepthRange2D, kDepthRange2D);
    // For a height of 320 the eye stands at 160 / tan 30 = about 277.1 and the far plane at about
    // 1301.1. At that distance the 60-degree view spans exactly 320 units at z = 0, so one unit
    // there is one design point.
    const float zeye = getZEye();
    const Mat4 perspective = Mat4::perspective(60, s.width / s.height, kNear3D, zeye + kDepthRange2D);
    const Mat4 look = Mat4::lookAt(s.width / 2, s.height / 2, zeye, s.width / 2, s.height / 2, 0, 0, 1, 0);
    return perspective * look;
}

void Director::applyProjection()
{
    // Without a view the projection is only stored.
    if (!m_glView) return;
    const Rect& vp = m_glView->getViewPortRect();
    glViewport(static_cast<GLint>(vp.origin.x), static_cast<GLint>(vp.origin.y), static_cast<GLsizei>(vp.size.width),
               static_cast<GLsizei>(vp.size.height));
    MatrixStack& stack = MatrixStack::instance();
    stack.setMode(MatrixStack::kProjection);
    stack.load(projectionMatrix());
    stack.setMode(MatrixStack::kModelView);
    // Replaces the current model-view matrix and leaves that mode selected, so a call in the
    // middle of a visit loses the transform of the node being drawn.
    stack.loadIdentity();
}

void Director::setProjection(Projection projection)
{
    m_projection = projection;
    applyProjection();
}

void Director::setDepthTest(bool on)
{
    m_depthTest = on;
    if (on) {
        // Noted at once, so the buffer is still cleared if the test is switched off again before
        // the next frame.
        m_depthWritten = true;
        glClearDepthf(1.f);
        glEnable(GL_DEPTH_TEST);
        // At equal depth the later draw wins, so nodes sharing one z still cover each other in
        // drawing order.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

// Overrides the current projection and depth test, so a caller who wants 2D or depth testing sets
// it again after a new view or a context rebuild.
void Director::setGLDefaultValues()
{
    gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    setDepthTest(false);
    setProjection(Projection::k3D);
    glDisable(GL_CULL_FACE);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClearDepthf(1.f);
    glClearStencil(0);
    gl::bindTexture2D(0);  // unit 0 active
    gl::useProgram(0);
    // The decoders (on any thread) refuse pictures no texture of this context could hold.
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    Image::setMaxTextureSize(maxTextureSize);
}

void Director::reloadGLResources()
{
    // Also starts a new context generation: owners of old GL names forget them.
    gl::invalidateStateCache();
    ShaderCache::getInstance()->reloadDefaultShaders();
    primitives::reinit();
    TextureCache::getInstance()->reloadAllTextures();
    // Sent after programs and textures are back, so listeners can use them.
    NotificationCenter::getInstance()->postNotification(kEventComeToForeground);
    // Last, because the reloading and the listeners may have changed bindings and other GL state.
    setGLDefaultValues();
}

void Director::resetForTests()
{
    // First, so exit handlers run before the dispatchers, actions and scheduler are reset.
    endScenes();
    m_ended = false;
    if (Node* node = m_notificationNode) {
        // This extra reference keeps the node alive through its exit and cleanup once the member's
        // is given up.
        node->retain();
        safeRelease(m_notificationNode);
        if (node->isRunning()) node->onExit();
        node->cleanup();
        node->release();
    }
    m_touchDispatcher->removeAllDelegates();
    m_touchDispatcher->resetTouches();
    m_touchDispatcher->setDispatchEvents(true);
    m_keypadDispatcher->removeAllDelegates();
    m_keypadDispatcher->setDispatchEvents(true);
    m_actionManager->removeAllActions();
    m_scheduler->resetForTests();
    m_scheduler->setActionManager(m_actionManager);
    m_paused = false;
    m_deltaTime = 0;
    // Negative means no previous call, so the next mainLoop() uses the animation interval.
    m_lastClock = -1;
    m_contentScaleFactor = 1;
    m_animationInterval = 1.0 / 60;
    m_displayStats = false;
    m_drawEnabled = true;
    m_projection = Projection::k3D;
    m_depthTest = false;
    // The buffer's content is unknown here, so the next drawn frame does a full clear.
    m_depthWritten = true;
    if (m_glView) setGLDefaultValues();
}

namespace {
// The director is looked up inside the lambda, so this static object does not create it by itself.
const ResettableState resetBetweenTests(ResettableState::kScenes, [] { Director::getInstance()->resetForTests(); });
}  // namespace

}  // namespace engine
