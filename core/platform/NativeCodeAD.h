#pragma once
// The ad services, install tracking and the Tapjoy offer wall on "jp/co/brinmoor/vezu/NativeCodeAD",
// and the exports that class calls back.

#include <jni.h>

#include <string>

namespace VeskExt {

class NativeCodeAD {
public:
    static void initADynamic();
    static void displayADynamic(bool show);
    // The maker's cross-promotion ads ("...Rask" on the Java side).
    static void initVeskcon();
    static void displayVeskcon();
    static void displayVeskconForResult();
    static void nonDisplayVeskcon();
    static void notificationConversionVeskcon();
    static void initBead();
    static void displayBead();
    // Results come back as the five "tapjoyOn..." notifications.
    static void showTapjoyAD();
    static void setTapjoyUserId(const std::string& userId);
    static bool isTapjoyShowEnable() { return true; }
    // True when the app has launched before.
    static void startMAT(bool launchedBefore);
    static void resumeMAT();
};

}  // namespace VeskExt

extern "C" {
// Each posts the notification of its own name, without an object.
JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnRequestSuccess(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnRequestFailure(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnContentReady(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnContentShow(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnContentDismiss(JNIEnv* env, jobject thiz);
// What GameApplication::getAspectRatio() answers (frame height over width), for the Java side.
JNIEXPORT jfloat JNICALL Java_jp_co_brinmoor_vezu_NativeCodeAD_nativeGetAspectRatio(JNIEnv* env, jobject thiz);
}
