#include "engine/data/Json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "engine/data/JsonNumber.h"
#include "engine/data/Log.h"
#include "engine/data/Utf8.h"

namespace engine {

const JsonNode* JsonNode::itemAt(int index) const
{
    if (index < 0 || index >= m_size) return nullptr;  // also every non-container
    const JsonNode* n = m_child;
    int i = 0;
    if (m_value.cursor && static_cast<int>(m_aux) <= index) {
        n = m_value.cursor;
        i = static_cast<int>(m_aux);
    }
    for (; n && i < index; ++i) n = n->m_next;
    m_value.cursor = n;
    m_aux = static_cast<uint32_t>(index);
    return n;
}

const JsonNode* JsonNode::member(std::string_view name) const
{
    if (m_type != JsonType::Object) return nullptr;
    const JsonNode* found = nullptr;
    for (const JsonNode* n = m_child; n; n = n->m_next)
        if (n->name() == name) found = n;
    return found;
}

// rapidjson SAX handler that appends nodes straight into the document.
struct JsonBuilder : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonBuilder> {
    struct Open {
        JsonNode* node;
        JsonNode* lastChild;
    };
    JsonDocument& doc;
    std::vector<Open> stack;  // open containers
    const char* key = "";
    uint32_t keyLength = 0;
    bool tooDeep = false;
    bool badNumber = false;

    explicit JsonBuilder(JsonDocument& d) : doc(d) {}

    JsonNode* add(JsonType type)
    {
        JsonNode* n = doc.newNode();
        n->m_type = type;
        if (stack.empty()) {
            doc.m_root = n;
            return n;
        }
        Open& parent = stack.back();
        if (parent.node->m_type == JsonType::Object) {
            n->m_hasName = true;
            n->m_name = key;
            n->m_nameLength = keyLength;
        }
        if (parent.lastChild) parent.lastChild->m_next = n;
        else parent.node->m_child = n;
        parent.lastChild = n;
        ++parent.node->m_size;
        return n;
    }
    bool open(JsonType type)
    {
        if (static_cast<int>(stack.size()) >= JsonDocument::kMaxDepth) {
            tooDeep = true;
            return false;
        }
        JsonNode* n = add(type);
        n->m_value.cursor = nullptr;  // shares the number's bytes; no cursor yet
        stack.push_back({n, nullptr});
        return true;
    }

    bool Null() { add(JsonType::Null); return true; }
    bool Bool(bool b) { add(b ? JsonType::True : JsonType::False); return true; }
    // Numbers arrive as their text (the reader checked the grammar) and are converted here.
    bool RawNumber(const char* s, rapidjson::SizeType len, bool)
    {
        const std::optional<double> value = jsonNumberValue(std::string_view(s, len));
        if (!value) {
            badNumber = true;
            return false;
        }
        add(JsonType::Number)->m_value.number = *value;
        return true;
    }
    bool String(const char* s, rapidjson::SizeType len, bool)
    {
        JsonNode* n = add(JsonType::String);
        n->m_value.string = s;
        n->m_aux = len;
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType len, bool)
    {
        key = s;
        keyLength = len;
        return true;
    }
    bool StartObject() { return open(JsonType::Object); }
    bool EndObject(rapidjson::SizeType) { stack.pop_back(); return true; }
    bool StartArray() { return open(JsonType::Array); }
    bool EndArray(rapidjson::SizeType) { stack.pop_back(); return true; }
};

static_assert(sizeof(JsonNode) <= 48, "JSON nodes must stay small");

// Nodes are never destroyed one by one: freeing their block is all it takes.
static_assert(std::is_trivially_destructible_v<JsonNode>, "JSON nodes must need no destructor");

void JsonDocument::FreeBlock::operator()(JsonNode* block) const { ::operator delete(block); }

JsonNode* JsonDocument::newNode()
{
    if (m_blockUsed == m_blockSize) {
        // The first block is sized from the text (a value takes a few bytes of it at least).
        m_blockSize = m_blocks.empty() ? std::clamp<size_t>(m_buffer.size() / 16, 64, 16384)
                                       : std::min<size_t>(m_blockSize * 2, 16384);
        m_blocks.emplace_back(static_cast<JsonNode*>(::operator new(m_blockSize * sizeof(JsonNode))));
        m_blockUsed = 0;
    }
    ++m_nodeCount;
    return new (m_blocks.back().get() + m_blockUsed++) JsonNode();
}

namespace {

// The reader's events passed on to a handler, with the same depth and number checks as the
// node builder.
struct HandlerEvents : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, HandlerEvents> {
    JsonHandler& handler;
    int depth = 0;
    bool tooDeep = false;
    bool badNumber = false;

    explicit HandlerEvents(JsonHandler& h) : handler(h) {}

