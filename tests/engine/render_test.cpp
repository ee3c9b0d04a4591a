// Sprite drawing on GL: blending, automatic batching, custom draws between batches, the GL
// state cache, the shader cache and the renderer's behaviour across a context loss.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/ShaderCache.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/SceneTest.h"
#include "support/Textures.h"

using namespace engine;
using namespace testsupport;

namespace {

class RenderTest : public PendingSceneTest {
protected:
    Texture* solid(const std::string& name, Color4B c, int w = 16, int h = 16, bool alpha = true)
    {
        return testsupport::solid(dir, name, w, h, c, alpha);
    }
    Sprite* spriteAt(Texture* t, float x, float y, Node* parent = nullptr)
    {
        Sprite* s = Sprite::createWithTexture(t);
        s->setPosition(x, y);
        (parent ? parent : scene)->addChild(s);
        return s;
    }
    unsigned drawCalls() const { return Renderer::instance().drawCalls(); }

    TempDir dir;
};

}  // namespace

// ---- blending ------------------------------------------------------------------------

struct BlendCase {
    const char* name;
    Color4B texel;  // straight alpha in the file
    bool alphaChannel;
    uint8_t opacity;
    Color4B expected;  // over the black screen
};

class RenderBlend : public RenderTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(RenderBlend, SpriteOverBlack)
{
    const BlendCase& c = GetParam();
    Texture* t = solid("t.png", c.texel, 16, 16, c.alphaChannel);
    ASSERT_NE(t, nullptr);
    Sprite* s = spriteAt(t, 320, 568);
    s->setOpacity(c.opacity);
    step();
    EXPECT_TRUE(pixelNear(Point(320, 568), c.expected));
    EXPECT_TRUE(pixelNear(Point(340, 568), kBlack));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderBlend,
    ::testing::Values(BlendCase{"PremultipliedHalfRed", {255, 0, 0, 128}, true, 255, {128, 0, 0, 255}},
                      BlendCase{"OpacityHalfOnWhite", {255, 255, 255, 255}, true, 128, {128, 128, 128, 255}},
                      BlendCase{"OpacityHalfOnOpaqueRgb", {255, 255, 255, 255}, false, 128, {128, 128, 128, 191}},
                      BlendCase{"HalfRedAtHalfOpacity", {255, 0, 0, 128}, true, 128, {64, 0, 0, 255}}),
    [](const ::testing::TestParamInfo<BlendCase>& i) { return std::string(i.param.name); });

TEST_F(RenderTest, DefaultBlendFollowsPremultipliedAlpha)
{
    Sprite* premultiplied = Sprite::createWithTexture(solid("a.png", kRed));
    Sprite* straight = Sprite::createWithTexture(solid("b.png", kRed, 16, 16, false));
    EXPECT_EQ(premultiplied->getBlendFunc(), BlendFunc(BlendFunc::premultiplied()));
    EXPECT_TRUE(premultiplied->isOpacityModifyRGB());
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc(BlendFunc::straightAlpha()));
    EXPECT_FALSE(straight->isOpacityModifyRGB());
}

// ---- batching ------------------------------------------------------------------------

TEST_F(RenderTest, SpritesOfOneTextureInDifferentSubtreesTakeOneDrawCall)
{
    Texture* t = solid("t.png", kRed, 8, 8);
    Node* a = Node::create();
    Node* b = Node::create();
    Node* deep = Node::create();
    a->setPosition(10, 20);
    b->setScale(2);
    b->setRotation(30);
    scene->addChild(a);
    scene->addChild(b, -3);
    b->addChild(deep);
    const Point places[] = {{100, 100}, {200, 100}, {300, 100}, {100, 300}, {200, 300}, {300, 300}};
    Node* parents[] = {a, a, b, deep, scene, deep};
    for (int i = 0; i < 6; ++i) spriteAt(t, places[i].x, places[i].y, parents[i]);
    step();
    EXPECT_EQ(drawCalls(), 1u);
    EXPECT_TRUE(pixelNear(Point(100 + 10, 100 + 20), kRed));  // under a
    EXPECT_TRUE(pixelNear(Point(200, 300), kRed));            // directly in the scene
}

