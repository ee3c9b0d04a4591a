#pragma once
// The asynchronous effect player on the Java side ("helper/CCAsyncSEPlayer"), and the exports
// through which the Java side reports each finished load. A Java method that can't be found is
// skipped; a play then answers 0.

#include <jni.h>

extern "C" {

void veskAsyncSound_preloadEffectAsyncJNI(const char* path);
// A comma-separated list of files.
void veskAsyncSound_preloadEffectAsyncArrayJNI(const char* paths);
// The player's sound id.
int veskAsyncSound_playEffectJNI(const char* path, bool loop);
void veskAsyncSound_setEffectsVolumeJNI(float volume);
void veskAsyncSound_pauseAllEffectsJNI();
void veskAsyncSound_resumeAllEffectsJNI();
void veskAsyncSound_pauseLoadingTaskJNI();
void veskAsyncSound_resumeLoadingTaskJNI();

// All four post "soundManager_loadEffect_finished" with the path as a string object: a failed
// load is reported like a finished one.
JNIEXPORT void JNICALL Java_helper_CCAsyncSEPlayer_nativeOnLoadSucceed(JNIEnv* env, jobject thiz, jstring path);
JNIEXPORT void JNICALL Java_helper_CCAsyncSEPlayer_nativeOnLoadFailer(JNIEnv* env, jobject thiz, jstring path);
JNIEXPORT void JNICALL Java_helper_VeskAsyncSound_nativeOnLoadSucceed(JNIEnv* env, jobject thiz, jstring path);
JNIEXPORT void JNICALL Java_helper_VeskAsyncSound_nativeOnLoadFailer(JNIEnv* env, jobject thiz, jstring path);

}  // extern "C"

// The notification of a finished load, posted with the file's path.
constexpr char kSoundManagerLoadEffectFinished[] = "soundManager_loadEffect_finished";
