#pragma once
// Small text helpers the readers and the game share.

#include <string>
#include <vector>

namespace tavishe {

// Without the leading and trailing characters that belong to `characters`; the text
// unchanged for a null or empty set.
std::string string_trim(const std::string& text, const char* characters);
// Every occurrence of `from` replaced by `to`; the search goes on behind each inserted copy,
// so the replacement is never searched again. An empty `from` changes nothing.
std::string string_replace(const std::string& text, const std::string& from, const std::string& to);
// Both non-null and equal.
bool string_cmp(const char* a, const char* b);
// Both non-null and the pattern occurs in the text.
bool string_str(const char* text, const char* pattern);
// The pieces between separators, empty ones included; always at least one piece.
std::vector<std::string> string_split(const std::string& text, char separator);

}  // namespace tavishe
