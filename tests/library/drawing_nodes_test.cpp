// Rounded rectangles and dotted circles, the spotlight's soft hole in the darkness, the
// full-window shader node and the blur sprite.

#include <fstream>
#include <string>

#include "engine/data/FileUtils.h"
#include "engine/gl/GLProgram.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/rendertexture/RenderTexture.h"
#include "library/effects/CCSpotLight.h"
#include "library/render/CCDrawNodeExt.h"
#include "library/render/ShaderNode.h"
#include "library/render/SpriteBlur.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/SceneTest.h"
#include "support/Textures.h"

using namespace engine;
using namespace tavishe;
using namespace testsupport;

namespace {

class DrawingNodesTest : public SceneTest {
protected:
    // Puts a text file, such as a shader source, into the scratch folder and returns its full path
    // for loading.
    static std::string writeFile(const std::string& name, const std::string& text)
    {
        const std::string path = engine::testing::Harness::scratchFolder() + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a caller can open the path.
        std::ofstream(path) << text;
        return path;
    }
};

// ---- draw node -----------------------------------------------------------------------------

TEST_F(DrawingNodesTest, RadiusZeroIsThePlainRectangle)
{
    CCDrawNodeExt* node = CCDrawNodeExt::create();
    node->drawRoundedRect(Rect(100, 100, 50, 30), 0, Color4F(1, 0, 0, 1));
    scene->addChild(node);
    step();
    const Pixels screen = readScreen();
    EXPECT_TRUE(rgbIs(screen, 100, 100, kRed)) << "the corner is square";
    // The rectangle covers x 100 to 150 and y 100 to 130, so (149, 129) is its last pixel; column
    // 150 and row 130 are the first ones outside.
    EXPECT_TRUE(rgbIs(screen, 149, 129, kRed));
    EXPECT_TRUE(rgbIs(screen, 150, 115, kBlack));
    EXPECT_TRUE(rgbIs(screen, 120, 130, kBlack));
}

TEST_F(DrawingNodesTest, HalfTheSmallerSideMakesAPill)
{
    CCDrawNodeExt* node = CCDrawNodeExt::create();
    // Radius 10 is half the height of 20, so the straight part of the short sides vanishes and the
    // ends are half circles around (110, 210) and (150, 210).
    node->drawRoundedRect(Rect(100, 200, 60, 20), 10, Color4F(1, 0, 0, 1));
    scene->addChild(node);
    step();
    const Pixels screen = readScreen();
    EXPECT_TRUE(rgbIs(screen, 130, 210, kRed));
    EXPECT_TRUE(rgbIs(screen, 101, 210, kRed)) << "the round end reaches the rectangle's edge";
    EXPECT_TRUE(rgbIs(screen, 130, 219, kRed));
    // The pixel's centre (101.5, 201.5) lies 8.5 from (110, 210) on both axes, about 12 away and
    // so beyond the radius of 10. Pixel (158, 218) mirrors it at the other end.
    EXPECT_TRUE(rgbIs(screen, 101, 201, kBlack)) << "outside the round corner";
    EXPECT_TRUE(rgbIs(screen, 158, 218, kBlack));
}

TEST_F(DrawingNodesTest, ACircleOfDotsGoesAllTheWayRound)
{
    CCDrawNodeExt* node = CCDrawNodeExt::create();
    node->drawCircle(Point(300, 300), 100, Color4F(0, 1, 0, 1));
    // The circumference is 2 * pi * 100, about 628.3; rounded up, that gives 629 dots just under
    // one unit apart on average, with six vertices each.
    EXPECT_EQ(node->vertices().size(), 629u * 6u) << "629 dots of two triangles";
    scene->addChild(node);
    step();
    const Pixels screen = readScreen();
    EXPECT_TRUE(rgbIs(screen, 400, 300, kGreen));
    EXPECT_TRUE(rgbIs(screen, 300, 400, kGreen));
    EXPECT_TRUE(rgbIs(screen, 200, 300, kGreen));
    EXPECT_TRUE(rgbIs(screen, 300, 200, kGreen));
    // Only the outline is drawn, so the middle stays empty.
    EXPECT_TRUE(rgbIs(screen, 300, 300, kBlack));
}

// ---- spotlight -----------------------------------------------------------------------------

class SpotLightTest : public DrawingNodesTest {
protected:
    // White screen, window-sized darkness over it, a spotlight of radius 50 at the centre.
    void SetUp() override
    {
        DrawingNodesTest::SetUp();
        scene->addChild(LayerColor::create(kWhite));
        const Size win = winSize();
        darkness = RenderTexture::create(int(win.width), int(win.height));
        ASSERT_NE(darkness, nullptr);
        // Window-sized and centred on the window, so a point in the darkness and the same point on
        // the screen coincide.
        darkness->setPosition(Point(win.width / 2, win.height / 2));
        spot = CCSpotLight::create(darkness, 50, Color4B(0, 0, 0, 200));
        ASSERT_NE(spot, nullptr);
        scene->addChild(spot);  // draws the darkness before it is shown
        scene->addChild(darkness);
        step();
    }
    // One channel is enough, since black over white leaves all three equal. Each call reads the
    // whole screen again, so it sees the latest frame.
    static int grey(Point p) { return readScreen().at(int(p.x), int(p.y)).r; }

