// Sprites, sprite frames and the frame cache (sheet formats 0-3), animations, and batch nodes.

#include <gtest/gtest.h>

#include <string>

#include "engine/base/Array.h"
#include "engine/gl/Renderer.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/sprites/TextureAtlas.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/SceneTest.h"
#include "support/Textures.h"

using namespace engine;
using namespace testsupport;

namespace {

// Adds short helpers for making textures and reaching the frame cache to the scene fixture.
// Pictures are written to a temporary directory under the given name, so tests can refer to them
// as files too.
class SpriteTest : public PendingSceneTest {
protected:
    Texture* image(const std::string& name, int w, int h, const PixelFn& fn) { return texture(dir, name, w, h, fn); }
    Texture* solid(const std::string& name, Color4B c, int w = 16, int h = 16)
    {
        // The qualified name is needed because this member hides the free function of the same
        // name.
        return testsupport::solid(dir, name, w, h, c);
    }
    SpriteFrameCache* frames() { return SpriteFrameCache::getInstance(); }
    unsigned drawCalls() const { return Renderer::instance().drawCalls(); }

    TempDir dir;
};

// Reads where a sprite keeps what its draw reads.
class DrawFieldsProbe : public Sprite {
public:
    // Assumes the batch node pointer is the first of the draw fields and the quad the last; a draw
    // field placed outside that range would go unmeasured.
    size_t first() const { return offset(&m_batchNode); }
    // One past the quad, so end() minus first() is the size of the range in bytes.
    size_t end() const { return offset(&m_quad + 1); }

private:
    size_t offset(const void* field) const
    {
        return size_t(static_cast<const char*>(field) - reinterpret_cast<const char*>(this));
    }
};

}  // namespace

// A frame visits every sprite and waits on memory for each of its lines: what draw() reads
// fills two whole lines of its own, and the sprite stays one block of seven lines.
TEST(SpriteLayout, DrawFieldsFillTwoCacheLines)
{
    // The probe adds no data, so offsets measured in it hold for Sprite as well.
    static_assert(sizeof(DrawFieldsProbe) == sizeof(Sprite));
    // Seven lines of 64 bytes allow at most 448 bytes.
    static_assert(sizeof(Sprite) <= 7 * 64);
    DrawFieldsProbe probe;
    // The offset counts from the start of the object, so it falls on a real cache line only if the
    // object starts on one. The block store's tests check that for blocks above 256 bytes.
    EXPECT_EQ(probe.first() % 64, 0u) << "the draw fields start at " << probe.first();
    EXPECT_LE(probe.end() - probe.first(), 128u);
}

// ---- rects and frames ----------------------------------------------------------------

TEST_F(SpriteTest, FrameRectsAreYDownInTheImage)
{
    // 240x160: rows 0-79 red (top half of the file), rows 80-159 blue.
    Texture* t = image("halves.png", 240, 160, [](int, int y) { return y < 80 ? kRed : kBlue; });
    ASSERT_NE(t, nullptr);
    // Rect y counts down from the top of the image, so y 80 with height 80 selects rows 80-159,
    // the blue half. Read upwards, it would pick the red one.
    Sprite* lower = Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(t, Rect(0, 80, 240, 80)));
    lower->setPosition(320, 300);
    scene->addChild(lower);
    Sprite* whole = Sprite::createWithTexture(t);
    whole->setPosition(320, 700);
    scene->addChild(whole);
    step();
    EXPECT_EQ(lower->getContentSize(), Size(240, 80));
    // The sprite covers 200..440 x 260..340. The last two points lie 5 units inside opposite
    // corners, so a wrong size or a stray red row shows up.
    for (Point p : {Point(320, 300), Point(205, 265), Point(435, 335)}) EXPECT_TRUE(pixelNear(p, kBlue));
    // Five units above the sprite's top edge at 340, where only the background may show.
    EXPECT_TRUE(pixelNear(Point(320, 345), kBlack));
    // The whole picture stands upright: the file's top rows at the top.
    EXPECT_TRUE(pixelNear(Point(320, 740), kRed));
    // The whole picture covers y 620..780 with its middle at 700, so 740 is in the file's top half
    // and 660 in its bottom half.
    EXPECT_TRUE(pixelNear(Point(320, 660), kBlue));
}

