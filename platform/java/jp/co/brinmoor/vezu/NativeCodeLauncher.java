package jp.co.brinmoor.vezu;

import neko.standin.Calls;

/** Stand-in of the launcher: review, other apps, rankings, score, notifier, tweet, mail, clipboard. */
public final class NativeCodeLauncher {
    private NativeCodeLauncher() {}

    public static void showReviewAlert() { Calls.record("NativeCodeLauncher", "showReviewAlert"); }
    public static void showMargeAppsAlert() { Calls.record("NativeCodeLauncher", "showMargeAppsAlert"); }
    public static void showApps() { Calls.record("NativeCodeLauncher", "showApps"); }
    public static void showRankings() { Calls.record("NativeCodeLauncher", "showRankings"); }
    public static void reportScore(long score) { Calls.record("NativeCodeLauncher", "reportScore", score); }
    public static void preloadAppNotifier() { Calls.record("NativeCodeLauncher", "preloadAppNotifier"); }
    public static void showAppNotifier() { Calls.record("NativeCodeLauncher", "showAppNotifier"); }
    public static void tweet(int kind, String text) { Calls.record("NativeCodeLauncher", "tweet", kind, text); }

    public static void sendMail(String address, String subject, String body) {
        Calls.record("NativeCodeLauncher", "sendMail", address, subject, body);
    }

    public static void copyClipBoard(String text) { Calls.record("NativeCodeLauncher", "copyClipBoard", text); }

    /** The review dialog's yes button. */
    public static void pressReviewYes() {
        nativeReviewYes();
    }

    private static native void nativeReviewYes();
}
