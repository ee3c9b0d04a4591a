#pragma once
// The engine's clock: monotonic seconds. Hosts use the real one; tests install their own
// so frame times and uptime are deterministic.

#include <functional>

namespace engine {

class Clock {
public:
    // Seconds since an arbitrary fixed point.
    static double now();
    // Replaces the time source; an empty function restores the real clock.
    static void setSource(std::function<double()> source);
    static bool isReal();
};

}  // namespace engine
