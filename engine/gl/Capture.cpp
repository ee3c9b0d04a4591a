/*
 * Reads pixels back from a framebuffer into memory and writes such pixels to a PNG file. The two
 * functions share the layout of four bytes per pixel without row padding; pass topFirst when
 * reading if the result goes to writePNG, which stores rows in the order given.
 */
#include "engine/gl/Capture.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "engine/data/Log.h"

namespace engine {

std::vector<uint8_t> readFramebufferRGBA(GLuint framebuffer, int w, int h, bool topFirst) {
    std::vector<uint8_t> px;
    if (w <= 0 || h <= 0) return px;
    // Widening w first makes the whole product size_t, so large images do not overflow int.
    px.resize(static_cast<size_t>(w) * h * 4);

    GLint prevFbo = 0, prevAlign = 4;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    glGetIntegerv(GL_PACK_ALIGNMENT, &prevAlign);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // A larger alignment could pad rows: with width 3 a row is 12 bytes, but an alignment of 8
    // would step 16 and write past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glPixelStorei(GL_PACK_ALIGNMENT, prevAlign);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));

    if (topFirst) {
        const size_t row = static_cast<size_t>(w) * 4;
        std::vector<uint8_t> tmp(row);
        // Swaps rows from the outside in; with height 5, rows 0 and 4 then 1 and 3 trade places,
        // and row 2 stays.
        for (int y = 0; y < h / 2; ++y) {
            uint8_t* a = px.data() + row * y;
            uint8_t* b = px.data() + row * (h - 1 - y);
            std::memcpy(tmp.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, tmp.data(), row);
        }
    }
    return px;
}

namespace {
// Cleans up on every return from writePNG, including those where only some of the handles exist.
// The PNG struct goes before the file it writes to.
struct PngFile {
    FILE* fp = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngFile() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (fp) std::fclose(fp);
    }
};
}  // namespace

bool writePNG(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * h * 4) {
        devLog("writePNG: bad image size for %s", path.c_str());
        return false;
    }
    PngFile f;
    f.fp = std::fopen(path.c_str(), "wb");
    if (!f.fp) {
        devLog("writePNG: cannot open %s for writing", path.c_str());
        return false;
    }
    f.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!f.png) return false;
    f.info = png_create_info_struct(f.png);
    if (!f.info) return false;
    // libpng reports errors by longjmp; nothing with a destructor lives between here and the calls.
    if (setjmp(png_jmpbuf(f.png))) {
        // A libpng error in any of the calls below jumps back to the check above and arrives here;
        // f was built before it, so its destructor still runs.
        devLog("writePNG: libpng failed writing %s", path.c_str());
        return false;
    }
    png_init_io(f.png, f.fp);
    png_set_IHDR(f.png, f.info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(f.png, f.info);
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        png_write_row(f.png, rgba.data() + row * y);
    png_write_end(f.png, nullptr);
    return true;
}

}  // namespace engine
