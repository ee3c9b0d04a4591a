// Render-texture copies that survive a lost GL context, and the pixel helpers on them.

#include <vector>

#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"
#include "library/render/RenderTextureUtils.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/Textures.h"

using namespace engine;
using namespace tavishe;
using namespace testsupport;
using testsupport::kHeight;
using testsupport::kWidth;

namespace {

// Groups the helpers for tests that need a GL context. Row 0 is the bottom row in a render texture
// and in an unflipped image taken from it, so a red bottom row on blue shows at once whether a
// step turned the picture over.
class RenderCopiesTest : public EngineTest {
protected:
    // A w x h render texture, blue, with a red bottom row.
    static RenderTexture* redBottomRow(int w, int h)
    {
        // The texture is returned still bound, since nothing here calls end. Callers must end it
        // themselves or pass it to renderTexture_endAndCache, which does so.
        RenderTexture* rt = RenderTexture::create(w, h);
        rt->beginWithClear(0, 0, 1, 1);
        LayerColor::create(kRed, float(w), 1)->visit();
        return rt;
    }
    static Color4B imagePixel(Image* image, int x, int y)
    {
        // Starts from a value that none of the test pictures use, so a lookup that writes nothing
        // can be told from one that read a real pixel.
        Color4B c(9, 9, 9, 9);
        colorAtCoordinate(image, x, y, &c);
        return c;
    }
    // A scene showing one sprite of the texture at (x, y), lower-left anchored.
    static void show(Texture* texture, float x, float y)
    {
        Scene* scene = Scene::create();
        Sprite* s = Sprite::createWithTexture(texture);
        // With a zero anchor the position names the lower-left corner, so an 8 x 6 texture shown
        // at (100, 100) covers x 100 to 107 and y 100 to 105.
        s->setAnchorPoint(Point());
        s->setPosition(Point(x, y));
        scene->addChild(s);
        director()->runWithScene(scene);
        step();
    }
};

TEST_F(RenderCopiesTest, EndAndCacheKeepsTheBottomRowFirstUnlessFlipped)
{
    RenderTexture* rt = redBottomRow(4, 3);
    // The three flags are, in order: flip the rows, leave the texture's rebuild entry alone, and
    // autorelease the image. Here the image is unflipped and belongs to the test, which releases
    // it at the end.
    Image* plain = renderTexture_endAndCache(rt, false, true, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getWidth(), 4);
    EXPECT_EQ(plain->getHeight(), 3);
    EXPECT_TRUE(near(imagePixel(plain, 0, 0), kRed));
    EXPECT_TRUE(near(imagePixel(plain, 3, 2), kBlue));
    EXPECT_FALSE(rt->isBound());

    // The first call ended the target, so it has to be bound again before the second one can end
    // and read it. A plain begin does not clear, so the red row is still there.
    rt->begin();
    Image* flipped = renderTexture_endAndCache(rt, true, true, false);
    ASSERT_NE(flipped, nullptr);
    // In an image 3 rows high the flip moves row 0 to row 2, so red is now found at y = 2 and blue
    // at y = 0.
    EXPECT_TRUE(near(imagePixel(flipped, 0, 2), kRed));
    EXPECT_TRUE(near(imagePixel(flipped, 0, 0), kBlue));
    plain->release();
    flipped->release();
}

TEST_F(RenderCopiesTest, EndAndCacheOwnership)
{
    RenderTexture* rt = redBottomRow(2, 2);
    rt->retain();
    // Not registered, not autoreleased: the caller's.
    Image* own = renderTexture_endAndCache(rt, false, true, false);
    EXPECT_EQ(own->retainCount(), 1u);
    EXPECT_TRUE(VolatileTextures::isCustom(rt->getTexture())) << "the render texture's own rebuild entry stays";
    own->release();

    // Registered, not autoreleased: the list's, alive as long as the texture.
    rt->begin();
    // Registering replaces the texture's custom rebuild entry with one that holds this image. The
    // single reference counted next is the list's, so the caller must not release it unless it
    // retained it first.
    Image* listed = renderTexture_endAndCache(rt, false, false, false);
    EXPECT_EQ(listed->retainCount(), 1u);
    EXPECT_TRUE(VolatileTextures::contains(rt->getTexture()));
    EXPECT_FALSE(VolatileTextures::isCustom(rt->getTexture()));
    listed->retain();  // to watch it
    EXPECT_FALSE(AutoreleasePool::instance().contains(listed));
    // This drops only the test's hold. The pool still has its own from create, so the texture dies
    // in the drain that follows, and the image's count falls from 2 to 1.
    rt->release();
    AutoreleasePool::instance().drain();  // render texture and texture die
    EXPECT_EQ(listed->retainCount(), 1u) << "the list let go with the texture";
    listed->release();
}

TEST_F(RenderCopiesTest, EndAndCacheOnARenderTextureWithoutSpriteIsNullAndLeavesItAlone)
{
    EXPECT_EQ(renderTexture_endAndCache(nullptr, false, false, false), nullptr);
    // Built with new and never initialised, so it has no sprite or texture to read. Both functions
    // must return null before they touch either, and the plain release at the end shows that the
    // reference count was left alone.
    auto* blank = new RenderTexture();
    EXPECT_EQ(renderTexture_endAndCache(blank, false, false, false), nullptr);
    EXPECT_EQ(cache_renderTexture(blank, false), nullptr);
    blank->release();
}

TEST_F(RenderCopiesTest, APictureTakenFromADeadRenderTextureComesBackAfterAContextLoss)
{
    Texture* square = makeSquareTexture(8, 6, Color4F(1, 0, 0, 1));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->getPixelsWide(), 8);
    EXPECT_EQ(square->getPixelsHigh(), 6);
    // The texture has to outlive the render texture that drew it. Without this hold the drain
    // would free both, and the rebuild entry would go with them.
    square->retain();
    AutoreleasePool::instance().drain();  // its render texture is gone
    ASSERT_TRUE(VolatileTextures::contains(square));
    EXPECT_FALSE(VolatileTextures::isCustom(square)) << "rebuilt from its picture, not empty";

