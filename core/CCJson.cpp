#include "core/CCJson.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <typeinfo>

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

// A number stored masked under a guarded key, written with the mask removed and without making
// the unmasked copy. False for values that are not masked numbers.
bool appendUnmaskedNumber(std::string& out, Object* value)
{
    constexpr int offset = CCDictionaryNoCheat::kMaskOffset;
    switch (kindOf(value)) {
    case Kind::Double:
        engine::appendJsonNumber(out, static_cast<engine::Double*>(value)->getValue() - offset);
        return true;
    case Kind::Float:
        engine::appendJsonNumber(out, static_cast<engine::Float*>(value)->getValue() - static_cast<float>(offset));
        return true;
    default: return false;
    }
}

void appendValue(std::string& out, Object* value);

void appendInteger(std::string& out, long long value)
{
    char buf[24];
    out.append(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, value).ptr - buf));
}

void appendDictionary(std::string& out, engine::Dictionary* dict, bool noCheat)
{
    out += '{';
    const bool intKeys = dict->keyKind() == engine::Dictionary::KeyKind::Int;
    bool first = true;
    for (const engine::Dictionary::Entry& e : *dict) {
        if (!first) out += ',';
        first = false;
        if (intKeys) {
            char buf[16];
            engine::appendJsonString(out, std::string_view(buf, size_t(std::to_chars(buf, buf + sizeof buf, e.intKey).ptr - buf)));
            out += ':';
            appendValue(out, e.value);
        } else {
            engine::appendJsonString(out, e.strKey);
            out += ':';
            // The unmasking lookup, so the text carries the real numbers.
            if (noCheat && CCDictionaryNoCheat::isGuardedKey(e.strKey)) {
                if (!appendUnmaskedNumber(out, e.value)) appendValue(out, CCDictionaryNoCheat::unmaskedValue(e.value));
            } else {
                appendValue(out, e.value);
            }
        }
    }
    out += '}';
}

void appendArray(std::string& out, engine::Array* array)
{
    out += '[';
    bool first = true;
    for (Object* o : *array) {
        if (!first) out += ',';
        first = false;
        appendValue(out, o);
    }
    out += ']';
}

void appendValue(std::string& out, Object* value)
{
    if (!value) {
        out += "null";
        return;
    }
    switch (kindOf(value)) {
    case Kind::Double: engine::appendJsonNumber(out, static_cast<engine::Double*>(value)->getValue()); break;
    case Kind::NoCheatDictionary: appendDictionary(out, static_cast<engine::Dictionary*>(value), true); break;
    case Kind::String: engine::appendJsonString(out, static_cast<engine::String*>(value)->str()); break;
    case Kind::Array: appendArray(out, static_cast<engine::Array*>(value)); break;
    case Kind::Integer: appendInteger(out, static_cast<engine::Integer*>(value)->getValue()); break;
    case Kind::Float: engine::appendJsonNumber(out, static_cast<engine::Float*>(value)->getValue()); break;
    case Kind::Bool: out += static_cast<engine::Bool*>(value)->getValue() ? "true" : "false"; break;
    case Kind::Dictionary: appendDictionary(out, static_cast<engine::Dictionary*>(value), false); break;
    // The user info's readers accept masked holders, so a holder stored there keeps its value.
    case Kind::ScoreFloat: engine::appendJsonNumber(out, static_cast<tavishe::CCScoreFloat*>(value)->getValue()); break;
    case Kind::ScoreInt: appendInteger(out, static_cast<tavishe::CCScoreInt*>(value)->getValue()); break;
    case Kind::Other: out += "null"; break;
    }
}

// The reader's values are made here with one reference, which the container they go into
// takes over; only what the caller gets back is autoreleased.
Object* newValue(const JsonNode* node);

