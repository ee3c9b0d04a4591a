/*
 * Trims, replaces, compares and splits byte strings without keeping any state. Replacing and
 * splitting use the same scan: find a hit, copy the stretch before it, go on behind it, and add
 * the remainder after the loop.
 */
#include "library/data/StringUtils.h"

#include <cstring>

namespace tavishe {

std::string string_trim(const std::string& text, const char* characters)
{
    if (!characters || !*characters) return text;
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(characters);
    // Both indexes are inclusive, hence the + 1: " ab " has first 1 and last 2, so two characters
    // are kept.
    return text.substr(first, last - first + 1);
}

std::string string_replace(const std::string& text, const std::string& from, const std::string& to)
{
    // An empty needle matches everywhere and would never advance.
    if (from.empty()) return text;
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out += to;
        // Matches do not overlap: replacing "aa" by "b" in "aaa" gives "ba".
        pos = hit + from.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

bool string_cmp(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool string_str(const char* text, const char* pattern) { return text && pattern && std::strstr(text, pattern); }

std::vector<std::string> string_split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t hit = text.find(separator, start);
        if (hit == std::string::npos) break;
        pieces.emplace_back(text, start, hit - start);
        start = hit + 1;
    }
    // The remainder is added even when empty, so "a," split at the comma gives "a" and "".
    pieces.emplace_back(text, start, std::string::npos);
    return pieces;
}

}  // namespace tavishe
