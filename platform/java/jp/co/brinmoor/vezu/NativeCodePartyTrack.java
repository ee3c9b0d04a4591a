package jp.co.brinmoor.vezu;

import neko.standin.CallLog;

/** Stand-in of the game-event tracker. */
public final class NativeCodePartyTrack {
    private NativeCodePartyTrack() {}

    public static void sendEvent(int eventId) { CallLog.add("NativeCodePartyTrack", "sendEvent", eventId); }
}
