#pragma once
// Strict UTF-8 decoding for the writers that must emit only well-formed text.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

// Length of the well-formed UTF-8 sequence at text[i] (1 to 4), its code point in *codePoint;
// 0 for a byte that does not start one (a stray continuation, an overlong form, a surrogate,
// a value above U+10FFFF or a sequence cut short).
size_t utf8SequenceAt(std::string_view text, size_t i, uint32_t* codePoint);

}  // namespace engine