TEST_F(SpriteTest, SetTextureKeepsTheRect)
{
    Texture* a = solid("a.png", kRed, 64, 64);
    Texture* b = solid("b.png", kGreen, 64, 64);
    Sprite* s = Sprite::createWithTexture(a, Rect(10, 10, 20, 20));
    // Changes the texture only; the 20x20 rect inside the 64x64 image must stay and must not grow
    // to the full picture.
    s->setTexture(b);
    EXPECT_EQ(s->getTexture(), b);
    EXPECT_EQ(s->getTextureRect(), Rect(10, 10, 20, 20));
    EXPECT_EQ(s->getContentSize(), Size(20, 20));
    s->setPosition(100, 100);
    scene->addChild(s);
    step();
    EXPECT_TRUE(pixelNear(Point(100, 100), kGreen));

    // The same rule for a sprite without a picture: its empty rect is kept, so it gets a texture
    // but no size.
    Sprite* empty = Sprite::create();
    empty->setTexture(b);
    EXPECT_EQ(empty->getTextureRect(), Rect());
    EXPECT_EQ(empty->getContentSize(), Size());
}

TEST_F(SpriteTest, FlipsMirrorThePictureButNotTheChildren)
{
    // Left half red, right half green; the top quarter blue, to see vertical flips.
    Texture* t = image("lr.png", 40, 40, [](int x, int y) { return y < 10 ? kBlue : (x < 20 ? kRed : kGreen); });
    // Expected colours below the blue band. Only flipX swaps them; flipY must leave left and right
    // alone.
    struct Case {
        bool flipX, flipY;
        Color4B left, right;
    } cases[] = {{false, false, kRed, kGreen}, {true, false, kGreen, kRed},
                 {false, true, kRed, kGreen}, {true, true, kGreen, kRed}};
    for (const Case& c : cases) {
        // Clears the previous case's sprites, which would otherwise sit under the new ones at the
        // same place.
        scene->removeAllChildren();
        Sprite* s = Sprite::createWithTexture(t);
        s->setPosition(200, 200);  // covers 180..220
        s->setFlipX(c.flipX);
        s->setFlipY(c.flipY);
        Sprite* child = Sprite::createWithTexture(t);
        // Child positions count from the parent's lower-left corner at (180, 180), so (100, 20)
        // lands at (280, 200).
        child->setPosition(100, 20);  // world 280, 200: right of the parent
        s->addChild(child);
        scene->addChild(s);
        step();
        // y 195 lies outside the band in both positions, 210..220 upright and 180..190 flipped, so
        // these two points test flipX alone.
        EXPECT_TRUE(pixelNear(Point(190, 195), c.left)) << c.flipX << c.flipY;
        EXPECT_TRUE(pixelNear(Point(210, 195), c.right)) << c.flipX << c.flipY;
        // The blue band: at the top, or at the bottom when flipped vertically.
        EXPECT_TRUE(pixelNear(Point(185, c.flipY ? 183 : 217), kBlue)) << c.flipX << c.flipY;
        EXPECT_TRUE(pixelNear(Point(185, c.flipY ? 217 : 183), c.left)) << c.flipX << c.flipY;
        // Flipping must not be done through a negative scale, which would also mirror the child.
        EXPECT_EQ(s->getScaleX(), 1.f);
        // The child keeps its place and its own unflipped picture.
        EXPECT_TRUE(pixelNear(Point(270, 195), kRed));
        EXPECT_TRUE(pixelNear(Point(290, 195), kGreen));
        // The child's band is still at its top when the parent is flipped vertically.
        EXPECT_TRUE(pixelNear(Point(270, 217), kBlue));
    }
}

