/*
 * Turns a callback giving one colour per pixel into packed 8-bit rows and has libpng encode them,
 * with a solid-colour form built on the same path. The folder object supplies full paths for the
 * writers, and files can be read back as raw bytes. Writers report failure by returning false, so
 * callers should check the result.
 */
#pragma once
// Shared by the texture, sprite and render tests: a scratch folder and PNG files written with
// libpng from a pixel function (straight alpha, rows top first).

#include <png.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace rendertest {

class ScratchDir {
public:
    ScratchDir()
    {
        // mkdtemp overwrites the X characters in place, so the template must be a writable array.
        char tmpl[] = "/tmp/neko-render-XXXXXX";
        const char* made = mkdtemp(tmpl);
        m_path = made ? made : "/tmp";
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // The destructor deletes the folder, so a copy going out of scope would remove it under the
    // original.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    bool writeText(const std::string& name, const std::string& text) const
    {
        std::ofstream out(file(name), std::ios::binary);
        out << text;
        return bool(out);
    }

private:
    std::string m_path;
};

using PixelFn = std::function<engine::Color4B(int x, int y)>;

// y counts from the top row, as in the file.
inline bool writePNG(const std::string& path, int w, int h, const PixelFn& pixel, bool alpha = true)
{
    const int channels = alpha ? 4 : 3;
    std::vector<uint8_t> data(size_t(w) * size_t(h) * size_t(channels));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const engine::Color4B c = pixel(x, y);
            // Rows are packed without padding: with w = 4 and alpha, pixel (1, 2) starts at byte
            // (2 * 4 + 1) * 4 = 36.
            uint8_t* p = &data[(size_t(y) * size_t(w) + size_t(x)) * size_t(channels)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            if (alpha) p[3] = c.a;
        }
    png_image image;
    // libpng requires the unused fields, its opaque pointer among them, to be zero before the
    // call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The first 0 says the data is already 8-bit, the second that rows are tightly packed; null
    // means no colour map.
    return png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr) != 0;
}

inline bool writeSolidPNG(const std::string& path, int w, int h, engine::Color4B c, bool alpha = true)
{
    return writePNG(path, w, h, [c](int, int) { return c; }, alpha);
}

inline std::vector<uint8_t> readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace rendertest
