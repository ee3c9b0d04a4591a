// Images, textures, the texture cache (sync, async, deferred) and the reload list.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Dictionary.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/gl/GLStateCache.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "support/EngineTest.h"
#include "support/Textures.h"

using namespace engine;
using testsupport::TempDir;

namespace {

// Reads a texture back by attaching it to a scratch framebuffer; rows in upload order.
std::vector<uint8_t> readTexture(const Texture* t)
{
    GLint previous = 0;
    // The current framebuffer is remembered and bound again at the end, so reading a texture in
    // the middle of a test does not redirect later drawing.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->getName(), 0);
    // Four bytes a pixel whatever the texture's own format, because the read below asks for RGBA.
    std::vector<uint8_t> px(size_t(t->getPixelsWide()) * size_t(t->getPixelsHigh()) * 4);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, t->getPixelsWide(), t->getPixelsHigh(), GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    } else {
        // An empty result tells the caller that the texture could not be attached, which a buffer
        // of zeros would hide as black pixels.
        px.clear();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    return px;
}

class TextureTest : public EngineTest {
protected:
    void TearDown() override
    {
        // The cache is shared by the whole process, so textures, pending requests and deferred
        // mode left by one test would reach the next one.
        TextureCache::getInstance()->resetForTests();
        EngineTest::TearDown();
    }
    TextureCache* cache() { return TextureCache::getInstance(); }
    // Writes a solid picture, opaque red unless told otherwise, and returns its full path, which
    // is also the key the cache files it under.
    std::string png(const std::string& name, Color4B c = Color4B(255, 0, 0, 255), int w = 4, int h = 4)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(testsupport::writeSolidPNG(path, w, h, c));
        return path;
    }
    TempDir dir;
};

// Logs its texture callbacks; counts instances alive so a test sees it kept alive.
class Receiver : public Object {
public:
    explicit Receiver(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name))
    {
        ++alive;
    }
    ~Receiver() override { --alive; }
    void loaded(Texture* t)
    {
        // A null texture is how a failed load arrives, so the log keeps success and failure apart
        // by suffix.
        m_log->push_back(m_name + (t ? ":ok" : ":null"));
        // Not retained: it is good for comparing while the cache or the test still holds the
        // texture.
        last = t;
    }
    // Shared by all receivers, so tests compare it with a value taken at their start or with the
    // number they created.
    static int alive;
    Texture* last = nullptr;

private:
    // Belongs to the test and has to outlive the receiver's last callback.
    std::vector<std::string>* m_log;
    std::string m_name;
};
int Receiver::alive = 0;

}  // namespace

// ---- image ---------------------------------------------------------------------------

struct DecodeCase {
    const char* name;
    Color4B stored;  // straight alpha, as written to the file
    // Decides whether the file gets an alpha channel, and with it whether the decoded image has
    // four channels or three.
    bool alpha;
    Color4B expected;  // what the image holds (premultiplied when it has alpha)
};

class TextureImageDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextureImageDecode, PngIsPremultipliedAtDecode)
{
    const DecodeCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(testsupport::writeSolidPNG(dir.file("a.png"), 3, 2, c.stored, c.alpha));
    const std::vector<uint8_t> bytes = testsupport::readBytes(dir.file("a.png"));
    Image image;
    ASSERT_TRUE(image.initWithImageData(bytes.data(), bytes.size()));
    EXPECT_EQ(image.getFormat(), Image::Format::PNG);
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(image.hasAlpha(), c.alpha);
    EXPECT_EQ(image.isPremultipliedAlpha(), c.alpha);
    EXPECT_EQ(image.getBitsPerComponent(), 8);
    const size_t channels = c.alpha ? 4 : 3;
    ASSERT_EQ(image.getDataLen(), 3u * 2u * channels);
    // Six pixels of 3 x 2, so the last is number 5: byte 20 with alpha, byte 15 without. Reading
    // the last one also shows that the second row was decoded.
    const uint8_t* p = image.getData() + channels * 5;  // last pixel
    // Premultiplying rounds, hence the tolerance of 1: in the "quarter" case 200 * 64 / 255 is
    // 50.2 and is expected as 50. Alpha is not scaled and must match exactly.
    EXPECT_NEAR(p[0], c.expected.r, 1);
    EXPECT_NEAR(p[1], c.expected.g, 1);
    EXPECT_NEAR(p[2], c.expected.b, 1);
    if (c.alpha) {
        EXPECT_EQ(p[3], c.expected.a);
    }
}

