// CCMenuExt's tap sound, and the small graphics classes: the scissor clipping node, the
// Gaussian filter and the mutable texture, the blur and resize actions, the demo layer.
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/sound/SoundManager.h"
#include "core/ui/CCMenuExt.h"
#include "core/ui/ClippingNode.h"
#include "core/ui/GaussianBlur.h"
#include "core/ui/HelloWorld.h"
#include "core/ui/MutableTexture2D.h"
#include "core/ui/ResizeAction.h"
#include "engine/actions/ActionEase.h"
#include "engine/base/Array.h"
#include "engine/data/FileUtils.h"
#include "engine/labels/LabelTTF.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sound/SoundEngine.h"
#include "engine/sprites/Sprite.h"
#include "support/EngineTest.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture.h"

using engine::Color4B;
using engine::Point;
using engine::Size;

namespace {

using Pixels = std::vector<uint8_t>;

// Wraps raw RGBA bytes in an autoreleased image, so the caller has nothing to release but must use
// or retain it before the pool drains.
engine::Image* imageOf(const Pixels& rgba, int w, int h)
{
    auto* image = new engine::Image();
    image->autorelease();
    EXPECT_TRUE(image->initWithRawData(rgba.data(), rgba.size(), w, h, 8, true, true));
    return image;
}

// ---- CCMenuExt -----------------------------------------------------------------------------

class MenuExtTest : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        // The sound engine owns the recording backend. The fixture keeps a plain pointer for
        // reading the recorded calls, valid as long as that backend stays installed.
        backend = static_cast<engine::RecordingSoundBackend*>(
            engine::SoundEngine::getInstance()->setBackend(std::make_unique<engine::RecordingSoundBackend>()));
        // Purging first gives each test a new manager, so neither a mute nor the time of the last
        // tap carries over. The tap effect must then be registered again.
        SoundManager::purgeInstance();
        SoundManager::getInstance()->setEffect("Sounds/button_cat_like1a.mp3", "button_cat_like1a", 0.25f, 0.0625f);
        engine::Scene* scene = engine::Scene::create();
        item = engine::MenuItem::create();
        // The size makes the item a real target: the tests count (320, 568) and (330, 560) as on
        // it and (100, 100) as beside it.
        item->setContentSize(Size(100, 100));
        item->setPosition(Point(320, 568));
        menu = CCMenuExt::create(item, nullptr);
        ASSERT_NE(menu, nullptr);
        scene->addChild(menu);
        director()->runWithScene(scene);
        step();
    }
    void TearDown() override
    {
        // The manager goes while the sound engine is still up, and the base class takes the rest
        // down afterwards.
        SoundManager::purgeInstance();
        EngineLogicTest::TearDown();
    }
    // Counts every effect played since set-up, not just the latest tap, so expected values add up
    // within a test.
    size_t taps() const { return backend->count("playEffect"); }
    // No frame runs between the two touches, so time passes only where a test calls step or run.
    void tapAt(Point p, int id = 1)
    {
        harness().touchBegin(id, p);
        harness().touchEnd(id, p);
    }

    // These pointers own nothing: the scene tree holds the menu and the item, and the sound engine
    // holds the backend.
    engine::RecordingSoundBackend* backend = nullptr;
    engine::MenuItem* item = nullptr;
    CCMenuExt* menu = nullptr;
};

TEST_F(MenuExtTest, TapOnAnItemPlaysTheTapSound)
{
    int activated = 0;
    // The target of a menu selector has to be an engine Object, so the count is passed in through
    // a pointer.
    struct Counter : engine::Object {
        int* n;
        void hit(engine::Object*) { ++*n; }
    };
    auto* counter = new Counter();
    counter->n = &activated;
    // The item is given its target while already in the menu, so the tap runs through the set-up
    // shared by all these tests.
    item->initWithTarget(counter, engine::sel(&Counter::hit));
    harness().touchBegin(1, Point(320, 568));
    // Sound and activation belong to different moments: the sound comes with the finger going
    // down, the callback with it lifting. Lifting must not add a second sound.
    EXPECT_EQ(taps(), 1u) << "on the touch's beginning";
    harness().touchEnd(1, Point(320, 568));
    EXPECT_EQ(taps(), 1u);
    EXPECT_EQ(activated, 1) << "the menu still works as the engine's";
    ASSERT_FALSE(backend->calls().empty());
    // The target has to live until the touch has ended, because that is when hit is called.
    counter->release();
}