TEST_F(SpriteTest, DisplayFrameRoundTripsAndTrimmedFramesSitAtTheirOffset)
{
    Texture* t = solid("t.png", kRed, 64, 64);
    // A 20x10 trimmed piece of a 40x30 picture, shifted right by 5 and up by 4.
    SpriteFrame* trimmed = SpriteFrame::createWithTexture(t, Rect(0, 0, 20, 10), false, Point(5, 4), Size(40, 30));
    Sprite* s = Sprite::create();
    s->setDisplayFrame(trimmed);
    EXPECT_EQ(s->getTexture(), t);
    // The content size is the untrimmed 40x30, so layout does not depend on how much was trimmed.
    EXPECT_EQ(s->getContentSize(), Size(40, 30));
    // The trimmed piece is centred in the original and then shifted: (40 - 20) / 2 + 5 = 15 and
    // (30 - 10) / 2 + 4 = 14.
    EXPECT_EQ(s->getOffsetPosition(), Point(15, 14));
    EXPECT_EQ(s->getQuad().bl.vertices.x, 15.f);
    // The quad covers only the trimmed piece: its top is 14 + 10 = 24, not the content height of
    // 30.
    EXPECT_EQ(s->getQuad().tr.vertices.y, 24.f);
    EXPECT_TRUE(s->isFrameDisplayed(trimmed));
    // Same texture and origin, but one row taller, so the rect's size has to take part in the
    // comparison.
    EXPECT_FALSE(s->isFrameDisplayed(SpriteFrame::createWithTexture(t, Rect(0, 0, 20, 11))));

    SpriteFrame* copy = s->displayFrame();
    EXPECT_EQ(copy->getTexture(), t);
    EXPECT_EQ(copy->getRect(), Rect(0, 0, 20, 10));
    EXPECT_EQ(copy->getOffset(), Point(5, 4));
    EXPECT_EQ(copy->getOriginalSize(), Size(40, 30));
    // displayFrame() returns a separate object equal in content, so frames from it can't be
    // compared by pointer.
    EXPECT_NE(copy, trimmed);
}

TEST_F(SpriteTest, ReinitKeepsPlaceAndTreeButResetsThePicture)
{
    Texture* a = solid("a.png", kRed);
    Texture* b = solid("b.png", kGreen, 8, 8);
    Sprite* s = Sprite::createWithTexture(a);
    scene->addChild(s, 3, 77);
    Node* child = Node::create();
    s->addChild(child);
    // Every property from here on gets a value other than its default, so the checks can tell what
    // was kept from what was reset.
    s->setPosition(50, 60);
    s->setScale(2);
    s->setRotation(45);
    s->setFlipX(true);
    s->setColor(Color3B(1, 2, 3));
    s->setOpacity(9);
    s->setAnchorPoint(Point(0, 0));
    s->setBlendFunc(BlendFunc::additive());

    // Initialises a sprite that is already in the scene. Position, scale, rotation, tag, z order,
    // parent and children survive; texture, rect, flips, colour, opacity, anchor and blending
    // start over.
    ASSERT_TRUE(s->initWithTexture(b));
    EXPECT_EQ(s->getPosition(), Point(50, 60));
    EXPECT_EQ(s->getScale(), 2.f);
    EXPECT_EQ(s->getRotation(), 45.f);
    EXPECT_EQ(s->getTag(), 77);
    EXPECT_EQ(s->getZOrder(), 3);
    EXPECT_EQ(s->getParent(), scene);
    EXPECT_EQ(s->getChildrenCount(), 1u);
    EXPECT_EQ(s->getTexture(), b);
    EXPECT_EQ(s->getTextureRect(), Rect(0, 0, 8, 8));
    EXPECT_FALSE(s->isFlipX());
    EXPECT_EQ(s->getColor(), Color3B(255, 255, 255));
    EXPECT_EQ(s->getOpacity(), 255);
    EXPECT_EQ(s->getAnchorPoint(), Point(0.5f, 0.5f));
    EXPECT_EQ(s->getBlendFunc(), BlendFunc(BlendFunc::premultiplied()));
}

TEST_F(SpriteTest, VertexColourIsPremultipliedForPremultipliedTextures)
{
    Sprite* s = Sprite::createWithTexture(solid("a.png", kRed));
    s->setColor(Color3B(255, 128, 0));
    s->setOpacity(128);
    // Read straight after the setters with no draw between them, so the setters themselves must
    // update the quad.
    const Color4B c = s->getQuad().tl.colors;
    // Each channel is scaled by opacity / 255: 255 gives 128, 128 gives 64.25, stored as 64, and 0
    // stays 0.
    EXPECT_EQ(c, Color4B(128, 64, 0, 128));
}

