/*
 * Reads the wall clock through getTimeOfDay, so a test clock also governs now and millisecondsNow,
 * and converts calendar times with the C library.
 */
#include "engine/data/Time.h"

#include <cstdlib>
#include <cstring>

namespace engine {
namespace timeutil {

namespace {
std::function<void(struct timeval*)>& testClock()
{
    static std::function<void(struct timeval*)> clock;
    return clock;
}
}  // namespace

void getTimeOfDay(struct timeval* out)
{
    if (!out) return;
    if (testClock()) testClock()(out);
    else ::gettimeofday(out, nullptr);
}

time_t now()
{
    struct timeval tv;
    getTimeOfDay(&tv);
    return tv.tv_sec;
}

int64_t millisecondsNow()
{
    struct timeval tv;
    getTimeOfDay(&tv);
    // Widened before multiplying, so a 32-bit time_t can't overflow; 12 s and 345678 us give
    // 12345.
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

bool localTime(time_t t, struct tm* out) { return out && ::localtime_r(&t, out) != nullptr; }

time_t makeLocalTime(struct tm* tm)
{
    if (!tm) return -1;
    tm->tm_isdst = -1;
    return ::mktime(tm);
}

time_t makeUTCTime(struct tm* tm) { return tm ? ::timegm(tm) : -1; }

bool parseDateTime(const char* text, struct tm* out)
{
    if (!text || !out) return false;
    // strptime sets just the fields it parses, so the rest must start at zero.
    std::memset(out, 0, sizeof *out);
    const char* end = ::strptime(text, "%Y-%m-%d %H:%M:%S", out);
    // Trailing characters fail the parse, but *out is already filled by then.
    return end && *end == '\0';
}

// Null removes TZ, which returns to the system's default zone.
void setTimeZone(const char* tz)
{
    if (tz) ::setenv("TZ", tz, 1);
    else ::unsetenv("TZ");
    ::tzset();
}

void setClockForTests(std::function<void(struct timeval*)> clock) { testClock() = std::move(clock); }

}  // namespace timeutil
}  // namespace engine
