#pragma once
// JNI method signatures, as far as the seam carries them: parameters String, boolean, int,
// long and float; results those, void, or an object (a getInstance). Both sides of the seam
// and the desktop's calls into the exports read signatures here.

#include <string>
#include <vector>

#include "platform/JavaValue.h"

namespace platform {

struct JavaSignature {
    std::vector<JavaValue::Kind> params;
    JavaValue::Kind result = JavaValue::Kind::Void;
    // The class path of an object result ("" otherwise).
    std::string resultClass;

    // False for a malformed signature or one with a type the seam can't carry.
    static bool parse(const std::string& text, JavaSignature& out);

    // Whether args fit the parameters, kind by kind. With nullStrings a Void value stands for a
    // null string (what Java may hand an export).
    bool accepts(const JavaArgs& args, bool nullStrings = false) const;
};

// The default answer of a call with this result kind: void, "", false or 0 (an object: none).
JavaValue defaultJavaValue(JavaValue::Kind kind);
// The default answer of a signature; none when it doesn't parse.
JavaValue defaultResult(const std::string& signature);

// The static method that supplies the object an instance method is called on, and its
// signature: "()L" + class path + ";".
constexpr char kGetInstance[] = "getInstance";
std::string instanceSignature(const std::string& classPath);

// The short JNI name the JVM looks an export up by: "Java_" + mangled class path + "_" + mangled
// method name ('/' becomes '_', '_' "_1", ';' "_2", '[' "_3", other non-ASCII "_0xxxx").
std::string jniExportName(const std::string& classPath, const std::string& method);

}  // namespace platform
