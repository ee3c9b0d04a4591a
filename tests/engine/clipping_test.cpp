// The clipping node: sprite and polygon stencils, inverted and alpha-threshold forms, nesting,
// surfaces without stencil bits, render-texture targets and a lost GL context.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/clipping/ClippingNode.h"
#include "engine/draw/DrawNode.h"
#include "engine/gl/GL.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/ShaderCache.h"
#include "engine/nodes/Scene.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sprites/Sprite.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/SceneTest.h"
#include "support/Textures.h"

using namespace engine;
using namespace testsupport;

namespace {

// The helpers take their offsets from this point, which is also where the clipping nodes are
// placed.
const Point kCentre(320, 568);

class ClippingTest : public PendingSceneTest {
protected:
    void TearDown() override
    {
        // The override is static and would carry over into later tests, so the values 2 and 0 that
        // some tests set are replaced by -1 here.
        ClippingNode::setStencilBitsForTests(-1);
        PendingSceneTest::TearDown();
    }

    // White disc of radius 45 in a 100 x 100 image, transparent around it.
    Sprite* circle()
    {
        Texture* t = texture(dir, "circle.png", 100, 100, [](int x, int y) {
            // Pixel columns and rows run from 0 to 99, so the middle lies at 49.5 and the disc is
            // symmetric.
            const float dx = x - 49.5f, dy = y - 49.5f;
            return dx * dx + dy * dy < 45 * 45 ? kWhite : kClear;
        });
        return Sprite::createWithTexture(t);
    }
    // Axis-aligned rect polygon in a draw node.
    static DrawNode* box(float x, float y, float w, float h)
    {
        DrawNode* d = DrawNode::create();
        // The corners go round the rect in order; the outline has width 0, so the filled area is
        // exactly the given size.
        const Point v[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        d->drawPolygon(v, 4, Color4F(1, 1, 1, 1), 0, Color4F());
        return d;
    }
    // A green 100 x 100 picture centred on the clipping node's origin.
    Sprite* picture() { return Sprite::createWithTexture(solid(dir, "green.png", 100, 100, kGreen)); }

    // The picture spans offsets -50 to 50 on both axes. The stencil may be null, and the returned
    // node is held by the scene.
    ClippingNode* clipAtCentre(Node* stencil)
    {
        ClippingNode* clip = ClippingNode::create(stencil);
        clip->setPosition(kCentre);
        clip->addChild(picture());
        scene->addChild(clip);
        return clip;
    }

    ::testing::AssertionResult green(Point offset) { return rgbNear(kCentre + offset, Color3B(0, 255, 0)); }
    ::testing::AssertionResult black(Point offset) { return rgbNear(kCentre + offset, Color3B(0, 0, 0)); }

    TempDir dir;
};

// Logs the lifecycle calls it gets.
class LoggingNode : public Node {
public:
    static LoggingNode* create()
    {
        auto* n = new LoggingNode();
        n->init();
        n->autorelease();
        return n;
    }
    // The base call comes first in each of these overrides, so the running state has been updated
    // by the time the log grows.
    void onEnter() override { Node::onEnter(); log += "enter "; }
    void onEnterTransitionDidFinish() override { Node::onEnterTransitionDidFinish(); log += "entered "; }
    void onExitTransitionDidStart() override { Node::onExitTransitionDidStart(); log += "exiting "; }
    void onExit() override { Node::onExit(); log += "exit "; }
    std::string log;
};

}  // namespace

// One row of the stencil test; name becomes the readable ending of the test's name.
struct StencilCase {
    const char* name;
    bool sprite;  // circle sprite with an alpha test, else a polygon (a diamond)
    bool inverted;
};

class ClippingStencil : public ClippingTest, public ::testing::WithParamInterface<StencilCase> {};

TEST_P(ClippingStencil, PictureShowsOnlyWhereTheStencilIs)
{
    const StencilCase& c = GetParam();
    Node* stencil;
    if (c.sprite) {
        stencil = circle();
    } else {
        DrawNode* diamond = DrawNode::create();
        // The diamond covers |x| + |y| up to 45. The offset (30, 0) is inside both it and the
        // disc, and (40, 40) is outside both, about 57 from the centre, so the same sample points
        // serve both shapes.
        const Point v[4] = {{0, -45}, {45, 0}, {0, 45}, {-45, 0}};
        diamond->drawPolygon(v, 4, Color4F(1, 1, 1, 1), 0, Color4F());
        stencil = diamond;
    }
    ClippingNode* clip = clipAtCentre(stencil);
    clip->setInverted(c.inverted);
    // Without an alpha test the sprite's whole square would clip in, transparent corners included,
    // and the corner samples would be wrong.
    if (c.sprite) clip->setAlphaThreshold(0.5f);
    step();
    // Inside the shape, in the picture's corner (outside the shape), outside the picture.
    EXPECT_TRUE(c.inverted ? black(Point()) : green(Point())) << "centre";
    EXPECT_TRUE(c.inverted ? black(Point(30, 0)) : green(Point(30, 0)));
    EXPECT_TRUE(c.inverted ? green(Point(-45, -45)) : black(Point(-45, -45))) << "corner";
    EXPECT_TRUE(c.inverted ? green(Point(40, 40)) : black(Point(40, 40))) << "corner";
    EXPECT_TRUE(black(Point(-60, 0))) << "beyond the picture";
    // After the frame no layer may remain taken and the stencil test must be off, or whatever is
    // drawn next would be clipped as well.
    EXPECT_EQ(ClippingNode::getStencilLayer(), -1);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClippingStencil,
                         ::testing::Values(StencilCase{"CircleSprite", true, false},
                                           StencilCase{"CircleSpriteInverted", true, true},
                                           StencilCase{"Polygon", false, false},
                                           StencilCase{"PolygonInverted", false, true}),
                         [](const ::testing::TestParamInfo<StencilCase>& i) { return std::string(i.param.name); });

// Left columns of the stencil have alpha 2/255, right ones 3/255: only texels above 0.01 clip in.
TEST_F(ClippingTest, AlphaThresholdKeepsFaintTexelsOut)
{
    // 2/255 is about 0.0078 and 3/255 about 0.0118, so a threshold of 0.01 falls between the two
    // halves.
    Texture* soft = texture(dir, "soft.png", 100, 100,
                            [](int x, int) { return Color4B(255, 255, 255, x < 50 ? 2 : 3); });
    Sprite* stencil = Sprite::createWithTexture(soft);
    // Clipping with an alpha threshold draws the stencil with another program, so the sprite's own
    // one is noted for comparison afterwards.
    GLProgram* own = stencil->getShaderProgram();
    ClippingNode* clip = clipAtCentre(stencil);
    clip->setAlphaThreshold(0.01f);
    step();
    EXPECT_TRUE(black(Point(-25, 0)));
    EXPECT_TRUE(green(Point(25, 0)));
    EXPECT_EQ(stencil->getShaderProgram(), own) << "the stencil gets its program back";
    // The shared alpha-test program keeps its default threshold for everyone else.
    GLProgram* alphaTest = ShaderCache::getInstance()->programForKey(kShader_PositionTextureColorAlphaTest);
    GLfloat ref = -1;
    // Read back from GL itself, since a threshold left in the shared program would affect other
    // users of it.
    glGetUniformfv(alphaTest->getProgram(), alphaTest->getUniformLocationAlphaRef(), &ref);
    EXPECT_FLOAT_EQ(ref, 0);

    clip->setAlphaThreshold(1);  // no alpha test: the whole quad clips in
    step();
    EXPECT_TRUE(green(Point(-25, 0)));
}

TEST_F(ClippingTest, NestedClipsShowTheIntersection)
{
    // The outer box covers x -50..10 and the inner one -10..50, so only -10..10 is in both; the
    // samples at -9 and 9 sit just within its edges.
    ClippingNode* outer = ClippingNode::create(box(-50, -50, 60, 100));
    ClippingNode* inner = ClippingNode::create(box(-10, -50, 60, 100));
    outer->setPosition(kCentre);
    outer->addChild(inner);
    inner->addChild(picture());
    scene->addChild(outer);
    step();
    EXPECT_TRUE(green(Point(0, 0)));
    EXPECT_TRUE(green(Point(-9, 20)));
    EXPECT_TRUE(green(Point(9, -20)));
    EXPECT_TRUE(black(Point(-30, 0))) << "outer only";
    EXPECT_TRUE(black(Point(30, 0))) << "inner only";
    // Content of the outer node drawn after the inner one is clipped by the outer alone.
    outer->addChild(rect(kBlue, -60, -50, 40, 100));
    step();
    // The blue rect spans x -60..-20 while the outer stencil begins at -50: -45 shows and -55 is
    // cut. This needs the outer clip to be back in force once the inner node is done.
    EXPECT_TRUE(rgbNear(kCentre + Point(-45, 0), Color3B(0, 0, 255)));
    EXPECT_TRUE(black(Point(-55, 0)));
    EXPECT_TRUE(green(Point(0, 0)));
}

TEST_F(ClippingTest, WhenEveryLayerIsTakenTheNextClipDrawsPlainly)
{
    // Two bits give two layers, which a and b take. The sample at (-25, 25) lies outside c's box
    // but inside the other two, so green there shows that c did not clip.
    ClippingNode::setStencilBitsForTests(2);
    ClippingNode* a = ClippingNode::create(box(-50, -50, 100, 100));
    ClippingNode* b = ClippingNode::create(box(-50, -50, 50, 100));  // left half
    ClippingNode* c = ClippingNode::create(box(-50, -50, 50, 50));   // its lower half: not applied
    a->setPosition(kCentre);
    a->addChild(b);
    b->addChild(c);
    c->addChild(picture());
    scene->addChild(a);
    step();
    EXPECT_TRUE(green(Point(-25, -25)));
    EXPECT_TRUE(green(Point(-25, 25))) << "the third clip has no layer left";
    EXPECT_TRUE(black(Point(25, 0))) << "the outer two still clip";
}

TEST_F(ClippingTest, WithoutStencilBitsEverythingDrawsPlainly)
{
    // No bits means no layer at all: neither the box nor its inversion may hide anything. (40, 40)
    // is outside the box, and the centre is what an inverted box would cut out.
    ClippingNode::setStencilBitsForTests(0);
    ClippingNode* clip = clipAtCentre(box(-10, -10, 20, 20));
    step();
    EXPECT_TRUE(green(Point(40, 40)));
    clip->setInverted(true);
    step();
    EXPECT_TRUE(green(Point()));
}

TEST_F(ClippingTest, MissingOrHiddenStencilShowsOnlyWhenInverted)
{
    // With no stencil nothing is inside the shape, so the normal form shows nothing and the
    // inverted form everything. A stencil that is not visible counts the same way.
    ClippingNode* clip = clipAtCentre(nullptr);
    step();
    EXPECT_TRUE(black(Point()));
    clip->setInverted(true);
    step();
    EXPECT_TRUE(green(Point()));
    Node* hidden = box(-10, -10, 20, 20);
    hidden->setVisible(false);
    clip->setStencil(hidden);
    step();
    EXPECT_TRUE(green(Point(40, 40)));
    clip->setInverted(false);
    step();
    EXPECT_TRUE(black(Point()));
    clip->setVisible(false);
    clip->setInverted(true);
    step();
    EXPECT_TRUE(black(Point())) << "an invisible clipping node draws nothing";
}

TEST_F(ClippingTest, EnterAndExitReachTheStencil)
{
    LoggingNode* stencil = LoggingNode::create();
    // The Ref keeps the node alive after it leaves the scene; the test calls it once more and
    // reads its stencil's log.
    Ref<ClippingNode> clip = ClippingNode::create(stencil);
    EXPECT_EQ(clip->getStencil(), stencil);
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 1);
    EXPECT_FALSE(clip->isInverted());
    scene->addChild(clip.get());
    step();  // the scene enters
    EXPECT_EQ(stencil->log, "enter entered ");
    EXPECT_TRUE(stencil->isRunning());
    scene->removeChild(clip.get(), true);
    EXPECT_EQ(stencil->log, "enter entered exiting exit ");
    EXPECT_FALSE(stencil->isRunning());
    // Called directly on a node that is no longer running: the call is still passed on to the
    // stencil.
    clip->onEnterTransitionDidFinish();
    EXPECT_EQ(stencil->log, "enter entered exiting exit entered ");
}

