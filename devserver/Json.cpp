/*
 * Turns JSON text into rapidjson documents and back, and reads or edits single members without
 * asserting on a non-object. Text first passes a nesting check, then the reader feeds its events
 * through a handler that builds the document. Lookups by key find the member first and then
 * convert it, giving a fallback, false or nothing when the type does not fit. The setters copy
 * keys and text into the given allocator, which has to belong to the document being edited.
 */
#include "devserver/Json.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <charconv>

#include <rapidjson/memorystream.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/data/JsonNumber.h"

namespace devserver::json {

namespace {

// The reader and writer recurse per level, so hostile nesting is refused before parsing.
constexpr int kMaxDepth = 64;

// Counts open brackets outside strings: 64 nested arrays pass, the 65th opening bracket fails. It
// does not check that brackets pair up, since the reader rejects such text afterwards.
bool nestingWithinLimit(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skipping the escaped character keeps \" from ending the string; in \\" the two
            // backslashes go together and the quote does close it.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Hands the reader's events to the document, numbers converted from their text: integers
// exactly in 64 bits, the rest correctly rounded; a number beyond the double range fails.
struct NumbersFromText {
    Doc& doc;

    // The reader calls this for each number because of kParseNumbersAsStringsFlag. The text is
    // converted at once, so the copy flag has no use here.
    bool RawNumber(const char* s, rapidjson::SizeType length, bool)
    {
        const std::string_view text(s, length);
        // Without a point or exponent the number stays an integer: -5 is stored as Int64, 5 as
        // Uint64, while 5.0 and 5e0 go on to the double conversion.
        if (text.find_first_of(".eE") == std::string_view::npos) {
            const char* end = s + length;
            if (text[0] == '-') {
                int64_t n = 0;
                if (std::from_chars(s, end, n).ptr == end) return doc.Int64(n);
            } else {
                uint64_t n = 0;
                if (std::from_chars(s, end, n).ptr == end) return doc.Uint64(n);
            }
        }
        const std::optional<double> value = engine::jsonNumberValue(text);
        return value && doc.Double(*value);
    }
    bool Null() { return doc.Null(); }
    bool Bool(bool b) { return doc.Bool(b); }
    bool String(const char* s, rapidjson::SizeType length, bool copy) { return doc.String(s, length, copy); }
    bool Key(const char* s, rapidjson::SizeType length, bool copy) { return doc.Key(s, length, copy); }
    bool StartObject() { return doc.StartObject(); }
    bool EndObject(rapidjson::SizeType members) { return doc.EndObject(members); }
    bool StartArray() { return doc.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) { return doc.EndArray(elements); }
    // Never called while numbers come as text.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }
};

}  // namespace

bool parse(std::string_view text, Doc& out)
{
    // Clears the previous content first, so a refusal by the nesting check also leaves null.
    out.SetNull();
    if (!nestingWithinLimit(text)) return false;
    bool ok = false;
    auto generate = [&](Doc& doc) {
        rapidjson::MemoryStream bytes(text.data(), text.size());
        // This stream skips a leading UTF-8 byte order mark, and MemoryStream stops at the given
        // length, so the text needs no terminating zero.
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(bytes);
        NumbersFromText handler{doc};
        rapidjson::Reader reader;
        ok = !reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, handler).IsError();
        return ok;
    };
    out.Populate(generate);
    if (!ok) {
        out.SetNull();
        return false;
    }
    return true;
}

std::string write(const Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Returns the first of duplicate keys. The pointer leads into the object, so adding or removing
// members there can invalidate it.
const Value* member(const Value& object, const char* key)
{
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

Value* member(Value& object, const char* key)
{
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

std::string text(const Value& object, const char* key, const std::string& fallback)
{
    const Value* v = member(object, key);
    if (!v || !v->IsString()) return fallback;
    return std::string(v->GetString(), v->GetStringLength());
}

bool isText(const Value& object, const char* key)
{
    const Value* v = member(object, key);
    return v && v->IsString();
}

std::optional<int64_t> integer(const Value* value)
{
    if (!value) return std::nullopt;
    if (value->IsInt64()) return value->GetInt64();
    // Values above INT64_MAX are clamped to it, not refused.
    if (value->IsUint64()) return static_cast<int64_t>(value->GetUint64() > INT64_MAX ? INT64_MAX : value->GetUint64());
    if (value->IsDouble()) {
        // Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2. The 9.0e18 bound lies under
        // 2^63, about 9.22e18, which keeps the cast defined.
        double d = std::trunc(value->GetDouble());
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    if (value->IsString()) return integer(std::string(value->GetString(), value->GetStringLength()));
    return std::nullopt;
}

std::optional<int64_t> integer(const Value& object, const char* key)
{
    return integer(member(object, key));
}

std::optional<int64_t> integer(const std::string& s)
{
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    // Overflow shows in errno, which strtoll does not clear on success, so it is zeroed first.
    errno = 0;
    long long n = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end == s.c_str()) return std::nullopt;
    if (*end == '.') {  // "2.5" counts as 2, as the game reads it
        // Reads the number again from its start: "2.5" gives 2, and "2.5x" fails because text is
        // left over.
        double d = std::strtod(s.c_str(), &end);
        if (*end != '\0' || !std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
        return static_cast<int64_t>(std::trunc(d));
    }
    if (*end != '\0') return std::nullopt;
    return n;
}

// Other texts and numbers go through integer(): "2" is true, "0" and "abc" are false, and 0.5 is
// false because its fraction is dropped.
bool flag(const Value& object, const char* key)
{
    const Value* v = member(object, key);
    if (!v) return false;
    if (v->IsBool()) return v->GetBool();
    if (v->IsString()) {
        std::string s(v->GetString(), v->GetStringLength());
        if (s == "true" || s == "TRUE" || s == "yes") return true;
    }
    auto n = integer(v);
    return n && *n != 0;
}

Value textValue(const std::string& s, Alloc& alloc)
{
    return Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), alloc);
}

void set(Value& object, const char* key, Value value, Alloc& alloc)
{
    if (!object.IsObject()) return;
    auto it = object.FindMember(key);
    if (it != object.MemberEnd()) {
        it->value = value;  // move
        return;
    }
    // The key is copied into the allocator, so the caller's string need not outlive the document.
    object.AddMember(Value(key, alloc), value, alloc);
}

void setText(Value& object, const char* key, const std::string& s, Alloc& alloc)
{
    set(object, key, textValue(s, alloc), alloc);
}

void setInt(Value& object, const char* key, int64_t n, Alloc& alloc)
{
    set(object, key, Value(static_cast<int64_t>(n)), alloc);
}

void remove(Value& object, const char* key)
{
    if (!object.IsObject()) return;
    auto it = object.FindMember(key);
    if (it != object.MemberEnd()) object.EraseMember(it);  // keeps the order of the rest
}

}  // namespace devserver::json