// A run of sprites breaks into one draw per change of texture, program or blend.
TEST_F(RenderTest, StateChangesSplitTheBatch)
{
    Texture* red = solid("r.png", kRed);
    Texture* blue = solid("b.png", kBlue);
    struct Case {
        const char* name;
        std::vector<int> textures;  // 0 red, 1 blue
        int additiveAt;             // index with another blend, or -1
        int alphaTestAt;            // index with another program, or -1
        unsigned calls;
    } cases[] = {
        {"same", {0, 0, 0, 0}, -1, -1, 1},
        {"grouped", {0, 0, 1, 1}, -1, -1, 2},
        {"interleaved", {0, 1, 0, 1}, -1, -1, 4},
        {"blend", {0, 0, 0, 0}, 2, -1, 3},
        {"program", {0, 0, 0}, -1, 1, 3},
    };
    for (const Case& c : cases) {
        scene->removeAllChildren();
        for (size_t i = 0; i < c.textures.size(); ++i) {
            Sprite* s = spriteAt(c.textures[i] ? blue : red, 40.f + 30.f * float(i), 100);
            if (int(i) == c.additiveAt) s->setBlendFunc(BlendFunc::additive());
            if (int(i) == c.alphaTestAt)
                s->setShaderProgram(ShaderCache::getInstance()->programForKey(kShader_PositionTextureColorAlphaTest));
        }
        step();
        EXPECT_EQ(drawCalls(), c.calls) << c.name;
    }
}

// Plain sprites (white, opaque vertex colour, at depth 0) are drawn without colour or depth and
// without the colour product: a tinted, faded or raised sprite in the same batch keeps its colour
// or its depth, and the plain ones their exact texels. The first sprite that is not plain ends the
// plain run before it, which then takes a draw call of its own.
TEST_F(RenderTest, PlainSpritesAndOthersInOneBatchKeepTheirLooks)
{
    const Color4B texel(200, 100, 50, 255);
    Texture* t = solid("t.png", texel);
    enum Kind { Plain, Tinted, Faded, Raised };
    const Color4B expected[] = {texel, {100, 100, 50, 255}, {100, 50, 25, 255}, texel};
    // Raised halfway to the eye, a sprite in the middle of the window looks twice its size.
    const Point middle(Director::getInstance()->getWinSize().width / 2, Director::getInstance()->getWinSize().height / 2);
    const float raisedZ = Director::getInstance()->getZEye() / 2;
    struct Case {
        std::vector<Kind> sprites;
        unsigned calls;
    } cases[] = {
        {{Plain, Plain}, 1},         {{Plain, Tinted}, 2}, {{Tinted, Plain}, 1}, {{Plain, Faded, Plain}, 2},
        {{Plain, Raised, Plain}, 2}, {{Raised, Plain}, 1},
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        scene->removeAllChildren();
        std::vector<Point> looks;  // where each sprite's colour is looked at
        for (size_t i = 0; i < cases[c].sprites.size(); ++i) {
            const Kind k = cases[c].sprites[i];
            const Point at = k == Raised ? middle : Point(60.f + 40.f * float(i), 100);
            Sprite* s = spriteAt(t, at.x, at.y);
            if (k == Tinted) s->setColor(Color3B(128, 255, 255));
            if (k == Faded) s->setOpacity(128);
            if (k == Raised) s->setVertexZ(raisedZ);
            looks.push_back(k == Raised ? Point(middle.x + 12, middle.y) : at);  // outside the 16 points unraised
        }
        step();
        EXPECT_EQ(drawCalls(), cases[c].calls) << "case " << c;
        for (size_t i = 0; i < looks.size(); ++i) {
            const Kind k = cases[c].sprites[i];
            EXPECT_TRUE(pixelNear(looks[i], expected[k], k == Plain ? 0 : 1)) << "case " << c << ", sprite " << i;
        }
    }
}

// The vertex store is kept between frames: a frame with more quads than any before must
// still upload and draw all of them.
TEST_F(RenderTest, AFrameWithMoreQuadsThanTheLastDrawsThemAll)
{
    Texture* t = solid("t.png", kBlue, 2, 2);
    spriteAt(t, 10, 10);
    step();
    EXPECT_TRUE(pixelNear(Point(10, 10), kBlue));
    for (int i = 0; i < 3000; ++i) spriteAt(t, 1.f + float(i % 600), 20.f + float(i / 600) * 2.f);
    Sprite* last = spriteAt(t, 600, 900);
    last->setScale(10);
    step();
    EXPECT_EQ(drawCalls(), 1u);
    EXPECT_TRUE(pixelNear(Point(600, 900), kBlue));
}