// The last argument turns the case name into part of the test name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TextureImageDecode,
                         ::testing::Values(DecodeCase{"opaque", {10, 200, 30, 255}, true, {10, 200, 30, 255}},
                                           DecodeCase{"half", {255, 0, 0, 128}, true, {128, 0, 0, 128}},
                                           DecodeCase{"quarter", {200, 100, 40, 64}, true, {50, 25, 10, 64}},
                                           DecodeCase{"clear", {255, 255, 255, 0}, true, {0, 0, 0, 0}},
                                           DecodeCase{"rgb", {1, 2, 3, 255}, false, {1, 2, 3, 255}}),
                         [](const ::testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.name); });

TEST(TextureImage, FailedDecodeLeavesAnEmptyImage)
{
    TempDir dir;
    ASSERT_TRUE(testsupport::writeSolidPNG(dir.file("a.png"), 8, 8, Color4B(1, 2, 3, 4)));
    std::vector<uint8_t> truncated = testsupport::readBytes(dir.file("a.png"));
    // Cutting the file in half leaves the PNG signature in place, so the data is recognised as a
    // picture and fails later than the plain text does.
    truncated.resize(truncated.size() / 2);
    const std::string garbage = "this is not a picture";
    const uint8_t jpegHeaderOnly[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00};

    struct Case {
        const void* data;
        size_t length;
    } cases[] = {{garbage.data(), garbage.size()}, {truncated.data(), truncated.size()},
                 {jpegHeaderOnly, sizeof(jpegHeaderOnly)}, {nullptr, 0}};
    // Besides returning false, a failed decode must leave no pixels, length or width behind, so
    // that a caller who looks at the image anyway finds it empty.
    for (const Case& c : cases) {
        auto* image = new Image();
        EXPECT_FALSE(image->initWithImageData(c.data, c.length));
        EXPECT_FALSE(image->hasData());
        EXPECT_EQ(image->getData(), nullptr);
        EXPECT_EQ(image->getDataLen(), 0u);
        EXPECT_EQ(image->getWidth(), 0);
        // Images are reference counted, so the one made with new is given up by release rather
        // than delete.
        image->release();
    }
}

namespace {

void putBigEndian(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes)
{
    // Writes the highest byte first: 4097 in two bytes becomes 0x10, 0x01, and 32767 in four
    // becomes 0, 0, 0x7F, 0xFF. It overwrites in place and does not grow the buffer, so at + bytes
    // must lie within it.
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
}

// A small real PNG whose header claims w x h (its IHDR checksum mended, so only the size lies).
std::vector<uint8_t> pngClaiming(const TempDir& dir, uint32_t w, uint32_t h)
{
    const std::string path = dir.file("claim.png");
    EXPECT_TRUE(testsupport::writeSolidPNG(path, 1, 1, Color4B(1, 2, 3, 255)));
    std::vector<uint8_t> b = testsupport::readBytes(path);
    // A PNG opens with an 8 byte signature, then the header chunk's length and type at 4 bytes
    // each, which puts the width at 16 and the height at 20.
    putBigEndian(b, 16, w, 4);
    putBigEndian(b, 20, h, 4);
    // The checksum covers the chunk's type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right after them at 29. It must be computed after both sizes are written, or the
    // decoder could reject the file for its checksum instead of its size.
    putBigEndian(b, 29, static_cast<uint32_t>(crc32(0, b.data() + 12, 17)), 4);
    return b;
}

// A small real JPEG whose frame header claims w x h.
std::vector<uint8_t> jpegClaiming(const TempDir& dir, uint16_t w, uint16_t h)
{
    const std::string path = dir.file("claim.jpg");
    const std::vector<uint8_t> rgb(8 * 8 * 3, 200);
    EXPECT_TRUE(Image::writeJPEGFile(path, rgb.data(), 8, 8, 3));
    std::vector<uint8_t> b = testsupport::readBytes(path);
    for (size_t i = 0; i + 9 < b.size(); ++i) {
        // 0xFF 0xC0 marks a baseline frame header. Two bytes of length and one of precision follow
        // the marker, so the height is at i + 5 and the width at i + 7, height first. The search
        // stops at the first match because the same bytes could mean something else further on.
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            putBigEndian(b, i + 5, h, 2);
            putBigEndian(b, i + 7, w, 2);
            break;
        }
    }
    return b;
}

}  // namespace

