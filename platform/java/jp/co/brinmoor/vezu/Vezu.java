package jp.co.brinmoor.vezu;

/** Stand-in of the activity, as far as the library is called from it. */
public final class Vezu {
    private Vezu() {}

    public static void tweetFinished() {
        nativeTweetFinished();
    }

    private static native void nativeTweetFinished();
}
