// Render textures: orientation, nesting, use inside and outside the draw pass, read-back,
// depth and stencil attachments, and background / foreground with a lost GL context.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/clipping/ClippingNode.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/events/NotificationCenter.h"
#include "engine/gl/GL.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Renderer.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/SceneTest.h"
#include "support/Textures.h"

using namespace engine;
using namespace testsupport;

namespace {

// Draws into render textures and checks the result twice over: as pixels read back from the
// target, where row 0 is the bottom, and as points on screen after step() has run a frame. Much of
// it is about GL state that begin() changes and end() must put back: framebuffer, viewport,
// projection, scissor, masks and clip. Two helper nodes do their rendering from inside draw(), so
// the target changes in the middle of a frame. The loss tests drop the context and then check both
// the old pixels and that new drawing still works.
class RenderTextureTest : public SceneTest {
protected:
    // Visits `node` into `rt` outside any frame.
    static void drawInto(RenderTexture* rt, Node* node)
    {
        rt->begin();
        node->visit();
        rt->end();
    }

    GLint boundFramebuffer() const
    {
        // Starts at -1 so that a query which writes nothing cannot pass for framebuffer 0.
        GLint fbo = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        return fbo;
    }

    TempDir dir;
};

// Draws into a render texture from inside its own draw, with sprites pending in the
// renderer's batch before and after it.
class DrawsIntoTexture : public Node {
public:
    static DrawsIntoTexture* create(RenderTexture* rt)
    {
        auto* n = new DrawsIntoTexture();
        n->init();
        n->m_rt = rt;
        n->autorelease();
        return n;
    }
    // The clear stands outside begin() and end(), so it has to reach the texture by itself.
    // begin() then keeps what is there: red covers the lower-left 10 x 10 and the rest stays blue.
    void draw() override
    {
        m_rt->clear(0, 0, 1, 1);
        m_rt->begin();
        rect(kRed, 0, 0, 10, 10)->visit();
        m_rt->end();
    }

private:
    Ref<RenderTexture> m_rt;
};

}  // namespace

TEST_F(RenderTextureTest, RedRectAtTheOriginIsTheBottomRowAndShowsUprightInItsSprite)
{
    RenderTexture* rt = RenderTexture::create(20, 20);
    ASSERT_NE(rt, nullptr);
    rt->beginWithClear(0, 0, 0, 0);
    rect(kRed, 0, 0, 10, 10)->visit();
    // The rectangle may still wait in the renderer's batch, and glReadPixels sees only what GL has
    // been given.
    Renderer::instance().flush();
    // Read back while bound: bottom row first.
    std::vector<uint8_t> bound(20 * 20 * 4);
    // Rows are packed without padding, so row y starts at byte y * 80. The alpha of the top row's
    // first pixel is byte 19 * 80 + 3 = 1523.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 20, 20, GL_RGBA, GL_UNSIGNED_BYTE, bound.data());
    rt->end();
    EXPECT_EQ(bound[0], 255);
    EXPECT_EQ(bound[3], 255);
    EXPECT_EQ(bound[(19 * 20) * 4 + 3], 0) << "the top row is empty";

    const Pixels p = readTarget(rt);
    // Ten columns of red are 0 to 9, so 9 and 10 lie on either side of the edge.
    for (int x : {0, 9}) EXPECT_TRUE(pixelIs(p, x, 0, kRed)) << x;
    EXPECT_TRUE(pixelIs(p, 10, 0, kClear));
    EXPECT_TRUE(pixelIs(p, 5, 15, kClear));

    // The render texture's own sprite is upright: red at the lower-left.
    Sprite* own = rt->getSprite();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isFlipY());
    own->setPosition(100, 100);
    scene->addChild(own);
    // A plain sprite of the texture shows it mirrored: red at the upper-left.
    Sprite* plain = Sprite::createWithTexture(rt->getTexture());
    plain->setPosition(300, 100);
    scene->addChild(plain);
    step();
    // The sprite covers 90 to 110 both ways. Unflipped rows put the red at 90 to 100 in x and y.
    // The plain sprite, centred on x 300, has texture row 0 at its top, so its red lies at y 100
    // to 110.
    EXPECT_TRUE(rgbNear(Point(95, 95), Color3B(255, 0, 0)));
    EXPECT_TRUE(rgbNear(Point(95, 105), Color3B(0, 0, 0)));
    EXPECT_TRUE(rgbNear(Point(295, 105), Color3B(255, 0, 0)));
    EXPECT_TRUE(rgbNear(Point(295, 95), Color3B(0, 0, 0)));
}

