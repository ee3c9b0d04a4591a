#pragma once
// Static calls into the application's Java classes, made the way the ad, launcher and
// PartyTrack bridges make them: the environment (GetEnv, then always AttachCurrentThread), the
// class, the static method, then the call. Each failing step logs its line at debug priority
// under `tag`; a missing class or method skips the call.

#include "platform/JavaValue.h"

struct JavaCalls {
    static void callStaticVoid(const char* tag, const char* classPath, const char* method, const char* signature,
                               const platform::JavaArgs& args = {});
};