CCDictionaryNoCheat* newObject(const JsonNode* firstMember, int members)
{
    auto* dict = new CCDictionaryNoCheat();
    dict->reserve(static_cast<unsigned>(members));
    for (const JsonNode* m = firstMember; m; m = m->next()) {
        std::string name(m->name());
        const bool guarded = CCDictionaryNoCheat::isGuardedKey(name);
        Object* value = nullptr;
        if (m->type() == JsonType::Number) {
            // A guarded number is made in its masked form at once, as the masking store would.
            value = new engine::Double(m->doubleValue() + (guarded ? CCDictionaryNoCheat::kMaskOffset : 0));
        } else {
            value = newValue(m);
            if (!value) continue;
            if (guarded) {
                // Stored masked, as through the masking store.
                Object* masked = CCDictionaryNoCheat::maskedValue(value);
                if (masked != value) {
                    masked->retain();
                    value->release();
                    value = masked;
                }
            }
        }
        // A later duplicate replaces the earlier entry.
        dict->Dictionary::setObject(value, std::move(name));
        value->release();
    }
    return dict;
}

engine::Array* newArray(const JsonNode* node)
{
    auto* array = new engine::Array(node ? static_cast<unsigned>(node->size()) : 0);
    for (const JsonNode* item = node ? node->child() : nullptr; item; item = item->next()) {
        if (Object* value = newValue(item)) {
            array->addObject(value);
            value->release();
        }
    }
    return array;
}

Object* newValue(const JsonNode* node)
{
    switch (node->type()) {
    case JsonType::False: return new engine::Bool(false);
    case JsonType::True: return new engine::Bool(true);
    case JsonType::Null: return nullptr;
    case JsonType::Number: return new engine::Double(node->doubleValue());
    case JsonType::String: return new engine::String(std::string(node->stringValue()));
    case JsonType::Array: return newArray(node);
    case JsonType::Object: return newObject(node->child(), node->size());
    }
    return nullptr;
}

Object* autoreleased(Object* value)
{
    if (value) value->autorelease();
    return value;
}

}  // namespace

Object* CCJson::JSONObjectWithString(const char* text)
{
    if (!text) return nullptr;
    std::unique_ptr<engine::JsonDocument> doc = engine::JsonDocument::parse(text, std::strlen(text));
    return doc ? dictionaryWithJson(doc->root()) : nullptr;
}

Object* CCJson::JSONObjectWithString(const std::string& text)
{
    std::unique_ptr<engine::JsonDocument> doc = engine::JsonDocument::parse(text);
    return doc ? dictionaryWithJson(doc->root()) : nullptr;
}

Object* CCJson::dictionaryWithJson(const JsonNode* node)
{
    if (!node) return nullptr;
    Object* value = parseValue(node);
    if (node->hasName()) {
        CCDictionaryNoCheat* wrapper = CCDictionaryNoCheat::create();
        if (value) wrapper->setObject(value, std::string(node->name()));
        return engine::Array::create(wrapper, nullptr);
    }
    if (value && typeid(*value) == typeid(CCDictionaryNoCheat)) return engine::Array::create(value, nullptr);
    return value;
}

Object* CCJson::parseValue(const JsonNode* node) { return node ? autoreleased(newValue(node)) : nullptr; }

Object* CCJson::parseObject(const JsonNode* firstMember) { return autoreleased(newObject(firstMember, 0)); }

Object* CCJson::parseArray(const JsonNode* node) { return autoreleased(newArray(node)); }

namespace {

// Most bodies are small; larger ones grow from here.
constexpr size_t kOutputReserve = 256;

}  // namespace

std::string CCJson::outputJsonFromObject(Object* value, const std::string& key)
{
    std::string out;
    out.reserve(kOutputReserve);
    if (!key.empty()) {
        engine::appendJsonString(out, key);
        out += ':';
    }
    appendValue(out, value);
    return out;
}

std::string CCJson::outputJsonFromDictionary(engine::Dictionary* dictionary)
{
    if (!dictionary) return "{}";
    std::string out;
    out.reserve(kOutputReserve);
    appendDictionary(out, dictionary, dynamic_cast<CCDictionaryNoCheat*>(dictionary) != nullptr);
    return out;
}

std::string CCJson::outputJsonFromArray(engine::Array* array)
{
    if (!array) return "[]";
    std::string out;
    out.reserve(kOutputReserve);
    appendArray(out, array);
    return out;
}

}  // namespace tavishe2