    ASSERT_TRUE(harness().loseContext());
    show(square, 100, 100);
    const Pixels screen = readScreen();
    // (104, 103) lies inside the 8 x 6 square and (110, 103) lies to the right of it, so the pair
    // checks both the rebuilt colour and the extent.
    EXPECT_TRUE(rgbIs(screen, 104, 103, kRed));
    EXPECT_TRUE(rgbIs(screen, 110, 103, kBlack));
    square->release();
}

TEST_F(RenderCopiesTest, ALiveRenderTextureShowsItsCachedPictureAfterAContextLoss)
{
    RenderTexture* rt = redBottomRow(4, 4);
    // The returned image can be ignored because the rebuild list holds it. The call also ends the
    // target that redBottomRow left bound.
    renderTexture_endAndCache(rt, false, false, false);
    rt->retain();
    ASSERT_TRUE(harness().loseContext());
    const Pixels pixels = readTarget(rt);
    EXPECT_TRUE(pixelIs(pixels, 1, 0, kRed));
    EXPECT_TRUE(pixelIs(pixels, 1, 3, kBlue));
    rt->release();
}

TEST_F(RenderCopiesTest, AFlippedCacheStillRebuildsTheTextureTheRightWayUp)
{
    RenderTexture* rt = redBottomRow(4, 4);
    Image* flipped = renderTexture_endAndCache(rt, true, false, true);
    ASSERT_NE(flipped, nullptr);
    // The image handed out is flipped, with red in its last row, while the rebuilt texture below
    // must have red in row 0. The rebuild therefore cannot simply upload the flipped rows as they
    // are.
    EXPECT_TRUE(near(imagePixel(flipped, 0, 3), kRed));
    rt->retain();
    ASSERT_TRUE(harness().loseContext());
    const Pixels pixels = readTarget(rt);
    EXPECT_TRUE(pixelIs(pixels, 1, 0, kRed));
    EXPECT_TRUE(pixelIs(pixels, 1, 3, kBlue));
    rt->release();
}