TEST_F(RenderTextureTest, NodeIsDrawnCentredOnTheRenderTexturesOrigin)
{
    RenderTexture* rt = RenderTexture::create(40, 20);
    rt->clear(0, 1, 0, 1);
    rt->setPosition(320, 568);
    scene->addChild(rt);
    step();
    // 40 x 20 around (320, 568) is x 300 to 340 and y 558 to 578. The first two points are just
    // inside opposite corners, the other two lie 2 points outside the left and top sides.
    EXPECT_TRUE(rgbNear(Point(301, 559), Color3B(0, 255, 0)));
    EXPECT_TRUE(rgbNear(Point(338, 576), Color3B(0, 255, 0)));
    EXPECT_TRUE(rgbNear(Point(298, 568), Color3B(0, 0, 0)));
    EXPECT_TRUE(rgbNear(Point(320, 580), Color3B(0, 0, 0)));
}

TEST_F(RenderTextureTest, NestedBeginEndKeepsEachDrawingInItsOwnTexture)
{
    scene->addChild(rect(kWhite, 0, 0, 50, 50));
    step();
    const Pixels screenBefore = readScreen();
    // The screen's framebuffer is asked for, not taken to be 0, and compared again after both
    // render textures have ended.
    const GLint screenFbo = boundFramebuffer();
    GLint viewportBefore[4];
    glGetIntegerv(GL_VIEWPORT, viewportBefore);
    const Mat4 projectionBefore = MatrixStack::instance().projection();
    // Depth is compared as well as the matrix: a push without its pop can leave an equal matrix on
    // top and would otherwise go unseen.
    const size_t depthBefore = MatrixStack::instance().depth(MatrixStack::kProjection);

    RenderTexture* a = RenderTexture::create(40, 40);
    RenderTexture* b = RenderTexture::create(20, 20);
    a->beginWithClear(0, 0, 0, 0);
    b->beginWithClear(0, 0, 0, 0);
    rect(kBlue, 0, 0, 10, 10)->visit();
    b->end();
    // Ending the inner target must bind the outer one again, not the screen, or the green
    // rectangle below would miss its texture.
    EXPECT_EQ(boundFramebuffer(), GLint(a->getFramebuffer()));
    rect(kGreen, 20, 20, 10, 10)->visit();
    a->end();

    EXPECT_EQ(boundFramebuffer(), screenFbo);
    GLint viewportAfter[4];
    glGetIntegerv(GL_VIEWPORT, viewportAfter);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewportAfter[i], viewportBefore[i]) << i;
    EXPECT_EQ(MatrixStack::instance().depth(MatrixStack::kProjection), depthBefore);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(MatrixStack::instance().projection().m[i], projectionBefore.m[i]);

    const Pixels pa = readTarget(a), pb = readTarget(b);
    EXPECT_TRUE(pixelIs(pb, 5, 5, kBlue));
    EXPECT_TRUE(pixelIs(pb, 15, 15, kClear));
    EXPECT_TRUE(pixelIs(pa, 25, 25, kGreen));
    EXPECT_TRUE(pixelIs(pa, 5, 5, kClear)) << "B's drawing stays out of A";
    EXPECT_EQ(readScreen().data, screenBefore.data) << "the screen is untouched";
}

