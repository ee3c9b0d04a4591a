#pragma once
// JSON text to engine objects and back, for the game server's replies and request bodies.
// Every object read becomes a CCDictionaryNoCheat, so guarded numbers are masked from the moment
// a reply is read; numbers are read in double precision (engine::Double), so integers up to 2^53
// stay exact, and integral numbers are written back as plain integers.

#include <string>

namespace engine {
class Array;
class Dictionary;
class JsonNode;
class Object;
}  // namespace engine

namespace tavishe2 {

class CCJson {
public:
    CCJson() = delete;

    // A root object comes back inside a one-element array, a root array as itself, a root
    // string, number or boolean as that object; a root null and text that does not parse give
    // null. Autoreleased.
    static engine::Object* JSONObjectWithString(const char* text);
    static engine::Object* JSONObjectWithString(const std::string& text);

    // A member node becomes a one-entry dictionary {name: value} inside a one-element array; a
    // nameless node that converts to a dictionary goes into a one-element array; any other
    // nameless node comes back as converted.
    static engine::Object* dictionaryWithJson(const engine::JsonNode* node);
    // False, true, number, string, array and object; null and other kinds give null.
    static engine::Object* parseValue(const engine::JsonNode* node);
    static engine::Object* parseObject(const engine::JsonNode* firstMember);
    static engine::Object* parseArray(const engine::JsonNode* node);

    // Compact JSON. With a non-empty key the text starts with the key and a colon. Values of a
    // type outside the writer's table are written as null, which the reader drops again.
    static std::string outputJsonFromObject(engine::Object* value, const std::string& key);
    static std::string outputJsonFromDictionary(engine::Dictionary* dictionary);
    static std::string outputJsonFromArray(engine::Array* array);
};

}  // namespace tavishe2
