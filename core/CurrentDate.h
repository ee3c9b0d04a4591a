#pragma once
// The game clock: the server timestamp received at boot plus the device uptime since, so lives
// and stage locks run on server time whatever the device clock says. 64-bit seconds inside.

#include <cstdint>

#include "engine/base/Object.h"

// The device uptime in seconds from the Java side ("getSystemUptime" "()J" of
// "helper/JniHelper"); 0 when the method is missing.
extern "C" int64_t getSystemUptimeJni(void);

class CurrentDate : public engine::Object {
public:
    explicit CurrentDate(int64_t serverTimestamp);

    static int64_t getSystemUptime();

    // serverTimestamp + (uptime now - uptime at creation).
    int64_t getCurrentTimestamp() const;
    // Local calendar time of getCurrentTimestamp(): full year, month 1 to 12. Null outputs skipped.
    void getCurrentYmdHms(int* year, int* mon, int* day, int* hour, int* min, int* sec) const;

    int64_t getServerTimestamp() const { return serverTimestamp; }
    int64_t getUptimeAtCreation() const { return uptimeAtCreation; }

private:
    int64_t serverTimestamp;
    int64_t uptimeAtCreation;
};
