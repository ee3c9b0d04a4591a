// The draw node (discs, segments, polygons with and without borders) and the immediate
// drawing primitives.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/director/Director.h"
#include "engine/draw/DrawNode.h"
#include "engine/draw/DrawPrimitives.h"
#include "engine/gl/Renderer.h"
#include "engine/nodes/Scene.h"
#include "engine/rendertexture/RenderTexture.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/SceneTest.h"
#include "support/Textures.h"

using namespace engine;
using namespace testsupport;

namespace {

// Shapes are checked in two ways. render() gives a node a texture of its own, where alpha tells an
// untouched pixel from a black one. Tests that need a whole frame add the node to `scene`, call
// step() and compare colours with rgbNear. Pixel (x, y) spans x to x + 1 and y to y + 1, so the
// distances worked out below are taken from its centre, at + 0.5.
class DrawNodeTest : public PendingSceneTest {
protected:

    // Renders `node` alone into a fresh transparent w x h texture.
    static Pixels render(Node* node, int w, int h)
    {
        RenderTexture* rt = RenderTexture::create(w, h);
        rt->beginWithClear(0, 0, 0, 0);
        // The node is in no scene, so it is visited by hand; this has to happen between
        // beginWithClear and end for the drawing to land in the texture.
        node->visit();
        rt->end();
        return readTarget(rt);
    }

