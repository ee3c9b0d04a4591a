#pragma once
// XML property lists: <dict>, <array>, <string>, <integer>, <real>, <true/>, <false/>,
// <date> and <data> (kept as their raw text).

#include <cstddef>
#include <string>

namespace engine {

class Dictionary;
class Object;

namespace plist {

// Containers nested deeper than this make the whole document unreadable.
constexpr size_t kMaxDepth = 512;

// The root object of a plist document, retained (the caller releases it), or null when the
// text does not parse or nests too deep. <integer> is read in 64 bits (an Integer when it fits
// an int, a Double otherwise) and <real> in double precision (a Double).
Object* parse(const char* data, size_t length);

// The XML text of a dictionary, with the standard header. Keys and values are escaped;
// unsupported objects are skipped with a log line.
std::string serialize(const Dictionary* dict);

// Escapes & < > " ' and a carriage return, drops control characters XML 1.0 can't hold, and
// replaces bytes that are not valid UTF-8 for XML with U+FFFD.
void appendEscaped(std::string& out, const std::string& text);

}  // namespace plist
}  // namespace engine
