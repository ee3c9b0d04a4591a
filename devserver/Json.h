#pragma once
// Small helpers over rapidjson for the local game server: records are kept as JSON text and
// edited as documents, so member order and exact integers survive a round trip.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace devserver::json {

using Doc = rapidjson::Document;
using Value = rapidjson::Value;
using Alloc = rapidjson::Document::AllocatorType;

// Parses any JSON text; false (and `out` left null) when it does not parse.
bool parse(std::string_view text, Doc& out);
std::string write(const Value& value);

// Member lookup that tolerates a non-object.
const Value* member(const Value& object, const char* key);
Value* member(Value& object, const char* key);

// The member's text, or `fallback` when it is missing or not a string.
std::string text(const Value& object, const char* key, const std::string& fallback = "");
bool isText(const Value& object, const char* key);

// A number (fraction dropped) or a text holding a decimal integer; nothing otherwise.
std::optional<int64_t> integer(const Value* value);
std::optional<int64_t> integer(const Value& object, const char* key);
std::optional<int64_t> integer(const std::string& text);

// Truthy flag as the game writes it: true, a non-zero number or a text reading as non-zero.
bool flag(const Value& object, const char* key);

Value textValue(const std::string& s, Alloc& alloc);

// Replaces the member in place (its position is kept) or appends it.
void set(Value& object, const char* key, Value value, Alloc& alloc);
void setText(Value& object, const char* key, const std::string& s, Alloc& alloc);
void setInt(Value& object, const char* key, int64_t n, Alloc& alloc);
void remove(Value& object, const char* key);

}  // namespace devserver::json
