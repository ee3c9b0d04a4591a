#pragma once
// The director: owns the scheduler, the action manager and the input dispatchers, keeps
// the scene stack, and runs one main-loop step per frame when the host asks for it.

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Object.h"
#include "engine/gl/Matrix.h"

namespace engine {

class ActionManager;
class GLView;
class KeypadDispatcher;
class Node;
class Scene;
class Scheduler;
class TextureCache;
class TouchDispatcher;
class TransitionScene;

enum class Projection {
    k2D,  // orthographic 0..W x 0..H, z in -1024..1024
    k3D,  // perspective, fovy 60, z = 0 maps 1:1 onto the design rect (the default)
};

class Director : public Object {
public:
    // Created on first use, never destroyed (static destructors may still reach it).
    static Director* getInstance();

    // ---- view and sizes ------------------------------------------------------------
    void setOpenGLView(GLView* view);  // retained; applies the GL defaults
    GLView* getOpenGLView() const { return m_glView; }
    // Design size in points (the frame size when no design size is set).
    Size getWinSize() const;
    // Window size times the content scale factor.
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Point getVisibleOrigin() const;
    void setContentScaleFactor(float scale) { m_contentScaleFactor = scale > 0 ? scale : 1.f; }
    float getContentScaleFactor() const { return m_contentScaleFactor; }

    // ---- owned services ------------------------------------------------------------
    Scheduler* getScheduler() const { return m_scheduler; }
    ActionManager* getActionManager() const { return m_actionManager; }
    TouchDispatcher* getTouchDispatcher() const { return m_touchDispatcher; }
    KeypadDispatcher* getKeypadDispatcher() const { return m_keypadDispatcher; }
    TextureCache* getTextureCache() const;

    // ---- scenes --------------------------------------------------------------------
    // Requests are queued and carried out in the frame's scene step (after the scheduler
    // tick, before drawing). While a transition runs, later requests wait for its end.
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    // The running scene; a transition scene while one runs. Null before the first scene.
    Scene* getRunningScene() const { return m_runningScene; }
    unsigned getSceneCount() const { return static_cast<unsigned>(m_sceneStack.size()); }
    bool isTransitionRunning() const;
    // Stops the main loop: at the next scene step the scenes exit and are released and
    // isEnded() turns true, so the host's run loop returns.
    void end();
    bool isEnded() const { return m_ended; }

    // While paused the scheduler does not tick; drawing goes on.
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }

    // ---- frame loop ----------------------------------------------------------------
    // One whole frame: scheduler tick (unless paused), pending scene request, draw, pool drain.
    void mainLoopStep(float dt);
    // One frame with dt taken from the engine clock (seconds since the previous call).
    void mainLoop();
    // The last frame's dt, unscaled by the scheduler's time scale.
    float getDeltaTime() const { return m_deltaTime; }
    unsigned getTotalFrames() const { return m_totalFrames; }
    void setAnimationInterval(double seconds) { m_animationInterval = seconds; }
    double getAnimationInterval() const { return m_animationInterval; }
    void setDisplayStats(bool show) { m_displayStats = show; }
    bool isDisplayStats() const { return m_displayStats; }
    // Off: frames skip drawing (logic-only runs). Textures and programs are still made.
    void setDrawEnabled(bool enabled) { m_drawEnabled = enabled; }
    bool isDrawEnabled() const { return m_drawEnabled; }

    // Visited after the running scene every frame, transitions included. Not part of any
    // scene: whoever installs it calls its onEnter.
    void setNotificationNode(Node* node);
    Node* getNotificationNode() const { return m_notificationNode; }

    // ---- GL state ------------------------------------------------------------------
    // Applied at once and kept until changed.
    void setProjection(Projection projection);
    Projection getProjection() const { return m_projection; }
    // On: depth test with LEQUAL and depth writes; the depth buffer is cleared every frame.
    void setDepthTest(bool on);
    bool isDepthTest() const { return m_depthTest; }
    // Eye distance of the 3D projection: (H/2) / tan 30 degrees.
    float getZEye() const;
    // Blending (ONE, ONE_MINUS_SRC_ALPHA), depth off, 3D projection, black clear colour.
    void setGLDefaultValues();
    // After the GL context was rebuilt: state cache, programs, textures, then
    // "event_come_to_foreground", then the GL defaults.
    void reloadGLResources();

    // Tests: ends every scene at once, drops the notification node and every input
    // handler, and puts time, projection and depth back to their defaults.
    void resetForTests();

private:
    friend class TransitionScene;

    enum class Request { kRun, kReplace, kPush, kPop, kTransitionDone, kEnd };
    struct PendingRequest {
        Request kind;
        Scene* scene;  // retained while queued
    };

    Director();
    void queue(Request kind, Scene* scene);
    void applyPendingRequests();
    void apply(const PendingRequest& r);
    void switchTo(Scene* scene, bool cleanupOld);
    void finishTransition(TransitionScene* transition);
    void endScenes();
    void drawScene();
    void applyProjection();
    Mat4 projectionMatrix() const;

    GLView* m_glView = nullptr;
    Scheduler* m_scheduler = nullptr;
    ActionManager* m_actionManager = nullptr;
    TouchDispatcher* m_touchDispatcher = nullptr;
    KeypadDispatcher* m_keypadDispatcher = nullptr;

    Scene* m_runningScene = nullptr;     // retained
    std::vector<Scene*> m_sceneStack;    // retained
    std::vector<PendingRequest> m_requests;
    Node* m_notificationNode = nullptr;  // retained

    float m_contentScaleFactor = 1;
    float m_deltaTime = 0;
    unsigned m_totalFrames = 0;
    double m_animationInterval = 1.0 / 60;
    double m_lastClock = -1;
    bool m_displayStats = false;
    bool m_drawEnabled = true;
    bool m_paused = false;
    bool m_ended = false;
    Projection m_projection = Projection::k3D;
    bool m_depthTest = false;
    bool m_depthWritten = true;  // depth may have been written since the last depth clear
};

}  // namespace engine
