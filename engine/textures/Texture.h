#pragma once
// A 2D GL texture: no power-of-two padding, clamp-to-edge, no mipmaps.

#include <cstdint>

#include "engine/base/Geometry.h"
#include "engine/base/Object.h"
#include "engine/gl/GL.h"

namespace engine {

class Image;

enum class PixelFormat {
    RGBA8888,
    RGB888,
    RGB565,    // converted from RGB(A)8888 on upload
    RGBA4444,  // converted from RGBA8888 on upload
    A8,
    I8,
    AI88,
    Default = RGBA8888,
};

// Bytes a pixel of `format` takes in memory.
unsigned bytesPerPixel(PixelFormat format);

class Texture : public Object {
public:
    Texture() = default;
    ~Texture() override;

    // Uploads the image in the default alpha pixel format when it has alpha (RGB888 when it
    // has none, or RGB565 when the default is a 16-bit format). Premultiplied follows the image.
    bool initWithImage(Image* image);
    // `data` holds pw × ph pixels of `format`, rows top first; null makes an empty texture.
    // Callable again on a live texture: the old GL name is deleted first.
    bool initWithData(const void* data, PixelFormat format, int pixelsWide, int pixelsHigh, const Size& contentSize);

    GLuint getName() const { return m_name; }
    int getPixelsWide() const { return m_pixelsWide; }
    int getPixelsHigh() const { return m_pixelsHigh; }
    // Points.
    const Size& getContentSize() const { return m_contentSize; }
    Size getContentSizeInPixels() const { return Size(float(m_pixelsWide), float(m_pixelsHigh)); }
    PixelFormat getPixelFormat() const { return m_format; }
    bool hasPremultipliedAlpha() const { return m_premultiplied; }
    void setHasPremultipliedAlpha(bool premultiplied) { m_premultiplied = premultiplied; }

    // Linear filtering (the default) or nearest.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    bool isAntiAliased() const { return m_antiAlias; }

    // Context generation the GL name was made in; older than gl::contextGeneration() means
    // the name died with a lost context (render targets check it before drawing).
    unsigned getContextGeneration() const { return m_generation; }

    // Used by add-image and init-with-image. Default RGBA8888.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat defaultAlphaPixelFormat();

private:
    void applyFilter();

    GLuint m_name = 0;
    unsigned m_generation = 0;  // context generation m_name belongs to
    int m_pixelsWide = 0;
    int m_pixelsHigh = 0;
    Size m_contentSize;
    PixelFormat m_format = PixelFormat::RGBA8888;
    bool m_premultiplied = false;
    bool m_antiAlias = true;
};

}  // namespace engine
