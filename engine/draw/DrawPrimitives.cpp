/*
 * Draws simple shapes immediately from client memory, using one shared state for colour, point
 * size, line width and the shader program. Public calls either build a small coordinate array
 * themselves or go through drawPointList, which packs points into a reused buffer; both paths end
 * in drawArrays. That function fetches the program on first use, refreshes the cached uniform
 * location when the program or context has changed, and issues the draw. The setters touch only
 * the shared state, so they affect later calls.
 */
#include "engine/draw/DrawPrimitives.h"

#include <vector>

#include "engine/gl/CustomDraw.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/ShaderCache.h"

namespace engine {
namespace primitives {

namespace {

struct State {
    GLProgram* program = nullptr;  // the cache's; retained so a cache reset cannot free it
    GLuint builtFor = 0;           // GL program and context generation the locations belong to
    unsigned generation = 0;
    GLint uPointSize = -1;
    Color4F color;
    float pointSize = 1;
    float lineWidth = 1;
    std::vector<float> scratch;  // xy pairs, reused
};

State& state()
{
    // Allocated on first use and never deleted, so it stays usable while other static objects are
    // being destroyed.
    static State* s = new State();
    return *s;
}

void drawArrays(GLenum mode, const float* xy, unsigned count, const Color4F& color)
{
    if (count == 0) return;
    State& s = state();
    if (!s.program) init();
    gl::CustomDraw d(s.program);
    if (!d.ready()) return;
    // Both values are compared because a new context may hand out the same program name again,
    // which would leave a stale location looking valid.
    if (s.builtFor != s.program->getProgram() || s.generation != gl::contextGeneration()) {
        // Rebuilt after a context loss: the locations are new.
        s.builtFor = s.program->getProgram();
        s.generation = gl::contextGeneration();
        s.uPointSize = s.program->getUniformLocationForName(kUniformNamePointSize);
    }
    s.program->setUniformLocationWith4f(s.program->getUniformLocationColor(), color.r, color.g, color.b, color.a);
    s.program->setUniformLocationWith1f(s.uPointSize, s.pointSize);
    d.attribute(gl::kVertexAttrib_Position, xy, 2);
    if (mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP) d.lineWidth(s.lineWidth);
    d.draw(mode, static_cast<GLsizei>(count));
}

void drawPointList(GLenum mode, const Point* points, unsigned count, const Color4F& color)
{
    if (!points || count == 0) return;
    // Point is two packed floats; copy anyway so no layout assumption leaks into GL.
    std::vector<float>& xy = state().scratch;
    // Shrinking a vector keeps its capacity, so repeated calls stop allocating once the largest
    // shape has been seen. The contents must stay untouched until drawArrays returns, since GL
    // reads this memory directly.
    xy.resize(size_t(count) * 2);
    for (unsigned i = 0; i < count; ++i) {
        xy[i * 2] = points[i].x;
        xy[i * 2 + 1] = points[i].y;
    }
    drawArrays(mode, xy.data(), count, color);
}

}  // namespace

void init()
{
    State& s = state();
    GLProgram* p = ShaderCache::getInstance()->programForKey(kShader_Position_uColor);
    assignRetained(s.program, p);
    // No linked program has the name 0, so the next draw sees a mismatch and looks the point size
    // location up again.
    s.builtFor = 0;
    s.generation = 0;
    s.uPointSize = -1;
}

void reinit() { init(); }

void setDrawColor4F(float r, float g, float b, float a) { state().color = Color4F(r, g, b, a); }

void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { state().color = Color4F(Color4B(r, g, b, a)); }

void setPointSize(float size) { state().pointSize = size; }

void setLineWidth(float width) { state().lineWidth = width; }

void drawPoint(const Point& point) { drawPointList(GL_POINTS, &point, 1, state().color); }

void drawPoints(const Point* points, unsigned count) { drawPointList(GL_POINTS, points, count, state().color); }

void drawLine(const Point& origin, const Point& destination)
{
    const float xy[4] = {origin.x, origin.y, destination.x, destination.y};
    drawArrays(GL_LINES, xy, 2, state().color);
}

void drawRect(const Point& origin, const Point& destination)
{
    // The corners run around the perimeter, because the line loop joins neighbours and then closes
    // the last to the first.
    const float xy[8] = {origin.x, origin.y, destination.x, origin.y, destination.x, destination.y, origin.x,
                         destination.y};
    drawArrays(GL_LINE_LOOP, xy, 4, state().color);
}

void drawSolidRect(const Point& origin, const Point& destination, const Color4F& color)
{
    // Strip order, not perimeter order: the triangles are corners 0-1-2 and 1-2-3, which share the
    // diagonal. Listing the corners as drawRect does would leave part of the rectangle uncovered.
    const float xy[8] = {origin.x, origin.y, destination.x, origin.y, origin.x, destination.y, destination.x,
                         destination.y};
    drawArrays(GL_TRIANGLE_STRIP, xy, 4, color);
}

void drawPoly(const Point* points, unsigned count, bool closed)
{
    drawPointList(closed ? GL_LINE_LOOP : GL_LINE_STRIP, points, count, state().color);
}

void drawSolidPoly(const Point* points, unsigned count, const Color4F& color)
{
    // Fewer than three points enclose no area.
    if (count < 3) return;
    drawPointList(GL_TRIANGLE_FAN, points, count, color);
}

}  // namespace primitives
}  // namespace engine
