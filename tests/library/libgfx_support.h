#pragma once
// Shared by the library's drawing tests: textures made in memory, pixels read back from render
// textures and the screen, and colour checks one step per channel wide.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/testing/Harness.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

namespace libgfx {

const engine::Color4B kClear(0, 0, 0, 0);
const engine::Color4B kRed(255, 0, 0, 255);
const engine::Color4B kGreen(0, 255, 0, 255);
const engine::Color4B kBlue(0, 0, 255, 255);
const engine::Color4B kWhite(255, 255, 255, 255);
const engine::Color4B kBlack(0, 0, 0, 255);

using PixelFn = std::function<engine::Color4B(int x, int y)>;

// An autoreleased RGBA texture; y counts from the top row, as in a picture file. Colours are
// straight unless premultiplied is set (then they are taken as premultiplied already, as the
// engine decodes picture files). Listed for reload, like a texture loaded from a file.
inline engine::Texture* makeTexture(int w, int h, const PixelFn& pixel, bool premultiplied = false)
{
    std::vector<uint8_t> data(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const engine::Color4B c = pixel(x, y);
            uint8_t* p = &data[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    auto* t = new engine::Texture();
    EXPECT_TRUE(t->initWithData(data.data(), engine::PixelFormat::RGBA8888, w, h,
                                engine::Size(float(w), float(h))));
    t->setAliasTexParameters();
    t->setHasPremultipliedAlpha(premultiplied);
    engine::VolatileTextures::addData(t, data.data(), engine::PixelFormat::RGBA8888, w, h,
                                      engine::Size(float(w), float(h)));
    t->autorelease();
    return t;
}

inline engine::Texture* solidTexture(int w, int h, const engine::Color4B& c)
{
    return makeTexture(w, h, [c](int, int) { return c; });
}

// RGBA pixels of a framebuffer, bottom row first, as GL reads them.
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

inline Pixels readTarget(engine::RenderTexture* rt)
{
    Pixels p;
    p.w = rt->getTexture()->getPixelsWide();
    p.h = rt->getTexture()->getPixelsHigh();
    p.data = engine::testing::Harness::readFramebuffer(rt->getFramebuffer(), p.w, p.h, false);
    return p;
}

inline Pixels readScreen()
{
    engine::testing::Harness& h = engine::testing::Harness::instance();
    Pixels p;
    p.w = h.width();
    p.h = h.height();
    p.data = engine::testing::Harness::readFramebuffer(h.framebuffer(), p.w, p.h, false);
    return p;
}

inline ::testing::AssertionResult near(const engine::Color4B& got, const engine::Color4B& want, int tolerance = 1)
{
    if (engine::testing::Harness::colorNear(got, want, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << ", "
                                         << int(got.a) << "), expected (" << int(want.r) << ", " << int(want.g)
                                         << ", " << int(want.b) << ", " << int(want.a) << ")";
}

inline ::testing::AssertionResult pixelIs(const Pixels& p, int x, int y, const engine::Color4B& want,
                                          int tolerance = 1)
{
    auto r = near(p.at(x, y), want, tolerance);
    if (!r) r << " at (" << x << ", " << y << ")";
    return r;
}

// Colour only: the screen's alpha after blending is nobody's concern.
inline ::testing::AssertionResult rgbIs(const Pixels& p, int x, int y, const engine::Color4B& want,
                                        int tolerance = 1)
{
    engine::Color4B got = p.at(x, y);
    got.a = want.a;
    auto r = near(got, want, tolerance);
    if (!r) r << " at (" << x << ", " << y << ")";
    return r;
}

}  // namespace libgfx
