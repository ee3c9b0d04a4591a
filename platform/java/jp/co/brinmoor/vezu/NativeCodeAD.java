package jp.co.brinmoor.vezu;

import neko.standin.CallLog;

/** Stand-in of the ad bridge: every call is logged; the offer wall answers on request. */
public final class NativeCodeAD {
    private NativeCodeAD() {}

    public static void initADynamic() { CallLog.add("NativeCodeAD", "initADynamic"); }
    public static void displayADynamic(boolean show) { CallLog.add("NativeCodeAD", "displayADynamic", show); }
    public static void initRask() { CallLog.add("NativeCodeAD", "initRask"); }
    public static void displayRask() { CallLog.add("NativeCodeAD", "displayRask"); }
    public static void displayRaskForResult() { CallLog.add("NativeCodeAD", "displayRaskForResult"); }
    public static void nonDisplayRask() { CallLog.add("NativeCodeAD", "nonDisplayRask"); }
    public static void notificationConversionRask() { CallLog.add("NativeCodeAD", "notificationConversionRask"); }
    public static void initBead() { CallLog.add("NativeCodeAD", "initBead"); }
    public static void displayBead() { CallLog.add("NativeCodeAD", "displayBead"); }
    public static void showTapjoyAD() { CallLog.add("NativeCodeAD", "showTapjoyAD"); }
    public static void setTapjoyUserId(String userId) { CallLog.add("NativeCodeAD", "setTapjoyUserId", userId); }
    public static void startMAT(boolean launchedBefore) { CallLog.add("NativeCodeAD", "startMAT", launchedBefore); }
    public static void resumeMAT() { CallLog.add("NativeCodeAD", "resumeMAT"); }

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
