#include "core/CCJson.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/Json.h"
#include "library/values/CCScore.h"

using engine::JsonNode;
using engine::JsonType;
using engine::Object;

namespace tavishe2 {

namespace {

// The classes the writer knows, in the order of their table below.
enum class Kind { Double, NoCheatDictionary, String, Array, Integer, Float, Bool, Dictionary, ScoreFloat, ScoreInt, Other };

Kind kindOf(const Object* value)
{
    static const std::type_info* const kTypes[] = {
        &typeid(engine::Double),  &typeid(CCDictionaryNoCheat), &typeid(engine::String),
        &typeid(engine::Array),   &typeid(engine::Integer),     &typeid(engine::Float),
        &typeid(engine::Bool),    &typeid(engine::Dictionary),  &typeid(tavishe::CCScoreFloat),
        &typeid(tavishe::CCScoreInt)};
    const std::type_info& type = typeid(*value);
    // A class has one type_info in the program as a rule, so the addresses settle nearly every
    // value; comparing them by name too (a string comparison for each miss) is the fallback.
    for (size_t i = 0; i < std::size(kTypes); ++i)
        if (&type == kTypes[i]) return static_cast<Kind>(i);
    for (size_t i = 0; i < std::size(kTypes); ++i)
        if (type == *kTypes[i]) return static_cast<Kind>(i);
    return Kind::Other;
}

// The text being written: room is made ahead of each piece, which is written in place.
class Out {
public:
    explicit Out(size_t reserve) { m_text.resize(reserve); }

    void put(char c) { *room(1) = c; ++m_used; }
    void put(std::string_view text)
    {
        char* at = room(text.size());
        std::memcpy(at, text.data(), text.size());
        m_used += text.size();
    }
    void string(std::string_view text) { done(engine::writeJsonString(room(engine::jsonStringRoom(text.size())), text)); }
    void number(double value) { done(engine::writeJsonNumber(room(engine::kJsonNumberRoom), value)); }
    void integer(long long value)
    {
        constexpr size_t kRoom = 24;
        char* at = room(kRoom);
        done(std::to_chars(at, at + kRoom, value).ptr);
    }
    std::string take()
    {
        m_text.resize(m_used);
        return std::move(m_text);
    }

private:
    char* room(size_t bytes)
    {
        if (m_text.size() - m_used < bytes) m_text.resize(std::max(m_text.size() * 2, m_used + bytes));
        return &m_text[m_used];
    }
    void done(const char* end) { m_used = static_cast<size_t>(end - m_text.data()); }

