#pragma once
// The engine's draw node with rounded rectangles and dotted circles.

#include "engine/draw/DrawNode.h"

namespace tavishe {

class CCDrawNodeExt : public engine::DrawNode {
public:
    static CCDrawNodeExt* create();

    // Filled, no border: an inner rectangle, a disc of `radius` at each of its corners and a
    // band of that width along each side. Radius 0 is the plain rectangle; half the smaller
    // side makes a pill.
    void drawRoundedRect(const engine::Rect& rect, float radius, const engine::Color4F& colour);
    // 629 dots of radius 5 along the circle, 0.01 radians apart (a little over one turn).
    void drawCircle(const engine::Point& centre, float radius, const engine::Color4F& colour);
};

}  // namespace tavishe
