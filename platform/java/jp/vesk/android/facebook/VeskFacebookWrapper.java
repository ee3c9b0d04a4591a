package jp.vesk.android.facebook;

import neko.standin.Calls;

/**
 * Stand-in of the Facebook wrapper: requests are logged with their request id; the test answers
 * them through answerSuccess, answerCancel and answerError, which call the library's exports.
 */
public final class VeskFacebookWrapper {
    private static final VeskFacebookWrapper instance = new VeskFacebookWrapper();
    private boolean loggedIn;
    private String lastRequestId = "";

    private VeskFacebookWrapper() {}

    public static VeskFacebookWrapper getInstance() {
        return instance;
    }

    public boolean isLogIn() {
        Calls.record("VeskFacebookWrapper", "isLogIn");
        return loggedIn;
    }

    public String getFaceBookAppId() {
        Calls.record("VeskFacebookWrapper", "getFaceBookAppId");
        return "100000000000000";
    }

    public void logIn(String requestId, String permissions) {
        Calls.record("VeskFacebookWrapper", "logIn", requestId, permissions);
        lastRequestId = requestId;
    }

    public void logOut() {
        Calls.record("VeskFacebookWrapper", "logOut");
        loggedIn = false;
    }

    public void api(String requestId, String graphPath, String parameters) {
        Calls.record("VeskFacebookWrapper", "api", requestId, graphPath, parameters);
        lastRequestId = requestId;
    }

    public void sendGameRequest(String requestId, String message, String title, String to, String filter) {
        Calls.record("VeskFacebookWrapper", "sendGameRequest", requestId, message, title, to, filter);
        lastRequestId = requestId;
    }

    public void appInvite(String requestId, String appLinkUrl, String previewImageUrl) {
        Calls.record("VeskFacebookWrapper", "appInvite", requestId, appLinkUrl, previewImageUrl);
        lastRequestId = requestId;
    }

    public String lastRequestId() {
        return lastRequestId;
    }

    public void setLoggedIn(boolean loggedIn) {
        this.loggedIn = loggedIn;
    }

    public void answerSuccess(String requestId, String result, String extra) {
        nativeFBOnSuccess(requestId, result, extra);
    }

    public void answerCancel(String requestId) {
        nativeFBOnCancel(requestId);
    }

    public void answerError(String requestId, String message) {
        nativeFBOnError(requestId, message);
    }

    public void sendAppLinkTargetURL(String url) {
        nativeFBOnGotAppLinkTargetURL(url);
    }

    private native void nativeFBOnSuccess(String requestId, String result, String extra);
    private native void nativeFBOnCancel(String requestId);
    private native void nativeFBOnError(String requestId, String message);
    private native void nativeFBOnGotAppLinkTargetURL(String url);
}