TEST_F(RenderTest, CustomDrawBetweenSpritesKeepsPainterOrder)
{
    Texture* red = solid("r.png", kRed, 40, 40);
    spriteAt(red, 100, 100);
    LayerColor* layer = LayerColor::create(kGreen, 40, 40);  // covers the red sprite's upper right
    layer->setPosition(100, 100);
    scene->addChild(layer);
    spriteAt(red, 140, 140);  // over the layer's upper right
    step();
    EXPECT_TRUE(pixelNear(Point(90, 90), kRed));    // first sprite alone
    EXPECT_TRUE(pixelNear(Point(110, 110), kGreen));  // layer over the first sprite
    EXPECT_TRUE(pixelNear(Point(130, 130), kRed));   // second sprite over the layer
    EXPECT_EQ(drawCalls(), 3u);
    // The renderer left no buffer bound, so the layer's client-side arrays worked.
    GLint array = -1, element = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
    EXPECT_EQ(array, 0);
    EXPECT_EQ(element, 0);
}

TEST_F(RenderTest, QuadsFollowTheModelViewOfTheirNode)
{
    // Left half red, right half green.
    const std::string path = dir.file("lr.png");
    ASSERT_TRUE(writePNG(path, 20, 20, [](int x, int) { return x < 10 ? kRed : kGreen; }));
    Node* parent = Node::create();
    parent->setPosition(200, 200);
    parent->setScale(3);
    parent->setRotation(90);  // clockwise: the left half ends up on top
    scene->addChild(parent);
    Sprite* s = Sprite::create(path);
    ASSERT_NE(s, nullptr);
    parent->addChild(s);
    step();
    // 60x60 on screen around (200, 200).
    EXPECT_TRUE(pixelNear(Point(200, 215), kRed));
    EXPECT_TRUE(pixelNear(Point(200, 185), kGreen));
    EXPECT_TRUE(pixelNear(Point(225, 225), kRed));
    EXPECT_TRUE(pixelNear(Point(200, 235), kBlack));
}

namespace {

// A sprite visited as any node is: only the exact class draws by the leaf path.
class NodeVisitedSprite : public Sprite {};

class CountingSprite : public Sprite {
public:
    int draws = 0;
    void draw() override
    {
        ++draws;
        Sprite::draw();
    }
};

}  // namespace

// A plain leaf sprite draws without pushing its matrix. It must land on the very pixels the node
// visit gives, under moved, scaled, turned and skewed parents, with its own turn, scale, anchor,
// flips, tint, depth and part of its texture.
TEST_F(RenderTest, LeafSpritesDrawWhatTheNodeVisitDraws)
{
    const std::string path = dir.file("ramp.png");
    ASSERT_TRUE(writePNG(path, 24, 16, [](int x, int y) {
        return Color4B(uint8_t(40 + x * 9), uint8_t(30 + y * 13), uint8_t((x * y) % 200), 255);
    }));
    Texture* texture = TextureCache::getInstance()->addImage(path);
    ASSERT_NE(texture, nullptr);
    struct Case {
        const char* name;
        void (*parent)(Node*);
        void (*sprite)(Sprite*);
    };
    const Case cases[] = {
        {"plain", [](Node*) {}, [](Sprite*) {}},
        {"scaled parent, turned sprite", [](Node* p) { p->setScale(2.5f); }, [](Sprite* s) { s->setRotation(30); }},
        {"turned and skewed parent, mirrored sprite off its anchor",
         [](Node* p) {
             p->setRotation(45);
             p->setSkewX(10);
         },
         [](Sprite* s) {
             s->setScaleX(1.5f);
             s->setScaleY(-0.75f);
             s->setAnchorPoint(Point(0.2f, 0.8f));
         }},
        {"fractional place, flipped tinted sprite", [](Node* p) { p->setPosition(p->getPosition() + Point(0.3f, 0.45f)); },
         [](Sprite* s) {
             s->setFlipX(true);
             s->setFlipY(true);
             s->setColor(Color3B(200, 100, 50));
             s->setOpacity(180);
         }},
        {"raised sprite under a tilted parent",
         [](Node* p) {
             p->setRotationX(20);
             p->setRotationY(-15);
         },
         [](Sprite* s) {
             s->setVertexZ(40);
             s->setScale(2);
         }},
        {"corner at the position", [](Node*) {},
         [](Sprite* s) {
             s->ignoreAnchorPointForPosition(true);
             s->setPosition(Point(3.7f, -2.2f));
         }},
    };
    struct Frame {
        Pixels pixels;
        unsigned calls;
    };
    auto frame = [&](bool leaf) {
        scene->removeAllChildren();
        for (size_t i = 0; i < std::size(cases); ++i) {
            Node* parent = Node::create();
            parent->setPosition(120.f + 200.f * float(i % 3), 200.f + 300.f * float(i / 3));
            cases[i].parent(parent);
            scene->addChild(parent);
            Sprite* s = leaf ? Sprite::create() : new NodeVisitedSprite();
            if (!leaf) s->autorelease();
            s->initWithTexture(texture, Rect(2, 1, 20, 14));
            cases[i].sprite(s);
            parent->addChild(s);
        }
        step();
        return Frame{readScreen(), drawCalls()};
    };
    const Frame leaf = frame(true), visited = frame(false);
    EXPECT_EQ(leaf.calls, visited.calls);
    EXPECT_TRUE(leaf.pixels.data == visited.pixels.data);
    // Each case drew something where it stands, so the comparison has pixels to compare.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int cx = 120 + 200 * int(i % 3), cy = 200 + 300 * int(i / 3);
        int drawn = 0;
        for (int y = cy - 40; y < cy + 40; ++y)
            for (int x = cx - 40; x < cx + 40; ++x) drawn += !pixelIs(leaf.pixels, x, y, kBlack);
        EXPECT_GT(drawn, 100) << cases[i].name;
    }
}