    RenderTexture* darkness = nullptr;
    CCSpotLight* spot = nullptr;
};

TEST_F(SpotLightTest, DarkOutsideTheCircleClearAtItsCentre)
{
    // The spotlight starts at the centre of the 640 x 1136 window without being placed.
    EXPECT_EQ(spot->getPosition(), Point(320, 568));
    EXPECT_EQ(spot->getSymbolFlag(), 1);
    const Pixels screen = readScreen();
    // Black at alpha 200 over white leaves 255 - 200 = 55.
    EXPECT_TRUE(rgbIs(screen, 20, 20, Color4B(55, 55, 55, 255))) << "200/255 dark";
    EXPECT_TRUE(rgbIs(screen, 320, 700, Color4B(55, 55, 55, 255)));
    // The pixel's centre lies half a pixel off the hole's: the darkness there is a few steps.
    EXPECT_TRUE(rgbIs(screen, 320, 568, kWhite, 3)) << "the hole's centre";
    // Linear towards the rim: half way out, half the darkness.
    EXPECT_NEAR(grey(Point(345, 568)), 155, 4);
    // 25 points from the centre is half the radius of 50, so the darkness is 100 and 255 - 100 =
    // 155 remains.
    EXPECT_NEAR(grey(Point(320, 543)), 155, 4);
}

TEST_F(SpotLightTest, FollowsTheSpotlightsPosition)
{
    spot->setPosition(Point(100, 200));
    step();
    EXPECT_NEAR(grey(Point(100, 200)), 255, 3);
    // The old centre is dark again: the darkness is redrawn for the new position and does not
    // collect holes.
    EXPECT_NEAR(grey(Point(320, 568)), 55, 1);
}

TEST_F(SpotLightTest, SpreadingOutRemovesItAfter91Frames)
{
    // Spreading starts from the current radius; the origin radius keeps the 50 given at creation,
    // which is checked at the end.
    spot->setSpotLightRadius(30);
    // Both nodes are read after the scene has let go of them, so the test holds its own references
    // until the last check.
    spot->retain();
    darkness->retain();
    spot->spreadOutAndRemove();
    run(90);
    EXPECT_FLOAT_EQ(spot->getSpotLightRadius(), 300);
    // After 90 frames the full radius is reached but both nodes are still in the scene; the next
    // frame takes out the spotlight and the darkness together.
    EXPECT_EQ(spot->getParent(), scene);
    EXPECT_EQ(darkness->getParent(), scene);
    step();
    EXPECT_EQ(spot->getParent(), nullptr);
    EXPECT_EQ(darkness->getParent(), nullptr);
    EXPECT_FLOAT_EQ(spot->getOriginRadius(), 50);
    step();
    EXPECT_TRUE(rgbIs(readScreen(), 20, 20, kWhite)) << "no darkness left";
    spot->release();
    darkness->release();
}

TEST_F(SpotLightTest, ASpotlightThatLeftAndCameBackStillDraws)
{
    // This reference carries the spotlight over the gap between removeChild and addChild. Once the
    // scene holds it again, the test can drop its own.
    spot->retain();
    scene->removeChild(spot);
    step();
    // Order -1 puts it before the siblings added with the default order, so it draws into the
    // darkness before the darkness is shown.
    scene->addChild(spot, -1);
    spot->release();
    step();
    EXPECT_NEAR(grey(Point(320, 568)), 255, 3);
    EXPECT_NEAR(grey(Point(20, 20)), 55, 1);
}

TEST_F(SpotLightTest, KeepsItsDarknessAliveWhileItDrawsIntoIt)
{
    const unsigned before = darkness->retainCount();
    scene->removeChild(darkness);
    // The scene gives up exactly one reference; what remains must still cover the spotlight's use
    // of the texture.
    EXPECT_EQ(darkness->retainCount(), before - 1);
    EXPECT_GE(darkness->retainCount(), 1u) << "the spotlight's reference";
    step();  // draws into it without showing it
    EXPECT_TRUE(rgbIs(readScreen(), 20, 20, kWhite));
}

// ---- shader node ---------------------------------------------------------------------------

class ShaderNodeTest : public DrawingNodesTest {
protected:
    void SetUp() override
    {
        DrawingNodesTest::SetUp();
        vertex = writeFile("full.vsh", "attribute vec4 aVertex;\nuniform mat4 u_mvp;\n"
                                       "void main() { gl_Position = u_mvp * aVertex; }\n");
        // The shader turns its uniforms into a colour, so one pixel shows what was sent: the
        // centre in red and green, the width in blue.
        fragment = writeFile("full.fsh", "precision mediump float;\nuniform vec2 center;\nuniform vec2 resolution;\n"
                                         "uniform float time;\n"
                                         "void main() { gl_FragColor = vec4(center.x / 255.0, center.y / 255.0,\n"
                                         "    resolution.x / 1280.0, time > 0.0 ? 1.0 : 0.5); }\n");
    }
    void TearDown() override
    {
        // The scale factor outlives the node, so it goes back to 1 before the next test builds its
        // scene.
        harness().setContentScaleFactor(1);
        DrawingNodesTest::TearDown();
    }
    std::string vertex, fragment;
};

TEST_F(ShaderNodeTest, SendsCentreInPixelsResolutionAndTime)
{
    // Set before the node is placed, because the centre is the position times this factor: (100,
    // 50) becomes (200, 100).
    harness().setContentScaleFactor(2);
    ShaderNode* node = ShaderNode::shaderNodeWithVertex(vertex, fragment);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->getShaderProgram(), nullptr);
    EXPECT_EQ(node->getContentSize(), winSize());
    EXPECT_EQ(node->getAnchorPoint(), Point(0.5f, 0.5f));
    node->setPosition(Point(100, 50));
    EXPECT_EQ(node->getCenter(), Point(200, 100));
    scene->addChild(node);
    // The node's time has to advance with the frames before it can be above zero.
    run(2);
    EXPECT_GT(node->getTime(), 0);