// A flipped image handed out for a registered texture lives as long as the texture, like an
// unflipped one, while the texture is still rebuilt from rows in its own order.
TEST_F(RenderCopiesTest, AFlippedImageLivesAsLongAsItsTexture)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        Image* (*take)(RenderTexture*);
    };
    const Case cases[] = {
        {"end and cache", [](RenderTexture* rt) { return renderTexture_endAndCache(rt, true, false, false); }},
        {"end and cache, autoreleased",
         [](RenderTexture* rt) { return renderTexture_endAndCache(rt, true, false, true); }},
        {"cache an ended render texture",
         [](RenderTexture* rt) {
             // cache_renderTexture works on a target that has already ended, unlike
             // renderTexture_endAndCache, so the lambda has to unbind it first.
             rt->end();
             return cache_renderTexture(rt, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTexture* rt = redBottomRow(4, 4);
        rt->retain();
        Image* flipped = c.take(rt);
        ASSERT_NE(flipped, nullptr);
        flipped->retain();  // to watch it
        // Empties the pool so that an autoreleased image loses its pool reference before the count
        // is read. What remains is one hold by the list and one by the test, the same for each
        // case. The retain on rt keeps the texture alive through this.
        AutoreleasePool::instance().drain();
        EXPECT_EQ(flipped->retainCount(), 2u) << "held by the list while the texture lives";
        EXPECT_TRUE(near(imagePixel(flipped, 0, 3), kRed)) << "top row first";
        EXPECT_TRUE(VolatileTextures::contains(rt->getTexture()));
        EXPECT_FALSE(VolatileTextures::isCustom(rt->getTexture())) << "rebuilt from a picture";

        ASSERT_TRUE(harness().loseContext());
        const Pixels pixels = readTarget(rt);
        EXPECT_TRUE(pixelIs(pixels, 1, 0, kRed)) << "the texture comes back the right way up";
        EXPECT_TRUE(pixelIs(pixels, 1, 3, kBlue));

        rt->release();
        AutoreleasePool::instance().drain();  // render texture and texture die
        EXPECT_EQ(flipped->retainCount(), 1u) << "the list let go with the texture";
        flipped->release();
    }
}

TEST_F(RenderCopiesTest, CacheRenderTextureRegistersTheTexture)
{
    RenderTexture* rt = redBottomRow(3, 3);
    rt->end();
    Image* image = cache_renderTexture(rt, false);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(near(imagePixel(image, 0, 0), kRed));
    EXPECT_FALSE(VolatileTextures::isCustom(rt->getTexture()));
    EXPECT_TRUE(VolatileTextures::contains(rt->getTexture()));
}

TEST_F(RenderCopiesTest, NodeCopyIsCappedAt2048)
{
    // Each side is limited on its own: 3000 becomes 2048 while 100 stays, so the proportions are
    // not kept.
    RenderTexture* rt = makeNodeCopy(Node::create(), Size(3000, 100), nullptr, false, false);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->getTexture()->getPixelsWide(), 2048);
    EXPECT_EQ(rt->getTexture()->getPixelsHigh(), 100);
    EXPECT_EQ(makeNodeCopy(nullptr, Size(10, 10), nullptr, false, false), nullptr);
}

TEST_F(RenderCopiesTest, ABatchedSpriteIsDrawnAloneAndGoesBackIntoItsBatch)
{
    Texture* texture = solidTexture(4, 4, kGreen);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* other = Sprite::createWithTexture(texture);
    Sprite* sprite = Sprite::createWithTexture(texture);
    Sprite* child = Sprite::createWithTexture(texture);
    batch->addChild(other);
    batch->addChild(sprite);
    sprite->addChild(child);
    sprite->setPosition(Point(2, 2));
    // The sprite is 4 x 4 and centred on (2, 2), so it covers x 0 to 3. The child is centred on x
    // = 10 in the sprite's space and covers 8 to 11, which puts pixel 11 in its last column and
    // leaves a gap between the two.
    child->setPosition(Point(10, 2));  // beside the sprite, in its space
    Scene* scene = Scene::create();
    scene->addChild(batch);
    director()->runWithScene(scene);
    step();  // the batch assigns atlas indexes as it draws

    // Drawing the sprite alone means taking it out of its batch for a while. These values are
    // recorded first because the batch relies on them to find the quads and to keep the drawing
    // order; a changed index would make it update another sprite's quad.
    const unsigned index = sprite->getAtlasIndex(), childIndex = child->getAtlasIndex();
    const unsigned order = sprite->getOrderOfArrival();
    TextureAtlas* atlas = sprite->getTextureAtlas();
    ASSERT_NE(atlas, nullptr);
    RenderTexture* rt = makeNodeCopy(sprite, Size(20, 8), nullptr, false, false);
    ASSERT_NE(rt, nullptr);
    const Pixels pixels = readTarget(rt);
    EXPECT_TRUE(pixelIs(pixels, 1, 1, kGreen)) << "the sprite itself";
    EXPECT_TRUE(pixelIs(pixels, 11, 1, kGreen)) << "its child, drawn with it";

    EXPECT_EQ(sprite->getBatchNode(), batch);
    EXPECT_EQ(child->getBatchNode(), batch);
    EXPECT_EQ(sprite->getTextureAtlas(), atlas);
    EXPECT_EQ(sprite->getAtlasIndex(), index);
    EXPECT_EQ(child->getAtlasIndex(), childIndex);
    EXPECT_EQ(sprite->getOrderOfArrival(), order);
    // Still drawn by its batch: one pass for all three.
    step();
    // Screen pixel (2, 2) lies within the sprite at its old position, so green shows that the
    // batch draws again after the copy.
    EXPECT_TRUE(rgbIs(readScreen(), 2, 2, kGreen));
}

TEST_F(RenderCopiesTest, NodeCopyAllAutoMirrorsVerticallyAndFitsTheBox)
{
    Node* node = Node::create();
    node->setContentSize(Size(10, 20));
    LayerColor* bottom = LayerColor::create(kRed, 10, 10);
    LayerColor* top = LayerColor::create(kBlue, 10, 10);
    // The blue layer covers the node's y 10 to 19 and the red one 0 to 9. After the vertical
    // mirroring blue is in texture rows 0 to 9, which is why row 2 is blue and row 17 red below.
    top->setPosition(Point(0, 10));
    node->addChild(bottom);
    node->addChild(top);
    // Position and anchor are set to unusual values so that a copy which resets them and fails to
    // restore them is noticed.
    node->setPosition(Point(300, 400));
    node->setAnchorPoint(Point(0.2f, 0.7f));

    RenderTexture* rt = makeNodeCopyAllAuto(node, nullptr, false, false);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->getTexture()->getPixelsWide(), 10);
    EXPECT_EQ(rt->getTexture()->getPixelsHigh(), 20);
    const Pixels pixels = readTarget(rt);
    // Row 0 of the texture holds the node's top: a plain sprite of it shows the node upright.
    EXPECT_TRUE(pixelIs(pixels, 5, 2, kBlue));
    EXPECT_TRUE(pixelIs(pixels, 5, 17, kRed));
    // Everything put back.
    EXPECT_EQ(node->getPosition(), Point(300, 400));
    EXPECT_EQ(node->getAnchorPoint(), Point(0.2f, 0.7f));
    EXPECT_FLOAT_EQ(node->getScaleY(), 1);

    // Fitting 10 x 20 into 5 x 10 needs a factor of one half on both axes, so the texture fills
    // the box exactly.
    RenderTexture* half = makeNodeCopyAllAuto(node, Size(5, 10), nullptr, false, false);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->getTexture()->getPixelsWide(), 5);
    EXPECT_EQ(half->getTexture()->getPixelsHigh(), 10);
}

