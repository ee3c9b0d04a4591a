#include <gtest/gtest.h>

#include <chrono>

#include "hosts/common/FramePacer.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using Clock = host::FramePacer::Clock;

TEST(FramePacer, KeepsToTheScheduleAndDropsItAfterAFrameFellBehind) {
    const Clock::time_point t0{};
    const nanoseconds period(1000000000LL / 60);
    host::FramePacer pacer(60, t0);

    struct Step {
        Clock::duration frameEnd;  // after t0
        Clock::duration nextStart;
    };
    const Step steps[] = {
        {milliseconds(5), period},                  // early: waits for the schedule, not 1/60 s from its end
        {period + milliseconds(20), 2 * period},    // late by less than a frame: the next starts at once
        {3 * period, 3 * period},                   // exactly on time: no wait
        {3 * period + milliseconds(60), 3 * period + milliseconds(60)},  // far behind: now, no burst
        {3 * period + milliseconds(61), 4 * period + milliseconds(60)},  // then the new schedule holds
    };
    for (const Step& s : steps)
        EXPECT_EQ(pacer.nextStart(t0 + s.frameEnd), t0 + s.nextStart)
            << "frame ending at " << std::chrono::duration<double, std::milli>(s.frameEnd).count() << " ms";
}

}  // namespace
