/*
 * Turns pixels in memory into a GL texture and tracks which context its name belongs to.
 * initWithImage picks a pixel format, converts the pixels when their layout differs, and passes
 * them to initWithData, which makes the name, uploads and sets wrap and filter. The default alpha
 * format is one process-wide value read at each initWithImage call, so changing it affects later
 * uploads only. The uploads need a current GL context.
 */
#include "engine/textures/Texture.h"

#include <cstring>
#include <vector>

#include "engine/data/Log.h"
#include "engine/director/Director.h"
#include "engine/gl/GLStateCache.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"

namespace engine {

namespace {

PixelFormat g_defaultAlphaPixelFormat = PixelFormat::RGBA8888;

struct GLFormat {
    GLenum format;
    GLenum type;
};

GLFormat glFormatOf(PixelFormat f)
{
    switch (f) {
    case PixelFormat::RGBA8888: return {GL_RGBA, GL_UNSIGNED_BYTE};
    case PixelFormat::RGB888: return {GL_RGB, GL_UNSIGNED_BYTE};
    case PixelFormat::RGB565: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case PixelFormat::RGBA4444: return {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
    case PixelFormat::A8: return {GL_ALPHA, GL_UNSIGNED_BYTE};
    case PixelFormat::I8: return {GL_LUMINANCE, GL_UNSIGNED_BYTE};
    case PixelFormat::AI88: return {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
    }
    return {GL_RGBA, GL_UNSIGNED_BYTE};
}

// Picks the largest alignment GL accepts that divides the row size, so GL expects no padding
// between rows. Three RGB888 pixels take 9 bytes and give 1; with an alignment of 4 GL would step
// 12 bytes a row and skew the picture.
GLint unpackAlignment(size_t rowBytes)
{
    if (rowBytes % 8 == 0) return 8;
    if (rowBytes % 4 == 0) return 4;
    if (rowBytes % 2 == 0) return 2;
    return 1;
}

// Converts 8-bit RGB(A) pixels to `to`. `channels` is 3 or 4.
std::vector<uint8_t> convert(const uint8_t* src, size_t pixels, int channels, PixelFormat to)
{
    std::vector<uint8_t> out(pixels * bytesPerPixel(to));
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = src + i * size_t(channels);
        // Three-channel input has no fourth byte to read, so it counts as opaque.
        const uint8_t r = p[0], g = p[1], b = p[2], a = channels == 4 ? p[3] : 255;
        switch (to) {
        case PixelFormat::RGBA8888:
            out[i * 4] = r, out[i * 4 + 1] = g, out[i * 4 + 2] = b, out[i * 4 + 3] = a;
            break;
        case PixelFormat::RGB888:
            out[i * 3] = r, out[i * 3 + 1] = g, out[i * 3 + 2] = b;
            break;
        case PixelFormat::RGB565: {
            // Keeps the top 5, 6 and 5 bits: r=255, g=128, b=0 gives 31, 32, 0, packed as 0xFC00.
            const uint16_t v = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
            std::memcpy(&out[i * 2], &v, 2);
            break;
        }
        case PixelFormat::RGBA4444: {
            const uint16_t v = uint16_t(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
            std::memcpy(&out[i * 2], &v, 2);
            break;
        }
        case PixelFormat::A8: out[i] = a; break;
        case PixelFormat::I8: out[i] = r; break;
        case PixelFormat::AI88: out[i * 2] = r, out[i * 2 + 1] = a; break;
        }
    }
    return out;
}

}  // namespace

unsigned bytesPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::RGBA8888: return 4;
    case PixelFormat::RGB888: return 3;
    case PixelFormat::RGB565:
    case PixelFormat::RGBA4444:
    case PixelFormat::AI88: return 2;
    case PixelFormat::A8:
    case PixelFormat::I8: return 1;
    }
    return 4;
}

Texture::~Texture()
{
    // The reload list holds a bare pointer to this object, so the entry has to go before the
    // memory does.
    VolatileTextures::remove(this);
    // After a context loss the same number may name another texture in the new context, so a name
    // from an older generation is dropped without a delete.
    if (m_name && m_generation == gl::contextGeneration()) gl::deleteTexture(m_name);
}

bool Texture::initWithImage(Image* image)
{
    if (!image || !image->hasData()) return false;
    const int channels = image->hasAlpha() ? 4 : 3;
    PixelFormat format = image->hasAlpha() ? g_defaultAlphaPixelFormat : PixelFormat::RGB888;
    // Opaque images follow only a 16-bit default: with RGBA4444 they become RGB565, with A8 they
    // stay RGB888.
    if (!image->hasAlpha() &&
        (g_defaultAlphaPixelFormat == PixelFormat::RGB565 || g_defaultAlphaPixelFormat == PixelFormat::RGBA4444))
        format = PixelFormat::RGB565;
    const float scale = Director::getInstance()->getContentScaleFactor();
    const Size content(image->getWidth() / scale, image->getHeight() / scale);
    const bool native = (channels == 4 && format == PixelFormat::RGBA8888) ||
                        (channels == 3 && format == PixelFormat::RGB888);
    bool ok;
    if (native) {
        ok = initWithData(image->getData(), format, image->getWidth(), image->getHeight(), content);
    } else {
        const auto converted =
            convert(image->getData(), size_t(image->getWidth()) * size_t(image->getHeight()), channels, format);
        ok = initWithData(converted.data(), format, image->getWidth(), image->getHeight(), content);
    }
    // Set after the upload because initWithData resets the flag to false.
    m_premultiplied = image->isPremultipliedAlpha();
    return ok;
}

bool Texture::initWithData(const void* data, PixelFormat format, int pixelsWide, int pixelsHigh,
                           const Size& contentSize)
{
    if (pixelsWide <= 0 || pixelsHigh <= 0) return false;
    if (m_name && m_generation == gl::contextGeneration()) gl::deleteTexture(m_name);
    m_name = 0;
    glGenTextures(1, &m_name);
    m_generation = gl::contextGeneration();
    gl::bindTexture2D(m_name);
    const GLFormat f = glFormatOf(format);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(size_t(pixelsWide) * bytesPerPixel(format)));
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.format), pixelsWide, pixelsHigh, 0, f.format, f.type, data);
    // Restores GL's initial value, so uploads elsewhere that rely on it are not affected.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL's initial minifying filter needs mipmaps, and without them the texture would be
    // incomplete; reading m_antiAlias here also carries the filter mode over a reload.
    applyFilter();
    m_pixelsWide = pixelsWide;
    m_pixelsHigh = pixelsHigh;
    m_contentSize = contentSize;
    m_format = format;
    m_premultiplied = false;
    return m_name != 0;
}

// Acts on whichever texture is bound, so callers bind theirs first.
void Texture::applyFilter()
{
    const GLint filter = m_antiAlias ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void Texture::setAntiAliasTexParameters()
{
    m_antiAlias = true;
    // With no GL name yet the stored flag is enough: initWithData applies it on creation.
    if (!m_name) return;
    gl::bindTexture2D(m_name);
    applyFilter();
}

void Texture::setAliasTexParameters()
{
    m_antiAlias = false;
    if (!m_name) return;
    gl::bindTexture2D(m_name);
    applyFilter();
}

void Texture::setDefaultAlphaPixelFormat(PixelFormat format) { g_defaultAlphaPixelFormat = format; }

PixelFormat Texture::defaultAlphaPixelFormat() { return g_defaultAlphaPixelFormat; }

}  // namespace engine
