/*
 * Turns text, doubles and stored value objects into plain numbers. numericReading finds an
 * object's concrete type and yields a double, and intReading passes that through truncToInt. The
 * conversions to integers end at a limit for out-of-range input instead of overflowing.
 */
#include "core/Numbers.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/base/Value.h"
#include "library/values/CCScore.h"

int64_t textIntReading(const std::string& text)
{
    // strtoll skips the same leading blanks and takes the same sign and digits as atoi, and
    // saturates instead of overflowing.
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int64_t>(v);
}

double textDecimalReading(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

int64_t truncNonNegative(double value)
{
    if (!(value > 0)) return 0;  // negatives and NaN
    // INT64_MAX has no exact double, so the cut lies a little below 2^63 (about 9.223e18); from
    // 9.2e18 up the result jumps to the maximum.
    if (value >= 9.2e18) return INT64_MAX;
    return static_cast<int64_t>(value);
}

int truncToInt(double value)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

bool isNumberObject(const engine::Object* value)
{
    // Keep these types in step with numericReading, which also reads engine::String.
    return dynamic_cast<const tavishe::CCScoreFloat*>(value) || dynamic_cast<const engine::Float*>(value) ||
           dynamic_cast<const engine::Double*>(value) || dynamic_cast<const engine::Integer*>(value) ||
           dynamic_cast<const tavishe::CCScoreInt*>(value);
}

double numericReading(const engine::Object* value)
{
    if (!value) return 0;
    if (auto* s = dynamic_cast<const tavishe::CCScoreFloat*>(value)) return s->getValue();
    if (auto* s = dynamic_cast<const engine::String*>(value)) return textDecimalReading(s->str());
    if (auto* f = dynamic_cast<const engine::Float*>(value)) return f->getValue();
    if (auto* d = dynamic_cast<const engine::Double*>(value)) return d->getValue();
    if (auto* i = dynamic_cast<const engine::Integer*>(value)) return i->getValue();
    if (auto* s = dynamic_cast<const tavishe::CCScoreInt*>(value)) return s->getValue();
    return 0;
}

// A text "12.9" gives 12 and "abc" gives 0.
int intReading(const engine::Object* value) { return truncToInt(numericReading(value)); }
