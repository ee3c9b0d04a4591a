/*
 * Converts parsed JSON trees to engine containers and writes such containers back as JSON text.
 * Reading runs from JsonDocument through parseValue, which recurses by way of parseArray and
 * parseObject; arrayWithJson then settles the shape handed out. Writing starts in one of the three
 * output functions and recurses through appendValue, which checks depth and picks the writer by
 * exact type. All writers append to a single string passed down by reference.
 */
#include "library/data/CCJson.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/Json.h"

namespace tavishe {

using engine::JsonNode;
using engine::JsonType;

engine::Object* CCJson::JSONObjectWithString(const char* text)
{
    // strlen would fail on null, and it ends the text at the first NUL; the std::string overload
    // hands over the whole string instead.
    if (!text) return nullptr;
    auto doc = engine::JsonDocument::parse(text, std::strlen(text));
    return doc ? arrayWithJson(doc->root()) : nullptr;
}

engine::Object* CCJson::JSONObjectWithString(const std::string& text)
{
    auto doc = engine::JsonDocument::parse(text);
    return doc ? arrayWithJson(doc->root()) : nullptr;
}

engine::Object* CCJson::arrayWithJson(const JsonNode* node)
{
    if (!node) return nullptr;
    engine::Object* value = parseValue(node);
    // A member node "a": 1 gives [{"a": 1}]. With a null value it gives [{}], since the dictionary
    // is created before the value is tested.
    if (node->hasName()) {
        engine::Dictionary* dict = engine::Dictionary::create();
        if (value) dict->setObject(value, node->name());
        return engine::Array::create(dict, nullptr);
    }
    // The null test has to come first, because typeid on a dereferenced null pointer throws
    // std::bad_typeid.
    if (value && typeid(*value) == typeid(engine::Dictionary)) return engine::Array::create(value, nullptr);
    return value;
}

engine::Object* CCJson::parseValue(const JsonNode* node)
{
    if (!node) return nullptr;
    switch (node->type()) {
    case JsonType::False: return engine::Bool::create(false);
    case JsonType::True: return engine::Bool::create(true);
    case JsonType::Number: return engine::Double::create(node->doubleValue());
    case JsonType::String: return engine::String::create(std::string(node->stringValue()));
    case JsonType::Array: return parseArray(node);
    case JsonType::Object: return parseObject(node->child());
    case JsonType::Null:
    default: return nullptr;
    }
}

engine::Dictionary* CCJson::parseObject(const JsonNode* firstMember)
{
    engine::Dictionary* dict = engine::Dictionary::create();
    for (const JsonNode* m = firstMember; m; m = m->next()) {
        // Null members leave no entry: {"a": null, "b": 2} becomes a dictionary holding only b, so
        // a reader cannot tell a null member from an absent one.
        if (engine::Object* value = parseValue(m)) dict->setObject(value, m->name());
    }
    return dict;
}

engine::Array* CCJson::parseArray(const JsonNode* node)
{
    engine::Array* array = engine::Array::create();
    // A null node gives an empty array here, while parseValue gives null for it.
    if (!node) return array;
    const int n = node->size();
    for (int i = 0; i < n; ++i) {
        // Dropped nulls move later items forward: [1, null, 3] becomes two items, with 3 at index
        // 1.
        if (engine::Object* value = parseValue(node->itemAt(i))) array->addObject(value);
    }
    return array;
}

// ---- writing -----------------------------------------------------------------------------

namespace {

// As deep as the reader accepts, so written text reads back; a cycle ends here, not in a crash.
constexpr int kMaxWriteDepth = engine::JsonDocument::kMaxDepth - 1;

// Declared ahead because it and the two container writers call each other.
void appendValue(std::string& out, engine::Object* value, int depth);

void appendDictionary(std::string& out, engine::Dictionary* dict, int depth)
{
    out += '{';
    bool first = true;
    for (const auto& entry : *dict) {
        if (!first) out += ',';
        first = false;
        // JSON member names must be strings, so an integer key 7 is written as "7". Reading it
        // back gives a string key, not an integer one.
        engine::appendJsonString(out, dict->keyKind() == engine::Dictionary::KeyKind::Int ? std::to_string(entry.intKey)
                                                                               : entry.strKey);
        out += ':';
        appendValue(out, entry.value, depth + 1);
    }
    out += '}';
}

void appendArray(std::string& out, engine::Array* array, int depth)
{
    out += '[';
    bool first = true;
    for (engine::Object* item : *array) {
        if (!first) out += ',';
        first = false;
        appendValue(out, item, depth + 1);
    }
    out += ']';
}

void appendValue(std::string& out, engine::Object* value, int depth)
{
    // Children get their container's depth plus one, starting from 0 at the top. A container
    // exactly at kMaxWriteDepth still writes its brackets, but whatever it holds becomes null,
    // which is where a cycle stops.
    if (!value || depth > kMaxWriteDepth) {
        out += "null";
        return;
    }
    // Exact types only: a subclass is not the type it derives from.
    const std::type_info& type = typeid(*value);
    if (type == typeid(engine::String)) engine::appendJsonString(out, static_cast<engine::String*>(value)->str());
    else if (type == typeid(engine::Integer)) out += std::to_string(static_cast<engine::Integer*>(value)->getValue());
    else if (type == typeid(engine::Float)) engine::appendJsonNumber(out, static_cast<engine::Float*>(value)->getValue());
    else if (type == typeid(engine::Double)) engine::appendJsonNumber(out, static_cast<engine::Double*>(value)->getValue());
    else if (type == typeid(engine::Bool)) out += static_cast<engine::Bool*>(value)->getValue() ? "true" : "false";
    else if (type == typeid(engine::Array)) appendArray(out, static_cast<engine::Array*>(value), depth);
    else if (type == typeid(engine::Dictionary)) appendDictionary(out, static_cast<engine::Dictionary*>(value), depth);
    else out += "null";
}

}  // namespace

// With a key the result is a fragment such as "hp":5, which the caller must place inside braces to
// get a JSON document.
std::string outputJsonFromObject(engine::Object* value, const std::string& key)
{
    std::string out;
    if (!key.empty()) {
        engine::appendJsonString(out, key);
        out += ':';
    }
    appendValue(out, value, 0);
    return out;
}

// Calls the dictionary writer directly, so no exact type test applies to the argument: a subclass
// of Dictionary is written in full here, but as null when nested. A null argument gives an empty
// object, not null.
std::string outputJsonFromDictionary(engine::Dictionary* dictionary)
{
    if (!dictionary) return "{}";
    std::string out;
    appendDictionary(out, dictionary, 0);
    return out;
}

std::string outputJsonFromArray(engine::Array* array)
{
    // Unlike a null item inside a container, a null argument becomes an empty array.
    if (!array) return "[]";
    std::string out;
    appendArray(out, array, 0);
    return out;
}

}  // namespace tavishe
