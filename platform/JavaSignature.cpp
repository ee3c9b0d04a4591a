/*
 * Turns JNI signature text into value kinds, and derives argument checks, default results and
 * export names from it. One position moves left to right through the text: parse() handles the
 * parentheses and parseType() consumes one type at a time. Types outside the switch, such as
 * arrays, bytes and doubles, make the whole signature fail.
 */
#include "platform/JavaSignature.h"

#include <cstdio>

namespace platform {

namespace {

using Kind = JavaValue::Kind;
constexpr char kStringType[] = "Ljava/lang/String;";

// One type at s[pos]; advances pos. An object type's class path goes to *className.
bool parseType(const std::string& s, size_t& pos, Kind& kind, std::string* className)
{
    if (pos >= s.size()) return false;
    switch (s[pos]) {
    case 'V': kind = Kind::Void; ++pos; return true;
    case 'Z': kind = Kind::Bool; ++pos; return true;
    case 'I': kind = Kind::Int; ++pos; return true;
    case 'J': kind = Kind::Long; ++pos; return true;
    case 'F': kind = Kind::Float; ++pos; return true;
    case 'L': {
        // In "(Ljava/lang/String;)V" the type starts at 1 and its ';' is at 18, so pos moves on to
        // 19, the closing parenthesis.
        const size_t end = s.find(';', pos);
        if (end == std::string::npos || end == pos + 1) return false;
        kind = s.compare(pos, end + 1 - pos, kStringType) == 0 ? Kind::String : Kind::Object;
        if (kind == Kind::Object && className) *className = s.substr(pos + 1, end - pos - 1);
        pos = end + 1;
        return true;
    }
    default: return false;
    }
}

void mangleInto(std::string& out, const std::string& part)
{
    for (unsigned char c : part) {
        // A real underscore is escaped so that it can't be confused with a path separator: "a/b_c"
        // becomes "a_b_1c".
        if (c == '/') out += '_';
        else if (c == '_') out += "_1";
        else if (c == ';') out += "_2";
        else if (c == '[') out += "_3";
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += static_cast<char>(c);
        else {
            // Holds six characters and the terminator: '$' is 0x24 and becomes "_00024".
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
        // parseType() accepts void and objects wherever they stand, so parameters have to refuse
        // them here.
        if (!parseType(text, pos, k, nullptr) || k == Kind::Void || k == Kind::Object) return false;
        out.params.push_back(k);
    }
    // The loop also stops when the text runs out, as in "(I" with no closing parenthesis.
    if (pos >= text.size()) return false;
    ++pos;
    // Nothing may follow the result: "()VV" fails. After a failure out can hold the part already
    // read, so use it only when this returns true.
    return parseType(text, pos, out.result, &out.resultClass) && pos == text.size();
}

bool JavaSignature::accepts(const JavaArgs& args, bool nullStrings) const
{
    if (args.size() != params.size()) return false;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool nullString = nullStrings && params[i] == Kind::String && args[i].kind == Kind::Void;
        if (args[i].kind != params[i] && !nullString) return false;
    }
    return true;
}

JavaValue defaultJavaValue(Kind kind)
{
    JavaValue v;
    // An object result has no default object: it stays Void, which reads as null.
    if (kind != Kind::Object) v.kind = kind;
    return v;
}

JavaValue defaultResult(const std::string& signature)
{
    JavaSignature sig;
    return JavaSignature::parse(signature, sig) ? defaultJavaValue(sig.result) : JavaValue();
}

std::string instanceSignature(const std::string& classPath)
{
    return "()L" + classPath + ";";
}

// For "helper/CCAsyncSEPlayer" and "nativeOnLoadSucceed" this gives
// "Java_helper_CCAsyncSEPlayer_nativeOnLoadSucceed".
std::string jniExportName(const std::string& classPath, const std::string& method)
{
    std::string out = "Java_";
    mangleInto(out, classPath);
    out += '_';
    mangleInto(out, method);
    return out;
}

}  // namespace platform