// Sprites that draw otherwise, or have children to draw around them, keep the node visit.
TEST_F(RenderTest, SpritesWithTheirOwnDrawOrChildrenAreVisitedAsNodes)
{
    Texture* red = solid("r.png", kRed);
    Texture* blue = solid("b.png", kBlue);
    Texture* green = solid("g.png", kGreen);
    auto* counting = new CountingSprite();
    counting->autorelease();
    counting->initWithTexture(red);
    counting->setPosition(60, 60);
    scene->addChild(counting);

    Sprite* parent = spriteAt(red, 300, 300);  // 16x16 from (292, 292)
    Sprite* behind = Sprite::createWithTexture(blue);
    behind->setPosition(0, 0);  // covers the parent's lower-left quarter, from behind
    parent->addChild(behind, -1);
    Sprite* front = Sprite::createWithTexture(green);
    front->setPosition(16, 16);  // covers its upper-right quarter
    parent->addChild(front, 1);
    step();
    EXPECT_EQ(counting->draws, 1);
    EXPECT_TRUE(pixelNear(Point(60, 60), kRed));
    EXPECT_TRUE(pixelNear(Point(288, 288), kBlue));  // the child behind, outside the parent
    EXPECT_TRUE(pixelNear(Point(294, 294), kRed));  // the parent over it
    EXPECT_TRUE(pixelNear(Point(306, 306), kGreen));  // the child in front
}

TEST_F(RenderTest, ManyQuadsSplitAtTheIndexLimit)
{
    Texture* t = solid("t.png", kBlue, 2, 2);
    const size_t n = Renderer::kMaxQuadsPerDraw + 1;
    for (size_t i = 0; i < n; ++i) spriteAt(t, 1.f + float(i % 600), 1.f + float(i / 600) * 2.f);
    Sprite* last = spriteAt(t, 600, 900);  // one more, past the first draw
    last->setScale(10);
    step();
    EXPECT_EQ(drawCalls(), 2u);
    EXPECT_TRUE(pixelNear(Point(600, 900), kBlue));
}

