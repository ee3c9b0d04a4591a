#pragma once
// How many times a game event reached the analytics stand-in of the desktop Java side.

#include <cstddef>

#include "core/platform/NativeCodePartyTrack.h"
#include "platform/desktop/DesktopJava.h"

namespace coretest {

inline size_t partyTrackEventsSent(int event)
{
    size_t n = 0;
    for (const auto& c : platform::desktop::DesktopJava::instance().calls())
        if (c.classPath == platform::desktop::kNativeCodePartyTrackClass && c.method == "sendEvent" &&
            !c.args.empty() && c.args[0].asInt() == vesk::NativeCodePartyTrack::_exchangeEventId(event))
            ++n;
    return n;
}

}  // namespace coretest
