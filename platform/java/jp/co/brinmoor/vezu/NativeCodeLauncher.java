package jp.co.brinmoor.vezu;

import neko.standin.CallLog;

/** Stand-in of the launcher: review, other apps, rankings, score, notifier, tweet, mail, clipboard. */
public final class NativeCodeLauncher {
    private NativeCodeLauncher() {}

    public static void showReviewAlert() { CallLog.add("NativeCodeLauncher", "showReviewAlert"); }
    public static void showMargeAppsAlert() { CallLog.add("NativeCodeLauncher", "showMargeAppsAlert"); }
    public static void showApps() { CallLog.add("NativeCodeLauncher", "showApps"); }
    public static void showRankings() { CallLog.add("NativeCodeLauncher", "showRankings"); }
    public static void reportScore(long score) { CallLog.add("NativeCodeLauncher", "reportScore", score); }
    public static void preloadAppNotifier() { CallLog.add("NativeCodeLauncher", "preloadAppNotifier"); }
    public static void showAppNotifier() { CallLog.add("NativeCodeLauncher", "showAppNotifier"); }
    public static void tweet(int kind, String text) { CallLog.add("NativeCodeLauncher", "tweet", kind, text); }

    public static void sendMail(String address, String subject, String body) {
        CallLog.add("NativeCodeLauncher", "sendMail", address, subject, body);
    }

    public static void copyClipBoard(String text) { CallLog.add("NativeCodeLauncher", "copyClipBoard", text); }

    /** The review dialog's yes button. */
    public static void pressReviewYes() {
        nativeReviewYes();
    }

    private static native void nativeReviewYes();
}
