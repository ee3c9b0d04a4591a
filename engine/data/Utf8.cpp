/*
 * Decodes one UTF-8 sequence by its lead byte, then checks the result's range.
 */
#include "engine/data/Utf8.h"

namespace engine {

size_t utf8SequenceAt(std::string_view text, size_t i, uint32_t* codePoint)
{
    if (i >= text.size()) return 0;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    size_t len;
    uint32_t cp;
    if (b0 < 0x80) {
        len = 1;
        // Lead bytes C0 and C1 match no branch, as they could only begin overlong forms.
        cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07u;
    } else {
        return 0;
    }
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
        // Each continuation adds six bits: E2 82 AC builds 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    // Smallest value per length; E0 80 80 decodes to 0 and is refused.
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (codePoint) *codePoint = cp;
    return len;
}

}  // namespace engine