TEST(TextureImage, PicturesBeyondTheSizeLimitAreRefusedAfterTheirHeader)
{
    TempDir dir;
    // The file is overwritten by each call, which does no harm because the bytes are returned and
    // the file is not read again.
    auto realPNG = [&](int w, int h) {
        EXPECT_TRUE(testsupport::writeSolidPNG(dir.file("real.png"), w, h, Color4B(9, 8, 7, 255)));
        return testsupport::readBytes(dir.file("real.png"));
    };
    auto realJPEG = [&](int w, int h) {
        const std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3, 90);
        EXPECT_TRUE(Image::writeJPEGFile(dir.file("real.jpg"), rgb.data(), w, h, 3));
        return testsupport::readBytes(dir.file("real.jpg"));
    };
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        bool decodes;
    } const cases[] = {
        {"PNG header claiming 32767 x 32767", pngClaiming(dir, 32767, 32767), false},
        {"PNG header claiming 2^31 x 1", pngClaiming(dir, 0x7FFFFFFFu, 1), false},
        {"JPEG header claiming 65500 x 65500", jpegClaiming(dir, 65500, 65500), false},
        {"PNG 4097 x 1", realPNG(4097, 1), false},
        {"PNG 1 x 4097", realPNG(1, 4097), false},
        {"PNG 4096 x 1", realPNG(4096, 1), true},
        {"JPEG 4097 x 8", realJPEG(4097, 8), false},
        {"JPEG 4096 x 8", realJPEG(4096, 8), true},
    };
    std::vector<std::string> lines;
    // The sink writes into a local vector and is taken out again at the end of the test.
    setLogSink([&](LogPriority, const char*, const char* message) { lines.emplace_back(message); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Emptied for each case, so the count below proves that one refusal logs exactly one line.
        lines.clear();
        DecodedImage out;
        EXPECT_EQ(Image::decode(c.bytes.data(), c.bytes.size(), out), c.decodes);
        EXPECT_EQ(out.valid(), c.decodes);
        if (!c.decodes) {
            EXPECT_TRUE(out.pixels.empty());
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("refused"), std::string::npos) << lines[0];
        }
    }
    // A smaller GL limit lowers the bound; a context that gives no answer leaves it.
    const int before = Image::maxDimension();
    Image::setMaxTextureSize(2048);
    EXPECT_EQ(Image::maxDimension(), 2048);
    // Zero stands for a context that gave no answer and must not replace the 2048 set before.
    Image::setMaxTextureSize(0);
    EXPECT_EQ(Image::maxDimension(), 2048);
    DecodedImage out;
    // Case 5 is the 4096 x 1 PNG that decoded above; under the lowered limit of 2048 it is
    // refused.
    EXPECT_FALSE(Image::decode(cases[5].bytes.data(), cases[5].bytes.size(), out));
    // A larger limit raises the bound only as far as kMaxDimension.
    Image::setMaxTextureSize(16384);
    EXPECT_EQ(Image::maxDimension(), Image::kMaxDimension);
    Image::setMaxTextureSize(before);
    setLogSink({});
}

