/*
 * Carries effect calls from C++ to static methods of a Java class, and load results from Java back
 * to C++. Each outgoing wrapper names its method and signature and goes through one helper. The
 * exported functions go the other way and post the path as the notification that SoundManager
 * observes.
 */
#include "core/sound/VeskAsyncSound.h"

#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "platform/JavaSide.h"
#include "platform/jni/JniText.h"

namespace {

constexpr char kClass[] = "helper/CCAsyncSEPlayer";

// JNI finds a static method by name and exact signature, so both must change together with the
// Java side. "(Ljava/lang/String;Z)I", for example, takes a string and a boolean and returns an
// int.
platform::JavaValue call(const char* method, const char* signature, const platform::JavaArgs& args = {})
{
    return platform::javaSide()->callStatic(kClass, method, signature, args);
}

void postLoaded(JNIEnv* env, jstring path)
{
    engine::NotificationCenter::getInstance()->postNotification(
        kSoundManagerLoadEffectFinished, engine::String::create(platform::jni::toUtf8(env, path)));
}

}  // namespace

extern "C" {

void veskAsyncSound_preloadEffectAsyncJNI(const char* path)
{
    // A null path is sent as an empty string, so Java doesn't receive null.
    call("preloadEffectAsync", "(Ljava/lang/String;)V", {platform::JavaValue::string(path ? path : "")});
}

void veskAsyncSound_preloadEffectAsyncArrayJNI(const char* paths)
{
    call("preloadEffectAsyncArray", "(Ljava/lang/String;)V", {platform::JavaValue::string(paths ? paths : "")});
}

int veskAsyncSound_playEffectJNI(const char* path, bool loop)
{
    return call("playEffectStatic", "(Ljava/lang/String;Z)I",
                {platform::JavaValue::string(path ? path : ""), platform::JavaValue::boolean(loop)})
        .asInt();
}

void veskAsyncSound_setEffectsVolumeJNI(float volume)
{
    call("setEffectsVolumeStatic", "(F)V", {platform::JavaValue::floating(volume)});
}

void veskAsyncSound_pauseAllEffectsJNI() { call("pauseAllEffectsStatic", "()V"); }
void veskAsyncSound_resumeAllEffectsJNI() { call("resumeAllEffectsStatic", "()V"); }
void veskAsyncSound_pauseLoadingTaskJNI() { call("pauseLoadingTask", "()V"); }
void veskAsyncSound_resumeLoadingTaskJNI() { call("resumeLoadingTask", "()V"); }

// The name encodes package, class and method, here nativeOnLoadSucceed in helper.CCAsyncSEPlayer.
// Renaming either side alone breaks JNI's lookup by name.
JNIEXPORT void JNICALL Java_helper_CCAsyncSEPlayer_nativeOnLoadSucceed(JNIEnv* env, jobject, jstring path)
{
    postLoaded(env, path);
}

JNIEXPORT void JNICALL Java_helper_CCAsyncSEPlayer_nativeOnLoadFailer(JNIEnv* env, jobject, jstring path)
{
    postLoaded(env, path);
}

JNIEXPORT void JNICALL Java_helper_VeskAsyncSound_nativeOnLoadSucceed(JNIEnv* env, jobject, jstring path)
{
    postLoaded(env, path);
}

JNIEXPORT void JNICALL Java_helper_VeskAsyncSound_nativeOnLoadFailer(JNIEnv* env, jobject, jstring path)
{
    postLoaded(env, path);
}

}  // extern "C"
