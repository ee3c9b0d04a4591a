#pragma once
// Shared by the render-texture, clipping, draw-node, progress, particle and armature tests:
// pixel grids read back from a framebuffer, and small scene-building helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/gl/GL.h"
#include "engine/nodes/Layer.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/testing/Harness.h"
#include "engine/textures/TextureCache.h"
#include "render_test_util.h"

namespace gfxtest {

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
    const int w = rt->getTexture()->getPixelsWide(), h = rt->getTexture()->getPixelsHigh();
    return readFramebuffer(rt->getFramebuffer(), w, h);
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

inline ::testing::AssertionResult pixelIs(const Pixels& p, int x, int y, const engine::Color4B& expected,
                                          int tolerance = 1)
{
    auto r = near(p.at(x, y), expected, tolerance);
    if (!r) r << " at (" << x << ", " << y << ")";
    return r;
}

// Colour only (the screen's alpha after blending is nobody's concern).
inline ::testing::AssertionResult rgbIs(const Pixels& p, int x, int y, const engine::Color4B& expected,
                                        int tolerance = 1)
{
    engine::Color4B got = p.at(x, y);
    got.a = expected.a;
    auto r = near(got, expected, tolerance);
    if (!r) r << " at (" << x << ", " << y << ")";
    return r;
}

// An opaque colour layer of w x h with its lower-left corner at (x, y).
inline engine::LayerColor* rect(const engine::Color4B& c, float x, float y, float w, float h)
{
    engine::LayerColor* l = engine::LayerColor::create(c, w, h);
    l->setPosition(x, y);
    return l;
}

// A texture from a PNG written into `dir`; y counts from the image's top row.
inline engine::Texture* texture(const rendertest::ScratchDir& dir, const std::string& name, int w, int h,
                                const rendertest::PixelFn& pixel)
{
    const std::string path = dir.file(name);
    EXPECT_TRUE(rendertest::writePNG(path, w, h, pixel));
    return engine::TextureCache::getInstance()->addImage(path);
}

inline engine::Texture* solid(const rendertest::ScratchDir& dir, const std::string& name, int w, int h,
                              const engine::Color4B& c)
{
    return texture(dir, name, w, h, [c](int, int) { return c; });
}

}  // namespace gfxtest
