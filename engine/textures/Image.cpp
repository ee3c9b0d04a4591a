/*
 * Turns PNG and JPEG bytes into tightly packed 8-bit RGB or RGBA pixels and writes such pixels
 * back to files. Loading goes from detectFormat() through decode() to one of the two decoders,
 * which fill a DecodedImage that initWithDecoded() then moves into the image. Decoded pixels with
 * alpha are premultiplied, and saveToFile() undoes this for PNG files that keep their alpha. The
 * size limit is shared by the decoders and held in an atomic. libjpeg reports errors by a long
 * jump, which shapes both JPEG functions.
 */
#include "engine/textures/Image.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <png.h>

#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"

namespace engine {

namespace {

// Scales colour by alpha in place, with 127 added so the division rounds to nearest. Colour 200 at
// alpha 128 gives (25600 + 127) / 255 = 100. Opaque pixels would come out unchanged and are
// skipped. Running it twice on the same pixels would darken them.
void premultiply(std::vector<uint8_t>& rgba)
{
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 255) continue;
        rgba[i] = static_cast<uint8_t>((rgba[i] * a + 127) / 255);
        rgba[i + 1] = static_cast<uint8_t>((rgba[i + 1] * a + 127) / 255);
        rgba[i + 2] = static_cast<uint8_t>((rgba[i + 2] * a + 127) / 255);
    }
}

std::string lowerExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder, so "a.b/file" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    // Only ASCII letters are lowered, independent of the locale: "Photo.JPG" gives "jpg".
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

// Relaxed access is enough, as the number stands alone and no other data is published through it.
std::atomic<int> g_maxDimension{Image::kMaxDimension};

// Sizes the decoders accept, checked before any pixel memory is asked for.
bool withinLimits(const char* kind, unsigned long width, unsigned long height)
{
    // Read once, so the check and the log line use the same limit even if setMaxTextureSize() runs
    // in between.
    const unsigned long limit = static_cast<unsigned long>(Image::maxDimension());
    if (width > 0 && height > 0 && width <= limit && height <= limit) return true;
    devLog("Image: %s refused: %lux%lu (largest side %lu)", kind, width, height, limit);
    return false;
}

// libjpeg's own working memory (coefficient buffers of progressive pictures) stays below this.
constexpr long kJpegWorkingMemory = 256L << 20;