TEST(TextureImage, SavesPngAndJpegThatReadBack)
{
    TempDir dir;
    // 2x1: a half-transparent red and an opaque green pixel, premultiplied.
    const uint8_t raw[] = {128, 0, 0, 128, 0, 255, 0, 255};
    Image image;
    ASSERT_TRUE(image.initWithRawData(raw, sizeof(raw), 2, 1));
    EXPECT_TRUE(image.isPremultipliedAlpha());

    // With alpha: straight in the file, premultiplied again after decoding.
    ASSERT_TRUE(image.saveToFile(dir.file("alpha.png"), false));
    Image back;
    ASSERT_TRUE(back.initWithImageFile(dir.file("alpha.png")));
    ASSERT_TRUE(back.hasAlpha());
    for (size_t i = 0; i < sizeof(raw); ++i) EXPECT_NEAR(back.getData()[i], raw[i], 1) << i;

    // To RGB: no alpha channel, the colour as seen over black.
    ASSERT_TRUE(image.saveToFile(dir.file("rgb.png"), true));
    Image rgb;
    ASSERT_TRUE(rgb.initWithImageFile(dir.file("rgb.png")));
    EXPECT_FALSE(rgb.hasAlpha());
    // Dropping alpha keeps the premultiplied value, so the half-transparent red stays 128. With
    // three channels, byte 4 is the green of the second pixel.
    EXPECT_EQ(rgb.getData()[0], 128);
    EXPECT_EQ(rgb.getData()[4], 255);

    // JPEG by extension (lossy: a flat 16x16 block stays close).
    std::vector<uint8_t> flat(16 * 16 * 4);
    for (size_t i = 0; i < flat.size(); i += 4) flat[i] = 200, flat[i + 1] = 40, flat[i + 2] = 90, flat[i + 3] = 255;
    Image block;
    ASSERT_TRUE(block.initWithRawData(flat.data(), flat.size(), 16, 16));
    // The upper-case extension checks that the choice of format ignores case.
    ASSERT_TRUE(block.saveToFile(dir.file("pic.JPG")));
    const std::vector<uint8_t> bytes = testsupport::readBytes(dir.file("pic.JPG"));
    Image jpeg;
    ASSERT_TRUE(jpeg.initWithImageData(bytes.data(), bytes.size()));
    EXPECT_EQ(jpeg.getFormat(), Image::Format::JPEG);
    EXPECT_FALSE(jpeg.hasAlpha());
    EXPECT_EQ(jpeg.getWidth(), 16);
    EXPECT_NEAR(jpeg.getData()[0], 200, 4);
    EXPECT_NEAR(jpeg.getData()[1], 40, 4);
    EXPECT_NEAR(jpeg.getData()[2], 90, 4);

    // An extension with no writer and an image without pixels both fail by returning false.
    EXPECT_FALSE(image.saveToFile(dir.file("pic.bmp")));
    EXPECT_FALSE(Image().saveToFile(dir.file("empty.png")));
}

// ---- texture -------------------------------------------------------------------------