    GLfloat centre[2] = {0, 0};
    GLProgram* program = node->getShaderProgram();
    // Read back from the GL program itself, which proves the value was uploaded and not just kept
    // in the node.
    glGetUniformfv(program->getProgram(), program->getUniformLocationForName("center"), centre);
    EXPECT_FLOAT_EQ(centre[0], 200);
    EXPECT_FLOAT_EQ(centre[1], 100);
    // The quad fills the window around the node's place; (10, 10) lies inside it.
    EXPECT_TRUE(rgbIs(readScreen(), 10, 10, Color4B(200, 100, 128, 255)));
}

TEST_F(ShaderNodeTest, ComesBackAfterAContextLoss)
{
    ShaderNode* node = ShaderNode::shaderNodeWithVertex(vertex, fragment);
    node->setPosition(Point(320, 568));
    scene->addChild(node);
    step();
    ASSERT_TRUE(harness().loseContext());
    // Checked before another frame is drawn, so the program has to be back once loseContext
    // returns.
    ASSERT_NE(node->getShaderProgram(), nullptr) << "loaded again from its files";
    EXPECT_TRUE(node->getShaderProgram()->isLinked());
    step();
    // Here the factor is 1 and the centre (320, 568); both parts exceed 255, so red and green
    // saturate.
    EXPECT_TRUE(rgbIs(readScreen(), 10, 10, Color4B(255, 255, 128, 255)));
}