TEST_F(MenuExtTest, NoSoundWithoutASelectableItem)
{
    struct Case {
        const char* what;
        bool enabled;
        bool visible;
        Point at;
    };
    const Case cases[] = {
        {"disabled", false, true, Point(320, 568)},
        {"invisible", true, false, Point(320, 568)},
        {"beside the item", true, true, Point(100, 100)},
    };
    // Both flags are set in each case, so a disabled item does not stay disabled for the next one.
    // The count runs on across cases, which means one stray sound also fails the cases after it.
    for (const Case& c : cases) {
        item->setEnabled(c.enabled);
        item->setVisible(c.visible);
        tapAt(c.at);
        EXPECT_EQ(taps(), 0u) << c.what;
        run(10);
    }
}

TEST_F(MenuExtTest, TapsInsideTheReplayIntervalPlayOnce)
{
    // The two steps are the only time that passes, so the test places the replay interval above
    // 0.03 s and no higher than 0.08 s.
    tapAt(Point(320, 568));
    step(0.03f);
    // A different spot on the same item shows that the interval goes by time and not by position.
    tapAt(Point(330, 560));
    EXPECT_EQ(taps(), 1u) << "0.03 s later";
    step(0.05f);
    tapAt(Point(320, 568));
    EXPECT_EQ(taps(), 2u) << "0.08 s after the first";
}

TEST_F(MenuExtTest, SecondFingerWhileOneIsDownIsSilent)
{
    harness().touchBegin(1, Point(320, 568));
    // Frames run between the two touches so that the replay interval is not what silences the
    // second finger.
    run(10);
    harness().touchBegin(2, Point(330, 570));
    EXPECT_EQ(taps(), 1u) << "the menu did not take the second touch";
    harness().touchEnd(2, Point(330, 570));
    harness().touchEnd(1, Point(320, 568));
}

TEST_F(MenuExtTest, MutedEffectsStaySilent)
{
    SoundManager::getInstance()->muteEffect();
    tapAt(Point(320, 568));
    EXPECT_EQ(taps(), 0u);
    // Reached even when the check above fails, because EXPECT does not leave the function.
    SoundManager::getInstance()->unMuteEffect();
}

