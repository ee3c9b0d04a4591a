package helper;

import neko.standin.Calls;

/** Stand-in of the application's helper: app version, store page, uptime. */
public final class JniHelper {
    private static String appVersion = "1.6";

    private JniHelper() {}

    public static void setAppVersion(String version) {
        appVersion = version;
    }

    public static String getAppVersion() {
        Calls.record("JniHelper", "getAppVersion");
        return appVersion;
    }

    public static void showMarket() {
        Calls.record("JniHelper", "showMarket");
    }

    /** Seconds on a clock that never goes back. */
    public static long getSystemUptime() {
        Calls.record("JniHelper", "getSystemUptime");
        return System.nanoTime() / 1_000_000_000L;
    }
}