TEST_F(RenderTextureTest, UseInsideASceneDrawLeavesTheScreenAsItWouldBe)
{
    // A design rect that does not fill the frame, so a viewport left behind would show.
    harness().setDesignSize(Size(640, 1000));
    Texture* t = solid(dir, "g.png", 20, 20, kGreen);
    RenderTexture* rt = RenderTexture::create(20, 20);
    auto place = [&](Node* n, float x, float y) {
        n->setPosition(x, y);
        scene->addChild(n);
    };
    place(Sprite::createWithTexture(t), 100, 100);  // pending in the batch when the node draws
    // The first sprite must reach the screen before the target changes, or it would land in the
    // texture. What follows is drawn with whatever viewport and projection end() leaves behind.
    scene->addChild(DrawsIntoTexture::create(rt));
    place(Sprite::createWithTexture(t), 200, 100);
    place(rect(kWhite, 300, 300, 30, 30), 300, 300);
    step();

    const Pixels p = readTarget(rt);
    EXPECT_TRUE(pixelIs(p, 5, 5, kRed));
    EXPECT_TRUE(pixelIs(p, 15, 15, kBlue));
    // Each sprite is 20 wide around x, so 9 points off is inside and 11 is outside. A wrong
    // viewport or projection would move or scale these edges.
    for (float x : {100.f, 200.f}) {
        EXPECT_TRUE(rgbNear(Point(x - 9, 91), Color3B(0, 255, 0))) << x;
        EXPECT_TRUE(rgbNear(Point(x + 9, 109), Color3B(0, 255, 0))) << x;
        EXPECT_TRUE(rgbNear(Point(x + 11, 100), Color3B(0, 0, 0))) << x;
    }
    EXPECT_TRUE(rgbNear(Point(301, 301), Color3B(255, 255, 255)));
    EXPECT_TRUE(rgbNear(Point(329, 329), Color3B(255, 255, 255)));
    EXPECT_TRUE(rgbNear(Point(331, 315), Color3B(0, 0, 0)));
    EXPECT_TRUE(rgbNear(Point(10, 10), Color3B(0, 0, 0))) << "nothing of the texture reaches the screen";
}

TEST_F(RenderTextureTest, BoundTextureUsesItsOwnOrthographicSpace)
{
    // The director's 3D projection does not apply; z -1000 fits; only the node's own transform counts.
    ASSERT_EQ(director()->getProjection(), Projection::k3D);
    RenderTexture* rt = RenderTexture::create(64, 32);
    Node* parent = Node::create();
    parent->setPosition(500, 500);
    LayerColor* deep = rect(kRed, 40, 8, 16, 16);
    deep->setVertexZ(-1000);
    parent->addChild(deep);
    rt->beginWithClear(0, 0, 0, 0);
    // Visiting the child directly leaves its parent's (500, 500) out. With it, the rectangle would
    // fall outside the 64 x 32 target.
    deep->visit();
    rt->end();
    const Pixels p = readTarget(rt);
    // 16 pixels from (40, 8) end at column 55 and row 23, so columns 39 and 56 are the first ones
    // outside.
    EXPECT_TRUE(pixelIs(p, 40, 8, kRed));
    EXPECT_TRUE(pixelIs(p, 55, 23, kRed));
    EXPECT_TRUE(pixelIs(p, 39, 8, kClear));
    EXPECT_TRUE(pixelIs(p, 56, 23, kClear));
}

TEST_F(RenderTextureTest, ScissorInPointsMapsOntoTheTexture)
{
    harness().setDesignSize(Size(320, 568));  // two pixels a point on screen
    RenderTexture* rt = RenderTexture::create(20, 20);
    rt->beginWithClear(0, 0, 0, 0);
    glEnable(GL_SCISSOR_TEST);
    // A point is one pixel in the texture, so the box covers pixels 2 to 6. Scaled as for the
    // screen it would start at 4 and pixel (2, 2) would stay empty.
    director()->getOpenGLView()->setScissorInPoints(2, 2, 5, 5);
    rect(kRed, 0, 0, 20, 20)->visit();
    // Must come before the scissor test goes off: a rectangle still in the batch would otherwise
    // be drawn later without the box.
    Renderer::instance().flush();
    glDisable(GL_SCISSOR_TEST);
    rt->end();
    const Pixels p = readTarget(rt);
    EXPECT_TRUE(pixelIs(p, 2, 2, kRed));
    EXPECT_TRUE(pixelIs(p, 6, 6, kRed));
    EXPECT_TRUE(pixelIs(p, 7, 7, kClear));
    EXPECT_TRUE(pixelIs(p, 1, 1, kClear));
    // After end() the view must be back on the screen, since this state decides how points become
    // pixels.
    EXPECT_FALSE(director()->getOpenGLView()->isOffscreenTargetBound());
}

