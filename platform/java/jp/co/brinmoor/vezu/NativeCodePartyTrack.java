package jp.co.brinmoor.vezu;

import neko.standin.Calls;

/** Stand-in of the game-event tracker. */
public final class NativeCodePartyTrack {
    private NativeCodePartyTrack() {}

    public static void sendEvent(int eventId) { Calls.record("NativeCodePartyTrack", "sendEvent", eventId); }
}
