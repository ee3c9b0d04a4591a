#pragma once
// The version gate: features that exist from some app version on.

// True when `appVersion` (fetched while it is empty) is at least `version`; both must be
// "major.minor" with exactly two parts, compared as integers. `higher`, when given, is set to
// whether the app's version is strictly higher; every false result sets it false.
bool checkAppVersionIsEqualOrHigher(const char* version, bool* higher = nullptr);
