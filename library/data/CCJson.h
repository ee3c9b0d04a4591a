#pragma once
// JSON text to plain engine containers and back.
//
// Reading: objects become Dictionary, arrays Array, strings String, booleans Bool and numbers
// Double (so integers up to 2^53 stay exact); nulls are dropped. Writing: compact text, numbers
// with an integral value as plain integers, others in "%g" form; values of any other type, and
// numbers that are not finite, are written as null so the text always stays JSON.

#include <string>

namespace engine {
class Array;
class Dictionary;
class JsonNode;
class Object;
}  // namespace engine

namespace tavishe {

class CCJson {
public:
    // The root converted with arrayWithJson: a root object comes back inside a one-element
    // array, a root array as itself, a scalar as its object. Null for a root null and for text
    // that does not parse. Autoreleased.
    static engine::Object* JSONObjectWithString(const char* text);
    static engine::Object* JSONObjectWithString(const std::string& text);

    // A named node becomes [{name: value}] ({} when the value is dropped); a nameless object
    // becomes [object]; anything else is returned as parseValue gives it.
    static engine::Object* arrayWithJson(const engine::JsonNode* node);
    static engine::Object* parseValue(const engine::JsonNode* node);
    // Walks the member chain from its first member.
    static engine::Dictionary* parseObject(const engine::JsonNode* firstMember);
    static engine::Array* parseArray(const engine::JsonNode* node);
};

// `"key":` (when the key is not empty) followed by the value's JSON text.
std::string outputJsonFromObject(engine::Object* value, const std::string& key);
// Entries in the dictionary's key order.
std::string outputJsonFromDictionary(engine::Dictionary* dictionary);
std::string outputJsonFromArray(engine::Array* array);

}  // namespace tavishe