TEST_F(RenderCopiesTest, NodeCopyAllAutoOfNothing)
{
    EXPECT_EQ(makeNodeCopyAllAuto(Node::create(), Size(0, 0), nullptr, false, false), nullptr);
    // The node has no content size, so a fitting factor would need a division by zero. The result
    // must be null even though the requested box is valid.
    EXPECT_EQ(makeNodeCopyAllAuto(Node::create(), Size(10, 10), nullptr, false, false), nullptr)
        << "an empty box cannot be fitted";
    EXPECT_EQ(makeNodeCopyAllAuto(nullptr, 1.f, nullptr, false, false), nullptr);
}

TEST_F(RenderCopiesTest, ScreenShotHoldsTheRunningScene)
{
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(kGreen, 100, 100));
    director()->runWithScene(scene);
    step();
    RenderTexture* shot = makeScreenShot(true, true);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getTexture()->getPixelsWide(), kWidth);
    EXPECT_EQ(shot->getTexture()->getPixelsHigh(), kHeight);
    // The shot is positioned at the middle of the screen, so adding it to a scene with its usual
    // centre anchor covers the whole view.
    EXPECT_EQ(shot->getPosition(), Point(kWidth / 2.f, kHeight / 2.f));
    EXPECT_TRUE(shot->getTexture()->isAntiAliased());
    const Pixels pixels = readTarget(shot);
    EXPECT_TRUE(rgbIs(pixels, 50, 50, kGreen));
    // The layer ends at 100, so this point was never drawn. It must be transparent, not opaque
    // black, which is why alpha is compared here too.
    EXPECT_TRUE(pixelIs(pixels, 150, 150, kClear));
    EXPECT_FALSE(VolatileTextures::isCustom(shot->getTexture())) << "cached";
}

