#pragma once
// Keeps a host's frames to a fixed rate: after each frame it waits for the next frame's start.
// A frame that ran late starts the next at once; one that fell more than a whole frame behind
// moves the schedule to now, so a slow stretch is not followed by a burst of catching up.
#include <chrono>
#include <thread>

namespace host {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(int framesPerSecond, Clock::time_point start = Clock::now())
        : m_period(std::chrono::nanoseconds(1000000000LL / framesPerSecond)), m_next(start)
    {
    }

    // When the next frame may start, given that the current one ended at `now`.
    Clock::time_point nextStart(Clock::time_point now)
    {
        m_next += m_period;
        if (now - m_next > m_period) m_next = now;
        return m_next;
    }

    // Sleeps until the next frame may start.
    void wait() { std::this_thread::sleep_until(nextStart(Clock::now())); }

private:
    Clock::duration m_period;
    Clock::time_point m_next;
};

}  // namespace host
