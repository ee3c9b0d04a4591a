#pragma once
// Game events for PartyTrack on "jp/co/brinmoor/vezu/NativeCodePartyTrack".

namespace vesk {

class NativeCodePartyTrack {
public:
    // Sends the PartyTrack id of a game event (1001 to 1014).
    static void sendEvent(int event);
    // The PartyTrack id of a game event; 0 outside 1001 to 1014.
    static int _exchangeEventId(int event);
};

}  // namespace vesk