TEST_F(RenderCopiesTest, CreateCCImageDrawsTheSpriteAloneAndPutsItBack)
{
    // makeTexture counts rows from the top of the picture, so its row 0 is the red top row. The
    // image counts from the bottom, which puts green at y = 0 and red at y = 1.
    Sprite* sprite = Sprite::createWithTexture(makeTexture(3, 2, [](int, int y) { return y == 0 ? kRed : kGreen; }));
    sprite->setPosition(Point(200, 300));
    Image* image = createCCImage(sprite, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_TRUE(near(imagePixel(image, 1, 0), kGreen)) << "bottom row first";
    EXPECT_TRUE(near(imagePixel(image, 1, 1), kRed));
    EXPECT_EQ(sprite->getPosition(), Point(200, 300));
    EXPECT_EQ(sprite->getAnchorPoint(), Point(0.5f, 0.5f));
}

TEST_F(RenderCopiesTest, ColorAtCoordinateIgnoresPixelsOutsideTheImage)
{
    // Two RGBA pixels in one row: bytes 1 to 4 are pixel 0 and bytes 5 to 8 are pixel 1. The valid
    // x values are therefore 0 and 1, and x = 2 is the first one outside.
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(data.data(), data.size(), 2, 1));
    EXPECT_TRUE(near(imagePixel(image, 1, 0), Color4B(5, 6, 7, 8), 0));
    EXPECT_TRUE(near(imagePixel(image, 2, 0), Color4B(9, 9, 9, 9), 0));
    EXPECT_TRUE(near(imagePixel(image, 0, -1), Color4B(9, 9, 9, 9), 0));
    // A null output pointer must be accepted, even for a valid pixel.
    colorAtCoordinate(image, 0, 0, nullptr);
    image->release();
}

// One colour with the three thresholds it is tested against. The thresholds are fractions from 0
// to 1, while colour channels run from 0 to 255.
struct TransparencyCase {
    const char* name;
    Color4B colour;
    float alpha, brightness, luminance;
    bool blackIsTransparent;
    bool transparent;
};

class TransparencyTest : public ::testing::TestWithParam<TransparencyCase> {};

TEST_P(TransparencyTest, Classifies)
{
    const TransparencyCase& c = GetParam();
    EXPECT_EQ(isTransparency(c.colour, c.alpha, c.brightness, c.luminance, c.blackIsTransparent), c.transparent)
        << c.name;
}

