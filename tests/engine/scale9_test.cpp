// Nine-slice sprites: corners kept at their own size, edges and centre stretched, rotated
// frames, boxes smaller than the corners, colour and opacity.

#include <algorithm>
#include <vector>

#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Scale9Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Texture.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Builds a small picture whose nine parts can be told apart by colour, shows it as a nine-slice
// sprite and samples the screen to see where each part ended up. The picture is described from the
// top down, while the screen's y goes up, so its top row appears at the highest y of the sprite.
// The fixture starts a scene for each test and places the sprite with its lower-left corner at
// (100, 200), from which the sampled points are counted. Where the slicing itself matters, the
// quads are counted or measured directly.
const Color4B kTopLeft(255, 0, 0, 255), kTopRight(0, 255, 0, 255), kBottomLeft(0, 0, 255, 255),
    kBottomRight(255, 255, 0, 255), kEdge(128, 128, 128, 255), kCentre(255, 255, 255, 255);

// 30x30, 10x10 corners of four colours, grey edges, white centre; y from the top.
Color4B picture(int x, int y)
{
    // Whole-number division sorts 0 to 29 into thirds. For example (12, 5) is column 1, row 0: an
    // edge.
    const int col = x / 10, row = y / 10;
    if (col != 1 && row != 1) {
        if (row == 0) return col == 0 ? kTopLeft : kTopRight;
        return col == 0 ? kBottomLeft : kBottomRight;
    }
    return col == 1 && row == 1 ? kCentre : kEdge;
}

// A texture of `size` with the picture at (5, 5), stored turned 90° clockwise when `rotated`
// (the frame's left column becomes the region's top row).
Texture* pictureTexture(int size, bool rotated)
{
    // Texels outside the picture stay transparent black, so a slice that samples past the frame
    // shows up as a dark spot.
    std::vector<uint8_t> px(size_t(size) * size_t(size) * 4, 0);
    for (int py = 0; py < 30; ++py)
        for (int pxx = 0; pxx < 30; ++pxx) {
            // Turned clockwise, the picture's top-left (0, 0) goes to texel (34, 5) and its
            // bottom-left (0, 29) to (5, 5). The left column thus becomes the top row, read from
            // bottom to top.
            const int tx = rotated ? 5 + 29 - py : 5 + pxx;
            const int ty = rotated ? 5 + pxx : 5 + py;
            const Color4B c = picture(pxx, py);
            uint8_t* p = &px[(size_t(ty) * size_t(size) + size_t(tx)) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    auto* t = new Texture();
    t->initWithData(px.data(), PixelFormat::RGBA8888, size, size, Size(float(size), float(size)));
    t->setAliasTexParameters();  // stretched slices must not blend with their neighbours
    t->autorelease();
    return t;
}

class Scale9Test : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        scene = Scene::create();
        director()->runWithScene(scene);
    }

    Scale9Sprite* show(bool rotated)
    {
        // The picture is square, so the same rectangle fits the plain and the turned frame. Only
        // the flag tells the sprite to turn the texture coordinates back.
        SpriteFrame* frame = SpriteFrame::createWithTexture(pictureTexture(40, rotated), Rect(5, 5, 30, 30), rotated,
                                                            Point(), Size(30, 30));
        Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(frame);
        s->setAnchorPoint(Point());
        s->setPosition(Point(100, 200));
        scene->addChild(s);
        return s;
    }

    static ::testing::AssertionResult colourAt(float x, float y, Color4B c)
    {
        return rgbNear(Point(x, y), Color3B(c.r, c.g, c.b));
    }

    Scene* scene = nullptr;
};

TEST_F(Scale9Test, ResizingKeepsTheCornersAtTheirOwnSize)
{
    // Both ways of storing the picture must look the same on screen, so one set of checks serves
    // for both.
    for (bool rotated : {false, true}) {
        SCOPED_TRACE(rotated ? "rotated frame" : "plain frame");
        Scale9Sprite* s = show(rotated);
        EXPECT_EQ(s->getOriginalSize(), Size(30, 30));
        s->setContentSize(Size(150, 75));
        EXPECT_EQ(s->getPreferredSize(), Size(150, 75));
        EXPECT_EQ(s->getQuadCount(), 9u);
        step();
        // The box covers x 100..250, y 200..275.
        EXPECT_TRUE(colourAt(100.5f, 200.5f, kBottomLeft));
        EXPECT_TRUE(colourAt(109.5f, 209.5f, kBottomLeft));
        EXPECT_TRUE(colourAt(249.5f, 200.5f, kBottomRight));
        EXPECT_TRUE(colourAt(240.5f, 209.5f, kBottomRight));
        EXPECT_TRUE(colourAt(100.5f, 274.5f, kTopLeft));
        EXPECT_TRUE(colourAt(109.5f, 265.5f, kTopLeft));
        EXPECT_TRUE(colourAt(249.5f, 274.5f, kTopRight));
        EXPECT_TRUE(colourAt(240.5f, 265.5f, kTopRight));
        // One point past each corner the edges begin: the corners were not scaled.
        EXPECT_TRUE(colourAt(110.5f, 205.5f, kEdge));
        EXPECT_TRUE(colourAt(105.5f, 210.5f, kEdge));
        EXPECT_TRUE(colourAt(239.5f, 270.5f, kEdge));
        EXPECT_TRUE(colourAt(175.5f, 237.5f, kCentre));
        EXPECT_TRUE(colourAt(111.5f, 211.5f, kCentre));
        // Half a point past the right side only the black background may show.
        EXPECT_TRUE(colourAt(250.5f, 237.5f, Color4B(0, 0, 0, 255)));
        // The next round puts its sprite at the same place, so this one must not remain
        // underneath.
        s->removeFromParent();
    }
}

