#pragma once
// Pixels read back from the screen, a render texture or any framebuffer, and the colour checks
// the drawing tests make on them (one step per channel wide unless told otherwise).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/gl/GL.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/testing/Harness.h"
#include "engine/textures/Texture.h"

namespace testsupport {

const engine::Color4B kClear(0, 0, 0, 0);
const engine::Color4B kBlack(0, 0, 0, 255);
const engine::Color4B kRed(255, 0, 0, 255);
const engine::Color4B kGreen(0, 255, 0, 255);
const engine::Color4B kBlue(0, 0, 255, 255);
const engine::Color4B kWhite(255, 255, 255, 255);

// RGBA pixels of a w x h framebuffer, bottom row first, as GL reads them.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> data;

    engine::Color4B at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h) return engine::Color4B(1, 2, 3, 4);
        const uint8_t* p = &data[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return engine::Color4B(p[0], p[1], p[2], p[3]);
    }
};

inline Pixels readFramebuffer(GLuint fbo, int w, int h)
{
    Pixels p;
    p.w = w;
    p.h = h;
    p.data = engine::testing::Harness::readFramebuffer(fbo, w, h, false);
    return p;
}

inline Pixels readTarget(engine::RenderTexture* rt)
{
    return readFramebuffer(rt->getFramebuffer(), rt->getTexture()->getPixelsWide(),
                           rt->getTexture()->getPixelsHigh());
}

inline Pixels readScreen()
{
    engine::testing::Harness& h = engine::testing::Harness::instance();
    return readFramebuffer(h.framebuffer(), h.width(), h.height());
}

inline ::testing::AssertionResult near(const engine::Color4B& got, const engine::Color4B& expected, int tolerance = 1)
{
    if (engine::testing::Harness::colorNear(got, expected, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << ", "
                                         << int(got.a) << "), expected (" << int(expected.r) << ", "
                                         << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a)
                                         << ")";
}

// Colour only: the screen's alpha after blending is nobody's concern.
inline ::testing::AssertionResult nearRgb(engine::Color4B got, const engine::Color4B& expected, int tolerance = 1)
{
    got.a = expected.a;
    return near(got, expected, tolerance);
}

inline ::testing::AssertionResult pixelIs(const Pixels& p, int x, int y, const engine::Color4B& expected,
                                          int tolerance = 1)
{
    auto r = near(p.at(x, y), expected, tolerance);
    if (!r) r << " at (" << x << ", " << y << ")";
    return r;
}

inline ::testing::AssertionResult rgbIs(const Pixels& p, int x, int y, const engine::Color4B& expected,
                                        int tolerance = 1)
{
    auto r = nearRgb(p.at(x, y), expected, tolerance);
    if (!r) r << " at (" << x << ", " << y << ")";
    return r;
}

}  // namespace testsupport
