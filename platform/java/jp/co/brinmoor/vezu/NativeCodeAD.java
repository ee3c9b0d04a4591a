package jp.co.brinmoor.vezu;

import neko.standin.Calls;

/** Stand-in of the ad bridge: every call is logged; the offer wall answers on request. */
public final class NativeCodeAD {
    private NativeCodeAD() {}

    public static void initADynamic() { Calls.record("NativeCodeAD", "initADynamic"); }
    public static void displayADynamic(boolean show) { Calls.record("NativeCodeAD", "displayADynamic", show); }
    public static void initRask() { Calls.record("NativeCodeAD", "initRask"); }
    public static void displayRask() { Calls.record("NativeCodeAD", "displayRask"); }
    public static void displayRaskForResult() { Calls.record("NativeCodeAD", "displayRaskForResult"); }
    public static void nonDisplayRask() { Calls.record("NativeCodeAD", "nonDisplayRask"); }
    public static void notificationConversionRask() { Calls.record("NativeCodeAD", "notificationConversionRask"); }
    public static void initBead() { Calls.record("NativeCodeAD", "initBead"); }
    public static void displayBead() { Calls.record("NativeCodeAD", "displayBead"); }
    public static void showTapjoyAD() { Calls.record("NativeCodeAD", "showTapjoyAD"); }
    public static void setTapjoyUserId(String userId) { Calls.record("NativeCodeAD", "setTapjoyUserId", userId); }
    public static void startMAT(boolean launchedBefore) { Calls.record("NativeCodeAD", "startMAT", launchedBefore); }
    public static void resumeMAT() { Calls.record("NativeCodeAD", "resumeMAT"); }

    /** Sends one offer-wall event ("requestSuccess", "contentShow", ...) to the library. */
    public static void sendOfferWallEvent(String event) {
        switch (event) {
            case "requestSuccess": tapjoyOnRequestSuccess(); break;
            case "requestFailure": tapjoyOnRequestFailure(); break;
            case "contentReady": tapjoyOnContentReady(); break;
            case "contentShow": tapjoyOnContentShow(); break;
            case "contentDismiss": tapjoyOnContentDismiss(); break;
            default: throw new IllegalArgumentException(event);
        }
    }

    /** What the library reports as the screen's shape. */
    public static float aspectRatio() {
        return nativeGetAspectRatio();
    }

    private static native void tapjoyOnRequestSuccess();
    private static native void tapjoyOnRequestFailure();
    private static native void tapjoyOnContentReady();
    private static native void tapjoyOnContentShow();
    private static native void tapjoyOnContentDismiss();
    private static native float nativeGetAspectRatio();
}