// Quads go straight into a mapped buffer where the context can map one, else they gather in
// memory: both ways draw the same pixels with the same calls, over frames of many batches (each
// mapping a later part of the buffer), a custom draw between them, a frame past the index limit
// (the buffer is orphaned mid-frame) and the frames after it.
TEST_F(RenderTest, MappedAndCopiedVerticesDrawTheSameFrames)
{
    struct Restore {
        ~Restore() { Renderer::instance().setBufferMapping(true); }
    } restore;
    Texture* red = solid("r.png", kRed, 4, 4);
    Texture* blue = solid("b.png", kBlue, 4, 4);
    for (int i = 0; i < 200; ++i) spriteAt(i % 2 ? red : blue, 5.f + float(i % 100) * 6.f, 100.f + float(i / 100) * 8.f);
    // One texture's run with a tinted sprite amid plain ones: the plain run ends there.
    for (int i = 0; i < 6; ++i)
        spriteAt(red, 400.f + float(i) * 6.f, 200.f)->setColor(i == 3 ? Color3B(0, 255, 255) : Color3B(255, 255, 255));
    scene->addChild(rect(kGreen, 300, 300, 40, 40));
    for (int i = 0; i < 20; ++i) spriteAt(i % 2 ? red : blue, 290.f + float(i) * 3.f, 320.f);
    Layer* crowd = Layer::create();
    crowd->setVisible(false);
    scene->addChild(crowd);
    for (size_t i = 0; i < Renderer::kMaxQuadsPerDraw + 50; ++i)
        spriteAt(blue, 1.f + float(i % 600), 500.f + float(i / 600) * 2.f, crowd);
    spriteAt(red, 620, 1000)->setScale(4);  // drawn after the crowd's quads when it shows

    struct Frame {
        Pixels pixels;
        unsigned calls;
    };
    auto frames = [&](bool mapped) {
        Renderer::instance().setBufferMapping(mapped);
        std::vector<Frame> out;
        for (bool crowded : {false, true, true, false}) {
            crowd->setVisible(crowded);
            step();
            out.push_back({readScreen(), drawCalls()});
        }
        return out;
    };
    const std::vector<Frame> mapped = frames(true), copied = frames(false);
    ASSERT_EQ(mapped.size(), copied.size());
    for (size_t f = 0; f < mapped.size(); ++f) {
        EXPECT_EQ(mapped[f].calls, copied[f].calls) << "frame " << f;
        EXPECT_TRUE(mapped[f].pixels.data == copied[f].pixels.data) << "frame " << f;
        EXPECT_TRUE(pixelIs(mapped[f].pixels, 5, 100, kBlue)) << "frame " << f;
        EXPECT_TRUE(pixelIs(mapped[f].pixels, 11, 100, kRed)) << "frame " << f;
        EXPECT_TRUE(pixelIs(mapped[f].pixels, 293, 320, kRed)) << "frame " << f;  // over the green layer
        EXPECT_TRUE(pixelIs(mapped[f].pixels, 330, 310, kGreen)) << "frame " << f;
        EXPECT_TRUE(pixelIs(mapped[f].pixels, 620, 1000, kRed)) << "frame " << f;
        EXPECT_TRUE(pixelIs(mapped[f].pixels, 412, 200, kRed)) << "frame " << f;
        EXPECT_TRUE(pixelIs(mapped[f].pixels, 418, 200, kBlack)) << "frame " << f;  // red without its red
        EXPECT_TRUE(pixelIs(mapped[f].pixels, 424, 200, kRed)) << "frame " << f;
    }
    EXPECT_TRUE(pixelIs(mapped[1].pixels, 1, 500, kBlue));
    EXPECT_TRUE(pixelIs(mapped[0].pixels, 1, 500, kBlack));
}

TEST_F(RenderTest, EmptySpriteDrawsNothing)
{
    scene->addChild(Sprite::create());
    step();
    EXPECT_EQ(drawCalls(), 0u);
    EXPECT_EQ(Sprite::create(dir.file("missing.png")), nullptr);
}

// ---- GL state cache ------------------------------------------------------------------

TEST_F(RenderTest, StateCacheSkipsNothingAfterInvalidation)
{
    GLuint names[2];
    glGenTextures(2, names);
    gl::bindTexture2D(names[0]);
    glBindTexture(GL_TEXTURE_2D, names[1]);  // behind the cache's back
    gl::bindTexture2D(names[0]);             // the cache believes it is bound: skipped
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), names[1]);
    gl::invalidateStateCache();
    gl::bindTexture2D(names[0]);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), names[0]);

    // Blending: (ONE, ZERO) turns it off, anything else on with the factors.
    gl::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    gl::blendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE);

    // Unit 1 binds there and leaves unit 1 active; unit 0's form brings unit 0 back.
    gl::bindTexture2DN(1, names[1]);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    gl::bindTexture2D(names[0]);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);

    gl::deleteTexture(names[0]);
    gl::deleteTexture(names[1]);

    // Invalidating after raw GL is not a context loss: programs keep their GL names.
    GLProgram* p = ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor);
    p->use();
    const GLuint program = p->getProgram();
    gl::invalidateStateCache();
    p->use();
    EXPECT_EQ(p->getProgram(), program);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), program);
    director()->setGLDefaultValues();
}

// ---- shaders -------------------------------------------------------------------------

