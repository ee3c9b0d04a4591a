// Clipping to a stencil that lives elsewhere, colour filters over a node's shape, the
// two-texture mask, and the render texture the engine does not save around a pause.

#include <cmath>
#include <string>
#include <vector>

#include "engine/draw/DrawPrimitives.h"
#include "engine/events/NotificationCenter.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/ShaderCache.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/TextureCache.h"
#include "library/render/CCClippingNodeExt.h"
#include "library/render/CCColorFilterSprite.h"
#include "library/render/CCMask.h"
#include "library/render/CCRenderTextureExt.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/SceneTest.h"
#include "support/Textures.h"

using namespace engine;
using namespace tavishe;
using namespace testsupport;

namespace {

class ClipMaskTest : public SceneTest {};

// ---- clipping node -----------------------------------------------------------------------

class Hooks : public CCClippingNodeExtDelegate {
public:
    void clippingNodePreVisit(CCClippingNodeExt*) override { log.push_back("pre"); }
    void clippingNodePostVisit(CCClippingNodeExt*) override { log.push_back("post"); }
    std::vector<std::string> log;
};

// The parameter goes to setClear(): false runs the engine's clipping procedure, true the node's
// own clearing one. Both must give the same picture.
class ClipElsewhereTest : public ClipMaskTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClipElsewhereTest, ClipsToTheStencilsOnScreenPlace)
{
    // The stencil sits at (20, 20) in a holder at (100, 100): on screen 120 .. 170.
    Node* holder = Node::create();
    holder->setPosition(Point(100, 100));
    LayerColor* stencil = LayerColor::create(kRed, 50, 50);
    stencil->setPosition(Point(20, 20));
    holder->addChild(stencil);
    scene->addChild(holder);

    CCClippingNodeExt* clip = CCClippingNodeExt::create(stencil);
    // The stencil already hangs in the scene through holder and gets its enter and exit there;
    // forwarding them from the clip as well would send them twice.
    clip->noCallOnEnter();
    clip->setClear(GetParam());
    Hooks hooks;
    clip->setDelegate(&hooks);
    clip->addChild(LayerColor::create(kGreen));
    scene->addChild(clip);
    step();

    const Pixels screen = readScreen();
    // The green fill covers the window, so the clip alone decides where it shows. 125 and 165 lie
    // inside the stencil's 120 .. 170, while 115 and 175 are five points outside. Green over the
    // red stencil also shows that the clip is drawn after the holder.
    EXPECT_TRUE(rgbIs(screen, 125, 125, kGreen));
    EXPECT_TRUE(rgbIs(screen, 165, 165, kGreen));
    EXPECT_TRUE(rgbIs(screen, 115, 140, kBlack));
    EXPECT_TRUE(rgbIs(screen, 175, 140, kBlack));
    EXPECT_TRUE(rgbIs(screen, 300, 300, kBlack));
    EXPECT_EQ(stencil->getPosition(), Point(20, 20)) << "put back after the visit";
    EXPECT_EQ(hooks.log, (std::vector<std::string>{"pre", "post"}));
}

INSTANTIATE_TEST_SUITE_P(EngineAndOwnProcedure, ClipElsewhereTest, ::testing::Values(false, true));

TEST_F(ClipMaskTest, ClearingClipDropsWhatAnEarlierDrawLeftInItsStencilBit)
{
    // A stale bit 0 over the whole screen: the engine's procedure clears its layer by drawing,
    // the clearing one also wipes the buffer under its mask first. Both must clip alike.
    glEnable(GL_STENCIL_TEST);
    // glClear respects the stencil mask, so the low eight bits are opened first; with bit 0 masked
    // off, the stale 1 would not reach the buffer.
    glStencilMask(0xff);
    glClearStencil(1);
    glClear(GL_STENCIL_BUFFER_BIT);
    // The context remembers the clear value, so it goes back to 0 here; otherwise later clears
    // would fill the buffer with 1 again.
    glClearStencil(0);
    glDisable(GL_STENCIL_TEST);

    LayerColor* stencil = LayerColor::create(kRed, 10, 10);
    stencil->setPosition(Point(50, 50));
    CCClippingNodeExt* clip = CCClippingNodeExt::create(stencil);
    clip->setClear(true);
    clip->addChild(LayerColor::create(kGreen));
    scene->addChild(clip);
    step();
    const Pixels screen = readScreen();
    EXPECT_TRUE(rgbIs(screen, 55, 55, kGreen));
    EXPECT_TRUE(rgbIs(screen, 80, 80, kBlack));
}

