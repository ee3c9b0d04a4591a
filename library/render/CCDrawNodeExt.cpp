/*
 * Builds its shapes from the base node's two primitives, filled polygons and dots. The rounded
 * rectangle is put together from parts that meet at shared edges, and the circle is a chain of
 * closely spaced dots.
 */
#include "library/render/CCDrawNodeExt.h"

#include <cmath>

using namespace engine;

namespace tavishe {

namespace {

void band(DrawNode* node, float x0, float y0, float x1, float y1, const Color4F& colour)
{
    // The corners go round the rectangle in order, so the polygon does not cross itself; the
    // border width is 0.
    const Point corners[4] = {Point(x0, y0), Point(x1, y0), Point(x1, y1), Point(x0, y1)};
    node->drawPolygon(corners, 4, colour, 0, colour);
}

}  // namespace

CCDrawNodeExt* CCDrawNodeExt::create()
{
    return createAutoreleased<CCDrawNodeExt>(&CCDrawNodeExt::init);
}

void CCDrawNodeExt::drawRoundedRect(const Rect& rect, float radius, const Color4F& colour)
{
    const float r = radius;
    // (e, f) is the lower left disc's centre. For a 100 by 60 rectangle at the origin with radius
    // 10, the inner part runs from (10, 10) to (90, 50), and the left band covers x 0 to 10. A
    // radius above half the smaller side makes w or h negative.
    const float e = rect.origin.x + r, f = rect.origin.y + r;
    const float w = rect.size.width - 2 * r, h = rect.size.height - 2 * r;
    band(this, e, f, e + w, f + h, colour);
    drawDot(Point(e, f), r, colour);
    drawDot(Point(e + w, f), r, colour);
    drawDot(Point(e + w, f + h), r, colour);
    drawDot(Point(e, f + h), r, colour);
    band(this, e - r, f, e, f + h, colour);          // left
    band(this, e + w, f, e + w + r, f + h, colour);  // right
    band(this, e, f - r, e + w, f, colour);          // bottom
    band(this, e, f + h, e + w, f + h + r, colour);  // top
}

void CCDrawNodeExt::drawCircle(const Point& centre, float radius, const Color4F& colour)
{
    float angle = 0;
    // Neighbouring dots are radius * 0.01 apart: 1 unit at radius 100. Beyond radius 1000 that
    // exceeds the dot's diameter of 10 and gaps appear.
    for (int i = 0; i < 629; ++i) {
        drawDot(Point(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)), 5, colour);
        angle += 0.01f;
    }
}

}  // namespace tavishe
