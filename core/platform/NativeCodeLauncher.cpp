/*
 * Forwards launcher requests to static methods of one Java class, through JavaCalls. Each method
 * pairs its arguments with a JNI signature, and the two must agree in number, type and order.
 * Nothing is returned to the caller, and a missing Java method shows up only in the debug log.
 */
#include "core/platform/NativeCodeLauncher.h"

#include "core/platform/JavaCalls.h"

namespace plexovesk {

namespace {

constexpr char kTag[] = "plexovesk";
constexpr char kClass[] = "jp/co/brinmoor/vezu/NativeCodeLauncher";
constexpr char kStringArg[] = "(Ljava/lang/String;)V";

void callVoid(const char* method)
{
    JavaCalls::callStaticVoid(kTag, kClass, method, "()V");
}

}  // namespace

void NativeCodeLauncher::showReviewAlert() { callVoid("showReviewAlert"); }
void NativeCodeLauncher::showMargeAppsAlert() { callVoid("showMargeAppsAlert"); }
void NativeCodeLauncher::showApps() { callVoid("showApps"); }
void NativeCodeLauncher::showRankings() { callVoid("showRankings"); }

// J is JNI's 64-bit long, as wide as the score, so 3000000000, which is too large for an int,
// still fits.
void NativeCodeLauncher::reportScore(long long score)
{
    JavaCalls::callStaticVoid(kTag, kClass, "reportScore", "(J)V", {platform::JavaValue::longValue(score)});
}

void NativeCodeLauncher::preloadAppNotifier() { callVoid("preloadAppNotifier"); }
void NativeCodeLauncher::showAppNotifier() { callVoid("showAppNotifier"); }

void NativeCodeLauncher::tweet(int kind, const std::string& text)
{
    JavaCalls::callStaticVoid(kTag, kClass, "tweet", "(ILjava/lang/String;)V",
                             {platform::JavaValue::integer(kind), platform::JavaValue::string(text)});
}

void NativeCodeLauncher::sendMail(const std::string& address, const std::string& subject, const std::string& body)
{
    // All three arguments have the same type, so the signature cannot reveal a swapped pair; the
    // order address, subject, body must be kept by hand.
    JavaCalls::callStaticVoid(kTag, kClass, "sendMail", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                             {platform::JavaValue::string(address), platform::JavaValue::string(subject),
                              platform::JavaValue::string(body)});
}

void NativeCodeLauncher::copyClipBoard(const std::string& text)
{
    JavaCalls::callStaticVoid(kTag, kClass, "copyClipBoard", kStringArg, {platform::JavaValue::string(text)});
}

}  // namespace plexovesk

extern "C" {

// The empty bodies still matter: a Java native method without a matching symbol throws
// UnsatisfiedLinkError when it is called.
JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_NativeCodeLauncher_nativeReviewYes(JNIEnv*, jobject) {}

JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_Vezu_nativeTweetFinished(JNIEnv*, jobject) {}

}  // extern "C"