// Makes the full-window layer clear that the clipping nodes draw land nowhere, as on a GPU where
// that drawn clear does not reach the stencil buffer; the primitives' own program comes back
// afterwards.
class DrawnLayerClearMisses {
public:
    // The original program is held before its cache entry is replaced, so that the destructor can
    // put it back. primitives::init() has to come last, since the primitives must pick up the
    // replacement from the cache.
    DrawnLayerClearMisses()
    {
        ShaderCache* cache = ShaderCache::getInstance();
        m_original = cache->programForKey(kShader_Position_uColor);
        auto* nowhere = new GLProgram();
        // The shader multiplies a_position by 0 and adds 2, so each vertex lands at (2, 2). That
        // is outside the -1 .. 1 clip range, and nothing reaches the stencil buffer or the screen.
        nowhere->setSources("attribute vec4 a_position;\n"
                            "void main() { gl_Position = vec4(a_position.xy * 0.0 + 2.0, 0.0, 1.0); }\n",
                            "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n");
        nowhere->addAttribute(kAttributeNamePosition, gl::kVertexAttrib_Position);
        cache->addProgram(nowhere, kShader_Position_uColor);
        nowhere->release();
        primitives::init();
    }
    ~DrawnLayerClearMisses()
    {
        // Puts the held program back under the same key and then lets the primitives fetch it
        // again, in the same order as the constructor.
        ShaderCache::getInstance()->addProgram(m_original.get(), kShader_Position_uColor);
        primitives::init();
    }

private:
    Ref<GLProgram> m_original;
};

// Two clipped panels on one screen: the first leaves its stencil bit set over its shape. Where
// the drawn layer clear misses, only the clearing procedure's wipe of its bit keeps the second
// panel from showing through the first one's shape. The engine's procedure, which clears by
// drawing alone, shows that the drawn clear really misses here.
TEST_F(ClipMaskTest, ClearingClipStartsFromACleanLayerWhereTheDrawnClearMisses)
{
    struct Case {
        bool clear;
        Color4B insideTheFirst;
    };
    // With the engine's procedure the second panel finds the first one's bit still set at 50 .. 60
    // and paints its blue fill there too, over the green. With the clearing one the bit is wiped
    // first and the green stays.
    for (const Case& c : {Case{false, kBlue}, Case{true, kGreen}}) {
        SCOPED_TRACE(c.clear ? "clearing procedure" : "engine procedure");
        scene->removeAllChildren();
        auto addPanel = [&](const Point& at, const Color4B& colour) {
            LayerColor* stencil = LayerColor::create(kRed, 10, 10);
            stencil->setPosition(at);
            CCClippingNodeExt* clip = CCClippingNodeExt::create(stencil);
            clip->setClear(c.clear);
            clip->addChild(LayerColor::create(colour));
            scene->addChild(clip);
        };
        addPanel(Point(50, 50), kGreen);
        addPanel(Point(200, 200), kBlue);
        {
            // The guard lives for just this frame; its end restores the program before the screen
            // is read and before the next case.
            DrawnLayerClearMisses misses;
            step();
        }
        const Pixels screen = readScreen();
        EXPECT_TRUE(rgbIs(screen, 55, 55, c.insideTheFirst));
        EXPECT_TRUE(rgbIs(screen, 205, 205, kBlue));
        EXPECT_TRUE(rgbIs(screen, 100, 100, kBlack));
    }
}

TEST_F(ClipMaskTest, InvertedClipShowsEverythingButTheStencil)
{
    LayerColor* stencil = LayerColor::create(kRed, 10, 10);
    stencil->setPosition(Point(50, 50));
    CCClippingNodeExt* clip = CCClippingNodeExt::create(stencil);
    clip->setClear(true);
    clip->setInverted(true);
    clip->addChild(LayerColor::create(kGreen));
    scene->addChild(clip);
    step();
    const Pixels screen = readScreen();
    EXPECT_TRUE(rgbIs(screen, 55, 55, kBlack));
    EXPECT_TRUE(rgbIs(screen, 80, 80, kGreen));
}