TEST_F(TextureTest, ImageTextureKeepsItsSizeAndAlphaKind)
{
    // Odd sizes show any rounding up to a power of two, and half alpha shows whether the colour
    // was premultiplied.
    Texture* t = cache()->addImage(png("odd.png", Color4B(255, 0, 0, 128), 3, 5));
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->getName(), 0u);
    EXPECT_EQ(t->getPixelsWide(), 3);  // no power-of-two padding
    EXPECT_EQ(t->getPixelsHigh(), 5);
    EXPECT_EQ(t->getContentSize(), Size(3, 5));
    EXPECT_TRUE(t->hasPremultipliedAlpha());
    EXPECT_EQ(t->getPixelFormat(), PixelFormat::RGBA8888);
    const std::vector<uint8_t> px = readTexture(t);
    ASSERT_EQ(px.size(), 3u * 5u * 4u);
    EXPECT_NEAR(px[0], 128, 1);
    EXPECT_EQ(px[3], 128);

    const std::string rgbPath = dir.file("rgb.png");
    // Without an alpha channel there is nothing to premultiply, and the texture takes the
    // three-channel format.
    ASSERT_TRUE(testsupport::writeSolidPNG(rgbPath, 2, 2, Color4B(0, 0, 255, 255), false));
    Texture* rgb = cache()->addImage(rgbPath);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->getPixelFormat(), PixelFormat::RGB888);
    EXPECT_FALSE(rgb->hasPremultipliedAlpha());
}