TEST_F(RenderTest, EveryBuiltInProgramBuilds)
{
    const char* keys[] = {kShader_PositionTextureColor, kShader_PositionTextureColorAlphaTest,
                          kShader_PositionColor,        kShader_PositionTexture,
                          kShader_PositionTexture_uColor, kShader_PositionTextureA8Color,
                          kShader_Position_uColor,      kShader_PositionLengthTexureColor};
    for (const char* key : keys) {
        GLProgram* p = ShaderCache::getInstance()->programForKey(key);
        ASSERT_NE(p, nullptr) << key;
        p->use();
        EXPECT_TRUE(p->isLinked()) << key;
        EXPECT_GE(p->getUniformLocationMVP(), 0) << key;
    }
    EXPECT_EQ(ShaderCache::getInstance()->programForKey("NoSuchProgram"), nullptr);
    EXPECT_NE(std::string(shaders::kPositionTextureColorAlphaTestFrag).find("discard"), std::string::npos);
    gl::useProgram(0);
}

TEST_F(RenderTest, CustomProgramFromSourcesCachesUniforms)
{
    auto* p = new GLProgram();
    ASSERT_TRUE(p->initWithVertexShaderByteArray(shaders::kPositionTextureColorVert, shaders::kSwitchMaskFrag));
    p->addAttribute(kAttributeNamePosition, gl::kVertexAttrib_Position);
    p->addAttribute(kAttributeNameColor, gl::kVertexAttrib_Color);
    p->addAttribute(kAttributeNameTexCoord, gl::kVertexAttrib_TexCoords);
    ASSERT_TRUE(p->link());
    p->updateUniforms();
    p->use();
    const GLint mask = p->getUniformLocationForName("u_mask");
    ASSERT_GE(mask, 0);
    p->setUniformLocationWith1i(mask, 1);
    GLint value = 0;
    glGetUniformiv(p->getProgram(), mask, &value);
    EXPECT_EQ(value, 1);

    auto* broken = new GLProgram();
    EXPECT_FALSE(broken->initWithVertexShaderByteArray("not glsl", shaders::kPositionColorFrag));
    broken->release();
    gl::useProgram(0);
    p->release();
}

// With the depth test on, a fully transparent texel drawn with the alpha-test program writes
// no depth, so what is drawn behind it afterwards still shows.
TEST_F(RenderTest, AlphaTestProgramLetsTheBackShowThroughTransparentTexels)
{
    director()->setProjection(Projection::k2D);
    director()->setDepthTest(true);
    const std::string path = dir.file("hole.png");
    ASSERT_TRUE(writePNG(path, 40, 40, [](int x, int) { return x < 20 ? Color4B(0, 0, 0, 0) : kRed; }));
    Texture* back = solid("back.png", kBlue, 40, 40);
    for (bool alphaTest : {false, true}) {
        scene->removeAllChildren();
        Sprite* front = Sprite::create(path);
        front->setPosition(200, 200);
        front->setVertexZ(10);
        if (alphaTest)
            front->setShaderProgram(ShaderCache::getInstance()->programForKey(kShader_PositionTextureColorAlphaTest));
        scene->addChild(front);
        spriteAt(back, 200, 200);  // drawn after, further away
        step();
        EXPECT_TRUE(pixelNear(Point(190, 200), alphaTest ? kBlue : kBlack)) << alphaTest;
        EXPECT_TRUE(pixelNear(Point(210, 200), kRed)) << alphaTest;
    }
}

// ---- context loss --------------------------------------------------------------------

TEST_F(RenderTest, ContextLossKeepsProgramsAndTexturesDrawing)
{
    Texture* t = solid("t.png", kGreen, 20, 20);
    spriteAt(t, 100, 100);
    step();
    ASSERT_TRUE(pixelNear(Point(100, 100), kGreen));
    GLProgram* program = ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor);
    const GLuint oldProgram = program->getProgram();
    const GLuint oldTexture = t->getName();

    ASSERT_TRUE(harness().loseContext());
    EXPECT_EQ(ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor), program);
    EXPECT_TRUE(program->isLinked());
    EXPECT_NE(program->getProgram(), oldProgram);
    EXPECT_GE(program->getUniformLocationMVP(), 0);
    EXPECT_NE(t->getName(), oldTexture);

    spriteAt(t, 300, 100);
    step();
    EXPECT_TRUE(pixelNear(Point(100, 100), kGreen));
    EXPECT_TRUE(pixelNear(Point(300, 100), kGreen));
    EXPECT_EQ(drawCalls(), 1u);
}
