#pragma once
// The launcher on "jp/co/brinmoor/vezu/NativeCodeLauncher": review dialog, other apps, rankings,
// score, app notifier, tweet, mail and clipboard; and the exports its Java side calls back.

#include <jni.h>

#include <string>

namespace plexovesk {

class NativeCodeLauncher {
public:
    static void showReviewAlert();
    static void showMargeAppsAlert();
    static void showApps();
    static void showRankings();
    static void reportScore(long long score);
    static void preloadAppNotifier();
    static void showAppNotifier();
    static void tweet(int kind, const std::string& text);
    static void sendMail(const std::string& address, const std::string& subject, const std::string& body);
    static void copyClipBoard(const std::string& text);
};

}  // namespace plexovesk

extern "C" {
// Both do nothing.
JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_NativeCodeLauncher_nativeReviewYes(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_jp_co_brinmoor_vezu_Vezu_nativeTweetFinished(JNIEnv* env, jobject thiz);
}