TEST_F(TextureTest, DefaultAlphaPixelFormatIsHonouredByAddImage)
{
    // Has to be set before the picture is added, because the format is chosen when the texture is
    // made.
    Texture::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    Texture* t = cache()->addImage(png("low.png", Color4B(255, 255, 255, 255)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getPixelFormat(), PixelFormat::RGBA4444);
    const std::vector<uint8_t> px = readTexture(t);
    ASSERT_FALSE(px.empty());
    // Four bits a channel still hold white exactly: 15 widens to 15 * 17 = 255.
    EXPECT_EQ(px[0], 255);
}

TEST_F(TextureTest, InitWithDataAgainReplacesTheGLName)
{
    const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    auto* t = new Texture();
    ASSERT_TRUE(t->initWithData(red, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    const GLuint first = t->getName();
    ASSERT_TRUE(t->initWithData(blue, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    // GL may hand out the freed number again, so a live old name counts as a leak only when it
    // differs from the current one.
    EXPECT_FALSE(glIsTexture(first) && first != t->getName());  // the old name was freed
    EXPECT_EQ(readTexture(t)[2], 255);
    t->release();
}

// ---- cache ---------------------------------------------------------------------------

TEST_F(TextureTest, AddImageCachesByResolvedPath)
{
    // A missing file and an empty name both give null and leave no entry behind, as the count of 1
    // further down confirms.
    EXPECT_EQ(cache()->addImage(dir.file("missing.png")), nullptr);
    EXPECT_EQ(cache()->addImage(""), nullptr);

    const std::string path = png("a.png");
    Texture* a = cache()->addImage(path);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache()->addImage(path), a);
    // A relative name found below the resource root is the same entry.
    FileUtils::getInstance()->setResourceRoot(dir.path());
    EXPECT_EQ(cache()->addImage("a.png"), a);
    // Lookup resolves names as loading does, so the relative and the full path find the same
    // entry.
    EXPECT_EQ(cache()->textureForKey("a.png"), a);
    EXPECT_EQ(cache()->textureForKey(path), a);
    EXPECT_EQ(cache()->textureCount(), 1u);

    Dictionary* snapshot = cache()->snapshotTextures();
    ASSERT_EQ(snapshot->count(), 1u);
    // The snapshot is keyed by the full path, even though the texture was also asked for by its
    // relative name.
    EXPECT_EQ(snapshot->objectForKey(path), a);

    // Removal by the relative name has to reach the entry stored under the full path.
    cache()->removeTextureForKey("a.png");
    EXPECT_EQ(cache()->textureForKey(path), nullptr);
    cache()->removeTexture(nullptr);  // harmless
    // The resource root is shared by the process and points into this test's temporary directory,
    // so it must not stay set.
    FileUtils::getInstance()->resetForTests();
}

TEST_F(TextureTest, RemoveUnusedTexturesKeepsTexturesInUse)
{
    Texture* held = cache()->addImage(png("held.png"));
    Texture* loose = cache()->addImage(png("loose.png"));
    ASSERT_TRUE(held && loose);
    Sprite* sprite = Sprite::createWithTexture(held);
    // The test takes its own reference, so the sprite, and the texture it uses, live until the
    // release below.
    sprite->retain();
    cache()->removeUnusedTextures();
    EXPECT_EQ(cache()->textureForKey(dir.file("held.png")), held);
    EXPECT_EQ(cache()->textureForKey(dir.file("loose.png")), nullptr);
    sprite->release();
    // Releasing is not enough by itself: the pool still holds a reference from the sprite's
    // creation, and the texture counts as used until that is gone too.
    AutoreleasePool::instance().drain();  // the sprite dies, and with it the last other holder
    cache()->removeUnusedTextures();
    EXPECT_EQ(cache()->textureCount(), 0u);
}

// ---- async ---------------------------------------------------------------------------

TEST_F(TextureTest, DeferredLoadsCompleteInTheChosenOrderInTheDeliveryPhase)
{
    // In deferred mode a load waits until the test completes it by position, which makes the order
    // independent of thread timing.
    cache()->setDeferredMode(true);
    std::vector<std::string> log;
    const int aliveBefore = Receiver::alive;
    Receiver* r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = new Receiver(&log, "r" + std::to_string(i));
        cache()->addImageAsync(png("p" + std::to_string(i) + ".png"), r[i], sel(&Receiver::loaded));
        r[i]->release();  // the cache keeps it alive until its callback
    }
    // A request without a target still loads its picture into the cache, which the end of the test
    // checks.
    cache()->addImageAsync(png("preload.png"), nullptr, nullptr);  // no target
    EXPECT_EQ(Receiver::alive, aliveBefore + 3);
    ASSERT_EQ(cache()->pendingAsyncLoads().size(), 4u);
    EXPECT_EQ(cache()->pendingAsyncLoads()[1], dir.file("p1.png"));

    step();
    EXPECT_TRUE(log.empty());  // nothing completes until the test says so

    // The argument is a position in the current pending list, which shrinks with each completion.
    // After 2 and 0 are taken from p0, p1, p2, preload, what remains is p1, preload, so preload is
    // then 1 and p1 is 0.
    ASSERT_TRUE(cache()->completeAsyncLoad(2));  // p2
    ASSERT_TRUE(cache()->completeAsyncLoad(0));  // p0
    EXPECT_TRUE(log.empty());  // decoded, but delivered only in the next tick
    // The cache entry appears with the delivery and not with the decoding, so until then a lookup
    // finds nothing.
    EXPECT_EQ(cache()->textureForKey(dir.file("p2.png")), nullptr);
    step();
    // Callbacks follow the order of completion, not the order in which the loads were requested.
    EXPECT_EQ(log, (std::vector<std::string>{"r2:ok", "r0:ok"}));
    EXPECT_NE(cache()->textureForKey(dir.file("p2.png")), nullptr);
    EXPECT_EQ(Receiver::alive, aliveBefore + 1);  // r2 and r0 released after their callbacks

    ASSERT_EQ(cache()->pendingAsyncLoads().size(), 2u);
    ASSERT_TRUE(cache()->completeAsyncLoad(1));  // preload
    ASSERT_TRUE(cache()->completeAsyncLoad(0));  // p1
    // Nothing is pending any more, so there is no load to complete.
    EXPECT_FALSE(cache()->completeAsyncLoad(0));
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"r2:ok", "r0:ok", "r1:ok"}));
    EXPECT_NE(cache()->textureForKey(dir.file("preload.png")), nullptr);
    EXPECT_EQ(Receiver::alive, aliveBefore);
}