TEST_F(ClippingTest, ClipsInsideARenderTextureWithAStencilBuffer)
{
    // The target needs a stencil attachment of its own, as clipping here can't use the screen's.
    // The depth-stencil format supplies it.
    RenderTexture* rt = RenderTexture::create(100, 100, PixelFormat::RGBA8888, kDepth24Stencil8);
    ClippingNode* clip = ClippingNode::create(box(0, 0, 30, 100));
    clip->addChild(rect(kRed, 0, 0, 100, 100));
    // The last two arguments clear depth to 1 and stencil to 0, so the clip starts from empty
    // layers.
    rt->beginWithClear(0, 0, 0, 0, 1, 0);
    // The node is in no scene, so it is visited by hand between begin and end.
    clip->visit();
    rt->end();
    const Pixels p = readTarget(rt);
    EXPECT_TRUE(pixelIs(p, 10, 50, kRed));
    EXPECT_TRUE(pixelIs(p, 50, 50, kClear));
}

TEST_F(ClippingTest, DrawsAsBeforeAfterALostContext)
{
    ClippingNode* clip = clipAtCentre(circle());
    clip->setAlphaThreshold(0.5f);
    // The sprite stencil depends on a texture and the polygon on vertex data, so both kinds must
    // survive the loss. This one sits 200 higher, clear of the first picture.
    ClippingNode* inverted = ClippingNode::create(box(-20, -20, 40, 40));
    inverted->setInverted(true);
    inverted->setPosition(kCentre + Point(0, 200));
    inverted->addChild(picture());
    scene->addChild(inverted);
    step();
    const Pixels before = readScreen();
    ASSERT_TRUE(harness().loseContext());
    step();
    const Pixels after = readScreen();
    // Comparing the two frames alone would also pass if both were wrong, so the fixed colours are
    // checked after the loop.
    for (Point p : {Point(0, 0), Point(-45, -45), Point(0, 200), Point(40, 240), Point(-60, 0)}) {
        const int x = int(kCentre.x + p.x), y = int(kCentre.y + p.y);
        EXPECT_TRUE(near(after.at(x, y), before.at(x, y))) << p.x << ", " << p.y;
    }
    EXPECT_TRUE(green(Point()));
    EXPECT_TRUE(black(Point(-45, -45)));
    EXPECT_TRUE(black(Point(0, 200)));
    EXPECT_TRUE(green(Point(40, 240)));
}
