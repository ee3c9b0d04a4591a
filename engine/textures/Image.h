#pragma once
// Decoded pixels in memory: rows top first, 4 bytes a pixel (3 without alpha), no padding.
// PNGs with alpha are premultiplied at decode; that is the engine's convention.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Object.h"

namespace engine {

// The plain decode result; built on any thread (no engine objects involved).
struct DecodedImage {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    bool premultiplied = false;
    bool valid() const { return width > 0 && height > 0 && !pixels.empty(); }
};

class Image : public Object {
public:
    enum class Format { Unknown, PNG, JPEG, RawData };

    Image() = default;

    // PNG or JPEG, told apart by the bytes. A failed decode leaves the image empty and
    // returns false; the object is still usable (it holds no data).
    bool initWithImageData(const void* data, size_t length);
    // Resolved through the file utilities; false when missing or not decodable.
    bool initWithImageFile(const std::string& path);
    // Raw pixels, rows top first: 4 bytes a pixel, or 3 when `hasAlpha` is false.
    bool initWithRawData(const void* data, size_t length, int width, int height, int bitsPerComponent = 8,
                         bool hasAlpha = true, bool premultiplied = true);
    // Takes the decoded pixels over.
    bool initWithDecoded(DecodedImage&& decoded);

    // PNG or JPEG by the file's extension. toRGB drops the alpha channel.
    bool saveToFile(const std::string& path, bool toRGB = true) const;

    const uint8_t* getData() const { return m_data.empty() ? nullptr : m_data.data(); }
    size_t getDataLen() const { return m_data.size(); }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool hasAlpha() const { return m_hasAlpha; }
    int getBitsPerComponent() const { return m_data.empty() ? 0 : 8; }
    bool isPremultipliedAlpha() const { return m_premultiplied; }
    bool hasData() const { return !m_data.empty(); }
    Format getFormat() const { return m_format; }

    // Decoders, usable off the main thread. A picture wider or higher than maxDimension() is
    // refused right after its header, and a decode that runs out of memory fails; either way
    // with a log line and an empty result.
    static Format detectFormat(const void* data, size_t length);
    static bool decode(const void* data, size_t length, DecodedImage& out);
    static bool decodePNG(const void* data, size_t length, DecodedImage& out);
    static bool decodeJPEG(const void* data, size_t length, DecodedImage& out);
    // Top-first rows, 3 or 4 channels. JPEG quality 90.
    static bool writePNGFile(const std::string& path, const uint8_t* pixels, int width, int height, int channels);
    static bool writeJPEGFile(const std::string& path, const uint8_t* pixels, int width, int height, int channels);

    // The largest width or height decoded: 4096, or the GL maximum texture size when that is
    // smaller (the director reports it once a GL view is set).
    static constexpr int kMaxDimension = 4096;
    static int maxDimension();
    static void setMaxTextureSize(int glMaxTextureSize);

private:
    void clear();

    std::vector<uint8_t> m_data;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    bool m_premultiplied = false;
    Format m_format = Format::Unknown;
};

}  // namespace engine
