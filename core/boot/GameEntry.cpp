#include "core/boot/GameEntry.h"

#include "core/Globals.h"
#include "core/boot/GameApplication.h"
#include "core/boot/TitleScene.h"
#include "core/social/AppLinkReceiver.h"
#include "core/social/NotificationDetector.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/draw/DrawPrimitives.h"
#include "engine/events/NotificationCenter.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/ShaderCache.h"
#include "engine/textures/TextureCache.h"
#include "platform/NativeMethods.h"
#include "platform/jni/JniJavaSide.h"

using namespace engine;

namespace {
GLView* g_pendingView = nullptr;  // retained until the launch attaches it
GameApplication* g_application = nullptr;  // one per process, never freed
}  // namespace

// The initialiser's two unnamed objects, kept for the process (external, so the stores stay).
UserPresentReseter* g_userPresentReseter = nullptr;
AppLifeCycleListener* g_appLifeCycleListener = nullptr;

// Read by the launch handler (core/boot/GameApplication.cpp); the caller owns the reference.
GLView* takePendingGameGLView()
{
    GLView* view = g_pendingView;
    g_pendingView = nullptr;
    return view;
}

void setGameGLView(GLView* view) { assignRetained(g_pendingView, view); }

void initializeGame()
{
    static bool done = false;
    if (done) return;
    done = true;

    initializeGlobalState();
    // Never freed: they live for the process.
    if (!notificationDetector) notificationDetector = new NotificationDetector();
    if (!vezuEffectLoadListener) vezuEffectLoadListener = new VezuEffectLoadListener();
    g_userPresentReseter = new UserPresentReseter();
    if (!appLinkReceiver) appLinkReceiver = new AppLinkReceiver();
    g_appLifeCycleListener = new AppLifeCycleListener();
}

void listGameJniExports()
{
    static bool listed = false;
    if (listed) return;
    listed = true;
    using platform::NativeMethods;
    NativeMethods::add(kEngineRendererClass, {
        PLATFORM_NATIVE("nativeInit", "(II)V", Java_neko_engine_EngineRenderer_nativeInit),
    });
    NativeMethods::add("helper/JniHelper", {
        PLATFORM_NATIVE("isNativeProcessExists", "()Z", Java_helper_JniHelper_isNativeProcessExists),
        PLATFORM_NATIVE("appOnStop", "()V", Java_helper_JniHelper_appOnStop),
    });
}

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    initializeGame();
    // From here every call into Java goes to this VM (the hosts pass none: their stand-ins stay).
    platform::jni::useJavaVM(vm);
    return JNI_VERSION_1_4;
}

JNIEXPORT void JNICALL Java_neko_engine_EngineRenderer_nativeInit(JNIEnv*, jobject, jint width, jint height)
{
    Director* director = Director::getInstance();
    if (!director->getOpenGLView()) {
        if (!g_pendingView) {
            g_pendingView = GLView::create();
            safeRetain(g_pendingView);
        }
        if (g_pendingView) g_pendingView->setFrameSize(float(width), float(height));
        if (!g_application) g_application = new GameApplication();
        g_application->run();
        return;
    }
    // The GL context was recreated: every GL object is gone.
    gl::invalidateStateCache();
    ShaderCache::getInstance()->reloadDefaultShaders();
    primitives::reinit();
    TextureCache::getInstance()->reloadAllTextures();
    NotificationCenter::getInstance()->postNotification(kEventComeToForeground);
    director->setGLDefaultValues();
}

JNIEXPORT jboolean JNICALL Java_helper_JniHelper_isNativeProcessExists(JNIEnv*, jclass)
{
    return Director::getInstance()->getOpenGLView() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_helper_JniHelper_appOnStop(JNIEnv*, jclass)
{
    NotificationCenter::getInstance()->postNotification("appOnStop");
}

}  // extern "C"
