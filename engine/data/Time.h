#pragma once
// Wall-clock and calendar calls the game uses, with an injectable clock for tests.

#include <sys/time.h>

#include <cstdint>
#include <ctime>
#include <functional>

namespace engine {
namespace timeutil {

// The wall clock: gettimeofday unless a test clock is installed.
void getTimeOfDay(struct timeval* out);
time_t now();
int64_t millisecondsNow();

// localtime_r; false when the time can't be represented.
bool localTime(time_t t, struct tm* out);
// mktime with DST left to the system (tm_isdst = -1).
time_t makeLocalTime(struct tm* tm);
// timegm: the tm read as UTC.
time_t makeUTCTime(struct tm* tm);
// strptime with "%Y-%m-%d %H:%M:%S"; false unless the whole text matches.
bool parseDateTime(const char* text, struct tm* out);

// Tests: sets TZ and re-reads it.
void setTimeZone(const char* tz);
// Tests: replaces the wall clock; an empty function restores the real one.
void setClockForTests(std::function<void(struct timeval*)> clock);

}  // namespace timeutil
}  // namespace engine
