/*
 * Builds the boxed values as autoreleased objects, so a caller that keeps one must retain it, and
 * reads a String's text as numbers with the C library's conversions.
 */
#include "engine/base/Value.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace engine {

String* String::create(const std::string& text)
{
    return autoreleased(new String(text));
}

String* String::createWithFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up a va_list, so the first pass reads a copy and args stays fresh for the
    // second.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        // One extra byte holds the terminator: "%d" with 42 gives n = 2, a 3-byte buffer and the
        // text "42".
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        text.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
    return create(text);
}

int String::intValue() const { return std::atoi(m_text.c_str()); }

unsigned String::uintValue() const { return static_cast<unsigned>(std::atoi(m_text.c_str())); }

float String::floatValue() const { return static_cast<float>(std::atof(m_text.c_str())); }

double String::doubleValue() const { return std::atof(m_text.c_str()); }

bool String::boolValue() const { return !(m_text.empty() || m_text == "0" || m_text == "false"); }

Integer* Integer::create(int v)
{
    return autoreleased(new Integer(v));
}

Float* Float::create(float v)
{
    return autoreleased(new Float(v));
}

Double* Double::create(double v)
{
    return autoreleased(new Double(v));
}

Bool* Bool::create(bool v)
{
    return autoreleased(new Bool(v));
}

}  // namespace engine