TEST_F(MenuExtTest, FactoriesTakeListsAndArrays)
{
    engine::MenuItem* a = engine::MenuItem::create();
    engine::MenuItem* b = engine::MenuItem::create();
    // The list ends at nullptr, so leaving it out would make the call read past its arguments.
    CCMenuExt* fromList = CCMenuExt::create(a, b, nullptr);
    ASSERT_NE(fromList, nullptr);
    EXPECT_EQ(fromList->getChildrenCount(), 2u);
    EXPECT_TRUE(engine::AutoreleasePool::instance().contains(fromList));
    engine::Array* items = engine::Array::create(engine::MenuItem::create(), nullptr);
    CCMenuExt* fromArray = CCMenuExt::createWithArray(items);
    ASSERT_NE(fromArray, nullptr);
    EXPECT_EQ(fromArray->getChildrenCount(), 1u);
    // With the menu at the origin, item positions are the same as positions in the menu's parent.
    EXPECT_EQ(fromArray->getPosition(), Point(0, 0));
    // An empty list still gives a usable menu with no children, not a null pointer.
    CCMenuExt* empty = CCMenuExt::create(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
}

// ---- GaussianFilter ------------------------------------------------------------------------

Pixels randomPicture(int w, int h, unsigned seed, bool someTransparent)
{
    // A fixed seed makes the same picture on every run and platform, so a failure can be repeated.
    std::mt19937 rng(seed);
    Pixels p(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(rng() & 0xff);
    // Alpha zero occurs only when asked for, in about one pixel of five; a zero that came by
    // chance is raised to 1. Tests can therefore treat zero alpha as a deliberate hole, and a
    // picture made without the flag has none.
    for (size_t i = 3; i < p.size(); i += 4) {
        if (someTransparent && rng() % 5 == 0)
            p[i] = 0;
        else if (p[i] == 0)
            p[i] = 1;
    }
    return p;
}

TEST(GaussianFilterTest, RadiusZeroKeepsEveryVisiblePixel)
{
    const Pixels src = randomPicture(9, 7, 1, true);
    // The filler 0xcd differs from the expected zeros, so a transparent pixel that the filter
    // skipped without writing would show up.
    Pixels dst(src.size(), 0xcd);
    GaussianFilter(src.data(), dst.data(), engine::PixelFormat::RGBA8888, 9, 7, 0);
    for (size_t i = 0; i < src.size(); i += 4) {
        // Even at radius 0 this is not a plain copy: a pixel with zero alpha loses its colour
        // bytes too.
        if (src[i + 3] == 0) {
            EXPECT_EQ(Pixels(dst.begin() + i, dst.begin() + i + 4), Pixels(4, 0)) << i / 4;
        } else {
            EXPECT_EQ(Pixels(dst.begin() + i, dst.begin() + i + 4), Pixels(src.begin() + i, src.begin() + i + 4))
                << i / 4;
        }
    }
}

TEST(GaussianFilterTest, RadiusIsClampedTo248)
{
    const Pixels src = randomPicture(12, 5, 2, false);
    // The buffers compared with each other start with different contents where it matters: below
    // is filled with 7 and atZero with 0, so a negative radius that wrote nothing would not match.
    Pixels at248(src.size()), at500(src.size()), below(src.size(), 7), atZero(src.size());
    GaussianFilter(src.data(), at248.data(), engine::PixelFormat::RGBA8888, 12, 5, 248);
    GaussianFilter(src.data(), at500.data(), engine::PixelFormat::RGBA8888, 12, 5, 500);
    GaussianFilter(src.data(), below.data(), engine::PixelFormat::RGBA8888, 12, 5, -3);
    GaussianFilter(src.data(), atZero.data(), engine::PixelFormat::RGBA8888, 12, 5, 0);
    // The radius is limited at both ends: 500 acts as 248, and -3 acts as 0.
    EXPECT_EQ(at500, at248);
    EXPECT_EQ(below, atZero);
}

TEST(GaussianFilterTest, TransparentPixelsComeOutEmptyWhateverTheyHeld)
{
    Pixels src(5 * 5 * 4, 200);
    // Row 2, column 2 of a picture 5 wide starts at byte (2 * 5 + 2) * 4 = 48.
    const size_t centre = (2 * 5 + 2) * 4;
    src[centre + 0] = 255;
    src[centre + 1] = 10;
    src[centre + 2] = 99;
    src[centre + 3] = 0;
    Pixels dst(src.size());
    GaussianFilter(src.data(), dst.data(), engine::PixelFormat::RGBA8888, 5, 5, 3);
    // The blur of the opaque neighbours must not reach into the hole, so colour and alpha are both
    // zero.
    EXPECT_EQ(Pixels(dst.begin() + centre, dst.begin() + centre + 4), Pixels(4, 0));
    EXPECT_GT(dst[0 + 3], 0) << "the others stay visible";
}

TEST(GaussianFilterTest, FixedPointWeightsSpreadABrightPixel)
{
    // Radius 1: sigma 1/3, weights exp(-4.5), 1, exp(-4.5) scaled to 89, 8013, 89 of 8192.
    // Row [0, 255, 0]: across 3 and 249; down a one-row picture the column sums 8191 of 8192.
    const Pixels src = {0, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 255};
    Pixels dst(src.size());
    GaussianFilter(src.data(), dst.data(), engine::PixelFormat::RGBA8888, 3, 1, 1);
    // Results round to nearest: 89 * 255 / 8192 = 2.77 gives 3, and 8013 * 255 / 8192 = 249.4
    // gives 249. The column pass multiplies by 8191 / 8192, which takes 249 to 248.97 and back to
    // 249.
    EXPECT_EQ(int(dst[0]), 3);
    EXPECT_EQ(int(dst[4]), 249);
    EXPECT_EQ(int(dst[8]), 3);
    // Alpha is 255 across the row. The weights sum to 8191 and not 8192, but 255 * 8191 / 8192 =
    // 254.97 still rounds to 255, so an opaque picture stays opaque.
    EXPECT_EQ(int(dst[3]), 255);
    EXPECT_EQ(int(dst[7]), 255);
}

TEST(GaussianFilterTest, BlurIsSymmetricAndKeepsAFlatPicture)
{
    const int w = 15, h = 9;
    Pixels flat(size_t(w) * h * 4);
    for (size_t i = 0; i < flat.size(); i += 4) {
        flat[i] = 120;
        flat[i + 1] = 30;
        flat[i + 2] = 250;
        flat[i + 3] = 255;
    }
    Pixels out(flat.size());
    GaussianFilter(flat.data(), out.data(), engine::PixelFormat::RGBA8888, w, h, 6);
    // One step of difference is allowed because the integer weights need not add up to exactly
    // 8192.
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(int(out[i]), int(flat[i]), 1) << i;

    Pixels dot = flat;
    // Row 4, column 7 is the exact middle of a 15 by 9 picture. A radius of 2 stays clear of the
    // borders there, so edge handling cannot upset the symmetry.
    const size_t centre = (size_t(4) * w + 7) * 4;
    dot[centre] = 255;
    GaussianFilter(dot.data(), out.data(), engine::PixelFormat::RGBA8888, w, h, 2);
    EXPECT_EQ(out[centre - 4], out[centre + 4]) << "left and right alike";
    EXPECT_EQ(out[centre - size_t(w) * 4], out[centre + size_t(w) * 4]) << "above and below alike";
    // The neighbour must rise clearly above its flat 120, beyond the rounding step allowed
    // earlier, while the bright pixel loses some of its 255.
    EXPECT_GT(out[centre - 4], 121);
    EXPECT_LT(out[centre], 255);
}

TEST(GaussianFilterTest, OtherFormatsAreLeftAlone)
{
    const Pixels src = randomPicture(4, 4, 3, false);
    Pixels dst(src.size(), 0x5a);
    GaussianFilter(src.data(), dst.data(), engine::PixelFormat::RGB565, 4, 4, 2);
    // The filter returns without touching the output, so a caller passing another format must not
    // expect even a copy of the source.
    EXPECT_EQ(dst, Pixels(src.size(), 0x5a));
}

// ---- textures and actions on the GL context ------------------------------------------------

class GraphicsTest : public EngineTest {
protected:
    void TearDown() override
    {
        // The default format is global to the engine. Resetting it here covers a test that stops
        // at an assertion while it is changed, and it happens before the base class takes the
        // engine down.
        engine::Texture::setDefaultAlphaPixelFormat(engine::PixelFormat::RGBA8888);
        EngineTest::TearDown();
    }

    // Left half red, right half blue, opaque.
    static Pixels halves(int w, int h)
    {
        // Zero-filled, so green stays 0 and just the other three channels need writing.
        Pixels p(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* q = &p[(size_t(y) * w + x) * 4];
                q[0] = x < w / 2 ? 255 : 0;
                q[2] = x < w / 2 ? 0 : 255;
                q[3] = 255;
            }
        return p;
    }

    static engine::Scene* runScene()
    {
        // The scene is handed back before its first frame, so a test can add nodes and then step
        // once to draw them.
        engine::Scene* scene = engine::Scene::create();
        director()->runWithScene(scene);
        return scene;
    }
};

TEST_F(GraphicsTest, MutableTextureNeedsAnRgba8888Picture)
{
    const Pixels rgba = randomPicture(4, 4, 4, false);
    MutableTexture2D* texture = MutableTexture2D::createWithImage(imageOf(rgba, 4, 4));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelFormat(), engine::PixelFormat::RGBA8888);
    // The pixel buffer is memory that the blur can rewrite, so the texture has to have one from
    // the start.
    EXPECT_NE(texture->getPixelBuffer(), nullptr);
    EXPECT_TRUE(engine::AutoreleasePool::instance().contains(texture));

    // For a picture with alpha the upload format follows this global default, so the same bytes
    // that worked above are now refused.
    engine::Texture::setDefaultAlphaPixelFormat(engine::PixelFormat::RGB565);
    EXPECT_EQ(MutableTexture2D::createWithImage(imageOf(rgba, 4, 4)), nullptr) << "uploads as RGB565";
    engine::Texture::setDefaultAlphaPixelFormat(engine::PixelFormat::RGBA8888);

    // Three bytes per pixel and no alpha: such a picture uploads as RGB888 even though the default
    // is RGBA8888 again.
    const Pixels rgb(4 * 4 * 3, 90);
    auto* opaque = new engine::Image();
    opaque->autorelease();
    ASSERT_TRUE(opaque->initWithRawData(rgb.data(), rgb.size(), 4, 4, 8, false, false));
    EXPECT_EQ(MutableTexture2D::createWithImage(opaque), nullptr) << "uploads as RGB888";
    EXPECT_EQ(MutableTexture2D::createWithImage(nullptr), nullptr);
}

TEST_F(GraphicsTest, MutableTextureBlursAndRestoresItsPixels)
{
    const Pixels src = halves(16, 4);
    MutableTexture2D* texture = MutableTexture2D::createWithImage(imageOf(src, 16, 4));
    ASSERT_NE(texture, nullptr);
    texture->blur(4);
    // Running the filter directly on the same source gives the reference, so the test holds for
    // whatever the filter computes and checks just that blur applies it to the buffer.
    Pixels expected(src.size());
    GaussianFilter(src.data(), expected.data(), engine::PixelFormat::RGBA8888, 16, 4, 4);
    EXPECT_EQ(Pixels(texture->getPixelBuffer(), texture->getPixelBuffer() + src.size()), expected);
    EXPECT_EQ(Pixels(texture->getSourceImage()->getData(), texture->getSourceImage()->getData() + src.size()), src)
        << "the source stays unblurred";
    // Restoring is possible because blur reads from the untouched source image and writes to the
    // separate buffer.
    texture->restore();
    EXPECT_EQ(Pixels(texture->getPixelBuffer(), texture->getPixelBuffer() + src.size()), src);
}

TEST_F(GraphicsTest, BlurActionPutsABlurredCopyOnTheSprite)
{
    engine::Scene* scene = runScene();
    auto* original = new engine::Texture();
    const Pixels src = halves(32, 32);
    ASSERT_TRUE(original->initWithData(src.data(), engine::PixelFormat::RGBA8888, 32, 32, Size(32, 32)));
    engine::Sprite* sprite = engine::Sprite::createWithTexture(original);
    // The sprite is now the only holder of the original, which gives the later count of 1 its
    // meaning: once the sprite shows the copy, that one reference is the blur's.
    original->release();
    sprite->setPosition(Point(100, 100));
    scene->addChild(sprite);

    // The Ref keeps the action alive after it finishes and the action manager lets go of it; its
    // radius and texture are read after that.
    engine::Ref<GaussianBlur> blur(GaussianBlur::create(1.0f, 8, 0));  // from 0 to 8
    sprite->runAction(blur.get());
    // Two tiny steps start the action and run an update while the radius is still 0: 8 * 0.001 is
    // 0.008, which rounds to 0.
    step(0.001f);
    step(0.001f);
    ASSERT_NE(blur->getBlurTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture(), blur->getBlurTexture());
    EXPECT_EQ(original->retainCount(), 1u) << "the blur holds the old texture";
    EXPECT_EQ(blur->getCurrentRadius(), 0);
    // The sprite is 32 wide around x = 100, so the colours meet at 100 and this point is just on
    // the red side.
    EXPECT_TRUE(pixelNear(Point(100 - 1.5f, 100), Color4B(255, 0, 0, 255), 2)) << "sharp at radius 0";

    // Thirty frames of 1/60 s add 0.5 s to a 1 s action, so the radius is halfway from 0 to 8.
    run(30, 1.f / 60);  // half way
    EXPECT_EQ(blur->getCurrentRadius(), 4);
    // Forty more frames bring the total to about 1.17 s, past the end, where the radius must stop
    // at 8 and not run on.
    run(40, 1.f / 60);  // done
    EXPECT_EQ(blur->getCurrentRadius(), 8);
    EXPECT_EQ(sprite->getTexture(), blur->getBlurTexture()) << "the last blur stays after the end";
    step();
    const Color4B edge = harness().pixelAtDesign(Point(100 - 1.5f, 100));
    EXPECT_LT(int(edge.r), 250) << "red near the edge took in blue";
    EXPECT_GT(int(edge.b), 5);
}

TEST_F(GraphicsTest, BlurRoundsTheRadiusAndRestartsOnTheSameCopy)
{
    auto* original = new engine::Texture();
    const Pixels src = halves(8, 8);
    ASSERT_TRUE(original->initWithData(src.data(), engine::PixelFormat::RGBA8888, 8, 8, Size(8, 8)));
    engine::Sprite* sprite = engine::Sprite::createWithTexture(original);
    original->release();

    // The action is driven by hand through startWithTarget and update, so exact progress values
    // can be given without depending on frame times.
    GaussianBlur* blur = GaussianBlur::create(3, 0, 30);  // from 30 down to 0
    blur->startWithTarget(sprite);
    MutableTexture2D* copy = blur->getBlurTexture();
    ASSERT_NE(copy, nullptr);
    // After a start, -1 means that no radius has been applied yet, so the first update is seen as
    // a change even when it asks for radius 0.
    EXPECT_EQ(blur->getCurrentRadius(), -1);
    struct Case {
        float t;
        int radius;
    };
    // The radius is 30 - 30 * t, rounded to nearest: 0.49 gives 15.3 and so 15, 0.48 gives 15.6
    // and so 16. Cutting off the fraction would give 15 for both.
    for (const Case& c : {Case{0, 30}, Case{0.5f, 15}, Case{0.49f, 15}, Case{0.48f, 16}, Case{1, 0}}) {
        blur->update(c.t);
        EXPECT_EQ(blur->getCurrentRadius(), c.radius) << c.t;
    }
    blur->stop();
    // A repeated action starts again on the same target, so keeping the first copy avoids a new
    // texture on every round. The radius does go back to -1.
    blur->startWithTarget(sprite);
    EXPECT_EQ(blur->getBlurTexture(), copy) << "made on the first start only";
    EXPECT_EQ(blur->getCurrentRadius(), -1);

    engine::Node* notASprite = engine::Node::create();
    GaussianBlur* other = GaussianBlur::create(1, 5, 0);
    // A target that is not a sprite has no texture to copy. Start and update must then pass
    // without effect, and getBlurTexture stays null.
    other->startWithTarget(notASprite);
    other->update(1);
    EXPECT_EQ(other->getBlurTexture(), nullptr);
}

TEST_F(GraphicsTest, ResizeMovesChildrenWithTheSize)
{
    engine::Node* box = engine::Node::create();
    box->setContentSize(Size(100, 100));
    engine::Node* child = engine::Node::create();
    child->setPosition(Point(50, 50));
    box->addChild(child);
    // The target size comes before the starting size in the arguments, as in GaussianBlur::create,
    // where the end radius precedes the start radius.
    ResizeAction* resize = ResizeAction::create(1, Size(200, 50), Size(100, 100));
    resize->startWithTarget(box);
    resize->update(0.5f);
    // Halfway, the width is 100 + 100 / 2 = 150 and the height 100 - 50 / 2 = 75. The child keeps
    // its share of the box: 50 * 1.5 = 75 across and 50 * 0.75 = 37.5 up.
    EXPECT_EQ(box->getContentSize(), Size(150, 75));
    EXPECT_NEAR(child->getPositionX(), 75, 1e-4);
    EXPECT_NEAR(child->getPositionY(), 37.5f, 1e-4);
    resize->update(1);
    EXPECT_EQ(box->getContentSize(), Size(200, 50));
    // At the end the child is still in the middle of the 200 by 50 box, at (100, 25).
    EXPECT_NEAR(child->getPositionX(), 100, 1e-4);
    EXPECT_NEAR(child->getPositionY(), 25, 1e-4);
}

TEST_F(GraphicsTest, ResizeFromNothingLeavesChildrenWhereTheyAre)
{
    engine::Node* box = engine::Node::create();
    engine::Node* child = engine::Node::create();
    child->setPosition(Point(10, 20));
    box->addChild(child);
    ResizeAction* resize = ResizeAction::create(1, Size(200, 100), Size(0, 0));
    resize->startWithTarget(box);
    // The box is 0 by 0 at this point, so a child's share of it would mean dividing by zero. The
    // child has to keep its position while the box still grows, reaching 100 by 50 halfway.
    resize->update(0);
    EXPECT_EQ(child->getPosition(), Point(10, 20)) << "no proportion of a zero size";
    resize->update(0.5f);
    EXPECT_EQ(child->getPosition(), Point(10, 20));
    EXPECT_EQ(box->getContentSize(), Size(100, 50));
}

// ---- ClippingNode --------------------------------------------------------------------------

TEST_F(GraphicsTest, ClippingNodeDrawsOnlyInsideItsBox)
{
    engine::Scene* scene = runScene();
    ClippingNode* clip = ClippingNode::create();
    ASSERT_NE(clip, nullptr);
    // The box covers 100 to 300 across and 300 to 400 up in the scene.
    clip->setContentSize(Size(200, 100));
    clip->setPosition(Point(100, 300));
    engine::LayerColor* red = engine::LayerColor::create(Color4B(255, 0, 0, 255), 640, 1136);
    // The offset cancels the clip's own position, so the red layer fills the whole screen and the
    // clip alone decides where red is seen.
    red->setPosition(Point(-100, -300));
    clip->addChild(red);
    scene->addChild(clip);
    step();
    EXPECT_TRUE(rgbNear(Point(150, 350), {255, 0, 0}));
    // This point lies 10 inside the top right corner; the black probes at (150, 410) and (310,
    // 350) lie 10 beyond the top and right edges.
    EXPECT_TRUE(rgbNear(Point(290, 390), {255, 0, 0}));
    EXPECT_TRUE(rgbNear(Point(50, 350), {0, 0, 0}));
    EXPECT_TRUE(rgbNear(Point(150, 410), {0, 0, 0}));
    EXPECT_TRUE(rgbNear(Point(310, 350), {0, 0, 0}));
    engine::LayerColor* after = engine::LayerColor::create(Color4B(0, 255, 0, 255), 40, 40);
    after->setPosition(Point(10, 10));
    // Added after the clip and lying wholly outside its box, this square can appear only if the
    // scissor was switched off once the clip's children were drawn.
    scene->addChild(after);
    step();
    EXPECT_TRUE(rgbNear(Point(30, 30), {0, 255, 0})) << "the scissor is off again after the node";
}

TEST_F(GraphicsTest, NestedClipsMeetAndTheOuterOneComesBack)
{
    engine::Scene* scene = runScene();
    ClippingNode* outer = ClippingNode::create();
    outer->setContentSize(Size(300, 300));
    outer->setPosition(Point(100, 100));  // world 100..400
    scene->addChild(outer);

    ClippingNode* inner = ClippingNode::create();
    inner->setContentSize(Size(300, 300));
    inner->setPosition(Point(200, 200));  // world 300..600
    engine::LayerColor* red = engine::LayerColor::create(Color4B(255, 0, 0, 255), 640, 1136);
    // Positions add up through both clips: 100 + 200 - 300 = 0, so red again covers the whole
    // screen.
    red->setPosition(Point(-300, -300));
    inner->addChild(red);
    // The order values matter: the inner clip at 0 is drawn before green at 1, so green shows
    // which scissor is in force after the inner clip ends.
    outer->addChild(inner, 0);

    // Drawn after the inner clip, over world 0..640 x 0..250.
    engine::LayerColor* green = engine::LayerColor::create(Color4B(0, 255, 0, 255), 640, 250);
    green->setPosition(Point(-100, -100));
    outer->addChild(green, 1);
    step();

    // The boxes overlap from 300 to 400 on both axes. Red shows there and not at (450, 450), so
    // the inner clip narrows the outer one instead of replacing it.
    EXPECT_TRUE(rgbNear(Point(350, 350), {255, 0, 0})) << "inside both";
    EXPECT_TRUE(rgbNear(Point(450, 450), {0, 0, 0})) << "inside the inner box only";
    // This point is outside the inner box, so green here means the inner scissor is gone, while
    // black at (50, 150) means the outer one is back in force.
    EXPECT_TRUE(rgbNear(Point(150, 150), {0, 255, 0}));
    EXPECT_TRUE(rgbNear(Point(50, 150), {0, 0, 0})) << "the outer clip holds after the inner one";
    EXPECT_TRUE(rgbNear(Point(500, 200), {0, 0, 0}));
}

// ---- HelloWorld ----------------------------------------------------------------------------

TEST_F(GraphicsTest, HelloWorldBuildsItsLayerAndCloseEndsTheDirector)
{
    const std::string root = engine::FileUtils::getInstance()->getWritablePath() + "res/";
    // The layer loads its pictures while it is being built, so the root must be set and the files
    // written before HelloWorld::scene is called.
    engine::FileUtils::getInstance()->setResourceRoot(root);
    const Pixels button(40 * 30 * 4, 200);
    const Pixels picture = halves(64, 64);
    std::filesystem::create_directories(root);
    ASSERT_TRUE(engine::Image::writePNGFile(root + "CloseNormal.png", button.data(), 40, 30, 4));
    ASSERT_TRUE(engine::Image::writePNGFile(root + "CloseSelected.png", button.data(), 40, 30, 4));
    ASSERT_TRUE(engine::Image::writePNGFile(root + "HelloWorld.png", picture.data(), 64, 64, 4));

    engine::Scene* scene = HelloWorld::scene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    auto* layer = dynamic_cast<HelloWorld*>(scene->getChildren()->objectAtIndex(0));
    ASSERT_NE(layer, nullptr);
    // The count is fixed first so that the loop below, which sorts children by type, cannot hide
    // an extra one.
    ASSERT_EQ(layer->getChildrenCount(), 3u);

    CCMenuExt* menu = nullptr;
    engine::LabelTTF* label = nullptr;
    engine::Sprite* sprite = nullptr;
    for (engine::Object* o : *layer->getChildren()) {
        if (auto* m = dynamic_cast<CCMenuExt*>(o)) menu = m;
        else if (auto* l = dynamic_cast<engine::LabelTTF*>(o)) label = l;
        else if (auto* s = dynamic_cast<engine::Sprite*>(o)) sprite = s;
    }
    // Stops here if a child was not found, since the checks below follow all three pointers.
    ASSERT_TRUE(menu && label && sprite);
    EXPECT_EQ(menu->getZOrder(), 1);
    EXPECT_EQ(label->getZOrder(), 1);
    EXPECT_EQ(sprite->getZOrder(), 0);
    EXPECT_EQ(label->getString(), "Hello World");
    EXPECT_EQ(sprite->getPosition(), Point(100, 100));
    // One action is already running on the sprite before the scene is shown: the repeating blur.
    EXPECT_EQ(sprite->numberOfRunningActions(), 1u);
    auto* close = static_cast<engine::Node*>(menu->getChildren()->objectAtIndex(0));
    // The button picture is 40 by 30, so its centre sits half that size from the corner: 640 - 20
    // = 620 across and 15 up.
    EXPECT_EQ(close->getPosition(), Point(640 - 20, 15)) << "bottom-right corner";

    director()->runWithScene(scene);
    // 200 frames of 1/60 s are about 3.3 s, so the blur is started a second time on the same
    // sprite before the tap.
    run(200, 1.f / 60);  // past the first 3 s blur into the repeat
    harness().tap(1, Point(620, 15));
    // One more frame runs after the tap, so the request to end has been handled before it is
    // checked.
    step();
    EXPECT_TRUE(director()->isEnded());
}

TEST_F(GraphicsTest, HelloWorldWithoutItsPicturesStillBuilds)
{
    // This test writes no pictures, so the menu and the sprite cannot be built. The layer must
    // leave both out and carry on, because a scene without them is still expected.
    engine::Scene* scene = HelloWorld::scene();
    ASSERT_NE(scene, nullptr);
    auto* layer = static_cast<engine::Node*>(scene->getChildren()->objectAtIndex(0));
    EXPECT_EQ(layer->getChildrenCount(), 1u) << "only the label";
}

}  // namespace