struct JpegError {
    // Must stay the first member: jpegErrorExit() gets a pointer to mgr and casts it to the whole
    // struct to reach the jump buffer.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg's warnings stay silent; an error ends the decode, which logs it once.
void jpegErrorExit(j_common_ptr cinfo)
{
    // libjpeg requires that error_exit does not return. The jump lands in the setjmp of the
    // running function, which must still be on the stack.
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Damage that libjpeg only warns about therefore still yields a picture, with no log line.
void jpegSilence(j_common_ptr, int) {}

}  // namespace

Image::Format Image::detectFormat(const void* data, size_t length)
{
    // Judged by the leading bytes, not by a file name. The length tests come first so that short
    // input is never read past its end; null or unrecognised data is Unknown.
    const auto* b = static_cast<const uint8_t*>(data);
    if (!b) return Format::Unknown;
    if (length >= 8 && png_sig_cmp(const_cast<png_bytep>(b), 0, 8) == 0) return Format::PNG;
    if (length >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Format::JPEG;
    return Format::Unknown;
}

bool Image::decodePNG(const void* data, size_t length, DecodedImage& out)
{
    out = DecodedImage();
    png_image image;
    // libpng's simplified API expects a zeroed structure with the version set before the first
    // call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, length)) {
        devLog("Image: PNG refused: %s", image.message);
        return false;
    }
    if (!withinLimits("PNG", image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    // Palettes, grey, 16 bits and tRNS all come out as 8-bit RGB(A).
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels;
    try {
        // The size macro depends on the format set above: 100 x 50 pixels need 20000 bytes as RGBA
        // and 15000 as RGB.
        pixels.resize(PNG_IMAGE_SIZE(image));
    } catch (const std::bad_alloc&) {
        devLog("Image: PNG refused: no memory for %ux%u", image.width, image.height);
        // Leaving between begin and finish means libpng's read state has to be released by hand.
        png_image_free(&image);
        return false;
    }
    // The zero row stride asks for rows without padding, top row first, which is the layout the
    // rest of the class expects.
    if (pixels.empty() || !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        devLog("Image: PNG refused: %s", image.message);
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.hasAlpha = alpha;
    if (alpha) {
        // Done before the pixels move to out, so alpha and premultiplied are always set together
        // for a PNG.
        premultiply(pixels);
        out.premultiplied = true;
    }
    out.pixels = std::move(pixels);
    return true;
}

bool Image::decodeJPEG(const void* data, size_t length, DecodedImage& out)
{
    out = DecodedImage();
    jpeg_decompress_struct cinfo;
    JpegError err;
    // The error handlers are installed before jpeg_create_decompress(), because that call can
    // already report an error through them.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilence;
    // On the heap and never reassigned after setjmp, so a longjmp leaves the holder valid.
    const std::unique_ptr<std::vector<uint8_t>> holder(new std::vector<uint8_t>());
    std::vector<uint8_t>& pixels = *holder;
    // setjmp returns 0 when first called and 1 when jpegErrorExit() jumps back. Later libjpeg
    // errors in this function all end in this branch, which frees the decoder and returns false.
    if (setjmp(err.jump)) {
        char message[JMSG_LENGTH_MAX];
        (*cinfo.err->format_message)(reinterpret_cast<j_common_ptr>(&cinfo), message);
        devLog("Image: JPEG refused: %s", message);
        jpeg_destroy_decompress(&cinfo);
        // jpeg_finish_decompress() can fail after the size was stored below, so out is emptied
        // once more.
        out = DecodedImage();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, static_cast<const unsigned char*>(data), static_cast<unsigned long>(length));
    // Has to follow jpeg_create_decompress(), which creates the memory manager that mem points to.
    cinfo.mem->max_memory_to_use = kJpegWorkingMemory;
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        devLog("Image: JPEG refused: tables without a picture");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (!withinLimits("JPEG", cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Set after the header is read, since that step fills in defaults, and before decompression
    // starts. Grey pictures are expanded to three channels; libjpeg has no conversion from CMYK to
    // RGB, so such a file ends in the error branch.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // Three bytes for each pixel and no padding: a row 5 pixels wide takes 15 bytes, and row 2
    // starts at byte 30.
    const size_t stride = size_t(cinfo.output_width) * 3;
    try {
        pixels.resize(stride * cinfo.output_height);
    } catch (const std::bad_alloc&) {
        devLog("Image: JPEG refused: no memory for %ux%u", cinfo.output_width, cinfo.output_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
        // Advances output_scanline by the rows delivered, which both ends the loop and selects the
        // next row's address.
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out.hasAlpha = false;
    out.pixels = std::move(pixels);
    return out.valid();
}

int Image::maxDimension() { return g_maxDimension.load(std::memory_order_relaxed); }

void Image::setMaxTextureSize(int glMaxTextureSize)
{
    if (glMaxTextureSize <= 0) return;  // no answer from GL: the default stands
    // GL can lower the limit but not raise it above kMaxDimension. A smaller value affects later
    // decodes only; images already loaded are kept.
    g_maxDimension.store(std::min(glMaxTextureSize, kMaxDimension), std::memory_order_relaxed);
}

// On failure out is left empty, whichever path was taken, so nothing from an earlier decode
// remains in it.
bool Image::decode(const void* data, size_t length, DecodedImage& out)
{
    switch (detectFormat(data, length)) {
    case Format::PNG:
        return decodePNG(data, length, out);
    case Format::JPEG:
        return decodeJPEG(data, length, out);
    default:
        // Empty input is refused without a log line; only real bytes of an unknown kind are
        // reported.
        if (data && length > 0) devLog("Image: refused: neither PNG nor JPEG");
        out = DecodedImage();
        return false;
    }
}

void Image::clear()
{
    m_data.clear();
    m_width = m_height = 0;
    m_hasAlpha = m_premultiplied = false;
    m_format = Format::Unknown;
}

bool Image::initWithImageData(const void* data, size_t length)
{
    // Cleared first, so a failed load leaves an empty image instead of the previous picture.
    clear();
    DecodedImage decoded;
    const Format format = detectFormat(data, length);
    if (!decode(data, length, decoded)) return false;
    initWithDecoded(std::move(decoded));
    // Set last because initWithDecoded() marks the image as RawData.
    m_format = format;
    return true;
}

bool Image::initWithImageFile(const std::string& path)
{
    // Needed although initWithImageData() clears too: a file that cannot be read returns before
    // reaching it.
    clear();
    FileUtils* fu = FileUtils::getInstance();
    std::vector<uint8_t> bytes;
    if (!fu->getFileData(fu->fullPathForFilename(path), bytes)) return false;
    return initWithImageData(bytes.data(), bytes.size());
}

// Copies exactly the bytes the size calls for: 2 x 2 pixels without alpha need 12. Shorter input
// is refused and surplus bytes are ignored. Rows must have no padding, and data must not point
// into this image's own pixels, which are cleared before the copy.
bool Image::initWithRawData(const void* data, size_t length, int width, int height, int bitsPerComponent,
                            bool hasAlpha, bool premultiplied)
{
    clear();
    const size_t channels = hasAlpha ? 4 : 3;
    if (!data || width <= 0 || height <= 0 || bitsPerComponent != 8) return false;
    const size_t needed = size_t(width) * size_t(height) * channels;
    if (length < needed) return false;
    const auto* b = static_cast<const uint8_t*>(data);
    m_data.assign(b, b + needed);
    m_width = width;
    m_height = height;
    m_hasAlpha = hasAlpha;
    // Without an alpha channel the flag has no meaning, so it is forced to false.
    m_premultiplied = hasAlpha && premultiplied;
    m_format = Format::RawData;
    return true;
}

bool Image::initWithDecoded(DecodedImage&& decoded)
{
    clear();
    if (!decoded.valid()) return false;
    // Takes over the pixel buffer without copying, so the caller's DecodedImage must not be used
    // for its pixels afterwards.
    m_data = std::move(decoded.pixels);
    m_width = decoded.width;
    m_height = decoded.height;
    m_hasAlpha = decoded.hasAlpha;
    m_premultiplied = decoded.premultiplied;
    m_format = Format::RawData;
    return true;
}

// Expects tightly packed rows, top row first. With four channels the colours are stored as given,
// so the caller must pass straight alpha, as saveToFile() does.
bool Image::writePNGFile(const std::string& path, const uint8_t* pixels, int width, int height, int channels)
{
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call has no buffer and only reports how much memory is needed.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr)) return false;
    std::vector<uint8_t> out(size);
    // This call writes the data and sets size to the bytes actually used, which is why size and
    // not out.size() goes to the file.
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr)) {
        devLog("Image: PNG encode failed: %s", image.message);
        return false;
    }
    return FileUtils::writeFileAtomically(path, out.data(), size);
}

namespace {

struct JpegJob {
    const uint8_t* rgb;
    int width;
    int height;
    unsigned char* buffer;
    unsigned long size;
};

// Everything that must survive a longjmp lives in *job, which is not a local of this frame.
bool compressJPEG(JpegJob* job)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    // The encoder is released here on an error; the jump skips the rest of the function.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // Given a null buffer, libjpeg allocates the output with malloc and grows it as needed. The
    // final pointer and length are in the job once jpeg_finish_compress() has run.
    jpeg_mem_dest(&cinfo, &job->buffer, &job->size);
    cinfo.image_width = static_cast<JDIMENSION>(job->width);
    cinfo.image_height = static_cast<JDIMENSION>(job->height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after, as the
    // defaults would replace it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // next_scanline moves on with each write, so the address follows it. The cast is needed
        // because libjpeg's row type is not const.
        JSAMPROW row = const_cast<uint8_t*>(job->rgb + size_t(job->width) * 3 * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool Image::writeJPEGFile(const std::string& path, const uint8_t* pixels, int width, int height, int channels)
{
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
    // libjpeg takes RGB rows; drop the alpha channel first.
    std::vector<uint8_t> rgb;
    if (channels == 4) {
        rgb.resize(size_t(width) * size_t(height) * 3);
        // i walks four-byte source pixels and j three-byte results, so source pixel 2 at byte 8
        // goes to byte 6.
        for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
            rgb[j] = pixels[i];
            rgb[j + 1] = pixels[i + 1];
            rgb[j + 2] = pixels[i + 2];
        }
    }
    JpegJob job{channels == 4 ? rgb.data() : pixels, width, height, nullptr, 0};
    bool ok = compressJPEG(&job);
    if (ok) ok = FileUtils::writeFileAtomically(path, job.buffer, job.size);
    // free() and not delete, because libjpeg allocated the buffer with malloc.
    std::free(job.buffer);
    return ok;
}

bool Image::saveToFile(const std::string& path, bool toRGB) const
{
    if (!hasData()) return false;
    const std::string ext = lowerExtension(path);
    // The extension alone picks the encoder. JPEG has no alpha, so toRGB matters only for PNG.
    const bool jpeg = ext == "jpg" || ext == "jpeg";
    if (!jpeg && ext != "png") {
        devLog("Image: cannot save %s: only .png and .jpg", path.c_str());
        return false;
    }
    const int channels = m_hasAlpha ? 4 : 3;
    if (jpeg || toRGB || !m_hasAlpha) {
        if (channels == 3) return jpeg ? writeJPEGFile(path, m_data.data(), m_width, m_height, 3)
                                       : writePNGFile(path, m_data.data(), m_width, m_height, 3);
        // Premultiplied colour is the picture over black, which is what an opaque copy shows.
        std::vector<uint8_t> rgb(size_t(m_width) * size_t(m_height) * 3);
        // Works on a copy, so the image in memory keeps its alpha after saving.
        for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
            rgb[j] = m_data[i];
            rgb[j + 1] = m_data[i + 1];
            rgb[j + 2] = m_data[i + 2];
        }
        return jpeg ? writeJPEGFile(path, rgb.data(), m_width, m_height, 3)
                    : writePNGFile(path, rgb.data(), m_width, m_height, 3);
    }
    // Alpha that is already straight can be written as it stands.
    if (!m_premultiplied) return writePNGFile(path, m_data.data(), m_width, m_height, 4);
    // PNG stores straight alpha; undo the premultiplication so a reload gets these pixels back.
    std::vector<uint8_t> straight(m_data);
    for (size_t i = 0; i + 3 < straight.size(); i += 4) {
        const unsigned a = straight[i + 3];
        // Alpha 0 would divide by zero, and at 255 both forms are the same.
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c) {
            // Adding half of alpha rounds to nearest. Stored colour 100 at alpha 128 becomes
            // (25500 + 64) / 128 = 199, and premultiply() turns 199 back into 100 on reload. The
            // cap below handles raw data whose colour exceeds its alpha.
            const unsigned v = (straight[i + c] * 255u + a / 2) / a;
            straight[i + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
    return writePNGFile(path, straight.data(), m_width, m_height, 4);
}

}  // namespace engine
