#pragma once
// JNI method signatures, as far as the seam carries them: parameters String, boolean, int,
// long and float; results those, void, or an object (a getInstance).

#include <string>
#include <vector>

#include "engine/platform/JavaBridge.h"

namespace platform {

struct JavaSignature {
    std::vector<engine::JavaValue::Kind> params;
    engine::JavaValue::Kind result = engine::JavaValue::Kind::Void;

    // False for a malformed signature or one with a type the seam can't carry.
    static bool parse(const std::string& text, JavaSignature& out);
};

// The default answer of a call with this result kind: void, "", false or 0 (an object: none).
engine::JavaValue defaultJavaValue(engine::JavaValue::Kind kind);

// The short JNI name the JVM looks an export up by: "Java_" + mangled class path + "_" + mangled
// method name ('/' becomes '_', '_' "_1", ';' "_2", '[' "_3", other non-ASCII "_0xxxx").
std::string jniExportName(const std::string& classPath, const std::string& method);

}  // namespace platform
