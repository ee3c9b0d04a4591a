#pragma once
// Pictures for the drawing tests: PNG files written with libpng from a pixel function
// (straight alpha, rows top first), textures loaded from them, and textures made in memory.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "support/TempDir.h"

namespace testsupport {

// y counts from the top row, as in a picture file.
using PixelFn = std::function<engine::Color4B(int x, int y)>;

// w x h RGBA bytes (RGB without alpha), top row first.
inline std::vector<uint8_t> pixelBytes(int w, int h, const PixelFn& pixel, bool alpha = true)
{
    const size_t channels = alpha ? 4 : 3;
    std::vector<uint8_t> data(size_t(w) * size_t(h) * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const engine::Color4B c = pixel(x, y);
            uint8_t* p = &data[(size_t(y) * size_t(w) + size_t(x)) * channels];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            if (alpha) p[3] = c.a;
        }
    return data;
}

inline bool writePNG(const std::string& path, int w, int h, const PixelFn& pixel, bool alpha = true)
{
    const std::vector<uint8_t> data = pixelBytes(w, h, pixel, alpha);
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr) != 0;
}

inline bool writeSolidPNG(const std::string& path, int w, int h, engine::Color4B c, bool alpha = true)
{
    return writePNG(path, w, h, [c](int, int) { return c; }, alpha);
}

// A texture from a PNG written into `dir`, through the texture cache.
inline engine::Texture* texture(const TempDir& dir, const std::string& name, int w, int h, const PixelFn& pixel)
{
    const std::string path = dir.file(name);
    EXPECT_TRUE(writePNG(path, w, h, pixel));
    return engine::TextureCache::getInstance()->addImage(path);
}

inline engine::Texture* solid(const TempDir& dir, const std::string& name, int w, int h, const engine::Color4B& c,
                              bool alpha = true)
{
    const std::string path = dir.file(name);
    EXPECT_TRUE(writeSolidPNG(path, w, h, c, alpha));
    return engine::TextureCache::getInstance()->addImage(path);
}

// An autoreleased RGBA texture made in memory. Colours are straight unless premultiplied is set
// (then they are taken as premultiplied already, as the engine decodes picture files). Listed
// for reload, like a texture loaded from a file.
inline engine::Texture* makeTexture(int w, int h, const PixelFn& pixel, bool premultiplied = false)
{
    const std::vector<uint8_t> data = pixelBytes(w, h, pixel);
    const engine::Size size{float(w), float(h)};
    auto* t = new engine::Texture();
    EXPECT_TRUE(t->initWithData(data.data(), engine::PixelFormat::RGBA8888, w, h, size));
    t->setAliasTexParameters();
    t->setHasPremultipliedAlpha(premultiplied);
    engine::VolatileTextures::addData(t, data.data(), engine::PixelFormat::RGBA8888, w, h, size);
    t->autorelease();
    return t;
}

inline engine::Texture* solidTexture(int w, int h, const engine::Color4B& c)
{
    return makeTexture(w, h, [c](int, int) { return c; });
}

}  // namespace testsupport
