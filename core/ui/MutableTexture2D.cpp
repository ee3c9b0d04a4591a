/*
 * Blurs a texture on the CPU and uploads the result to GL. The source image is kept unchanged, and
 * blur and restore fill a separate pixel buffer from it, which apply then sends to the texture.
 * The Gaussian filter runs as a row pass and a column pass with integer weights.
 */
#include "core/ui/MutableTexture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/gl/GLStateCache.h"
#include "engine/textures/Image.h"

namespace {

constexpr int kMaxRadius = 248;
constexpr int kWeightScale = 8192;  // fixed point: the weights sum to about this
constexpr int kRounding = 4096;

// One pass along rows (step 4 between pixels of a line, lines `stride` apart) or columns.
// `alphaSource` decides which pixels stay fully transparent.
void blurPass(const uint8_t* in, uint8_t* out, const uint8_t* alphaSource, int lines, int length, size_t pixelStep,
              size_t lineStep, const std::vector<int>& weights, int radius)
{
    for (int line = 0; line < lines; ++line) {
        const size_t base = size_t(line) * lineStep;
        for (int x = 0; x < length; ++x) {
            const size_t at = base + size_t(x) * pixelStep;
            // Both passes get the original picture here, so a pixel that is fully transparent in
            // the source stays so and the blur doesn't spread past the picture's outline.
            if (alphaSource[at + 3] == 0) {
                std::memset(out + at, 0, 4);
                continue;
            }
            int sum[4] = {kRounding, kRounding, kRounding, kRounding};
            for (int j = 0; j <= 2 * radius; ++j) {
                // Past the border the edge pixel is repeated: at x = 0 with radius 2, the pixels
                // read are 0, 0, 0, 1 and 2.
                const int from = std::clamp(x - radius + j, 0, length - 1);
                const uint8_t* p = in + base + size_t(from) * pixelStep;
                for (int c = 0; c < 4; ++c) sum[c] += weights[size_t(j)] * p[c];
            }
            // The weights sum to at most 8192, so the largest sum is 255 * 8192 + 4096, which
            // divides down to 255 and fits the byte. The starting 4096 is half the scale and makes
            // the division round to nearest.
            for (int c = 0; c < 4; ++c) out[at + size_t(c)] = static_cast<uint8_t>(sum[c] / kWeightScale);
        }
    }
}

}  // namespace

void GaussianFilter(const void* src, void* dst, engine::PixelFormat format, int width, int height, int radius)
{
    if (format != engine::PixelFormat::RGBA8888 || !src || !dst || width <= 0 || height <= 0) return;
    radius = std::clamp(radius, 0, kMaxRadius);
    const int taps = 2 * radius + 1;

    std::vector<double> w(static_cast<size_t>(taps), 1.0);
    // At radius 0 sigma is 0, but the loop below doesn't run, so nothing is divided by it. The
    // single weight becomes 8192 and visible pixels come out unchanged.
    const double sigma = radius / 3.0;
    for (int i = 0; i < radius; ++i) {
        const double d = radius - i;
        w[size_t(i)] = w[size_t(2 * radius - i)] = std::exp(-(d * d) / (2 * sigma * sigma));
    }
    double total = 0;
    for (double v : w) total += v;
    std::vector<int> weights(static_cast<size_t>(taps));
    // Rounding down keeps the sum from passing 8192, which the byte cast in blurPass relies on.
    // Radius 1 gives 89, 8013 and 89, together 8191.
    for (int i = 0; i < taps; ++i)
        weights[size_t(i)] = static_cast<int>(std::floor(w[size_t(i)] * kWeightScale / total));

    const auto* in = static_cast<const uint8_t*>(src);
    auto* out = static_cast<uint8_t*>(dst);
    // Holds the row pass for the column pass to read. Two passes read 2 * (2r + 1) pixels for each
    // output pixel, where a single square filter would read (2r + 1) squared.
    std::vector<uint8_t> temp(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const size_t row = size_t(width) * 4;
    blurPass(in, temp.data(), in, height, width, 4, row, weights, radius);
    blurPass(temp.data(), out, in, width, height, row, 4, weights, radius);
}

MutableTexture2D* MutableTexture2D::createWithImage(engine::Image* image)
{
    return engine::createAutoreleased<MutableTexture2D>(&MutableTexture2D::initWithImage, image);
}

bool MutableTexture2D::initWithImage(engine::Image* image)
{
    if (!image || !engine::Texture::initWithImage(image)) return false;
    if (getPixelFormat() != engine::PixelFormat::RGBA8888 || !image->hasAlpha()) return false;
    const size_t bytes = size_t(image->getWidth()) * size_t(image->getHeight()) * 4;
    // blur and restore read this many bytes from the image, so shorter data is refused here.
    if (image->getDataLen() < bytes) return false;
    try {
        m_pixelBuffer.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set last, so a source image is present only once the pixel buffer has been allocated.
    m_sourceImage = image;
    return true;
}

void MutableTexture2D::apply()
{
    if (m_pixelBuffer.empty() || getPixelFormat() != engine::PixelFormat::RGBA8888) return;
    engine::gl::bindTexture2D(getName());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, getPixelsWide(), getPixelsHigh(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 m_pixelBuffer.data());
    engine::gl::bindTexture2D(0);
}

void MutableTexture2D::restore()
{
    if (!m_sourceImage || m_pixelBuffer.empty()) return;
    // A plain copy, so transparent pixels get their stored colour back, which blur(0) would set to
    // zero.
    std::memcpy(m_pixelBuffer.data(), m_sourceImage->getData(), m_pixelBuffer.size());
    apply();
}

void MutableTexture2D::blur(int radius)
{
    if (!m_sourceImage || m_pixelBuffer.empty()) return;
    // Reads the source image and not the last result, so blurs don't add up: blur(10) followed by
    // blur(5) shows a radius of 5.
    GaussianFilter(m_sourceImage->getData(), m_pixelBuffer.data(), engine::PixelFormat::RGBA8888,
                   m_sourceImage->getWidth(), m_sourceImage->getHeight(), radius);
    apply();
}