TEST_F(RenderTextureTest, OuterScissorDoesNotCutTheTextureAndComesBack)
{
    RenderTexture* rt = RenderTexture::create(20, 20);
    glEnable(GL_SCISSOR_TEST);
    // glClear obeys the scissor box. If the box stayed in force while the texture is bound, only
    // pixel (0, 0) would turn green and the check at (15, 15) would fail.
    glScissor(0, 0, 1, 1);
    rt->beginWithClear(0, 1, 0, 1);
    rt->end();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // A width of 1 shows that the caller's box came back, not one sized for the 20 x 20 texture.
    EXPECT_EQ(box[2], 1);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_TRUE(pixelIs(readTarget(rt), 15, 15, kGreen));
}

TEST_F(RenderTextureTest, NewImageFlipChoosesTheRowOrder)
{
    RenderTexture* rt = RenderTexture::create(4, 3);
    rt->beginWithClear(0, 0, 1, 1);
    rect(kRed, 0, 0, 4, 1)->visit();
    rt->end();
    // Reads the first pixel of row y as it lies in memory, at four bytes a pixel. Row 0 is the
    // first one stored, whichever way up the image is.
    auto row = [](Image* img, int y) {
        const uint8_t* p = img->getData() + size_t(y) * size_t(img->getWidth()) * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    // The red is the lowest of three rows. Flipping stores the top row first, so red is row 2;
    // without it GL's order stays and red is row 0.
    Image* flipped = rt->newImage(true);
    Image* straight = rt->newImage(false);
    ASSERT_NE(flipped, nullptr);
    ASSERT_NE(straight, nullptr);
    EXPECT_EQ(flipped->getWidth(), 4);
    EXPECT_EQ(flipped->getHeight(), 3);
    EXPECT_TRUE(near(row(flipped, 2), kRed));
    EXPECT_TRUE(near(row(flipped, 0), kBlue));
    EXPECT_TRUE(near(row(straight, 0), kRed));
    EXPECT_TRUE(near(row(straight, 2), kBlue));

    // Read back through the image loader, the saved file must have the row order of the flipped
    // image.
    ASSERT_TRUE(rt->saveToFile("shot.png"));
    const std::string path = FileUtils::getInstance()->getWritablePath() + "shot.png";
    auto* loaded = new Image();
    ASSERT_TRUE(loaded->initWithImageFile(path));
    EXPECT_EQ(loaded->getHeight(), 3);
    EXPECT_TRUE(near(row(loaded, 2), kRed)) << "the file is upright: red at the bottom";
    loaded->release();
}

TEST_F(RenderTextureTest, ClearValuesAndMasksAreLeftAsTheyWere)
{
    RenderTexture* rt = RenderTexture::create(8, 8, PixelFormat::RGBA8888, kDepth24Stencil8);
    // glClear obeys the write masks, so clearing depth and stencil may need them opened for a
    // while. Unusual values are set here to show that they come back.
    glDepthMask(GL_FALSE);
    glStencilMask(0x0f);
    rt->beginWithClear(1, 0, 0, 1, 0.5f, 3);
    rt->end();
    rt->clearDepth(1);
    rt->clearStencil(0);
    GLfloat color[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    // Red is the telling component: the clear used 1 and it must be 0 again. Alpha is 1 in both
    // colours.
    EXPECT_FLOAT_EQ(color[0], 0);
    EXPECT_FLOAT_EQ(color[3], 1);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_FALSE(depthMask);
    GLint stencilMask = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    // Only the low eight bits are compared, as many as the stencil buffer has.
    EXPECT_EQ(stencilMask & 0xff, 0x0f);
    // Both masks are opened again before the read-back, so the narrowed ones do not stay on in the
    // context.
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    EXPECT_TRUE(pixelIs(readTarget(rt), 4, 4, kRed));
}

TEST_F(RenderTextureTest, PackedDepthStencilGivesEightStencilBitsWhileBound)
{
    RenderTexture* plain = RenderTexture::create(16, 16);
    RenderTexture* deep = RenderTexture::create(16, 16, PixelFormat::RGBA8888, kDepth24Stencil8);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->getDepthStencilFormat(), kDepth24Stencil8);
    EXPECT_NE(deep->getDepthRenderBuffer(), 0u);
    GLint stencil = -1, depth = -1;
    // GL_STENCIL_BITS and GL_DEPTH_BITS describe the framebuffer bound at the moment, so they are
    // asked for between begin() and end().
    deep->begin();
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    deep->end();
    EXPECT_EQ(stencil, 8);
    EXPECT_EQ(depth, 24);
    plain->begin();
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    plain->end();
    EXPECT_EQ(stencil, 0);
    EXPECT_EQ(plain->getDepthRenderBuffer(), 0u);
}

// With the depth test on, a target without a depth buffer keeps painter's order; with one,
// the nearer drawing wins.
TEST_F(RenderTextureTest, DepthTestNeedsTheDepthAttachment)
{
    director()->setProjection(Projection::k2D);
    director()->setDepthTest(true);
    // Without a depth buffer GL lets each fragment pass, so the blue drawn last stays on top. With
    // one, blue at z -10 fails against red at z 10.
    for (GLuint depthFormat : {0u, kDepth24Stencil8}) {
        RenderTexture* rt = RenderTexture::create(16, 16, PixelFormat::RGBA8888, depthFormat);
        LayerColor* nearer = rect(kRed, 0, 0, 16, 16);
        nearer->setVertexZ(10);
        LayerColor* farther = rect(kBlue, 0, 0, 16, 16);
        farther->setVertexZ(-10);
        // The last argument clears depth to 1, the far end of the range, so the first rectangle
        // passes the test.
        rt->beginWithClear(0, 0, 0, 0, 1);
        // The nearer one goes first on purpose. In the opposite order red would win with or
        // without a depth buffer, and the two cases could not be told apart.
        nearer->visit();
        farther->visit();
        rt->end();
        EXPECT_TRUE(pixelIs(readTarget(rt), 8, 8, depthFormat ? kRed : kBlue)) << depthFormat;
    }
}

TEST_F(RenderTextureTest, ExistsBeforeItIsInitialised)
{
    // Created by hand because create() would also initialise it. Until init succeeds the getters
    // give null, and begin() and end() bind nothing.
    auto* rt = new RenderTexture();
    EXPECT_FALSE(rt->isInitialized());
    EXPECT_EQ(rt->getSprite(), nullptr);
    EXPECT_EQ(rt->newImage(), nullptr);
    rt->begin();  // harmless
    EXPECT_FALSE(rt->isBound());
    rt->end();
    ASSERT_TRUE(rt->initWithWidthAndHeight(10, 6, PixelFormat::RGB888, 0));
    ASSERT_NE(rt->getSprite(), nullptr);
    EXPECT_EQ(rt->getPixelFormat(), PixelFormat::RGB888);
    EXPECT_EQ(rt->getTexture()->getPixelFormat(), PixelFormat::RGB888);
    EXPECT_EQ(rt->getTextureCopy(), nullptr);
    // Alpha 0 is asked for, but the format has no alpha to store, so the read-back still matches
    // an opaque red.
    rt->clear(1, 0, 0, 0);
    EXPECT_TRUE(pixelIs(readTarget(rt), 9, 5, kRed)) << "RGB reads back opaque";
    // A width of 0 is refused with false, also on an object that is already initialised.
    EXPECT_FALSE(rt->initWithWidthAndHeight(0, 6, PixelFormat::RGBA8888, 0));
    rt->release();
}

TEST_F(RenderTextureTest, TextureOutlivesTheRenderTextureAndStillReloads)
{
    Texture* t = nullptr;
    {
        RenderTexture* rt = RenderTexture::create(8, 8);
        rt->clear(0, 1, 0, 1);
        t = rt->getTexture();
        t->retain();
        // Nothing here retained the render texture, so the pool held its last reference. The
        // texture lives on through the retain above.
        AutoreleasePool::instance().drain();  // the render texture goes
    }
    EXPECT_TRUE(VolatileTextures::contains(t));
    ASSERT_TRUE(harness().loseContext());  // must not reach the dead render texture
    Sprite* s = Sprite::createWithTexture(t);
    s->setPosition(100, 100);
    scene->addChild(s);
    step();
    EXPECT_TRUE(rgbNear(Point(100, 100), Color3B(0, 0, 0))) << "re-created empty";
    scene->removeChild(s, true);
    t->release();
}

// One way of losing the context. The old pixels are expected back only when background is set and
// optedOut is not; in the other cases the texture returns empty but usable.
struct LossCase {
    const char* name;
    bool optedOut;
    bool background;  // the background event comes before the loss
};

class RenderTextureLoss : public RenderTextureTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(RenderTextureLoss, ForegroundAfterALostContext)
{
    const LossCase& c = GetParam();
    auto* rt = new RenderTexture();
    if (c.optedOut) {
        // Done before init, on a fresh object: the observers are there from construction, and init
        // must not add them again or the opted-out case would get its pixels back.
        NotificationCenter::getInstance()->removeObserver(rt, kEventComeToBackground);
        NotificationCenter::getInstance()->removeObserver(rt, kEventComeToForeground);
    }
    ASSERT_TRUE(rt->initWithWidthAndHeight(16, 16, PixelFormat::RGBA8888, kDepth24Stencil8));
    rt->beginWithClear(0, 0, 0, 0);
    rect(kRed, 0, 0, 8, 16)->visit();
    rt->end();
    Texture* texture = rt->getTexture();
    const GLuint oldName = texture->getName();
    Sprite* own = rt->getSprite();
    own->setPosition(100, 100);
    scene->addChild(own);

    // The pixels have to be saved while the context still exists, so this event must come before
    // the loss. Without it there is nothing to restore in the foreground.
    if (c.background) harness().enterBackground();
    ASSERT_TRUE(harness().loseContext());
    harness().enterForeground();
    // The Texture object stays the same and only its GL name changes, so the sprite already in the
    // scene goes on showing it.
    EXPECT_EQ(rt->getTexture(), texture);
    EXPECT_NE(texture->getName(), oldName);
    EXPECT_TRUE(VolatileTextures::contains(texture));

    const bool restored = !c.optedOut && c.background;
    Pixels p = readTarget(rt);
    // Red fills columns 0 to 7. Column 12 was cleared, so it is empty whether or not the pixels
    // were restored.
    EXPECT_TRUE(pixelIs(p, 2, 8, restored ? kRed : kClear));
    EXPECT_TRUE(pixelIs(p, 12, 8, kClear));
    step();
    // The sprite is 16 wide and starts at x 92, so x 94 is column 2 of the texture. The later
    // check at x 106 is column 14.
    EXPECT_TRUE(rgbNear(Point(94, 100), restored ? Color3B(255, 0, 0) : Color3B(0, 0, 0)));

    // Drawing into it goes on working: the framebuffer and depth-stencil buffer were rebuilt.
    rt->beginWithClear(0, 0, 1, 1, 1, 0);
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    // Green covers the right half of the new blue. Finding both shows that the clear and the
    // drawing each reached the rebuilt target.
    rect(kGreen, 8, 0, 8, 16)->visit();
    rt->end();
    EXPECT_EQ(stencil, 8);
    p = readTarget(rt);
    EXPECT_TRUE(pixelIs(p, 2, 8, kBlue));
    EXPECT_TRUE(pixelIs(p, 12, 8, kGreen));
    step();
    EXPECT_TRUE(rgbNear(Point(106, 100), Color3B(0, 255, 0)));
    scene->removeChild(own, true);
    rt->release();
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderTextureLoss,
                         ::testing::Values(LossCase{"DefaultRestoresItsPixels", false, true},
                                           LossCase{"OptedOutIsBlank", true, true},
                                           LossCase{"NoBackgroundEventIsBlank", false, false}),
                         [](const ::testing::TestParamInfo<LossCase>& i) { return std::string(i.param.name); });

TEST_F(RenderTextureTest, TakenOffTheReloadListItRebuildsWhenNextUsed)
{
    auto* rt = new RenderTexture();
    NotificationCenter::getInstance()->removeAllObservers(rt);
    ASSERT_TRUE(rt->initWithWidthAndHeight(8, 8, PixelFormat::RGBA8888, 0));
    // With neither observers nor a reload entry, no event rebuilds this texture. The
    // beginWithClear() after the loss has to notice that its GL objects are gone and make new
    // ones.
    VolatileTextures::remove(rt->getTexture());
    ASSERT_TRUE(harness().loseContext());
    rt->beginWithClear(1, 0, 0, 1);
    rt->end();
    EXPECT_TRUE(pixelIs(readTarget(rt), 4, 4, kRed));
    rt->release();
}

// A caller that registers an image of the pixels for the texture (as snapshot helpers do)
// gets them back after a loss; the render texture then only rebuilds its framebuffer.
TEST_F(RenderTextureTest, TextureRegisteredWithAnImageKeepsItsPixelsAcrossALoss)
{
    auto* rt = new RenderTexture();
    NotificationCenter::getInstance()->removeAllObservers(rt);
    ASSERT_TRUE(rt->initWithWidthAndHeight(8, 8, PixelFormat::RGBA8888, 0));
    rt->beginWithClear(0, 0, 0, 0);
    rect(kRed, 0, 0, 4, 8)->visit();
    rt->end();
    // Unflipped, because the picture is to be uploaded as it is and GL takes the bottom row first.
    VolatileTextures::addImage(rt->getTexture(), rt->newImage(false));
    ASSERT_TRUE(harness().loseContext());
    rt->begin();  // no clear
    // Blue covers only columns 4 to 7 of the lower four rows. Red at (1, 1) and the empty (6, 6)
    // must therefore come from the registered picture.
    rect(kBlue, 4, 0, 4, 4)->visit();
    rt->end();
    const Pixels p = readTarget(rt);
    EXPECT_TRUE(pixelIs(p, 1, 1, kRed));
    EXPECT_TRUE(pixelIs(p, 6, 1, kBlue));
    EXPECT_TRUE(pixelIs(p, 6, 6, kClear));
    rt->release();
}

namespace {

// Renders into its texture from inside a clipped draw; the texture has its own clip.
class ClippedSnapshot : public Node {
public:
    static ClippedSnapshot* create(RenderTexture* rt, Node* inner)
    {
        auto* n = new ClippedSnapshot();
        n->init();
        n->m_rt = rt;
        n->m_inner = inner;
        n->autorelease();
        return n;
    }
    // Runs while the outer clip's stencil test is on, so begin must suspend that test and end must
    // bring it back for the siblings drawn afterwards.
    void draw() override
    {
        // Clearing the stencil to 0 gives the inner clip an empty buffer to start from.
        m_rt->beginWithClear(0, 0, 0, 0, 1, 0);
        m_inner->visit();
        // If the outer test were still on, this rectangle could vanish. It lies at x 10 to 20, y 0
        // to 10, clear of the red half.
        rect(kBlue, 10, 0, 10, 10)->visit();  // not clipped at all
        m_rt->end();
    }

private:
    Ref<RenderTexture> m_rt;
    Ref<Node> m_inner;
};

}  // namespace

TEST_F(RenderTextureTest, OuterClipIsSuspendedWhileBound)
{
    // The inner clip needs stencil bits of its own, hence the packed depth-stencil format.
    RenderTexture* rt = RenderTexture::create(20, 20, PixelFormat::RGBA8888, kDepth24Stencil8);
    // Inside the texture: red where its own stencil (the left half) is.
    ClippingNode* innerClip = ClippingNode::create(rect(kWhite, 0, 0, 10, 20));
    innerClip->addChild(rect(kRed, 0, 0, 20, 20));
    // On screen: a clip whose stencil is far away from the snapshot node.
    ClippingNode* outerClip = ClippingNode::create(rect(kWhite, 400, 400, 50, 50));
    outerClip->addChild(ClippedSnapshot::create(rt, innerClip));
    // Larger than the clip on every side: it would cover 380 to 480 but may show only at 400 to
    // 450. So (420, 420) is green and (390, 390), inside the rectangle but outside the clip, stays
    // black.
    outerClip->addChild(rect(kGreen, 380, 380, 100, 100));
    scene->addChild(outerClip);
    step();
    const Pixels p = readTarget(rt);
    EXPECT_TRUE(pixelIs(p, 5, 10, kRed));
    EXPECT_TRUE(pixelIs(p, 15, 15, kClear));
    EXPECT_TRUE(pixelIs(p, 15, 5, kBlue));
    EXPECT_TRUE(rgbNear(Point(420, 420), Color3B(0, 255, 0))) << "the screen stays clipped after";
    EXPECT_TRUE(rgbNear(Point(390, 390), Color3B(0, 0, 0)));
    // -1 is the value with no clip open, so both the inner and the outer clip have closed their
    // layers.
    EXPECT_EQ(ClippingNode::getStencilLayer(), -1);
}
