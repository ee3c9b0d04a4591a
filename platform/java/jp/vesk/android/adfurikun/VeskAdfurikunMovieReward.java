package jp.vesk.android.adfurikun;

import neko.standin.Calls;

/** Stand-in of the rewarded-video wrapper; the test drives its events. */
public final class VeskAdfurikunMovieReward {
    private static final VeskAdfurikunMovieReward instance = new VeskAdfurikunMovieReward();
    private boolean prepared;

    private VeskAdfurikunMovieReward() {}

    public static VeskAdfurikunMovieReward getInstance() {
        return instance;
    }

    public void setPrepared(boolean prepared) {
        this.prepared = prepared;
    }

    public void play() { Calls.record("VeskAdfurikunMovieReward", "play"); }

    public boolean isPrepared() {
        Calls.record("VeskAdfurikunMovieReward", "isPrepared");
        return prepared;
    }

    public void reload() { Calls.record("VeskAdfurikunMovieReward", "reload"); }

    /** Sends one event: "startPlaying", "finishedPlaying", "failedPlaying", or a loading one with its detail. */
    public void sendEvent(String event, String detail) {
        switch (event) {
            case "startPlaying": nativeAdfurikunOnStartPlaying(); break;
            case "finishedPlaying": nativeAdfurikunOnFinishedPlaying(); break;
            case "failedPlaying": nativeAdfurikunOnFailedPlaying(); break;
            case "startLoading": nativeAdfurikunOnStartLoading(detail); break;
            case "finishedLoading": nativeAdfurikunOnFinishedLoading(detail); break;
            case "failedLoading": nativeAdfurikunOnFailedLoading(detail); break;
            default: throw new IllegalArgumentException(event);
        }
    }

    private native void nativeAdfurikunOnStartPlaying();
    private native void nativeAdfurikunOnFinishedPlaying();
    private native void nativeAdfurikunOnFailedPlaying();
    private native void nativeAdfurikunOnStartLoading(String detail);
    private native void nativeAdfurikunOnFinishedLoading(String detail);
    private native void nativeAdfurikunOnFailedLoading(String detail);
}
