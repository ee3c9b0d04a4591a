/*
 * Carries calls both ways between the game and one Java class. Outgoing calls name a static Java
 * method and its JNI signature and go through JavaCalls, which skips the call when the class or
 * method is not found. Incoming Tapjoy callbacks become notifications, so their observers need not
 * know about Java. One further export answers Java with a value instead of posting.
 */
#include "core/platform/NativeCodeAD.h"

#include "core/boot/GameApplication.h"
#include "core/platform/JavaCalls.h"
#include "engine/events/NotificationCenter.h"

namespace VeskExt {

namespace {

constexpr char kTag[] = "VeskExt";
constexpr char kClass[] = "jp/co/brinmoor/vezu/NativeCodeAD";

// Serves the methods of signature "()V". Those with an argument call JavaCalls directly, because
// the signature has to describe the argument, such as "(Z)V" for one boolean.
void callVoid(const char* method)
{
    JavaCalls::callStaticVoid(kTag, kClass, method, "()V");
}

}  // namespace

void NativeCodeAD::initADynamic() { callVoid("initADynamic"); }

void NativeCodeAD::displayADynamic(bool show)
{
    JavaCalls::callStaticVoid(kTag, kClass, "displayADynamic", "(Z)V", {platform::JavaValue::boolean(show)});
}

// The string is what the lookup matches, so it must keep the Java spelling whatever the C++ method
// is called.
void NativeCodeAD::initVeskcon() { callVoid("initRask"); }
void NativeCodeAD::displayVeskcon() { callVoid("displayRask"); }
void NativeCodeAD::displayVeskconForResult() { callVoid("displayRaskForResult"); }
void NativeCodeAD::nonDisplayVeskcon() { callVoid("nonDisplayRask"); }
void NativeCodeAD::notificationConversionVeskcon() { callVoid("notificationConversionRask"); }
void NativeCodeAD::initBead() { callVoid("initBead"); }
void NativeCodeAD::displayBead() { callVoid("displayBead"); }
void NativeCodeAD::showTapjoyAD() { callVoid("showTapjoyAD"); }

void NativeCodeAD::setTapjoyUserId(const std::string& userId)
{
    JavaCalls::callStaticVoid(kTag, kClass, "setTapjoyUserId", "(Ljava/lang/String;)V",
                             {platform::JavaValue::string(userId)});
}

void NativeCodeAD::startMAT(bool launchedBefore)
{
    JavaCalls::callStaticVoid(kTag, kClass, "startMAT", "(Z)V", {platform::JavaValue::boolean(launchedBefore)});
}

void NativeCodeAD::resumeMAT() { callVoid("resumeMAT"); }

}  // namespace VeskExt

namespace {

// Observers have to register under exactly the string passed here, which is also the last part of
// the export's symbol.
void post(const char* name)
{
    engine::NotificationCenter::getInstance()->postNotification(name);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnRequestSuccess(JNIEnv*, jobject)
{
    post("tapjoyOnRequestSuccess");
}

JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnRequestFailure(JNIEnv*, jobject)
{
    post("tapjoyOnRequestFailure");
}

JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnContentReady(JNIEnv*, jobject)
{
    post("tapjoyOnContentReady");
}

JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnContentShow(JNIEnv*, jobject)
{
    post("tapjoyOnContentShow");
}

JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnContentDismiss(JNIEnv*, jobject)
{
    post("tapjoyOnContentDismiss");
}

// The result goes straight back to the Java caller, so this runs to its end within the Java call.
JNIEXPORT jfloat JNICALL Java_jp_co_brinmoor_vezu_NativeCodeAD_nativeGetAspectRatio(JNIEnv*, jobject)
{
    return GameApplication::getAspectRatio();
}

}  // extern "C"
