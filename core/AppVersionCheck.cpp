/*
 * Compares the app's version with a required one, major part first and minor part only on a tie.
 * The app's version is fetched once and kept in a global, and a wrapper settles the optional
 * output on failure.
 */
#include "core/AppVersionCheck.h"

#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/platform/AppVersion.h"

namespace {

std::vector<std::string> splitAtDot(const std::string& text)
{
    // Starting with one part makes "3" yield one part and "3." two, the second empty.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// atoi's reading without its overflow.
int readPart(const std::string& text) { return truncToInt(static_cast<double>(textIntReading(text))); }

bool compareVersions(const char* version, bool* higher)
{
    if (!version || !*version) return false;
    if (appVersion.empty()) appVersion = AppVersion::get();
    if (appVersion.empty()) return false;
    const std::vector<std::string> app = splitAtDot(appVersion);
    const std::vector<std::string> required = splitAtDot(version);
    if (app.size() != 2 || required.size() != 2) return false;
    const int appMajor = readPart(app[0]);
    const int requiredMajor = readPart(required[0]);
    if (appMajor < requiredMajor) return false;
    if (appMajor > requiredMajor) {
        if (higher) *higher = true;
        return true;
    }
    // Majors are equal here. Numeric parts put "2.10" above "2.9", since 10 > 9, where a text
    // comparison would not.
    const int appMinor = readPart(app[1]);
    const int requiredMinor = readPart(required[1]);
    if (higher) *higher = appMinor > requiredMinor;
    return appMinor >= requiredMinor;
}

}  // namespace

bool checkAppVersionIsEqualOrHigher(const char* version, bool* higher)
{
    const bool result = compareVersions(version, higher);
    // The early returns above leave the output untouched, so it is cleared here for all of them.
    if (!result && higher) *higher = false;
    return result;
}
