#pragma once
// The value of a JSON number text, for readers that take numbers from the parser as text.
// Header-only, so the local game server shares it without linking the engine.
//
// std::from_chars rounds correctly for any number of digits; the full-precision mode of
// Debian's rapidjson does not (wrong values, NaN, and a crash on some long fractions).

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

namespace engine {

namespace jsonnumber_detail {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The power of ten of the number's first significant digit (saturating); only called for texts
// with one, to tell an overflow from an underflow.
inline long decimalMagnitude(std::string_view text)
{
    size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    long intDigits = 0;
    bool significant = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (significant || text[i] != '0') {
            significant = true;
            if (intDigits < 1000000000L) ++intDigits;
        }
    }
    long fractionZeros = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            if (significant) continue;
            if (text[i] == '0') {
                if (fractionZeros < 1000000000L) ++fractionZeros;
            } else {
                significant = true;
            }
        }
    }
    long magnitude = intDigits > 0 ? intDigits - 1 : -(fractionZeros + 1);
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        long exponent = 0;
        for (; i < text.size() && isDigit(text[i]); ++i)
            if (exponent < 1000000000L) exponent = exponent * 10 + (text[i] - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

}  // namespace jsonnumber_detail

// The correctly rounded double of a number text in JSON's grammar. A value too small for a
// double reads as zero of its sign; one too large (it would be an infinity) and any text that
// is not wholly a number give nothing, so the document is refused as malformed.
inline std::optional<double> jsonNumberValue(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    // Most numbers are short integers, exact in a double: read them without the general path.
    {
        const bool negative = text[0] == '-';
        const size_t first = negative ? 1 : 0;
        if (text.size() > first && text.size() - first <= 15) {
            long long v = 0;
            size_t i = first;
            for (; i < text.size() && jsonnumber_detail::isDigit(text[i]); ++i) v = v * 10 + (text[i] - '0');
            if (i == text.size()) {
                if (negative && v == 0) return -0.0;
                return static_cast<double>(negative ? -v : v);
            }
        }
    }
    double value = 0;
    const char* const end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, value);
    if (r.ptr != end) return std::nullopt;
    if (r.ec == std::errc()) return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    if (r.ec != std::errc::result_out_of_range) return std::nullopt;
    if (jsonnumber_detail::decimalMagnitude(text) >= 0) return std::nullopt;
    return text[0] == '-' ? -0.0 : 0.0;
}

}  // namespace engine
