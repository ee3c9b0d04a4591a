#pragma once
// A texture that keeps its source image and a CPU-side working copy of its pixels, which it
// can blur and upload again; and the fixed-point separable Gaussian filter it uses.

#include <cstdint>
#include <vector>

#include "engine/textures/Texture.h"

namespace engine {
class Image;
}  // namespace engine

// Blurs `width` × `height` pixels of `src` into `dst` (both RGBA8888); radius clamped to
// 0..248. Pixels transparent in `src` come out (0, 0, 0, 0). Other formats leave `dst` as it is.
void GaussianFilter(const void* src, void* dst, engine::PixelFormat format, int width, int height, int radius);

class MutableTexture2D : public engine::Texture {
public:
    // Autoreleased; null unless the image uploads as RGBA8888.
    static MutableTexture2D* createWithImage(engine::Image* image);
    MutableTexture2D() = default;

    bool initWithImage(engine::Image* image);

    // Uploads the working pixels.
    void apply();
    // The source image's pixels back into the working pixels, uploaded.
    void restore();
    // The source image blurred into the working pixels, uploaded.
    void blur(int radius);

    virtual void* getOriginalTexData() const { return m_originalTexData; }
    virtual void* getTexData() const { return m_texData; }
    virtual void setTexData(void* data) { m_texData = data; }

    const uint8_t* getPixelBuffer() const { return m_pixelBuffer.empty() ? nullptr : m_pixelBuffer.data(); }
    engine::Image* getSourceImage() const { return m_sourceImage.get(); }

private:
    void* m_originalTexData = nullptr;
    void* m_texData = nullptr;
    std::vector<uint8_t> m_pixelBuffer;      // width × height × 4
    engine::Ref<engine::Image> m_sourceImage;  // the unblurred pixels
};