TEST_F(ShaderNodeTest, MissingShaderFilesDrawNothing)
{
    ShaderNode* node = ShaderNode::shaderNodeWithVertex("no.vsh", "no.fsh");
    ASSERT_NE(node, nullptr);
    // Creation succeeds without a program, and drawing has to cope with that null.
    EXPECT_EQ(node->getShaderProgram(), nullptr);
    scene->addChild(node);
    step();
    EXPECT_TRUE(rgbIs(readScreen(), 10, 10, kBlack));
}

// ---- blur sprite ---------------------------------------------------------------------------

class SpriteBlurTest : public DrawingNodesTest {
protected:
    // 8 x 1, red then green; drawn at (100, 100) with its lower-left corner there.
    SpriteBlur* blurred()
    {
        auto* s = new SpriteBlur();
        Texture* t = makeTexture(8, 1, [](int x, int) { return x < 4 ? kRed : kGreen; });
        EXPECT_TRUE(s->initWithTexture(t, Rect(0, 0, 8, 1)));
        // The pool takes over the reference from new, and the scene holds its own through
        // addChild, so the returned pointer lives as long as the sprite stays in the scene.
        s->autorelease();
        // With the anchor at the corner, texel n lands on pixel 100 + n, which the pixel checks
        // below rely on.
        s->setAnchorPoint(Point());
        s->setPosition(Point(100, 100));
        scene->addChild(s);
        return s;
    }
    // The resources the game ships, with the blur shader among them. On a one-texel-high
    // picture its diagonal taps fall on the row itself: each pixel is the mean of its left and
    // right neighbours.
    static void useShippedResources() { FileUtils::getInstance()->setResourceRoot(NEKO_RESOURCES_DIR); }
};

TEST_F(SpriteBlurTest, BlursOverTheNeighbouringTexels)
{
    // The root has to be set before the sprite is made, or the shader file is not found and the
    // sprite stays plain.
    useShippedResources();
    SpriteBlur* sprite = blurred();
    // The blur step is in texture coordinates: one texel is 1/8 of the width and the whole of the
    // height.
    EXPECT_FLOAT_EQ(sprite->getBlur().x, 1.f / 8);
    EXPECT_FLOAT_EQ(sprite->getBlur().y, 1);
    step();
    const Pixels screen = readScreen();
    EXPECT_TRUE(rgbIs(screen, 101, 100, kRed)) << "both neighbours red";
    // Pixel 103 is texel 3, between red texel 2 and green texel 4; their mean of 127.5 reads as
    // 128.
    EXPECT_TRUE(rgbIs(screen, 103, 100, Color4B(128, 128, 0, 255))) << "red and green";
    EXPECT_TRUE(rgbIs(screen, 106, 100, kGreen));

    sprite->setBlurSize(2);
    EXPECT_FLOAT_EQ(sprite->getBlur().x, 2.f / 8);
    step();
    const Pixels wider = readScreen();
    EXPECT_TRUE(rgbIs(wider, 101, 100, kRed)) << "texels -1 (clamped to 0) and 3";
    EXPECT_TRUE(rgbIs(wider, 102, 100, Color4B(128, 128, 0, 255))) << "texels 0 and 4";
}

TEST_F(SpriteBlurTest, StillBlursAfterAContextLoss)
{
    useShippedResources();
    blurred();
    step();
    ASSERT_TRUE(harness().loseContext());
    step();
    // A sprite that had fallen back to plain drawing would show pure red here, so the mixed colour
    // proves the shader is in use again.
    EXPECT_TRUE(rgbIs(readScreen(), 103, 100, Color4B(128, 128, 0, 255)));
}

TEST_F(SpriteBlurTest, WithoutItsShaderFileItIsAPlainSprite)
{
    blurred();
    step();
    const Pixels screen = readScreen();
    // Texels 3 and 4 keep a sharp border, which the blur would have mixed.
    EXPECT_TRUE(rgbIs(screen, 103, 100, kRed));
    EXPECT_TRUE(rgbIs(screen, 104, 100, kGreen));
    // A missing picture makes creation fail, unlike a missing shader.
    EXPECT_EQ(SpriteBlur::create("no-such-picture.png"), nullptr);
}

}  // namespace
