#pragma once
// The app's version name, from the application's Java helper.

#include <string>

class AppVersion {
public:
    // "getAppVersion" of "helper/JniHelper"; empty when the method is missing.
    static std::string get();
};
