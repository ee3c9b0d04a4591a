#pragma once
// The app's version name from the Java side and the version gate built on it.

#include <string>

class AppVersion {
public:
    // "getAppVersion" of "helper/JniHelper"; empty when the method is missing.
    static std::string get();
};

// True when `appVersion` (fetched while it is empty) is at least `version`; both must be
// "major.minor" with exactly two parts, compared as integers. `higher`, when given, is set to
// whether the app's version is strictly higher; every false result sets it false.
bool checkAppVersionIsEqualOrHigher(const char* version, bool* higher = nullptr);
