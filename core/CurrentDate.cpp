/*
 * Turns one server timestamp into a running clock by adding the uptime passed since construction,
 * with uptime fetched from Java on each reading.
 */
#include "core/CurrentDate.h"

#include <ctime>

#include "engine/data/Time.h"
#include "platform/JavaSide.h"

extern "C" int64_t getSystemUptimeJni(void)
{
    platform::JavaSide* java = platform::javaSide();
    platform::JavaMethod method;
    if (!java->getStaticMethod(method, "helper/JniHelper", "getSystemUptime", "()J")) return 0;
    return java->call(method).asLong();
}

CurrentDate::CurrentDate(int64_t timestamp) : serverTimestamp(timestamp), uptimeAtCreation(getSystemUptime()) {}

int64_t CurrentDate::getSystemUptime() { return getSystemUptimeJni(); }

int64_t CurrentDate::getCurrentTimestamp() const
{
    // With timestamp 1000 taken at uptime 50, a reading at uptime 80 gives 1030.
    return serverTimestamp + (getSystemUptime() - uptimeAtCreation);
}

void CurrentDate::getCurrentYmdHms(int* year, int* mon, int* day, int* hour, int* min, int* sec) const
{
    struct tm t = {};
    // On failure t is zeroed, so the outputs are year 1900, month 1, day 0.
    if (!engine::timeutil::localTime(static_cast<time_t>(getCurrentTimestamp()), &t)) t = {};
    if (year) *year = t.tm_year + 1900;
    if (mon) *mon = t.tm_mon + 1;
    if (day) *day = t.tm_mday;
    if (hour) *hour = t.tm_hour;
    if (min) *min = t.tm_min;
    if (sec) *sec = t.tm_sec;
}