TEST_F(ClipMaskTest, EnterAndExitReachTheStencilUnlessAskedNotTo)
{
    // own has no parent, so its enter and exit can come from the clip alone: it runs while the
    // clip is in the scene and stops when the clip is removed.
    Node* own = Node::create();
    CCClippingNodeExt* forwarding = CCClippingNodeExt::create(own);
    scene->addChild(forwarding);
    EXPECT_TRUE(own->isRunning());
    EXPECT_FALSE(forwarding->getIsNotCallOnEnter());
    scene->removeChild(forwarding);
    EXPECT_FALSE(own->isRunning());

    Node* other = Node::create();
    CCClippingNodeExt* quiet = CCClippingNodeExt::create(other);
    quiet->noCallOnEnter();
    EXPECT_TRUE(quiet->getIsNotCallOnEnter());
    scene->addChild(quiet);
    EXPECT_FALSE(other->isRunning());
    // The test plays the part of the stencil's real parent and sends enter itself. Removing the
    // clip must leave the stencil running, so the matching exit is sent by hand at the end.
    other->onEnter();
    scene->removeChild(quiet);
    EXPECT_TRUE(other->isRunning()) << "its exit is not ours to send";
    other->onExit();
}

TEST_F(ClipMaskTest, ASpriteStencilInABatchIsDrawnAloneAndGoesBack)
{
    Texture* texture = solidTexture(20, 20, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* sprite = Sprite::createWithTexture(texture);
    Sprite* child = Sprite::createWithTexture(texture);
    sprite->setPosition(Point(100, 100));
    child->setPosition(Point(50, 10));  // on screen 130 .. 150 across, 90 .. 110 up
    sprite->addChild(child);
    batch->addChild(sprite);
    scene->addChild(batch);
    // One frame in the batch before clipping gives the atlas and index that are read next; after
    // the clipped frame they must be unchanged.
    step();
    TextureAtlas* atlas = sprite->getTextureAtlas();
    const unsigned index = sprite->getAtlasIndex();

    CCClippingNodeExt* clip = CCClippingNodeExt::create(sprite);
    clip->noCallOnEnter();
    clip->addChild(LayerColor::create(kGreen));
    scene->addChild(clip);
    step();

    const Pixels screen = readScreen();
    EXPECT_TRUE(rgbIs(screen, 100, 100, kGreen)) << "the sprite clips";
    // The batch paints the child red around its centre, (140, 100). Green there would mean that
    // the child had been drawn into the stencil along with its parent.
    EXPECT_TRUE(rgbIs(screen, 140, 100, kRed)) << "its child does not, and still shows through the batch";
    EXPECT_TRUE(rgbIs(screen, 200, 200, kBlack));
    EXPECT_EQ(sprite->getBatchNode(), batch);
    EXPECT_EQ(sprite->getTextureAtlas(), atlas);
    EXPECT_EQ(sprite->getAtlasIndex(), index);
    EXPECT_EQ(sprite->getChildrenCount(), 1u);
    EXPECT_EQ(child->getParent(), sprite);
    EXPECT_EQ(child->getBatchNode(), batch);
}

// ---- colour filter -----------------------------------------------------------------------

class ColorFilterTest : public ClipMaskTest {
protected:
    // A 20 x 20 sprite whose left half is clear, scaled by 2 at (200, 200): its right half
    // covers 200 .. 220 across and 180 .. 220 up.
    void SetUp() override
    {
        ClipMaskTest::SetUp();
        // source is not added to the scene but just handed to the filter, which uses it as the
        // shape. The tests go on using the pointer after frames have run, so something other than
        // the scene has to keep it alive.
        source = Sprite::createWithTexture(makeTexture(20, 20, [](int x, int) { return x < 10 ? kClear : kRed; }));
        source->setScale(2);
        source->setPosition(Point(200, 200));
        filter = CCColorFilterSprite::create(source, kBlue);
        ASSERT_NE(filter, nullptr);
        scene->addChild(filter);
        step();
    }

    Sprite* source = nullptr;
    CCColorFilterSprite* filter = nullptr;
};

TEST_F(ColorFilterTest, CoversTheOpaquePixelsOfTheScaledNode)
{
    const Pixels screen = readScreen();
    // The 20 x 20 texture at scale 2 covers 40 x 40 points centred on (200, 200), so the opaque
    // half ends at 220: 218 is covered and 223 is not.
    EXPECT_TRUE(rgbIs(screen, 205, 200, kBlue));
    EXPECT_TRUE(rgbIs(screen, 218, 218, kBlue)) << "twice the texture size";
    EXPECT_TRUE(rgbIs(screen, 218, 182, kBlue));
    EXPECT_TRUE(rgbIs(screen, 195, 200, kBlack)) << "the clear half";
    EXPECT_TRUE(rgbIs(screen, 223, 200, kBlack));
    EXPECT_EQ(filter->getContentSize(), Size(40, 40));
    EXPECT_EQ(filter->getPosition(), Point(200, 200));
    EXPECT_EQ(filter->getAnchorPoint(), Point(0.5f, 0.5f));
    EXPECT_EQ(filter->getChildByTag(CCColorFilterSprite::kClipperTag), filter->getClipper());
}

TEST_F(ColorFilterTest, PositionMovesBothAndPositionXOnlyTheColour)
{
    filter->setPosition(Point(300, 300));
    EXPECT_EQ(source->getPosition(), Point(300, 300));
    step();
    EXPECT_TRUE(rgbIs(readScreen(), 305, 300, kBlue));

    filter->setPositionX(100);
    EXPECT_EQ(filter->getPosition(), Point(100, 300));
    EXPECT_EQ(source->getPosition(), Point(300, 300));
    step();
    // The colour now lies 80 .. 120 across, the shape at 300 .. 320: nothing overlaps.
    const Pixels screen = readScreen();
    EXPECT_TRUE(rgbIs(screen, 305, 300, kBlack));
    EXPECT_TRUE(rgbIs(screen, 105, 300, kBlack));
}

TEST_F(ColorFilterTest, ScaleGoesToTheColourAndThenTheSource)
{
    // The source's own scale of 2 is replaced, not multiplied: it becomes 0.5 and not 1. Skew, in
    // contrast, stays on the filter.
    filter->setScale(0.5f);
    EXPECT_FLOAT_EQ(filter->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(source->getScaleX(), 0.5f);
    filter->setSkewX(10);
    EXPECT_FLOAT_EQ(filter->getSkewX(), 10);
    EXPECT_FLOAT_EQ(source->getSkewX(), 0);
}

TEST_F(ColorFilterTest, ColourAndOpacityAreTheLayers)
{
    filter->setColor(Color3B(0, 255, 0));
    filter->setOpacity(128);
    EXPECT_EQ(filter->getColorLayer()->getColor(), Color3B(0, 255, 0));
    EXPECT_EQ(filter->getDisplayedOpacity(), 128);
    step();
    // Full green at opacity 128 over black comes to 255 * 128 / 255 = 128.
    EXPECT_TRUE(rgbIs(readScreen(), 205, 200, Color4B(0, 128, 0, 255)));
}

// ---- mask --------------------------------------------------------------------------------

class MaskTest : public ClipMaskTest {
protected:
    // A 64 x 64 disc of radius 24 whose edge fades over 4 pixels; a photo red above, green below.
    static Texture* disc()
    {
        return makeTexture(64, 64, [](int x, int y) {
            // d runs from the pixel's centre to the middle of the texture. The alpha is 1 up to d
            // = 22, one half at 24 and 0 from 26 on; adding 0.5 before the cast rounds it, so one
            // half becomes 128. The colour channels equal the alpha, which makes the disc white
            // already multiplied by its alpha.
            const float d = std::hypot(float(x) + 0.5f - 32, float(y) + 0.5f - 32);
            const uint8_t a = uint8_t(std::max(0.f, std::min(1.f, (26 - d) / 4)) * 255 + 0.5f);
            return Color4B(a, a, a, a);
        }, true);
    }
    static Texture* photo()
    {
        return makeTexture(64, 64, [](int, int y) { return y < 32 ? kRed : kGreen; });
    }
    void expectMasked(Point centre)
    {
        // The mask reaches 32 points to each side of centre. The corner probe at (-30, -30) is
        // about 42 points out and the side probe 29, both past 26, where the disc ends.
        const Pixels screen = readScreen();
        const int cx = int(centre.x), cy = int(centre.y);
        EXPECT_TRUE(rgbIs(screen, cx, cy + 15, kRed)) << "the photo's top at the top";
        EXPECT_TRUE(rgbIs(screen, cx, cy - 15, kGreen));
        EXPECT_TRUE(rgbIs(screen, cx - 30, cy - 30, kBlack)) << "outside the disc";
        EXPECT_TRUE(rgbIs(screen, cx + 29, cy, kBlack));
        // The soft edge: partly green over black.
        const Color4B edge = screen.at(cx, cy - 25);
        // The centre of this pixel is about 24.5 points from the middle, so the alpha is near (26
        // - 24.5) / 4 = 0.37 and green should be about 95. The wide bounds leave room for small
        // sampling differences; red must be 0 because the lower half of the photo is green.
        EXPECT_GT(edge.g, 20);
        EXPECT_LT(edge.g, 235);
        EXPECT_EQ(edge.r, 0);
    }
};

TEST_F(MaskTest, ThePhotoShowsOnlyInsideTheDiscWithItsSoftEdge)
{
    CCMask* mask = CCMask::create(Sprite::createWithTexture(disc()), Sprite::createWithTexture(photo()));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->getContentSize(), Size(64, 64));
    // GL gives -1 for a uniform it cannot find, so 0 or more shows that both were found in the
    // linked program.
    EXPECT_GE(mask->getTextureLocation(), 0);
    EXPECT_GE(mask->getMaskLocation(), 0);
    mask->setPosition(Point(200, 200));
    scene->addChild(mask);
    step();
    expectMasked(Point(200, 200));
}

TEST_F(MaskTest, TwoTexturesAndAFrameMakeTheSameMask)
{
    auto* byTextures = new CCMask();
    ASSERT_TRUE(byTextures->initWith2Texture(disc(), photo()));
    byTextures->autorelease();
    byTextures->setPosition(Point(150, 400));
    scene->addChild(byTextures);

    Texture* shape = disc();
    auto* byFrame = new CCMask();
    // The frame spans the whole 64 x 64 texture, so it must give the same result as the plain
    // texture above.
    ASSERT_TRUE(byFrame->initWithMaskSpriteFrame(SpriteFrame::createWithTexture(shape, Rect(0, 0, 64, 64)), photo()));
    byFrame->autorelease();
    byFrame->setPosition(Point(400, 400));
    scene->addChild(byFrame);
    step();
    expectMasked(Point(150, 400));
    expectMasked(Point(400, 400));
}

TEST_F(MaskTest, ChangingThePictureRendersItAgain)
{
    CCMask* mask = CCMask::create(Sprite::createWithTexture(disc()), Sprite::createWithTexture(photo()));
    mask->setPosition(Point(200, 200));
    scene->addChild(mask);
    // The mask was built with the photo, and the two probes below lie in its red and its green
    // half, so blue at both shows that the new picture has taken its place.
    mask->changeObject(Sprite::createWithTexture(solidTexture(64, 64, kBlue)));
    step();
    const Pixels screen = readScreen();
    EXPECT_TRUE(rgbIs(screen, 200, 215, kBlue));
    EXPECT_TRUE(rgbIs(screen, 200, 185, kBlue));
    EXPECT_FALSE(mask->getSprite()->isFlipY()) << "the picture's own flip comes back";
}

TEST_F(MaskTest, AMaskComesBackAfterAContextLoss)
{
    CCMask* mask = CCMask::create(Sprite::createWithTexture(disc()), Sprite::createWithTexture(photo()));
    mask->setPosition(Point(200, 200));
    scene->addChild(mask);
    step();
    ASSERT_TRUE(harness().loseContext());
    AutoreleasePool::instance().drain();  // the render textures behind it are long gone
    EXPECT_EQ(mask->getShaderProgram(), MaskShaderCreator::getProgram());
    EXPECT_TRUE(MaskShaderCreator::getProgram()->isLinked());
    EXPECT_GE(mask->getTextureLocation(), 0);
    EXPECT_GE(mask->getMaskLocation(), 0);
    step();
    expectMasked(Point(200, 200));
}

// ---- render texture without save and restore --------------------------------------------

TEST_F(ClipMaskTest, RenderTextureExtIgnoresPausesAndRendersAgainAfterAReset)
{
    CCRenderTextureExt* rt = CCRenderTextureExt::create(8, 8);
    ASSERT_NE(rt, nullptr);
    NotificationCenter* nc = NotificationCenter::getInstance();
    EXPECT_FALSE(nc->isObserving(rt, kEventComeToBackground));
    EXPECT_FALSE(nc->isObserving(rt, kEventComeToForeground));
    EXPECT_EQ(rt->getTexture(), rt->getSprite()->getTexture());
    EXPECT_EQ(rt->getTextureCopy(), nullptr);
    // Red goes in before the loss, so the green read at the end has to come from the second
    // rendering.
    rt->clear(1, 0, 0, 1);

    ASSERT_TRUE(harness().loseContext());
    rt->reset();
    // After reset() the texture is not registered for reloading and the framebuffer name is 0, so
    // the following beginWithClear() has to set up a usable target again.
    EXPECT_FALSE(VolatileTextures::contains(rt->getTexture()));
    EXPECT_EQ(rt->getFramebuffer(), 0u);
    rt->beginWithClear(0, 1, 0, 1);
    rt->end();
    const Pixels pixels = readTarget(rt);
    EXPECT_TRUE(pixelIs(pixels, 3, 3, kGreen));
}

}  // namespace