    std::string m_text;
    size_t m_used = 0;
};

// A number stored masked under a guarded key, written with the mask removed and without making
// the unmasked copy. False for values that are not masked numbers.
bool appendUnmaskedNumber(Out& out, Object* value)
{
    constexpr int offset = CCDictionaryNoCheat::kMaskOffset;
    switch (kindOf(value)) {
    case Kind::Double:
        out.number(static_cast<engine::Double*>(value)->getValue() - offset);
        return true;
    case Kind::Float:
        out.number(static_cast<engine::Float*>(value)->getValue() - static_cast<float>(offset));
        return true;
    default: return false;
    }
}

void appendValue(Out& out, Object* value);

void appendDictionary(Out& out, engine::Dictionary* dict, bool noCheat)
{
    out.put('{');
    const bool intKeys = dict->keyKind() == engine::Dictionary::KeyKind::Int;
    bool first = true;
    for (const engine::Dictionary::Entry& e : *dict) {
        if (!first) out.put(',');
        first = false;
        if (intKeys) {
            char buf[16];
            out.string(std::string_view(buf, size_t(std::to_chars(buf, buf + sizeof buf, e.intKey).ptr - buf)));
            out.put(':');
            appendValue(out, e.value);
        } else {
            out.string(e.strKey);
            out.put(':');
            // The unmasking lookup, so the text carries the real numbers.
            if (noCheat && CCDictionaryNoCheat::isGuardedKey(e.strKey)) {
                if (!appendUnmaskedNumber(out, e.value)) appendValue(out, CCDictionaryNoCheat::unmaskedValue(e.value));
            } else {
                appendValue(out, e.value);
            }
        }
    }
    out.put('}');
}

void appendArray(Out& out, engine::Array* array)
{
    out.put('[');
    bool first = true;
    for (Object* o : *array) {
        if (!first) out.put(',');
        first = false;
        appendValue(out, o);
    }
    out.put(']');
}

void appendValue(Out& out, Object* value)
{
    if (!value) {
        out.put("null");
        return;
    }
    switch (kindOf(value)) {
    case Kind::Double: out.number(static_cast<engine::Double*>(value)->getValue()); break;
    case Kind::NoCheatDictionary: appendDictionary(out, static_cast<engine::Dictionary*>(value), true); break;
    case Kind::String: out.string(static_cast<engine::String*>(value)->str()); break;
    case Kind::Array: appendArray(out, static_cast<engine::Array*>(value)); break;
    case Kind::Integer: out.integer(static_cast<engine::Integer*>(value)->getValue()); break;
    case Kind::Float: out.number(static_cast<engine::Float*>(value)->getValue()); break;
    case Kind::Bool: out.put(static_cast<engine::Bool*>(value)->getValue() ? "true" : "false"); break;
    case Kind::Dictionary: appendDictionary(out, static_cast<engine::Dictionary*>(value), false); break;
    // The user info's readers accept masked holders, so a holder stored there keeps its value.
    case Kind::ScoreFloat: out.number(static_cast<tavishe::CCScoreFloat*>(value)->getValue()); break;
    case Kind::ScoreInt: out.integer(static_cast<tavishe::CCScoreInt*>(value)->getValue()); break;
    case Kind::Other: out.put("null"); break;
    }
}

// Makes the reader's values as the reader meets them, with no node tree between; a node tree
// is replayed through it. Names are held as views of the reader's text (or of the nodes). Each value is made with one reference, which the container it goes
// into takes over. A container's values wait on one stack until it closes, so it is made at
// its final size.
class ObjectBuilder final : public engine::JsonHandler {
public:
    ObjectBuilder() { m_values.reserve(64); }
    ~ObjectBuilder()
    {
        for (Pending& p : m_values) p.value->release();
        if (m_root) m_root->release();
    }
    ObjectBuilder(const ObjectBuilder&) = delete;
    ObjectBuilder& operator=(const ObjectBuilder&) = delete;

    // The finished value, with its one reference, or null.
    Object* take()
    {
        Object* root = m_root;
        m_root = nullptr;
        return root;
    }

    // Null values are dropped, as every reader of the converted objects expects.
    bool null() override { return true; }
    bool boolean(bool value) override { return put(new engine::Bool(value)); }
    bool number(double value) override
    {
        // A guarded number is made in its masked form at once, as the masking store would.
        if (inObject() && CCDictionaryNoCheat::isGuardedKey(m_key)) {
            m_values.push_back({m_key, new engine::Double(value + CCDictionaryNoCheat::kMaskOffset)});
            return true;
        }
        return put(new engine::Double(value));
    }
    bool string(std::string_view text) override { return put(new engine::String(std::string(text))); }
    bool key(std::string_view name) override
    {
        m_key = name;
        return true;
    }
    bool startObject() override { return open(true); }
    bool endObject() override
    {
        const size_t first = m_open.back().first;
        auto* dict = new CCDictionaryNoCheat();
        dict->reserve(static_cast<unsigned>(m_values.size() - first));
        for (size_t i = first; i < m_values.size(); ++i) {
            // A later duplicate replaces the earlier entry.
            dict->Dictionary::setObject(m_values[i].value, m_values[i].key);
            m_values[i].value->release();
        }
        return close(dict);
    }
    bool startArray() override { return open(false); }
    bool endArray() override
    {
        const size_t first = m_open.back().first;
        auto* array = new engine::Array(static_cast<unsigned>(m_values.size() - first));
        for (size_t i = first; i < m_values.size(); ++i) {
            array->addObject(m_values[i].value);
            m_values[i].value->release();
        }
        return close(array);
    }

    // A node's value (not its name) as the reader would have given it.
    void replay(const JsonNode* node)
    {
        switch (node->type()) {
        case JsonType::False: boolean(false); break;
        case JsonType::True: boolean(true); break;
        case JsonType::Null: null(); break;
        case JsonType::Number: number(node->doubleValue()); break;
        case JsonType::String: string(node->stringValue()); break;
        case JsonType::Array: replayArray(node); break;
        case JsonType::Object: replayMembers(node->child()); break;
        }
    }
    // A chain of members as one object.
    void replayMembers(const JsonNode* firstMember)
    {
        startObject();
        for (const JsonNode* m = firstMember; m; m = m->next()) {
            key(m->name());
            replay(m);
        }
        endObject();
    }
    // The children of a node (none for null) as one array.
    void replayArray(const JsonNode* node)
    {
        startArray();
        for (const JsonNode* item = node ? node->child() : nullptr; item; item = item->next()) replay(item);
        endArray();
    }

private:
    struct Pending {
        std::string_view key;  // empty for array items
        Object* value;
    };
    struct Open {
        size_t first;  // the container's first value on the stack
        bool object;
        std::string_view key;  // the container's own name in its parent
    };