// Each row isolates one threshold by leaving the others at 0. The alpha limit is cut to a whole
// number, 0.5 x 255 = 127.5 becoming 127, and alpha must be greater than it: 128 passes and 127
// does not. The same strict comparison makes alpha 0 transparent at a limit of 0. Brightness is
// not the channel average, since (128, 50, 0) averages about 59 and still passes at one half.
INSTANTIATE_TEST_SUITE_P(
    Pixels, TransparencyTest,
    ::testing::Values(TransparencyCase{"opaque black", Color4B(0, 0, 0, 255), 0, 0, 0, false, false},
                      TransparencyCase{"opaque black counted as clear", Color4B(0, 0, 0, 255), 0, 0, 0, true, true},
                      TransparencyCase{"128 is above 0.5 x 255 truncated", Color4B(255, 255, 255, 128), 0.5f, 0, 0,
                                       false, false},
                      TransparencyCase{"127 is not", Color4B(255, 255, 255, 127), 0.5f, 0, 0, false, true},
                      TransparencyCase{"alpha 0 never passes", Color4B(255, 255, 255, 0), 0, 0, 0, false, true},
                      TransparencyCase{"too dark", Color4B(100, 50, 0, 255), 0, 0.5f, 0, false, true},
                      TransparencyCase{"bright enough", Color4B(128, 50, 0, 255), 0, 0.5f, 0, false, false},
                      TransparencyCase{"low luminance", Color4B(0, 0, 255, 255), 0, 0, 0.2f, false, true},
                      TransparencyCase{"enough luminance", Color4B(0, 255, 0, 255), 0, 0, 0.5f, false, false}));

