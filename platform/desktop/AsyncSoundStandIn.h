#pragma once
// "helper/CCAsyncSEPlayer" on the desktop: plays through the engine's sound engine (audible in
// the desktop host, silent under the test harness) and loads "in the background": every file
// it is asked to load is reported back through "nativeOnLoadSucceed" (the file exists) or
// "nativeOnLoadFailer" in the delivery phase of the next frame, one report per file, while
// loading is not paused.

#include <string>
#include <vector>

#include "platform/JavaValue.h"

namespace platform::desktop {

class AsyncSoundStandIn {
public:
    void registerMethods();
    void reset();

    // Files asked for and not yet reported, oldest first.
    const std::vector<std::string>& pendingLoads() const { return m_pending; }
    bool isLoadingPaused() const { return m_loadingPaused; }
    // Reports every pending file now, paused or not.
    void deliverLoads();
    // The last volume "setEffectsVolumeStatic" set (1 at start).
    float volume() const { return m_volume; }

private:
    void queue(const std::string& path);
    void scheduleDelivery();

    std::vector<std::string> m_pending;
    bool m_loadingPaused = false;
    bool m_deliveryScheduled = false;
    float m_volume = 1.f;
};

}  // namespace platform::desktop
