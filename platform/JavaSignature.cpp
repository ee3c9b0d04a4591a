#include "platform/JavaSignature.h"

#include <cstdio>

namespace platform {

namespace {

using Kind = engine::JavaValue::Kind;

bool parseType(const std::string& s, size_t& pos, Kind& kind)
{
    if (pos >= s.size()) return false;
    switch (s[pos]) {
    case 'V': kind = Kind::Void; ++pos; return true;
    case 'Z': kind = Kind::Bool; ++pos; return true;
    case 'I': kind = Kind::Int; ++pos; return true;
    case 'J': kind = Kind::Long; ++pos; return true;
    case 'F': kind = Kind::Float; ++pos; return true;
    case 'L': {
        const size_t end = s.find(';', pos);
        if (end == std::string::npos || end == pos + 1) return false;
        kind = s.compare(pos, end + 1 - pos, "Ljava/lang/String;") == 0 ? Kind::String : Kind::Object;
        pos = end + 1;
        return true;
    }
    default: return false;
    }
}

void mangleInto(std::string& out, const std::string& part)
{
    for (unsigned char c : part) {
        if (c == '/') out += '_';
        else if (c == '_') out += "_1";
        else if (c == ';') out += "_2";
        else if (c == '[') out += "_3";
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += static_cast<char>(c);
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "_0%04x", c);
            out += buf;
        }
    }
}

}  // namespace

bool JavaSignature::parse(const std::string& text, JavaSignature& out)
{
    out = JavaSignature();
    if (text.empty() || text[0] != '(') return false;
    size_t pos = 1;
    while (pos < text.size() && text[pos] != ')') {
        Kind k;
        if (!parseType(text, pos, k) || k == Kind::Void || k == Kind::Object) return false;
        out.params.push_back(k);
    }
    if (pos >= text.size()) return false;
    ++pos;
    return parseType(text, pos, out.result) && pos == text.size();
}

engine::JavaValue defaultJavaValue(Kind kind)
{
    engine::JavaValue v;
    if (kind != Kind::Object) v.kind = kind;
    return v;
}

std::string jniExportName(const std::string& classPath, const std::string& method)
{
    std::string out = "Java_";
    mangleInto(out, classPath);
    out += '_';
    mangleInto(out, method);
    return out;
}

}  // namespace platform