// Builds images in memory, so no GL context is needed. getOutlinePoints scans the columns first
// and then the rows, and adds a start and an end point for a scanned line that contains opaque
// pixels.
class OutlineTest : public ::testing::Test {
protected:
    // An image whose opaque pixels are those the predicate names (x, row index).
    static Image* image(int w, int h, const std::function<bool(int, int)>& opaque)
    {
        // Zero-filled bytes are fully transparent pixels, so only the ones the predicate picks
        // need to be written.
        std::vector<uint8_t> data(size_t(w) * size_t(h) * 4, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (opaque(x, y)) {
                    uint8_t* p = &data[(size_t(y) * size_t(w) + size_t(x)) * 4];
                    p[0] = p[1] = p[2] = p[3] = 255;
                }
        auto* img = new Image();
        // ASSERT_TRUE cannot be used here, because it returns without a value and this function
        // returns a pointer.
        EXPECT_TRUE(img->initWithRawData(data.data(), data.size(), w, h));
        img->autorelease();
        return img;
    }
    static std::vector<Point> points(Image* img, unsigned step)
    {
        // With the three thresholds at 0 and both flags off, a pixel counts as opaque when it has
        // any alpha at all.
        PointArray* list = getOutlinePoints(img, step, 0, 0, 0, false, false, nullptr);
        return list ? list->points() : std::vector<Point>{};
    }
    void TearDown() override { AutoreleasePool::instance().drain(); }
};

TEST_F(OutlineTest, ALoneCentrePixelIsFoundFourTimes)
{
    // Column 1 and row 1 both cross the pixel. Each adds it once as start and once as end, so it
    // appears four times; duplicates are not removed.
    const auto got = points(image(3, 3, [](int x, int y) { return x == 1 && y == 1; }), 0);
    EXPECT_EQ(got, std::vector<Point>(4, Point(1, 1)));
}

TEST_F(OutlineTest, ARunEndingAtTheSecondLastPixelSetsNoEnd)
{
    // Row 0 of a 4 x 1 image: opaque, opaque, opaque, clear. Columns are one pixel tall.
    const auto got = points(image(4, 1, [](int x, int) { return x < 3; }), 0);
    EXPECT_EQ(got, (std::vector<Point>{Point(0, 0), Point(0, 0)}));
}

TEST_F(OutlineTest, AClosedRunGivesItsLastPixelAsEnd)
{
    // x: 0 clear, 1 opaque, 2 opaque, 3 clear, 4 clear.
    const auto got = points(image(5, 1, [](int x, int) { return x == 1 || x == 2; }), 0);
    EXPECT_EQ(got, (std::vector<Point>{Point(1, 0), Point(2, 0)}));
}

TEST_F(OutlineTest, AnOpaqueLastPixelEndsTheLine)
{
    const auto got = points(image(3, 1, [](int x, int) { return x != 0; }), 0);
    EXPECT_EQ(got, (std::vector<Point>{Point(1, 0), Point(2, 0)}));
    // A run closed earlier keeps its end.
    const auto closed = points(image(3, 1, [](int x, int) { return x != 1; }), 0);
    EXPECT_EQ(closed, (std::vector<Point>{Point(0, 0), Point(0, 0)}));
}

TEST_F(OutlineTest, AnImageOnePixelHighYieldsNothingFromItsColumns)
{
    const auto got = points(image(3, 1, [](int, int) { return true; }), 0);
    EXPECT_EQ(got, (std::vector<Point>{Point(0, 0), Point(2, 0)})) << "the row only";
}

TEST_F(OutlineTest, StepTwoScansEveryThirdLineAcrossColumnsAndRows)
{
    // Opaque everywhere: each scanned line gives its first pixel and its last.
    const auto got = points(image(4, 4, [](int, int) { return true; }), 2);
    EXPECT_EQ(got, (std::vector<Point>{Point(0, 0), Point(0, 3), Point(3, 0), Point(3, 3), Point(0, 2),
                                       Point(3, 2)}));
}

TEST_F(OutlineTest, InvertAndNullInputs)
{
    const auto inverted =
        getOutlinePoints(image(3, 1, [](int x, int) { return x == 0; }), 0, 0, 0, 0, true, false, nullptr)->points();
    EXPECT_EQ(inverted, (std::vector<Point>{Point(1, 0), Point(2, 0)}));
    PointArray* given = PointArray::create(4);
    // With no image there is nothing to scan, so the caller's list comes back as it is, or null if
    // none was given.
    EXPECT_EQ(getOutlinePoints(nullptr, 0, 0, 0, 0, false, false, given), given);
    EXPECT_EQ(getOutlinePoints(nullptr, 0, 0, 0, 0, false, false, nullptr), nullptr);
}

TEST_F(RenderCopiesTest, OutlineOfASpriteDrawnAlone)
{
    // 6 x 6, opaque at columns 1 and 2 of picture rows 2 and 3 (image rows 3 and 2).
    Sprite* sprite = Sprite::createWithTexture(
        makeTexture(6, 6, [](int x, int y) { return x >= 1 && x <= 2 && y >= 2 && y <= 3 ? kRed : kClear; }));
    sprite->setPosition(Point(500, 500));
    Dictionary* dict = Dictionary::create();
    int w = 0, h = 0;
    PointArray* points =
        getOutlinePointsFromSprite(sprite, &w, &h, 0, 0.5f, 0, 0, false, false, nullptr, nullptr, dict);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 6);
    // Columns 1 and 2 come first and span image rows 2 to 3, then rows 2 and 3 span columns 1 to
    // 2. That makes four scanned lines with two points each, and each corner of the square appears
    // twice.
    EXPECT_EQ(points->points(), (std::vector<Point>{Point(1, 2), Point(1, 3), Point(2, 2), Point(2, 3), Point(1, 2),
                                                    Point(2, 2), Point(1, 3), Point(2, 3)}));
    auto* image = objectForKeyAs<Image>(dict, "image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->retainCount(), 1u) << "the dictionary's";
    EXPECT_EQ(sprite->getPosition(), Point(500, 500));
}

TEST_F(RenderCopiesTest, MonochromeFromAnImageTurnsItGreyInPlace)
{
    const std::vector<uint8_t> data = {255, 0, 0, 255, 0, 255, 0, 128};
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(data.data(), data.size(), 2, 1, 8, true, false));
    Texture* grey = createMonochromeTexture(image);
    ASSERT_NE(grey, nullptr);
    // The cast truncates: 0.298912 x 255 is about 76.2 and gives 76, and 0.586611 x 255 is about
    // 149.6 and gives 149, not 150. The comparisons below allow no tolerance, so rounding would
    // fail them. Alpha must stay as it was, 128 in the second pixel.
    const uint8_t red = uint8_t(0.298912f * 255), green = uint8_t(0.586611f * 255);
    EXPECT_TRUE(near(imagePixel(image, 0, 0), Color4B(red, red, red, 255), 0));
    EXPECT_TRUE(near(imagePixel(image, 1, 0), Color4B(green, green, green, 128), 0));
    EXPECT_TRUE(VolatileTextures::contains(grey));
    image->release();
    // The cast picks the overload for images; a bare nullptr would also match the one for sprites.
    EXPECT_EQ(createMonochromeTexture(static_cast<Image*>(nullptr)), nullptr);
    EXPECT_EQ(createMonochromeTexture(std::string("no-such-picture.png")), nullptr);
}

