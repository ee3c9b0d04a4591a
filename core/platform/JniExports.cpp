/*
 * Builds the list that ties a Java class and its native methods to the C functions behind them.
 * Each entry joins the method's name, its JNI signature and the function, grouped under the
 * slash-separated path of the declaring class. The sound, ad and launcher entries are written out
 * here, while the Facebook ones come from their own function at the end.
 */
#include "core/platform/JniExports.h"

#include "core/facebook/VeskFacebookAgent.h"
#include "core/platform/NativeCodeAD.h"
#include "core/platform/NativeCodeLauncher.h"
#include "core/platform/VeskAdfurikunMovieReward.h"
#include "core/sound/VeskAsyncSound.h"
#include "platform/NativeMethods.h"

void listJniExports()
{
    // The flag is set before the first entry is added, so a second call returns at once and no
    // entry is listed twice.
    static bool listed = false;
    if (listed) return;
    listed = true;

    using platform::NativeMethods;
    // The signature must agree with the C function: "()V" takes nothing and returns void, while
    // "()F" returns a float, the jfloat of nativeGetAspectRatio.
    NativeMethods::add("jp/co/brinmoor/vezu/NativeCodeAD", {
        PLATFORM_NATIVE("tapjoyOnRequestSuccess", "()V", Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnRequestSuccess),
        PLATFORM_NATIVE("tapjoyOnRequestFailure", "()V", Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnRequestFailure),
        PLATFORM_NATIVE("tapjoyOnContentReady", "()V", Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnContentReady),
        PLATFORM_NATIVE("tapjoyOnContentShow", "()V", Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnContentShow),
        PLATFORM_NATIVE("tapjoyOnContentDismiss", "()V", Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnContentDismiss),
        PLATFORM_NATIVE("nativeGetAspectRatio", "()F", Java_jp_co_brinmoor_vezu_NativeCodeAD_nativeGetAspectRatio),
    });
    NativeMethods::add("jp/co/brinmoor/vezu/NativeCodeLauncher", {
        PLATFORM_NATIVE("nativeReviewYes", "()V", Java_jp_co_brinmoor_vezu_NativeCodeLauncher_nativeReviewYes),
    });
    // The class here is Vezu, although the function is defined beside the launcher's. The path has
    // to match the class part of the exported symbol, where each slash becomes an underscore.
    NativeMethods::add("jp/co/brinmoor/vezu/Vezu", {
        PLATFORM_NATIVE("nativeTweetFinished", "()V", Java_jp_co_brinmoor_vezu_Vezu_nativeTweetFinished),
    });
    // The playing events carry no data. The loading events take one Java string, which reaches the
    // C function as the jstring after the environment and the object.
    NativeMethods::add("jp/vesk/android/adfurikun/VeskAdfurikunMovieReward", {
        PLATFORM_NATIVE("nativeAdfurikunOnStartPlaying", "()V",
                        Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnStartPlaying),
        PLATFORM_NATIVE("nativeAdfurikunOnFinishedPlaying", "()V",
                        Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnFinishedPlaying),
        PLATFORM_NATIVE("nativeAdfurikunOnFailedPlaying", "()V",
                        Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnFailedPlaying),
        PLATFORM_NATIVE("nativeAdfurikunOnStartLoading", "(Ljava/lang/String;)V",
                        Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnStartLoading),
        PLATFORM_NATIVE("nativeAdfurikunOnFinishedLoading", "(Ljava/lang/String;)V",
                        Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnFinishedLoading),
        PLATFORM_NATIVE("nativeAdfurikunOnFailedLoading", "(Ljava/lang/String;)V",
                        Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnFailedLoading),
    });
    // This class and the next declare the same two method names, so only the class path tells
    // their entries apart. The spelling nativeOnLoadFailer is also part of the exported symbol, so
    // the two must change together.
    NativeMethods::add("helper/CCAsyncSEPlayer", {
        PLATFORM_NATIVE("nativeOnLoadSucceed", "(Ljava/lang/String;)V", Java_helper_CCAsyncSEPlayer_nativeOnLoadSucceed),
        PLATFORM_NATIVE("nativeOnLoadFailer", "(Ljava/lang/String;)V", Java_helper_CCAsyncSEPlayer_nativeOnLoadFailer),
    });
    NativeMethods::add("helper/VeskAsyncSound", {
        PLATFORM_NATIVE("nativeOnLoadSucceed", "(Ljava/lang/String;)V", Java_helper_VeskAsyncSound_nativeOnLoadSucceed),
        PLATFORM_NATIVE("nativeOnLoadFailer", "(Ljava/lang/String;)V", Java_helper_VeskAsyncSound_nativeOnLoadFailer),
    });
    // Runs under the same once-only flag as the entries above.
    listFacebookJniExports();
}
