#pragma once
// The entry points the phone's Java side calls, and the one set-up of the game's globals.
//
// Order on a phone and in the hosts: initializeGame() (the hosts' main; JNI_OnLoad calls it
// too), JNI_OnLoad, then the renderer-init entry with the surface size, which on its first
// call launches the game and on later calls (a recreated GL context) reloads the GL resources.

#include <jni.h>

namespace engine {
class GLView;
}  // namespace engine

// The globals' one explicit initialiser: the values (initializeGlobalState) and the
// process-wide objects, made once the engine can be reached. Later calls do nothing.
void initializeGame();

// The view the renderer-init entry's first call sizes and the launch attaches to the director:
// the host's screen view (whose framebuffer it owns). Without one a new view is made.
void setGameGLView(engine::GLView* view);

// Lists the exports below with platform::NativeMethods (for the desktop stand-ins).
// Idempotent.
void listGameJniExports();

// The Java class of the engine's renderer, which declares the renderer-init entry.
constexpr const char* kEngineRendererClass = "neko/engine/EngineRenderer";

extern "C" {
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);
// The renderer-init entry: surface width and height in pixels.
JNIEXPORT void JNICALL Java_neko_engine_EngineRenderer_nativeInit(JNIEnv* env, jobject thiz, jint width, jint height);
JNIEXPORT jboolean JNICALL Java_helper_JniHelper_isNativeProcessExists(JNIEnv* env, jclass clazz);
JNIEXPORT void JNICALL Java_helper_JniHelper_appOnStop(JNIEnv* env, jclass clazz);
}