TEST_F(RenderCopiesTest, MonochromeFromASpriteKeepsEveryRowUpright)
{
    // Top row red, bottom row green.
    Sprite* sprite = Sprite::createWithTexture(makeTexture(2, 2, [](int, int y) { return y == 0 ? kRed : kGreen; }));
    Texture* grey = createMonochromeTexture(sprite);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->getPixelsWide(), 2);
    // Held across the drain, which frees the sprite and temporary objects, so that the texture is
    // shown on its own.
    grey->retain();
    AutoreleasePool::instance().drain();
    // A plain sprite of the texture shows it upright, both rows present.
    show(grey, 10, 10);
    const Pixels screen = readScreen();
    const uint8_t red = uint8_t(0.298912f * 255), green = uint8_t(0.586611f * 255);
    // The 2 x 2 texture covers x and y 10 to 11. Screen y grows upwards, so the red top row is at
    // y = 11 and the green one at y = 10.
    EXPECT_TRUE(rgbIs(screen, 10, 11, Color4B(red, red, red, 255)));
    EXPECT_TRUE(rgbIs(screen, 11, 10, Color4B(green, green, green, 255)));
    grey->release();
}

TEST_F(RenderCopiesTest, MultColorLayerStacksBands)
{
    Dictionary* bands = Dictionary::create();
    LayerColor* low = LayerColor::create(kRed);
    LayerGradient* high = LayerGradient::create(kGreen, kBlue);
    // The keys are percentages of the height at which a band ends, not its own share. For a height
    // of 200, "25" ends at 50 and "100" at 200, so the second band starts at 50 and is 150 high.
    bands->setObject(low, "25");
    bands->setObject(high, "100");
    Node* container = createMultColorLayer(bands, 100, 200, Point(1, 0), true);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getContentSize(), Size(100, 200));
    EXPECT_EQ(container->getChildrenCount(), 2u);
    EXPECT_EQ(low->getPosition(), Point(0, 0));
    EXPECT_EQ(low->getContentSize(), Size(100, 50));
    EXPECT_EQ(high->getPosition(), Point(0, 50));
    EXPECT_EQ(high->getContentSize(), Size(100, 150));
    EXPECT_EQ(high->getVector(), Point(1, 0));
    EXPECT_EQ(low->getChildrenCount(), 1u) << "the outline";
    EXPECT_EQ(createMultColorLayer(Dictionary::create(), 100, 200, Point(), false), nullptr);

    Scene* scene = Scene::create();
    scene->addChild(container);
    director()->runWithScene(scene);
    step();
    const Pixels screen = readScreen();
    EXPECT_TRUE(rgbIs(screen, 50, 25, kRed));
    EXPECT_TRUE(rgbIs(screen, 0, 25, kBlack)) << "the outline's edge";
    // y = 50 is where the upper band begins, so the outline is drawn over the band colours there.
    EXPECT_TRUE(rgbIs(screen, 50, 50, kBlack)) << "the line between the bands";
}

TEST_F(RenderCopiesTest, AddImageWithTemporaryFormatRestoresTheDefault)
{
    EXPECT_EQ(addImageWithTmpPxlFmt(nullptr, PixelFormat::RGBA4444), nullptr);
    EXPECT_EQ(addImageWithTmpPxlFmt("missing.png", PixelFormat::RGBA4444), nullptr);
    // Both calls above fail, and the temporary format must not remain as the default, since
    // textures made later would pick it up.
    EXPECT_EQ(Texture::defaultAlphaPixelFormat(), PixelFormat::RGBA8888);
}

}  // namespace