    bool Null() { return handler.null(); }
    bool Bool(bool b) { return handler.boolean(b); }
    bool RawNumber(const char* s, rapidjson::SizeType len, bool)
    {
        const std::optional<double> value = jsonNumberValue(std::string_view(s, len));
        if (!value) {
            badNumber = true;
            return false;
        }
        return handler.number(*value);
    }
    bool String(const char* s, rapidjson::SizeType len, bool) { return handler.string(std::string_view(s, len)); }
    bool Key(const char* s, rapidjson::SizeType len, bool) { return handler.key(std::string_view(s, len)); }
    bool open()
    {
        if (depth >= JsonDocument::kMaxDepth) {
            tooDeep = true;
            return false;
        }
        ++depth;
        return true;
    }
    bool StartObject() { return open() && handler.startObject(); }
    bool EndObject(rapidjson::SizeType) { --depth; return handler.endObject(); }
    bool StartArray() { return open() && handler.startArray(); }
    bool EndArray(rapidjson::SizeType) { --depth; return handler.endArray(); }
};

// Both readers: the size limit, in-situ parsing of a copy in `buffer` (strings are decoded in
// it, so events point into it without copies), and the refusals logged.
template <class Events>
bool readText(const char* text, size_t length, std::string& buffer, Events& events)
{
    if (!text || length == 0) return false;
    if (length > JsonDocument::kMaxTextBytes) {
        devLog("JSON: text of %zu bytes refused", length);
        return false;
    }
    buffer.assign(text, length);
    rapidjson::InsituStringStream stream(&buffer[0]);
    rapidjson::Reader reader;
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
    rapidjson::ParseResult result = reader.Parse<kFlags>(stream, events);
    if (result.IsError()) {
        if (events.tooDeep) devLog("JSON: nesting deeper than %d refused", JsonDocument::kMaxDepth);
        else if (events.badNumber) devLog("JSON: number out of range at offset %zu", result.Offset());
        else devLog("JSON: %s at offset %zu", rapidjson::GetParseError_En(result.Code()), result.Offset());
        return false;
    }
    // A NUL inside the text ends rapidjson's stream early; anything after it is an error too.
    for (size_t i = stream.Tell(); i < length; ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            devLog("JSON: stray bytes after the document");
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<JsonDocument> JsonDocument::parse(const char* text, size_t length)
{
    std::unique_ptr<JsonDocument> doc(new JsonDocument);
    JsonBuilder builder(*doc);
    if (!readText(text, length, doc->m_buffer, builder)) return nullptr;
    return doc->m_root ? std::move(doc) : nullptr;
}

bool readJson(const char* text, size_t length, JsonHandler& handler)
{
    std::string buffer;
    HandlerEvents events(handler);
    return readText(text, length, buffer, events);
}

std::string formatJsonNumber(double value)
{
    char buf[40];
    constexpr double kExactLimit = 9007199254740992.0;  // 2^53
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < kExactLimit) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    } else {
        std::snprintf(buf, sizeof buf, "%g", value);
    }
    return buf;
}

char* writeJsonNumber(char* at, double value)
{
    constexpr double kExactLimit = 9007199254740992.0;  // 2^53
    // The common case, without printf. The comparison is false for NaN and the infinities.
    if (std::fabs(value) < kExactLimit) {
        const auto integral = static_cast<long long>(value);
        if (static_cast<double>(integral) == value) return std::to_chars(at, at + kJsonNumberRoom, integral).ptr;
    }
    const std::string text = std::isfinite(value) ? formatJsonNumber(value) : std::string("null");
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

void appendJsonNumber(std::string& out, double value)
{
    char buf[kJsonNumberRoom];
    out.append(buf, static_cast<size_t>(writeJsonNumber(buf, value) - buf));
}

namespace {

// Bytes a JSON string can carry as they are: not a control, not a quote or backslash, not
// the start or part of a multi-byte sequence (those are checked one by one).
struct PlainBytes {
    bool plain[256] = {};
    constexpr PlainBytes()
    {
        for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainBytes kPlainBytes;

// How many bytes from the start of the text are plain, looked at eight at a time: most keys
// and values need no escaping, and this runs for every string a request body carries.
size_t plainPrefix(const char* text, size_t n)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, text + i, 8);
        // A high bit marks a byte that is a control (below 0x20), a quote, a backslash or not ASCII.
        const uint64_t control = (w - kOnes * 0x20) & ~w;
        const uint64_t quote = ((w ^ (kOnes * '"')) - kOnes) & ~(w ^ (kOnes * '"'));
        const uint64_t backslash = ((w ^ (kOnes * '\\')) - kOnes) & ~(w ^ (kOnes * '\\'));
        if ((w | control | quote | backslash) & kHighs) break;
    }
    while (i < n && kPlainBytes.plain[static_cast<unsigned char>(text[i])]) ++i;
    return i;
}

}  // namespace

char* writeJsonString(char* at, std::string_view text)
{
    const auto put = [&at](const char* bytes, size_t length) {
        std::memcpy(at, bytes, length);
        at += length;
    };
    *at++ = '"';
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        // Plain text goes out in one piece; only what needs escaping is looked at a byte at a time.
        const size_t plain = i + plainPrefix(text.data() + i, n - i);
        if (plain > i) {
            put(text.data() + i, plain - i);
            i = plain;
            if (i == n) break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // Only well-formed text goes out, and nothing an XML file cannot hold: the saved
            // copy of a request body must read back as the very bytes that were sent.
            uint32_t cp = 0;
            const size_t len = utf8SequenceAt(text, i, &cp);
            if (len == 0) {
                put("\xEF\xBF\xBD", 3);  // U+FFFD for each byte that starts no sequence
                ++i;
            } else if (cp == 0xFFFE || cp == 0xFFFF) {
                put(cp == 0xFFFE ? "\\ufffe" : "\\uffff", 6);
                i += len;
            } else {
                put(text.data() + i, len);
                i += len;
            }
            continue;
        }
        ++i;
        switch (c) {
        case '"': put("\\\"", 2); break;
        case '\\': put("\\\\", 2); break;
        case '\b': put("\\b", 2); break;
        case '\f': put("\\f", 2); break;
        case '\n': put("\\n", 2); break;
        case '\r': put("\\r", 2); break;
        case '\t': put("\\t", 2); break;
        default: {
            static constexpr char kHex[] = "0123456789abcdef";  // the controls left
            const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            put(escape, 6);
        }
        }
    }
    *at++ = '"';
    return at;
}

void appendJsonString(std::string& out, std::string_view text)
{
    const size_t old = out.size();
    out.resize(old + jsonStringRoom(text.size()));
    out.resize(static_cast<size_t>(writeJsonString(&out[old], text) - out.data()));
}

}  // namespace engine
