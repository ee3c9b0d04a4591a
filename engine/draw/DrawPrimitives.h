#pragma once
// Immediate-mode shapes in one uniform colour, drawn at once with the current projection and
// model-view matrices through the position-uniform-colour program. Each call flushes the
// renderer first and counts one draw call.

#include "engine/base/Geometry.h"

namespace engine {
namespace primitives {

// Looks the program up and reads its uniform locations. Drawing calls it when needed, so
// calling it is optional.
void init();
// After a context loss: reads the uniform locations of the rebuilt program again.
void reinit();

// Colour of the following shapes (default opaque white), used as given.
void setDrawColor4F(float r, float g, float b, float a);
void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Diameter of points, in pixels (default 1).
void setPointSize(float size);
// Width of lines, in pixels (default 1).
void setLineWidth(float width);

void drawPoint(const Point& point);
void drawPoints(const Point* points, unsigned count);
void drawLine(const Point& origin, const Point& destination);
// Outline of the axis-aligned rect with these opposite corners.
void drawRect(const Point& origin, const Point& destination);
// Filled, in `color` (the draw colour is left alone).
void drawSolidRect(const Point& origin, const Point& destination, const Color4F& color);
// Outline; closed joins the last point to the first.
void drawPoly(const Point* points, unsigned count, bool closed);
// Filled convex polygon.
void drawSolidPoly(const Point* points, unsigned count, const Color4F& color);

}  // namespace primitives
}  // namespace engine