TEST_F(TextureTest, AsyncOfACachedPathAnswersInTheNextDeliveryPhase)
{
    cache()->setDeferredMode(true);
    Texture* t = cache()->addImage(png("c.png"));
    ASSERT_NE(t, nullptr);
    std::vector<std::string> log;
    auto* r = new Receiver(&log, "r");
    cache()->addImageAsync(dir.file("c.png"), r, sel(&Receiver::loaded));
    EXPECT_TRUE(log.empty());
    // A cached picture needs no load and is not listed as pending, yet its callback still waits
    // for the next step, so a caller is not called back from inside its own request.
    EXPECT_TRUE(cache()->pendingAsyncLoads().empty());
    step();
    EXPECT_EQ(log, std::vector<std::string>{"r:ok"});
    EXPECT_EQ(r->last, t);
    r->release();
}

TEST_F(TextureTest, AsyncMissingFileCallsBackWithNull)
{
    cache()->setDeferredMode(true);
    std::vector<std::string> log;
    auto* r = new Receiver(&log, "r");
    cache()->addImageAsync(dir.file("nope.png"), r, sel(&Receiver::loaded));
    // Completing succeeds although the file does not exist; the failure reaches the target as a
    // null texture.
    ASSERT_TRUE(cache()->completeAsyncLoad(0));
    step();
    EXPECT_EQ(log, std::vector<std::string>{"r:null"});
    r->release();
}

TEST_F(TextureTest, OversizedPictureIsAMissingOneToEveryCaller)
{
    // The context's own limit is in force once the director has its GL view.
    GLint glMax = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMax);
    // The smaller of the two bounds applies, so the test holds on contexts with different limits.
    EXPECT_EQ(Image::maxDimension(), std::min<int>(glMax, Image::kMaxDimension));

    // One pixel wider than the current limit, the smallest size that must fail.
    const std::string path = png("wide.png", Color4B(1, 2, 3, 255), Image::maxDimension() + 1, 1);
    EXPECT_EQ(cache()->addImage(path), nullptr);
    // The direct load, the sprite and the async request should all answer as they would for a
    // missing file, with null.
    EXPECT_EQ(Sprite::create(path), nullptr);
    cache()->setDeferredMode(true);
    std::vector<std::string> log;
    auto* r = new Receiver(&log, "r");
    cache()->addImageAsync(path, r, sel(&Receiver::loaded));
    ASSERT_TRUE(cache()->completeAsyncLoad(0));
    step();
    EXPECT_EQ(log, std::vector<std::string>{"r:null"});
    r->release();
}

