package helper;

/** The second Java class whose load reports the library accepts. */
public final class VeskAsyncSound {
    private VeskAsyncSound() {}

    public static void report(String path, boolean loaded) {
        if (loaded) nativeOnLoadSucceed(path);
        else nativeOnLoadFailer(path);
    }

    private static native void nativeOnLoadSucceed(String path);

    private static native void nativeOnLoadFailer(String path);
}
