#pragma once
// JSON parser on rapidjson: a tree of nodes in document order, members kept in file order
// (duplicates included). Numbers keep the correctly rounded double (a document with a number
// beyond the double range is refused); the float is what single-precision readers get.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class JsonType : uint8_t { False, True, Null, Number, String, Array, Object };

class JsonNode {
public:
    JsonType type() const { return m_type; }
    bool isNull() const { return m_type == JsonType::Null; }

    const JsonNode* next() const { return m_next; }
    // First child of an array or object; null otherwise.
    const JsonNode* child() const { return m_child; }

    // Member name; empty for anything that is not an object member.
    bool hasName() const { return m_hasName; }
    std::string_view name() const { return {m_name, m_nameLength}; }
    // UTF-8 with escapes decoded; empty for non-strings. May hold NULs.
    std::string_view stringValue() const
    {
        return m_type == JsonType::String ? std::string_view(m_value.string, m_aux) : std::string_view();
    }
    // Number value: float as single-precision callers read it, double exact as parsed.
    float floatValue() const { return static_cast<float>(doubleValue()); }
    double doubleValue() const { return m_type == JsonType::Number ? m_value.number : 0.0; }

    // Children of an array or object.
    int size() const { return m_size; }
    // Sequential indexing is O(1): the last position is remembered.
    const JsonNode* itemAt(int index) const;
    // The last member of that name (a later duplicate wins, as in the converters); null when absent.
    const JsonNode* member(std::string_view name) const;

private:
    friend class JsonDocument;
    friend struct JsonBuilder;

    // Kept small (48 bytes): a document has one node per value. Containers keep their
    // indexing cursor in the fields a string or number would use.
    const char* m_name = "";
    mutable union {
        double number;
        const char* string;
        const JsonNode* cursor;  // containers: last node returned by itemAt
    } m_value{0.0};
    JsonNode* m_next = nullptr;
    JsonNode* m_child = nullptr;
    uint32_t m_nameLength = 0;
    mutable uint32_t m_aux = 0;  // string length, or the container cursor's index
    int m_size = 0;
    JsonType m_type = JsonType::Null;
    bool m_hasName = false;
};

// Owns the tree; destroying it frees every node.
class JsonDocument {
public:
    static constexpr int kMaxDepth = 256;
    static constexpr size_t kMaxTextBytes = 64u << 20;

    // Null for empty text, a syntax error, nesting deeper than kMaxDepth or oversized text.
    static std::unique_ptr<JsonDocument> parse(const char* text, size_t length);
    static std::unique_ptr<JsonDocument> parse(const std::string& text) { return parse(text.data(), text.size()); }

    const JsonNode* root() const { return m_root; }
    size_t nodeCount() const { return m_nodeCount; }

private:
    friend struct JsonBuilder;
    JsonDocument() = default;

    JsonNode* newNode();
    struct FreeBlock {
        void operator()(JsonNode* block) const;
    };

    std::string m_buffer;  // decoded in place; node strings point into it
    // Nodes live in growing blocks, so their addresses stay put and allocations stay few; a
    // block is raw storage and each node is made in it when it is needed.
    std::vector<std::unique_ptr<JsonNode, FreeBlock>> m_blocks;
    size_t m_blockUsed = 0;
    size_t m_blockSize = 0;
    size_t m_nodeCount = 0;
    JsonNode* m_root = nullptr;
};

// Receives a document's values in document order, for readers that make their own objects
// without a node tree. Texts stay valid until readJson returns (they lie in its decoded copy of
// the text); returning false stops the reading and the text counts as refused.
class JsonHandler {
public:
    virtual bool null() = 0;
    virtual bool boolean(bool value) = 0;
    virtual bool number(double value) = 0;
    virtual bool string(std::string_view text) = 0;
    // The name of the object member whose value comes next.
    virtual bool key(std::string_view name) = 0;
    virtual bool startObject() = 0;
    virtual bool endObject() = 0;
    virtual bool startArray() = 0;
    virtual bool endArray() = 0;

protected:
    ~JsonHandler() = default;
};

// Reads the text into the handler, refusing what JsonDocument::parse refuses; false then
// (the handler may have had part of the values).
bool readJson(const char* text, size_t length, JsonHandler& handler);

// Number text for JSON writers: an integral value below 2^53 in magnitude as a plain integer,
// anything else in "%g" form.
std::string formatJsonNumber(double value);

// Writer pieces shared by the JSON writers: a number as above, or null for NaN and infinities
// (JSON has no spelling for them); a string literal with its quotes and escapes. The string's
// text is well-formed UTF-8 an XML 1.0 file can hold unchanged: control characters, U+FFFE and
// U+FFFF are escaped as \uXXXX and each byte that starts no UTF-8 sequence becomes U+FFFD.
void appendJsonNumber(std::string& out, double value);
void appendJsonString(std::string& out, std::string_view text);

// The same pieces for writers that keep their own buffer: each writes at `at`, which has room
// for the bytes named here, and returns the end of what it wrote.
constexpr size_t kJsonNumberRoom = 40;
constexpr size_t jsonStringRoom(size_t textBytes) { return 6 * textBytes + 2; }  // 6 bytes for a byte at most
char* writeJsonNumber(char* at, double value);
char* writeJsonString(char* at, std::string_view text);

}  // namespace engine