    // A rounded rect made the way the game's panels make it: an inner quad, a dot at each of
    // its corners and a band along each side.
    static void drawRoundedRect(DrawNode* d, const Rect& r, float radius, const Color4F& c)
    {
        // (e, f) is the lower left corner of the inner quad, w and h its size. A 100 x 60 rect
        // with radius 15 gives a quad from (15, 15) to (85, 45). A radius above half of either
        // side would make w or h negative.
        const float e = r.origin.x + radius, f = r.origin.y + radius;
        const float w = r.size.width - 2 * radius, h = r.size.height - 2 * radius;
        auto quad = [&](float x0, float y0, float x1, float y1) {
            const Point v[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            d->drawPolygon(v, 4, c, 0, Color4F());
        };
        quad(e, f, e + w, f + h);
        // Each dot also covers part of the quads, so a translucent colour would be blended twice
        // there; the caller below passes an opaque one.
        for (Point p : {Point(e, f), Point(e + w, f), Point(e + w, f + h), Point(e, f + h)}) d->drawDot(p, radius, c);
        quad(e - radius, f, e, f + h);
        quad(e + w, f, e + w + radius, f + h);
        quad(e, f - radius, e + w, f);
        quad(e, f + h, e + w, f + h + radius);
    }
};

}  // namespace

TEST_F(DrawNodeTest, RoundedRectHasTransparentCornersAndAFilledInside)
{
    DrawNode* d = DrawNode::create();
    drawRoundedRect(d, Rect(0, 0, 100, 60), 15, Color4F(1, 0, 0, 1));
    const Pixels p = render(d, 100, 60);
    // (3, 3) is the tight case: its centre lies 11.5 from the dot's centre on both axes, about
    // 16.3 away and so outside the radius of 15.
    for (Point corner : {Point(1, 1), Point(98, 1), Point(98, 58), Point(1, 58), Point(3, 3)})
        EXPECT_TRUE(pixelIs(p, int(corner.x), int(corner.y), kClear)) << corner.x << ", " << corner.y;
    // (8, 8) and (91, 51) are about 9.2 from their dot's centre, so they are filled by a dot
    // alone; the points near the sides belong to the bands.
    for (Point inside : {Point(50, 30), Point(50, 1), Point(50, 58), Point(1, 30), Point(98, 30), Point(8, 8),
                         Point(91, 51)})
        EXPECT_TRUE(pixelIs(p, int(inside.x), int(inside.y), kRed)) << inside.x << ", " << inside.y;
}

TEST_F(DrawNodeTest, BorderWidthZeroDrawsNoOutline)
{
    const Point square[4] = {{20, 20}, {80, 20}, {80, 80}, {20, 80}};
    for (float border : {0.f, 2.f}) {
        DrawNode* d = DrawNode::create();
        d->drawPolygon(square, 4, Color4F(0, 0, 1, 1), border, Color4F(1, 1, 1, 1));
        const Pixels p = render(d, 100, 100);
        int white = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (near(p.at(x, y), kWhite)) ++white;
        EXPECT_TRUE(pixelIs(p, 50, 50, kBlue)) << border;
        if (border == 0) {
            EXPECT_EQ(white, 0);
            EXPECT_TRUE(pixelIs(p, 19, 50, kClear));
        } else {
            // The band runs from 18 to 22 across the left edge, 2 to each side of it. With square
            // corners that is 64 * 64 - 56 * 56 = 960 white pixels, and the bound of 720 leaves
            // slack for edges and corners.
            EXPECT_GT(white, 4 * 60 * 3);
            EXPECT_TRUE(pixelIs(p, 20, 50, kWhite));
            EXPECT_TRUE(pixelIs(p, 18, 50, kWhite)) << "the band reaches out by the width";
            EXPECT_TRUE(pixelIs(p, 50, 21, kWhite));
            EXPECT_TRUE(pixelIs(p, 16, 50, kClear));
        }
    }
}

TEST_F(DrawNodeTest, SegmentHasRoundEnds)
{
    DrawNode* d = DrawNode::create();
    d->drawSegment(Point(20, 50), Point(80, 50), 5, Color4F(0, 1, 0, 1));
    const Pixels p = render(d, 100, 100);
    EXPECT_TRUE(pixelIs(p, 50, 50, kGreen));
    EXPECT_TRUE(pixelIs(p, 50, 53, kGreen));
    EXPECT_TRUE(pixelIs(p, 50, 56, kClear));
    // The centre is 3.5 left of the end point and 0.5 above it, about 3.5 away and within the
    // radius of 5.
    EXPECT_TRUE(pixelIs(p, 16, 50, kGreen)) << "the cap reaches beyond the end";
    // Here the offsets are 3.5 and 4.5, about 5.7 away. A square cap would fill this pixel, a
    // round one does not.
    EXPECT_TRUE(pixelIs(p, 16, 54, kClear)) << "and is round";
    EXPECT_TRUE(pixelIs(p, 86, 50, kClear));
}

TEST_F(DrawNodeTest, ManyDotsGoOutInOneDrawCallWithTheNodesTransform)
{
    DrawNode* d = DrawNode::create();
    // The dotted circle of the game's panels: 629 dots of radius 5.
    float a = 0;
    // 629 steps of 0.01 radians reach 6.28, just short of a full turn, so the ring closes.
    for (int i = 0; i < 629; ++i, a += 0.01f) d->drawDot(Point(100 * std::cos(a), 100 * std::sin(a)), 5, Color4F(1, 1, 1, 1));
    // Six vertices per dot, enough for two triangles.
    EXPECT_EQ(d->vertices().size(), 629u * 6);
    d->setPosition(320, 568);
    d->setScale(2);
    scene->addChild(d);
    step();
    EXPECT_EQ(Renderer::instance().drawCalls(), 1u);
    // With scale 2 the ring has radius 200 and its dots radius 10, so it passes through 320 + 200
    // = 520 here and 568 + 200 = 768 above.
    EXPECT_TRUE(rgbNear(Point(520, 568), Color3B(255, 255, 255)));
    EXPECT_TRUE(rgbNear(Point(320, 768), Color3B(255, 255, 255)));
    EXPECT_TRUE(rgbNear(Point(320, 568), Color3B(0, 0, 0)));
    // 215 from the middle is 15 outside the ring's centre line, past the dots' scaled radius of
    // 10.
    EXPECT_TRUE(rgbNear(Point(535, 568), Color3B(0, 0, 0)));

    d->clear();
    EXPECT_TRUE(d->vertices().empty());
    step();
    EXPECT_TRUE(rgbNear(Point(520, 568), Color3B(0, 0, 0)));
}

TEST_F(DrawNodeTest, StraightColoursArePremultipliedUnderTheDefaultBlend)
{
    DrawNode* d = DrawNode::create();
    EXPECT_EQ(d->getBlendFunc(), BlendFunc(BlendFunc::premultiplied()));
    // The colour is given with straight alpha. Multiplied by 0.5 it adds 127.5 of red to the black
    // background, hence 128; passed through unmultiplied, the premultiplied blend would add the
    // full 255.
    d->drawDot(Point(100, 100), 20, Color4F(1, 0, 0, 0.5f));
    scene->addChild(d);
    step();
    EXPECT_TRUE(rgbNear(Point(100, 100), Color3B(128, 0, 0)));
}

// ---- primitives --------------------------------------------------------------------------

TEST_F(DrawNodeTest, PrimitivesDrawWithTheCurrentMatrices)
{
    RenderTexture* rt = RenderTexture::create(60, 60);
    rt->beginWithClear(0, 0, 0, 0);
    MatrixStack& ms = MatrixStack::instance();
    ms.push();
    ms.translate(10, 10, 0);
    // The translation moves this rect to 10..30 on both axes, so pixel 29 is the last one filled.
    // The pop that follows keeps the later shapes in the texture's own coordinates.
    primitives::drawSolidRect(Point(0, 0), Point(20, 20), Color4F(1, 0, 0, 1));
    ms.pop();
    primitives::setDrawColor4F(0, 1, 0, 1);
    // The .5 coordinates put lines and points on pixel centres, so that it is clear which row or
    // column they fill: y = 45.5 is row 45.
    primitives::drawLine(Point(0, 45.5f), Point(60, 45.5f));
    const Point tri[3] = {{40, 5}, {55, 5}, {55, 20}};
    primitives::drawSolidPoly(tri, 3, Color4F(0, 0, 1, 1));
    primitives::setPointSize(3);
    primitives::drawPoint(Point(5.5f, 55.5f));
    const Point outline[4] = {{30.5f, 30.5f}, {40.5f, 30.5f}, {40.5f, 40.5f}, {30.5f, 40.5f}};
    primitives::drawPoly(outline, 4, true);
    rt->end();
    // Point size and draw colour belong to no object and stay set after the texture ends, so they
    // are put back for whatever draws next.
    primitives::setPointSize(1);
    primitives::setDrawColor4F(1, 1, 1, 1);

    const Pixels p = readTarget(rt);
    EXPECT_TRUE(pixelIs(p, 10, 10, kRed));
    EXPECT_TRUE(pixelIs(p, 29, 29, kRed));
    EXPECT_TRUE(pixelIs(p, 9, 9, kClear));
    EXPECT_TRUE(pixelIs(p, 30, 30, kGreen)) << "outline corner";
    EXPECT_TRUE(pixelIs(p, 35, 35, kClear)) << "outline only";
    EXPECT_TRUE(pixelIs(p, 20, 45, kGreen));
    // The slanted side follows y = x - 35. At x = 53.5 the triangle reaches up to 18.5 and holds
    // this pixel; at x = 42.5 it reaches only 7.5, so (42, 18) stays clear.
    EXPECT_TRUE(pixelIs(p, 53, 7, kBlue));
    EXPECT_TRUE(pixelIs(p, 42, 18, kClear));
    EXPECT_TRUE(pixelIs(p, 5, 55, kGreen));
    EXPECT_TRUE(pixelIs(p, 5, 50, kClear));
}

TEST_F(DrawNodeTest, PrimitivesAndDrawNodesWorkAfterALostContext)
{
    DrawNode* d = DrawNode::create();
    d->drawDot(Point(100, 100), 10, Color4F(0, 1, 0, 1));
    scene->addChild(d);
    // One frame is drawn before the loss, so the node has already been rendered in the old
    // context. After it the dot must come back without another drawDot call.
    step();
    ASSERT_TRUE(harness().loseContext());
    // Comes after the loss and before the next drawing, so that the primitives are set up in the
    // new context.
    primitives::reinit();
    step();
    EXPECT_TRUE(rgbNear(Point(100, 100), Color3B(0, 255, 0)));
    RenderTexture* rt = RenderTexture::create(8, 8);
    rt->beginWithClear(0, 0, 0, 0);
    primitives::drawSolidRect(Point(0, 0), Point(8, 8), Color4F(1, 0, 0, 1));
    rt->end();
    EXPECT_TRUE(pixelIs(readTarget(rt), 4, 4, kRed));
}
