#include "core/CCJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>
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

// A number stored masked under a guarded key, written with the mask removed and without making
// the unmasked copy. False for values that are not masked numbers.
bool appendUnmaskedNumber(std::string& out, Object* value)
{
    const std::type_info& type = typeid(*value);
    constexpr int offset = CCDictionaryNoCheat::kMaskOffset;
    if (type == typeid(engine::Double)) {
        engine::appendJsonNumber(out, static_cast<engine::Double*>(value)->getValue() - offset);
    } else if (type == typeid(engine::Float)) {
        engine::appendJsonNumber(out, static_cast<engine::Float*>(value)->getValue() - static_cast<float>(offset));
    } else {
        return false;
    }
    return true;
}

void appendValue(std::string& out, Object* value);

void appendDictionary(std::string& out, engine::Dictionary* dict)
{
    out += '{';
    auto* noCheat = dynamic_cast<CCDictionaryNoCheat*>(dict);
    bool first = true;
    for (const engine::Dictionary::Entry& e : *dict) {
        if (!first) out += ',';
        first = false;
        if (dict->keyKind() == engine::Dictionary::KeyKind::Int) {
            engine::appendJsonString(out, std::to_string(e.intKey));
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
    const std::type_info& type = typeid(*value);
    if (type == typeid(engine::String)) {
        engine::appendJsonString(out, static_cast<engine::String*>(value)->str());
    } else if (type == typeid(engine::Integer)) {
        out += std::to_string(static_cast<engine::Integer*>(value)->getValue());
    } else if (type == typeid(engine::Float)) {
        engine::appendJsonNumber(out, static_cast<engine::Float*>(value)->getValue());
    } else if (type == typeid(engine::Double)) {
        engine::appendJsonNumber(out, static_cast<engine::Double*>(value)->getValue());
    } else if (type == typeid(engine::Bool)) {
        out += static_cast<engine::Bool*>(value)->getValue() ? "true" : "false";
    } else if (type == typeid(engine::Array)) {
        appendArray(out, static_cast<engine::Array*>(value));
    } else if (type == typeid(engine::Dictionary) || type == typeid(CCDictionaryNoCheat)) {
        appendDictionary(out, static_cast<engine::Dictionary*>(value));
    } else if (type == typeid(tavishe::CCScoreFloat)) {
        // The user info's readers accept masked holders, so a holder stored there keeps its value.
        engine::appendJsonNumber(out, static_cast<tavishe::CCScoreFloat*>(value)->getValue());
    } else if (type == typeid(tavishe::CCScoreInt)) {
        out += std::to_string(static_cast<tavishe::CCScoreInt*>(value)->getValue());
    } else {
        out += "null";
    }
}

}  // namespace

Object* CCJson::JSONObjectWithString(const char* text)
{
    if (!text) return nullptr;
    return JSONObjectWithString(std::string(text));
}

Object* CCJson::JSONObjectWithString(std::string text)
{
    std::unique_ptr<engine::JsonDocument> doc = engine::JsonDocument::parse(text);
    if (!doc) return nullptr;
    return dictionaryWithJson(doc->root());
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

Object* CCJson::parseValue(const JsonNode* node)
{
    if (!node) return nullptr;
    switch (node->type()) {
    case JsonType::False: return engine::Bool::create(false);
    case JsonType::True: return engine::Bool::create(true);
    case JsonType::Null: return nullptr;
    case JsonType::Number: return engine::Double::create(node->doubleValue());
    case JsonType::String: return engine::String::create(std::string(node->stringValue()));
    case JsonType::Array: return parseArray(node);
    case JsonType::Object: return parseObject(node->child());
    }
    return nullptr;
}

Object* CCJson::parseObject(const JsonNode* firstMember)
{
    CCDictionaryNoCheat* dict = CCDictionaryNoCheat::create();
    for (const JsonNode* m = firstMember; m; m = m->next()) {
        const std::string name(m->name());
        // A guarded number is made in its masked form at once, as the masking store would.
        if (m->type() == JsonType::Number && CCDictionaryNoCheat::isGuardedKey(name)) {
            dict->Dictionary::setObject(engine::Double::create(m->doubleValue() + CCDictionaryNoCheat::kMaskOffset), name);
            continue;
        }
        // Stored through the masking path; a later duplicate replaces the earlier entry.
        if (Object* value = parseValue(m)) dict->setObject(value, name);
    }
    return dict;
}

Object* CCJson::parseArray(const JsonNode* node)
{
    engine::Array* array = engine::Array::createWithCapacity(node ? static_cast<unsigned>(node->size()) : 0);
    if (!node) return array;
    const int n = node->size();
    for (int i = 0; i < n; ++i) {
        if (Object* value = parseValue(node->itemAt(i))) array->addObject(value);
    }
    return array;
}

std::string CCJson::outputJsonFromObject(Object* value, const std::string& key)
{
    std::string out;
    if (!key.empty()) {
        engine::appendJsonString(out, key);
        out += ':';
    }
    appendValue(out, value);
    return out;
}

std::string CCJson::outputJsonFromDictionary(engine::Dictionary* dictionary)
{
    std::string out;
    if (!dictionary) return "{}";
    appendDictionary(out, dictionary);
    return out;
}

std::string CCJson::outputJsonFromArray(engine::Array* array)
{
    std::string out;
    if (!array) return "[]";
    appendArray(out, array);
    return out;
}

}  // namespace tavishe2
