#pragma once
// One argument or result of a call across the Java seam, on either side of it.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct JavaValue {
    enum class Kind { Void, String, Bool, Int, Long, Float, Object };
    Kind kind = Kind::Void;
    std::string s;   // String; an Object's class path
    int64_t i = 0;   // Bool, Int and Long
    float f = 0;

    static JavaValue none() { return {}; }
    static JavaValue string(std::string v) { JavaValue r; r.kind = Kind::String; r.s = std::move(v); return r; }
    static JavaValue boolean(bool v) { JavaValue r; r.kind = Kind::Bool; r.i = v; return r; }
    static JavaValue integer(int32_t v) { JavaValue r; r.kind = Kind::Int; r.i = v; return r; }
    static JavaValue longValue(int64_t v) { JavaValue r; r.kind = Kind::Long; r.i = v; return r; }
    static JavaValue floating(float v) { JavaValue r; r.kind = Kind::Float; r.f = v; return r; }
    // The object a getInstance answers with; it carries its class path.
    static JavaValue object(std::string classPath) { JavaValue r; r.kind = Kind::Object; r.s = std::move(classPath); return r; }

    const std::string& asString() const { return s; }
    bool asBool() const { return i != 0; }
    int32_t asInt() const { return static_cast<int32_t>(i); }
    int64_t asLong() const { return i; }
    float asFloat() const { return f; }
};
using JavaArgs = std::vector<JavaValue>;

}  // namespace platform