TEST_F(Scale9Test, CapInsetsChooseTheCentreSlice)
{
    Scale9Sprite* s = show(false);
    // The rectangle is the centre slice, measured in the picture: 5 to 25 both ways. Its 20 points
    // are stretched over the 90 between the new corners, 4.5 times, so the coloured corner now
    // reaches 5 + 5 * 4.5 = 27.5 points into the box.
    s->setCapInsets(Rect(5, 5, 20, 20));  // 5-point corners
    s->setContentSize(Size(100, 100));
    step();
    EXPECT_TRUE(colourAt(104.5f, 204.5f, kBottomLeft));
    EXPECT_TRUE(colourAt(105.5f, 205.5f, kBottomLeft)) << "the rest of the picture's corner is stretched edge";
    EXPECT_TRUE(colourAt(150.5f, 250.5f, kCentre));
}

TEST_F(Scale9Test, ABoxSmallerThanTheCornersShrinksThemAndDropsTheCentre)
{
    Scale9Sprite* s = show(false);
    // Two corner columns need 20 points but get 10, so each shrinks to 5 and nothing is left
    // between them. The height still leaves 10 for a middle row: 2 columns by 3 rows make 6 quads.
    s->setContentSize(Size(10, 30));
    EXPECT_EQ(s->getQuadCount(), 6u) << "no middle column";
    // Now the middle row goes as well, leaving the four corners.
    s->setContentSize(Size(10, 10));
    EXPECT_EQ(s->getQuadCount(), 4u);
    float maxX = 0, maxY = 0;
    for (unsigned i = 0; i < s->getQuadCount(); ++i) {
        // The top-right vertex holds a quad's largest x and y, so the maximum over the quads is
        // the far corner of the drawn box.
        maxX = std::max(maxX, s->getQuads()[i].tr.vertices.x);
        maxY = std::max(maxY, s->getQuads()[i].tr.vertices.y);
    }
    EXPECT_FLOAT_EQ(maxX, 10);
    EXPECT_FLOAT_EQ(maxY, 10);
    step();
    EXPECT_TRUE(colourAt(100.5f, 200.5f, kBottomLeft));
    EXPECT_TRUE(colourAt(109.5f, 209.5f, kTopRight));
}

TEST_F(Scale9Test, ColourAndOpacityReachEverySlice)
{
    Scale9Sprite* s = show(false);
    s->setContentSize(Size(90, 90));
    s->setColor(Color3B(255, 0, 0));
    s->setOpacity(128);
    for (unsigned i = 0; i < s->getQuadCount(); ++i) {
        const QuadV3F_C4B_T2F& q = s->getQuads()[i];
        // The colour keeps its full 255 beside an alpha of 128: opacity is not multiplied into it
        // here.
        for (const V3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr}) EXPECT_EQ(v->colors, Color4B(255, 0, 0, 128));
    }
    // Opaque again before drawing, or the sampled colours would be mixed with the black
    // background.
    s->setOpacity(255);
    step();
    EXPECT_TRUE(colourAt(145.5f, 245.5f, Color4B(255, 0, 0, 255)));  // white centre tinted red
    EXPECT_TRUE(colourAt(101.5f, 201.5f, Color4B(0, 0, 0, 255)));    // blue corner tinted red
}

TEST_F(Scale9Test, MissingImagesGiveNull)
{
    EXPECT_EQ(Scale9Sprite::create("no/such/image.png"), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no_such_frame.png"), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrame(nullptr), nullptr);
    // Having no image is allowed here, unlike naming a missing one. Resizing and drawing such a
    // sprite must work with no quads at all.
    Scale9Sprite* empty = Scale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    empty->setContentSize(Size(50, 50));
    EXPECT_EQ(empty->getQuadCount(), 0u);
    scene->addChild(empty);
    step();
}

}  // namespace
