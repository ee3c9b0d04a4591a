/*
 * Converts text between UTF-8 and UTF-16 and moves it in and out of Java strings. newString()
 * decodes UTF-8 into UTF-16 units and hands them to the VM; toUtf8() copies the units out and
 * encodes them. Malformed input doesn't stop either conversion: the bad part is replaced and the
 * rest goes on.
 */
#include "platform/jni/JniText.h"

#include <vector>

namespace platform::jni {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects no surrogates; utf16ToUtf8() has paired or replaced them. U+3042 takes the three-byte
// branch and gives E3 81 82.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u16string utf8ToUtf16(const std::string& utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        size_t len = 0;
        char32_t c = 0;
        // The smallest code point allowed for the sequence length. It rejects overlong forms: C0
        // 80 decodes to 0, below 0x80.
        char32_t min = 0;
        if (b < 0x80) { c = b; len = 1; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; min = 0x10000; }
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            const unsigned char cb = static_cast<unsigned char>(utf8[i + k]);
            ok = (cb & 0xC0) == 0x80;
            c = (c << 6) | (cb & 0x3F);
        }
        if (ok && len > 1) ok = c >= min && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        // Only one byte is skipped, so a valid character after a broken sequence survives: E3 81
        // 41 gives U+FFFD twice, then "A".
        if (!ok) {
            out += static_cast<char16_t>(kReplacement);
            ++i;  // resynchronise on the next byte
            continue;
        }
        // Beyond the BMP, a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, which splits
        // into D83D and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return out;
}

std::string utf16ToUtf8(const char16_t* text, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        // A high surrogate counts as a pair only if a low one follows within length; the pair uses
        // up two units.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;  // a lone surrogate
        }
        appendUtf8(out, c);
    }
    return out;
}

jstring newString(JNIEnv* env, const std::string& utf8)
{
    const std::u16string u = utf8ToUtf16(utf8);
    static_assert(sizeof(jchar) == sizeof(char16_t), "jchar is UTF-16");
    // The length is passed explicitly, so a zero character inside the text doesn't end it.
    return env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
}

std::string toUtf8(JNIEnv* env, jstring s)
{
    if (!s) return std::string();
    // Counts UTF-16 units, not characters, which is what the buffer size needs.
    const jsize len = env->GetStringLength(s);
    if (len <= 0) return std::string();
    std::vector<char16_t> buf(static_cast<size_t>(len));
    env->GetStringRegion(s, 0, len, reinterpret_cast<jchar*>(buf.data()));
    return utf16ToUtf8(buf.data(), buf.size());
}

}  // namespace platform::jni