TEST_F(TextureTest, AsyncOnTheWorkerThreadArrivesOnTheMainThread)
{
    std::vector<std::string> log;
    auto* r = new Receiver(&log, "r");
    const std::thread::id mainThread = std::this_thread::get_id();
    cache()->addImageAsync(png("w.png", Color4B(0, 255, 0, 255), 64, 64), r, sel(&Receiver::loaded));
    // The same receiver takes a failing request as well, so the log shows both the outcome and the
    // order.
    cache()->addImageAsync(dir.file("absent.png"), r, sel(&Receiver::loaded));
    // Results are delivered while a frame is stepped, so the loop has to step as well as wait. It
    // ends as soon as both answers are in, or after 500 rounds of at least 2 ms, about a second,
    // and the size check below then reports the timeout.
    for (int i = 0; i < 500 && log.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        step();
    }
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    ASSERT_EQ(log.size(), 2u);
    // The worker handles requests in order.
    EXPECT_EQ(log[0], "r:ok");
    EXPECT_EQ(log[1], "r:null");
    Texture* t = cache()->textureForKey(dir.file("w.png"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(readTexture(t)[1], 255);
    r->release();
}

TEST_F(TextureTest, ResetDropsPendingRequestsAndReleasesTargets)
{
    cache()->setDeferredMode(true);
    std::vector<std::string> log;
    const int aliveBefore = Receiver::alive;
    auto* r = new Receiver(&log, "r");
    cache()->addImageAsync(png("x.png"), r, sel(&Receiver::loaded));
    ASSERT_TRUE(cache()->completeAsyncLoad(0));  // a delivery is queued
    // From here on the cache's request is the receiver's last holder, so the count below shows
    // whether the reset let it go.
    r->release();
    cache()->resetForTests();
    EXPECT_EQ(Receiver::alive, aliveBefore);
    step();  // the queued delivery finds no request
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(cache()->isDeferredMode());
}

// ---- reload list ---------------------------------------------------------------------

TEST_F(TextureTest, ContextLossRebuildsTexturesWithNewNames)
{
    // A registered raw-data texture, a registered image texture and a cached file texture.
    const uint8_t pattern[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 40};
    auto* fromData = new Texture();
    ASSERT_TRUE(fromData->initWithData(pattern, PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
    // This texture was made without the cache, so the test registers it with the data needed to
    // rebuild it. A file texture from the cache is registered by addImage.
    VolatileTextures::addData(fromData, pattern, PixelFormat::RGBA8888, 2, 2, Size(2, 2));

    const uint8_t grey[4] = {90, 90, 90, 255};
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(grey, 4, 1, 1));
    auto* fromImage = new Texture();
    ASSERT_TRUE(fromImage->initWithImage(image));
    VolatileTextures::addImage(fromImage, image);
    image->release();  // the list keeps it

    Texture* fromFile = cache()->addImage(png("f.png", Color4B(0, 0, 255, 255)));
    ASSERT_NE(fromFile, nullptr);
    // Changed from the default so that the check after the loss can tell whether the sampling
    // setting was restored along with the pixels.
    fromFile->setAliasTexParameters();
    EXPECT_TRUE(VolatileTextures::contains(fromFile));

    // The names are noted before the loss; a texture that kept its old one would not have been
    // rebuilt.
    const GLuint names[3] = {fromData->getName(), fromImage->getName(), fromFile->getName()};
    ASSERT_TRUE(harness().loseContext());

    EXPECT_NE(fromData->getName(), names[0]);
    EXPECT_NE(fromImage->getName(), names[1]);
    EXPECT_NE(fromFile->getName(), names[2]);
    EXPECT_EQ(cache()->textureForKey(dir.file("f.png")), fromFile);  // same object
    EXPECT_FALSE(fromFile->isAntiAliased());

    const std::vector<uint8_t> data = readTexture(fromData);
    ASSERT_EQ(data.size(), sizeof(pattern));
    // The last pixel has colour below its alpha of 40 and must come back unchanged in all four
    // channels, so raw data is uploaded again as it was given.
    for (size_t i = 0; i < sizeof(pattern); ++i) EXPECT_EQ(data[i], pattern[i]) << i;
    EXPECT_EQ(readTexture(fromImage)[0], 90);
    EXPECT_EQ(readTexture(fromFile)[2], 255);

    fromData->release();
    fromImage->release();
    // The object is gone by now and the pointer serves only as a key to look for in the list.
    EXPECT_FALSE(VolatileTextures::contains(fromData));  // a dying texture leaves the list
}

TEST_F(TextureTest, CustomReloadRunsItsRebuild)
{
    auto* t = new Texture();
    const uint8_t white[4] = {255, 255, 255, 255};
    ASSERT_TRUE(t->initWithData(white, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    int rebuilt = 0;
    // The rebuild refers to a local counter, so the registration has to be removed before the test
    // ends.
    VolatileTextures::addCustom(t, [&rebuilt](Texture* tex) {
        const uint8_t green[4] = {0, 255, 0, 255};
        // Green instead of the original white, so the pixel read below can only come from this
        // rebuild.
        tex->initWithData(green, PixelFormat::RGBA8888, 1, 1, Size(1, 1));
        ++rebuilt;
    });
    ASSERT_TRUE(harness().loseContext());
    // One context loss must run the rebuild once, even though the rebuild itself initialises the
    // registered texture again.
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(readTexture(t)[1], 255);
    VolatileTextures::remove(t);
    EXPECT_FALSE(VolatileTextures::contains(t));
    t->release();
}
