#pragma once
// The analytics events the game sent, as the desktop Java stand-in recorded its calls.

#include <cstddef>

#include "core/platform/NativeCodePartyTrack.h"
#include "platform/desktop/DesktopJava.h"

namespace testsupport {

// How many times the game event went out through PartyTrack's sendEvent.
inline size_t partyTrackEventsSent(int event)
{
    size_t n = 0;
    for (const auto& c : platform::desktop::DesktopJava::instance().calls())
        if (c.classPath == platform::desktop::kNativeCodePartyTrackClass && c.method == "sendEvent" &&
            !c.args.empty() && c.args[0].asInt() == vesk::NativeCodePartyTrack::_exchangeEventId(event))
            ++n;
    return n;
}

}  // namespace testsupport