// Failed lookups and loads report null or false, so callers have to check the result before using
// it.
TEST_F(SpriteTest, MissingThingsGiveNull)
{
    EXPECT_EQ(frames()->spriteFrameByName("no-such-frame"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no-such-frame"), nullptr);
    EXPECT_EQ(Sprite::create(dir.file("missing.png")), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_FALSE(frames()->addSpriteFramesWithFile(dir.file("missing.plist")));
    EXPECT_EQ(SpriteBatchNode::create(dir.file("missing.png")), nullptr);
}

// ---- frame cache and sheets ----------------------------------------------------------

namespace {

// Puts frame entries into a complete property list. Metadata lands beside the frames dictionary in
// the root, so it must be a whole key and value pair, or empty.
std::string plist(const std::string& frames, const std::string& metadata)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict><key>frames</key><dict>" +
           frames + "</dict>" + metadata + "</dict></plist>\n";
}

// With an empty texture name the key is left out altogether instead of being written with an empty
// value.
std::string meta(int format, const std::string& texture)
{
    std::string m = "<key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) + "</integer>";
    if (!texture.empty()) m += "<key>textureFileName</key><string>" + texture + "</string>";
    return m + "</dict>";
}

// Two frames in each format: "a" (0,0,16,16) untrimmed and "b" (16,0,20,32) trimmed from
// 24x36 with offset (1,-2). Format 0 mixes numbers written as numbers and as strings.
std::string sheet(int format, const std::string& p)
{
    // The prefix p keeps the names apart, because all four sheets are in the frame cache at the
    // same time.
    switch (format) {
    case 0:
        // Format 0 spells out every number under its own key. Frame b has a height of -36 for the
        // original picture, and the test expects 36, so the sign must be dropped.
        return plist("<key>" + p + "a</key><dict><key>x</key><integer>0</integer><key>y</key><integer>0</integer>"
                     "<key>width</key><integer>16</integer><key>height</key><integer>16</integer>"
                     "<key>offsetX</key><real>0</real><key>offsetY</key><real>0</real>"
                     "<key>originalWidth</key><integer>16</integer><key>originalHeight</key><integer>16</integer>"
                     "</dict><key>" + p + "b</key><dict><key>x</key><string>16</string><key>y</key><string>0</string>"
                     "<key>width</key><string>20</string><key>height</key><real>32</real>"
                     "<key>offsetX</key><string>1</string><key>offsetY</key><real>-2</real>"
                     "<key>originalWidth</key><integer>24</integer><key>originalHeight</key><integer>-36</integer>"
                     "</dict>",
                     "");  // no metadata: the texture is the plist's name with .png
    case 1:
    case 2: {
        // Only format 2 carries the rotated key; format 1 has to load without it.
        const std::string rotated = format == 2 ? "<key>rotated</key><false/>" : "";
        // Frame b's rect is written with extra spaces inside the braces, so the parser has to
        // accept both spellings.
        return plist("<key>" + p + "a</key><dict><key>frame</key><string>{{0,0},{16,16}}</string>"
                     "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{16,16}</string>" +
                         rotated + "</dict><key>" + p +
                         "b</key><dict><key>frame</key><string>{ {16, 0}, {20, 32} }</string>"
                         "<key>offset</key><string>{1,-2}</string><key>sourceSize</key><string>{24,36}</string>" +
                         rotated + "</dict>",
                     meta(format, "sheet.png"));
    }
    default:
        // Format 3 uses other key names and gives the sprite's size apart from its rect in the
        // texture.
        return plist("<key>" + p + "a</key><dict><key>spriteOffset</key><string>{0,0}</string>"
                     "<key>spriteSize</key><string>{16,16}</string><key>spriteSourceSize</key><string>{16,16}</string>"
                     "<key>textureRect</key><string>{{0,0},{16,16}}</string><key>textureRotated</key><false/></dict>"
                     "<key>" + p + "b</key><dict><key>spriteOffset</key><string>{1,-2}</string>"
                     "<key>spriteSize</key><string>{20,32}</string><key>spriteSourceSize</key><string>{24,36}</string>"
                     "<key>textureRect</key><string>{{16,0},{20,32}}</string><key>textureRotated</key><false/></dict>",
                     meta(3, "sheet.png"));
    }
}

}  // namespace

TEST_F(SpriteTest, SheetFormatsZeroToThreeGiveTheSameFrames)
{
    ASSERT_TRUE(writeSolidPNG(dir.file("sheet.png"), 64, 32, kRed));
    // Format 0 names no texture, so its picture must carry the plist's own base name.
    ASSERT_TRUE(writeSolidPNG(dir.file("format0.png"), 64, 32, kRed));
    for (int format = 0; format <= 3; ++format) {
        // Gives names such as f2_a and f2_b, which the removal check below relies on.
        const std::string prefix = "f" + std::to_string(format) + "_";
        const std::string file = dir.file("format" + std::to_string(format) + ".plist");
        ASSERT_NE(dir.write("format" + std::to_string(format) + ".plist", sheet(format, prefix)), "");
        ASSERT_TRUE(frames()->addSpriteFramesWithFile(file)) << format;
        SpriteFrame* a = frames()->spriteFrameByName(prefix + "a");
        SpriteFrame* b = frames()->spriteFrameByName(prefix + "b");
        ASSERT_TRUE(a && b) << format;
        EXPECT_EQ(a->getRect(), Rect(0, 0, 16, 16)) << format;
        EXPECT_EQ(a->getOriginalSize(), Size(16, 16)) << format;
        EXPECT_EQ(b->getRect(), Rect(16, 0, 20, 32)) << format;
        EXPECT_EQ(b->getOffset(), Point(1, -2)) << format;
        EXPECT_EQ(b->getOriginalSize(), Size(24, 36)) << format;
        EXPECT_FALSE(b->isRotated()) << format;
        ASSERT_NE(b->getTexture(), nullptr);
        // The texture's width is 64, so the sheet's picture itself was loaded, not just the frame
        // data.
        EXPECT_EQ(b->getTexture()->getPixelsWide(), 64) << format;
    }
    // Shares its texture with the sheets of formats 1 to 3 but is listed in no plist.
    SpriteFrame* own = SpriteFrame::createWithTexture(frames()->spriteFrameByName("f1_a")->getTexture(), Rect(1, 1, 2, 2));
    frames()->addSpriteFrame(own, "hand-made");

    // Removal must go by the names in the plist. Formats 1 and 3 and the hand-made frame use the
    // same texture, so removing by texture would take them too.
    frames()->removeSpriteFramesFromFile(dir.file("format2.plist"));
    EXPECT_EQ(frames()->spriteFrameByName("f2_a"), nullptr);
    EXPECT_EQ(frames()->spriteFrameByName("f2_b"), nullptr);
    for (const char* kept : {"f0_a", "f1_b", "f3_a", "hand-made"}) EXPECT_NE(frames()->spriteFrameByName(kept), nullptr) << kept;

    Sprite* s = Sprite::createWithSpriteFrameName("f3_b");
    ASSERT_NE(s, nullptr);
    // The size comes from the untrimmed 24x36, not from the 20x32 rect in the sheet.
    EXPECT_EQ(s->getContentSize(), Size(24, 36));
}

TEST_F(SpriteTest, AddFrameReplacesAndRemoveByName)
{
    Texture* t = solid("t.png", kRed, 32, 32);
    SpriteFrame* first = SpriteFrame::createWithTexture(t, Rect(0, 0, 4, 4));
    SpriteFrame* second = SpriteFrame::createWithTexture(t, Rect(4, 4, 4, 4));
    frames()->addSpriteFrame(first, "x");
    // Adding under a name already in use replaces the earlier frame instead of failing or keeping
    // the first.
    frames()->addSpriteFrame(second, "x");
    EXPECT_EQ(frames()->spriteFrameByName("x"), second);
    frames()->removeSpriteFrameByName("x");
    EXPECT_EQ(frames()->spriteFrameByName("x"), nullptr);
    frames()->removeSpriteFrameByName("x");  // absent: no-op
}

// A frame stored turned 90° clockwise draws upright.
TEST_F(SpriteTest, RotatedSheetFrameDrawsUpright)
{
    // The upright picture: 16x32, top half red with a blue top-left quarter, bottom half green.
    auto upright = [](int x, int y) { return y < 16 ? (x < 8 ? kBlue : kRed) : kGreen; };
    // In the sheet it is 32x16: sheet (x', y') shows upright (y', 31 - x').
    ASSERT_TRUE(writePNG(dir.file("rot.png"), 32, 16,
                                     [&](int x, int y) { return upright(y, 31 - x); }));
    // The frame's size is given upright, 16x32, although it takes up 32x16 pixels in the sheet.
    // The upright top-left pixel (0, 0) is stored at sheet (31, 0), the top-right corner.
    const std::string text =
        plist("<key>r</key><dict><key>frame</key><string>{{0,0},{16,32}}</string><key>offset</key>"
              "<string>{0,0}</string><key>sourceSize</key><string>{16,32}</string><key>rotated</key><true/></dict>",
              meta(2, "rot.png"));
    ASSERT_NE(dir.write("rot.plist", text), "");
    ASSERT_TRUE(frames()->addSpriteFramesWithFile(dir.file("rot.plist")));
    ASSERT_TRUE(frames()->spriteFrameByName("r")->isRotated());
    Sprite* s = Sprite::createWithSpriteFrameName("r");
    ASSERT_NE(s, nullptr);
    // Upright size again; 32x16 here would mean the turn had leaked into layout.
    EXPECT_EQ(s->getContentSize(), Size(16, 32));
    s->setPosition(320, 568);  // covers 312..328 x 552..584
    scene->addChild(s);
    step();
    // Three columns from the left edge at 312 and six rows below the top at 584, so inside the
    // blue quarter. With four points in three colours, a picture turned the wrong way or mirrored
    // can't pass.
    EXPECT_TRUE(pixelNear(Point(315, 578), kBlue));
    EXPECT_TRUE(pixelNear(Point(325, 578), kRed));
    EXPECT_TRUE(pixelNear(Point(315, 558), kGreen));
    EXPECT_TRUE(pixelNear(Point(325, 558), kGreen));
}

// ---- animations ----------------------------------------------------------------------

TEST_F(SpriteTest, AnimationDurationAndCache)
{
    Texture* t = solid("t.png", kRed, 32, 32);
    Array* list = Array::create();
    // Four 8x8 frames side by side, at x 0, 8, 16 and 24, just filling the 32-wide texture.
    for (int i = 0; i < 4; ++i) list->addObject(SpriteFrame::createWithTexture(t, Rect(float(i) * 8, 0, 8, 8)));
    Animation* walk = Animation::createWithSpriteFrames(list, 0.25f);
    EXPECT_EQ(walk->getFrames()->count(), 4u);
    // Four frames of one delay unit each at 0.25 s per unit, played once.
    EXPECT_FLOAT_EQ(walk->getDuration(), 1.0f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());

    // These frames carry their own delays, 1 and 3 units, so the second stays on screen three
    // times as long as the first.
    Array* weighted = Array::create();
    weighted->addObject(AnimationFrame::create(static_cast<SpriteFrame*>(list->objectAtIndex(0)), 1, nullptr));
    weighted->addObject(AnimationFrame::create(static_cast<SpriteFrame*>(list->objectAtIndex(1)), 3, nullptr));
    Animation* slow = Animation::create(weighted, 0.5f, 2);
    EXPECT_FLOAT_EQ(slow->getTotalDelayUnits(), 4.f);
    EXPECT_FLOAT_EQ(slow->getDuration(), 4.f);  // 4 units x 0.5 s x 2 loops
    slow->addSpriteFrame(static_cast<SpriteFrame*>(list->objectAtIndex(2)));
    // A plain sprite frame adds one delay unit, so the total is now 5 units x 0.5 s x 2 loops.
    EXPECT_FLOAT_EQ(slow->getDuration(), 5.f);

    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimation(walk, "loading");
    EXPECT_EQ(cache->animationByName("loading"), walk);
    EXPECT_EQ(cache->animationByName("loading2"), nullptr);
    // Reusing the name replaces the cached animation, as in the frame cache.
    cache->addAnimation(slow, "loading");
    EXPECT_EQ(cache->animationByName("loading"), slow);
    cache->removeAnimationByName("loading");
    EXPECT_EQ(cache->animationByName("loading"), nullptr);
}

// ---- batch nodes ---------------------------------------------------------------------

TEST_F(SpriteTest, BatchNodeTakesOnlySpritesOfItsTexture)
{
    Texture* t = solid("t.png", kRed);
    Texture* other = solid("o.png", kGreen);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(t);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTexture(), t);
    EXPECT_EQ(batch->getTextureAtlas()->getTexture(), t);

    // A batch draws everything with one texture, so a plain node and a sprite with another texture
    // are both turned away. The call reports nothing; only the child count shows it.
    batch->addChild(Node::create());
    batch->addChild(Sprite::createWithTexture(other));
    EXPECT_EQ(batch->getChildrenCount(), 0u);

    Sprite* s = Sprite::createWithTexture(t);
    batch->addChild(s);
    EXPECT_EQ(s->getBatchNode(), batch);
    EXPECT_EQ(s->getTextureAtlas(), batch->getTextureAtlas());
    // A batched sprite's own children follow the same rule and join the batch.
    s->addChild(Sprite::createWithTexture(other));
    EXPECT_EQ(s->getChildrenCount(), 0u);
    Sprite* grandchild = Sprite::createWithTexture(t);
    s->addChild(grandchild);
    EXPECT_EQ(grandchild->getBatchNode(), batch);

    // Keeps s alive for the checks below, since removal drops the batch's own reference to it.
    s->retain();
    batch->removeChild(s, true);
    EXPECT_EQ(s->getBatchNode(), nullptr);
    // Leaving the batch applies to the whole subtree: a grandchild still pointing at the batch
    // would never draw itself.
    EXPECT_EQ(grandchild->getBatchNode(), nullptr);
    EXPECT_EQ(s->getTextureAtlas(), nullptr);
    s->release();
}

TEST_F(SpriteTest, BatchDrawsItsSpritesInOnePassInChildOrder)
{
    // One white texture; tints tell the sprites apart.
    Texture* white = solid("w.png", Color4B(255, 255, 255, 255), 20, 20);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(white);
    // Child positions are relative to this point, so a is centred at (100, 100) and b at (200,
    // 100), each 20 units wide.
    batch->setPosition(100, 100);
    scene->addChild(batch);
    Sprite* a = Sprite::createWithTexture(white);
    Sprite* b = Sprite::createWithTexture(white);
    Sprite* hidden = Sprite::createWithTexture(white);
    a->setPosition(0, 0);
    a->setColor(Color3B(255, 0, 0));
    b->setPosition(100, 0);
    b->setColor(Color3B(0, 255, 0));
    hidden->setPosition(200, 0);
    batch->addChild(b, 1);  // added first, drawn after a
    batch->addChild(a, 0);
    batch->addChild(hidden);
    // Hidden after it has joined the batch, so visibility must be honoured when quads are
    // gathered, not only when a child is added.
    hidden->setVisible(false);
    Sprite* under = Sprite::createWithTexture(white);
    under->setPosition(20, 20);  // centred on b's upper-right corner
    under->setColor(Color3B(0, 0, 255));
    b->addChild(under, -1);  // z < 0: before b
    Sprite* over = Sprite::createWithTexture(white);
    over->setPosition(0, 0);  // centred on b's lower-left corner
    over->setScale(0.5f);
    b->addChild(over, 1);
    step();
    // Five sprites were added, yet everything visible goes out in a single draw call.
    EXPECT_EQ(drawCalls(), 1u);
    // a, b and b's two children; the hidden sprite takes no quad at all.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 4u);
    EXPECT_TRUE(pixelNear(Point(100, 100), kRed));    // a
    // b covers 190..210 x 90..110 and the z -1 sprite 200..220 x 100..120. This point lies in
    // both, so green proves that b was drawn later.
    EXPECT_TRUE(pixelNear(Point(205, 105), kGreen));  // b above the z -1 sprite
    EXPECT_TRUE(pixelNear(Point(215, 115), kBlue));   // the z -1 sprite outside b
    // At half scale the z 1 sprite covers 185..195 x 85..95, so this point lies in both it and b,
    // and white must win.
    EXPECT_TRUE(pixelNear(Point(192, 92), Color4B(255, 255, 255, 255)));  // the z 1 sprite over b
    EXPECT_TRUE(pixelNear(Point(300, 100), kBlack));  // hidden
    // Atlas indices follow the draw order: a first, then b's subtree with the z -1 child, b itself
    // and the z 1 child. The order of the addChild() calls does not matter.
    EXPECT_EQ(a->getAtlasIndex(), 0u);
    EXPECT_EQ(under->getAtlasIndex(), 1u);
    EXPECT_EQ(b->getAtlasIndex(), 2u);
    EXPECT_EQ(over->getAtlasIndex(), 3u);
    // Gathering the quads walks the tree read-only: the leaves get no child list.
    EXPECT_EQ(static_cast<const Node*>(a)->getChildren(), nullptr);
    // The cast selects the const getChildren(), so the check itself only reads the node.
    EXPECT_EQ(static_cast<const Node*>(over)->getChildren(), nullptr);
}

TEST_F(SpriteTest, BatchedSpriteDrawsOnlyThroughItsBatch)
{
    Texture* t = solid("t.png", kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(t);
    Sprite* s = Sprite::createWithTexture(t);
    batch->addChild(s);
    Renderer& r = Renderer::instance();
    // Sends off anything still queued, so the counts below start from zero.
    r.flush();
    s->visit();
    // A batched sprite queues nothing when visited itself; otherwise it would be drawn twice, once
    // alone and once by its batch.
    EXPECT_EQ(r.pendingQuads(), 0u);
    // Changes only the sprite's link. It stays in the batch's child list, which is why
    // batch->visit() finds it again once the link is restored.
    s->setBatchNode(nullptr);  // detached: draws itself
    s->visit();
    EXPECT_EQ(r.pendingQuads(), 1u);
    r.flush();
    s->setBatchNode(batch);
    s->visit();
    EXPECT_EQ(r.pendingQuads(), 0u);
    batch->visit();
    // The same sprite now arrives through the batch, exactly once.
    EXPECT_EQ(r.pendingQuads(), 1u);
    r.flush();
}

TEST_F(SpriteTest, TextureAtlasDrawsItsQuadsThroughTheRenderer)
{
    Texture* t = solid("t.png", kBlue, 4, 4);
    // A capacity of 1 forces the second quad below to make the atlas grow.
    TextureAtlas* atlas = TextureAtlas::createWithTexture(t, 1);
    QuadV3F_C4B_T2F q;
    const Color4B white(255, 255, 255, 255);
    // Texture v runs downwards, so the bottom corners get v = 1 and the top ones v = 0.
    q.bl = {{0, 0, 0}, white, {0, 1}};
    q.br = {{10, 0, 0}, white, {1, 1}};
    q.tl = {{0, 10, 0}, white, {0, 0}};
    q.tr = {{10, 10, 0}, white, {1, 0}};
    EXPECT_TRUE(atlas->insertQuad(q, 0));
    QuadV3F_C4B_T2F moved = q;
    // Shifts all four corners by 50, which makes this quad recognisable after the removal at the
    // end.
    for (V3F_C4B_T2F* v : {&moved.bl, &moved.br, &moved.tl, &moved.tr}) v->vertices.x += 50;
    EXPECT_TRUE(atlas->updateQuad(moved, 1));  // appends, growing past the capacity
    // Only an index up to the current count is accepted. With two quads stored, 5 would leave a
    // gap, so it is refused and the count stays at 2.
    EXPECT_FALSE(atlas->updateQuad(moved, 5));
    EXPECT_EQ(atlas->getTotalQuads(), 2u);
    EXPECT_GE(atlas->getCapacity(), 2u);
    Renderer& r = Renderer::instance();
    r.flush();
    atlas->drawNumberOfQuads(1, 1, nullptr, BlendFunc::premultiplied());  // no program: nothing
    EXPECT_EQ(r.pendingQuads(), 0u);
    atlas->drawQuads();
    // Drawing only queues the quads with the renderer; they stay pending until flush().
    EXPECT_EQ(r.pendingQuads(), 2u);
    r.flush();
    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(atlas->getTotalQuads(), 1u);
    // Removing the first quad moves the later one down to index 0, so its left edge is now 50.
    // Indices held from before a removal no longer match.
    EXPECT_EQ(atlas->getQuads()[0].bl.vertices.x, 50.f);
}
