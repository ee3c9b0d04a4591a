/*
 * Translates game event numbers through a fixed table and sends the resulting id to Java.
 */
#include "core/platform/NativeCodePartyTrack.h"

#include <cstdint>

#include "core/platform/JavaCalls.h"

namespace vesk {

namespace {

constexpr int kFirstEvent = 1001;
// Position decides the event, so the order must stay: event 1004 has index 3 and gives 43109.
constexpr uint16_t kEventIds[14] = {43093, 43095, 43097, 43109, 43111, 43113, 43115,
                                    43117, 43118, 43123, 43125, 43126, 43151, 43153};

}  // namespace

int NativeCodePartyTrack::_exchangeEventId(int event)
{
    const int index = event - kFirstEvent;
    // Event 1015 gives index 14, equal to the table's length, and is turned away before the table
    // is read.
    if (index < 0 || index >= static_cast<int>(sizeof kEventIds / sizeof kEventIds[0])) return 0;
    return kEventIds[index];
}

void NativeCodePartyTrack::sendEvent(int event)
{
    JavaCalls::callStaticVoid("VeskExt", "jp/co/brinmoor/vezu/NativeCodePartyTrack", "sendEvent", "(I)V",
                             {platform::JavaValue::integer(_exchangeEventId(event))});
}

}  // namespace vesk
