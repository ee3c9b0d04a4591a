#pragma once
// Number readings shared by the user info, the game tables, the stage gate and the timers.
// Every reader goes through these, so a text, a float, a double or a masked float read the same.

#include <cstdint>
#include <string>

namespace engine {
class Object;
}  // namespace engine

// The integer at the start of a text as atoi reads it (blanks, sign, digits), without atoi's
// undefined overflow: the result saturates at the 64-bit limits.
int64_t textIntReading(const std::string& text);
// The decimal reading as atof gives it; 0 for text that is not a number.
double textDecimalReading(const std::string& text);

// Truncates toward zero into a signed 64-bit value and clamps at 0, for every place where an
// outside number becomes a count or an unsigned stage number; NaN reads 0.
int64_t truncNonNegative(double value);
// Truncates toward zero and clamps into the int range; NaN reads 0.
int truncToInt(double value);

// The numeric reading of a stored value: a masked float gives its unmasked value, a text its
// decimal reading, a float, double or integer object its value; anything else, and null, 0.
double numericReading(const engine::Object* value);
// The same truncated to an integer.
int intReading(const engine::Object* value);
// True for the objects numericReading reads as numbers (text excluded).
bool isNumberObject(const engine::Object* value);