    bool inObject() const { return !m_open.empty() && m_open.back().object; }

    bool put(Object* value)
    {
        if (m_open.empty()) {
            m_root = value;
            return true;
        }
        if (m_open.back().object && CCDictionaryNoCheat::isGuardedKey(m_key)) {
            // Stored masked, as through the masking store.
            Object* masked = CCDictionaryNoCheat::maskedValue(value);
            if (masked != value) {
                masked->retain();
                value->release();
                value = masked;
            }
        }
        m_values.push_back({m_open.back().object ? m_key : std::string_view(), value});
        return true;
    }
    bool open(bool object)
    {
        m_open.push_back({m_values.size(), object, m_key});
        return true;
    }
    bool close(Object* container)
    {
        m_values.resize(m_open.back().first);
        m_key = m_open.back().key;
        m_open.pop_back();
        return put(container);
    }

    std::vector<Pending> m_values;
    std::vector<Open> m_open;
    std::string_view m_key;  // the name of the member whose value comes next
    Object* m_root = nullptr;
};

Object* autoreleased(Object* value)
{
    if (value) value->autorelease();
    return value;
}

}  // namespace

namespace {

// The converted root of a text, wrapped as dictionaryWithJson wraps a nameless node.
Object* convertText(const char* text, size_t length)
{
    ObjectBuilder builder;
    if (!engine::readJson(text, length, builder)) return nullptr;
    Object* value = autoreleased(builder.take());
    if (value && typeid(*value) == typeid(CCDictionaryNoCheat)) return engine::Array::create(value, nullptr);
    return value;
}

}  // namespace

Object* CCJson::JSONObjectWithString(const char* text)
{
    return text ? convertText(text, std::strlen(text)) : nullptr;
}

Object* CCJson::JSONObjectWithString(const std::string& text) { return convertText(text.data(), text.size()); }

Object* CCJson::dictionaryWithJson(const JsonNode* node)
{
    if (!node) return nullptr;
    Object* value = parseValue(node);
    if (node->hasName()) {
        CCDictionaryNoCheat* wrapper = CCDictionaryNoCheat::create();
        if (value) wrapper->setObject(value, node->name());
        return engine::Array::create(wrapper, nullptr);
    }
    if (value && typeid(*value) == typeid(CCDictionaryNoCheat)) return engine::Array::create(value, nullptr);
    return value;
}

Object* CCJson::parseValue(const JsonNode* node)
{
    if (!node) return nullptr;
    ObjectBuilder builder;
    builder.replay(node);
    return autoreleased(builder.take());
}

Object* CCJson::parseObject(const JsonNode* firstMember)
{
    ObjectBuilder builder;
    builder.replayMembers(firstMember);
    return autoreleased(builder.take());
}

Object* CCJson::parseArray(const JsonNode* node)
{
    ObjectBuilder builder;
    builder.replayArray(node);
    return autoreleased(builder.take());
}

namespace {

// Most bodies are small; larger ones grow from here.
constexpr size_t kOutputReserve = 256;

}  // namespace

std::string CCJson::outputJsonFromObject(Object* value, const std::string& key)
{
    Out out(kOutputReserve);
    if (!key.empty()) {
        out.string(key);
        out.put(':');
    }
    appendValue(out, value);
    return out.take();
}

std::string CCJson::outputJsonFromDictionary(engine::Dictionary* dictionary)
{
    if (!dictionary) return "{}";
    Out out(kOutputReserve);
    appendDictionary(out, dictionary, dynamic_cast<CCDictionaryNoCheat*>(dictionary) != nullptr);
    return out.take();
}

std::string CCJson::outputJsonFromArray(engine::Array* array)
{
    if (!array) return "[]";
    Out out(kOutputReserve);
    appendArray(out, array);
    return out.take();
}

}  // namespace tavishe2
