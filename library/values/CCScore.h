#pragma once
// Numbers held masked in memory, so that a memory scanner never finds the plain value:
// every store applies one program-wide mask and every read removes it.

#include <cstdint>
#include <cstring>

#include "engine/base/Object.h"

namespace tavishe {

namespace detail {
// One mask for the whole program; both the integer and the float box use it.
constexpr uint32_t kScoreMask = 0x5A3C96E1u;

inline uint32_t maskBits(uint32_t plain) { return plain ^ kScoreMask; }
inline uint32_t floatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
inline float bitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
}  // namespace detail

class CCScoreInt : public engine::Object {
public:
    static CCScoreInt* create(int32_t v = 0)
    {
        return engine::autoreleased(new CCScoreInt(v));
    }
    CCScoreInt() = default;
    explicit CCScoreInt(int32_t v) { setValue(v); }

    int32_t getValue() const { return static_cast<int32_t>(detail::maskBits(m_masked)); }
    void setValue(int32_t v) { m_masked = detail::maskBits(static_cast<uint32_t>(v)); }
    // The word as it sits in memory.
    uint32_t getMaskedWord() const { return m_masked; }

    engine::Object* copy() override { return new CCScoreInt(getValue()); }

private:
    uint32_t m_masked = detail::maskBits(0);
};

class CCScoreFloat : public engine::Object {
public:
    static CCScoreFloat* create(float v = 0)
    {
        return engine::autoreleased(new CCScoreFloat(v));
    }
    CCScoreFloat() = default;
    explicit CCScoreFloat(float v) { setValue(v); }

    float getValue() const { return detail::bitsFloat(detail::maskBits(m_masked)); }
    void setValue(float v) { m_masked = detail::maskBits(detail::floatBits(v)); }
    uint32_t getMaskedWord() const { return m_masked; }

    engine::Object* copy() override { return new CCScoreFloat(getValue()); }

private:
    uint32_t m_masked = detail::maskBits(0);
};

}  // namespace tavishe
