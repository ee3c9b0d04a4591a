/*
 * Draws a sprite filled up to a percentage, as a pie swept round a midpoint or as a bar. Setters
 * mark the geometry dirty, and updateVertices empties the vertex list and lets the radial or bar
 * builder fill it. The builders work in unit coordinates, (0, 0) bottom-left to (1, 1) top-right,
 * which vertexAt maps onto the sprite's quad. Colour changes go to the sprite first, and its quad
 * colour is then copied into the vertices.
 */
#include "engine/progress/ProgressTimer.h"

#include <algorithm>
#include <cmath>

#include "engine/gl/CustomDraw.h"
#include "engine/gl/ShaderCache.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Texture.h"

namespace engine {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Clockwise angle of (x, y) from straight up, in [0, 2π).
float clockwiseFromUp(float x, float y)
{
    // The swapped arguments measure from the y axis towards x: (1, 0) gives π/2, and (-1, 0) gives
    // -π/2, which the next line lifts to 3π/2.
    float a = std::atan2(x, y);
    if (a < 0) a += kTwoPi;
    return a;
}

// Where the ray from m along d leaves the unit square.
Point exitPoint(const Point& m, const Point& d)
{
    // t becomes the smallest distance to a side the ray heads for. Components within 1e-6 of zero
    // are skipped, which avoids dividing by zero and ignores rounding noise from sin and cos. From
    // (0.5, 0.5) along (1, 0) just the right side counts, so t = 0.5 and the point is (1, 0.5).
    float t = 1e30f;
    if (d.x > 1e-6f) t = std::min(t, (1 - m.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -m.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1 - m.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -m.y / d.y);
    if (t > 1e29f) t = 0;
    return Point(std::clamp(m.x + d.x * t, 0.f, 1.f), std::clamp(m.y + d.y * t, 0.f, 1.f));
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite)
{
    return createAutoreleased<ProgressTimer>(&ProgressTimer::initWithSprite, sprite);
}

ProgressTimer::ProgressTimer() = default;
ProgressTimer::~ProgressTimer() = default;

bool ProgressTimer::initWithSprite(Sprite* sprite)
{
    if (!sprite || !NodeRGBA::init()) return false;
    m_percentage = 0;
    m_type = ProgressTimerType::Radial;
    m_reverseDirection = false;
    m_midpoint = Point(0.5f, 0.5f);
    m_barChangeRate = Point(1, 1);
    setAnchorPoint(Point(0.5f, 0.5f));
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor));
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    if (m_sprite == sprite) return;
    m_sprite = sprite;
    // A null sprite is accepted here, unlike in initWithSprite: the size falls back to a default
    // Size and updateVertices then builds nothing.
    setContentSize(m_sprite ? m_sprite->getContentSize() : Size());
    m_dirty = true;
}

void ProgressTimer::setType(ProgressTimerType type)
{
    if (type == m_type) return;
    m_type = type;
    m_dirty = true;
}

void ProgressTimer::setReverseDirection(bool reverse)
{
    if (reverse == m_reverseDirection) return;
    m_reverseDirection = reverse;
    m_dirty = true;
}

void ProgressTimer::setPercentage(float percentage)
{
    const float p = std::clamp(percentage, 0.f, 100.f);
    // Compared after clamping, so asking for 120 while already at 100 changes nothing.
    if (p == m_percentage) return;
    m_percentage = p;
    m_dirty = true;
}

void ProgressTimer::setMidpoint(const Point& midpoint)
{
    // exitPoint relies on the midpoint lying inside the unit square; outside it, distances to the
    // sides could turn negative.
    m_midpoint = Point(std::clamp(midpoint.x, 0.f, 1.f), std::clamp(midpoint.y, 0.f, 1.f));
    m_dirty = true;
}

void ProgressTimer::setBarChangeRate(const Point& rate)
{
    m_barChangeRate = Point(std::clamp(rate.x, 0.f, 1.f), std::clamp(rate.y, 0.f, 1.f));
    m_dirty = true;
}

// ---- colour ----------------------------------------------------------------------------

void ProgressTimer::setColor(const Color3B& color)
{
    // The sprite is set before updateColor, which reads the colour back from the sprite's quad;
    // the reverse order could leave the old colour in the vertices.
    NodeRGBA::setColor(color);
    if (m_sprite) m_sprite->setColor(color);
    updateColor();
}

const Color3B& ProgressTimer::getColor() const { return m_sprite ? m_sprite->getColor() : NodeRGBA::getColor(); }

const Color3B& ProgressTimer::getDisplayedColor() const
{
    return m_sprite ? m_sprite->getDisplayedColor() : NodeRGBA::getDisplayedColor();
}

void ProgressTimer::setOpacity(uint8_t opacity)
{
    NodeRGBA::setOpacity(opacity);
    if (m_sprite) m_sprite->setOpacity(opacity);
    updateColor();
}

uint8_t ProgressTimer::getOpacity() const { return m_sprite ? m_sprite->getOpacity() : NodeRGBA::getOpacity(); }

uint8_t ProgressTimer::getDisplayedOpacity() const
{
    return m_sprite ? m_sprite->getDisplayedOpacity() : NodeRGBA::getDisplayedOpacity();
}

void ProgressTimer::setOpacityModifyRGB(bool value)
{
    if (m_sprite) m_sprite->setOpacityModifyRGB(value);
    updateColor();
}

bool ProgressTimer::isOpacityModifyRGB() const { return m_sprite && m_sprite->isOpacityModifyRGB(); }

void ProgressTimer::updateDisplayedColor(const Color3B& parentColor)
{
    NodeRGBA::updateDisplayedColor(parentColor);
    if (m_sprite) m_sprite->updateDisplayedColor(parentColor);
    updateColor();
}

void ProgressTimer::updateDisplayedOpacity(uint8_t parentOpacity)
{
    NodeRGBA::updateDisplayedOpacity(parentOpacity);
    if (m_sprite) m_sprite->updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void ProgressTimer::updateColor()
{
    if (!m_sprite) return;
    // One corner's colour serves for the whole shape, the same corner vertexAt reads. Positions
    // don't change, so m_dirty isn't touched.
    const Color4B c = m_sprite->getQuad().bl.colors;
    for (unsigned i = 0; i < m_vertexCount; ++i) m_vertices[i].color = c;
}

// ---- geometry --------------------------------------------------------------------------

ProgressTimer::Vertex ProgressTimer::vertexAt(float u, float v) const
{
    // The sprite's quad is an axis-aligned rect whose texture coordinates vary affinely (also
    // for rotated or flipped frames), so one bilinear rule serves both.
    const QuadV3F_C4B_T2F& q = m_sprite->getQuad();
    // bl is the origin, u runs towards br and v towards tl, so tr isn't needed: (1, 1) gives br +
    // tl - bl, the opposite corner.
    Vertex out;
    out.position.x = q.bl.vertices.x + u * (q.br.vertices.x - q.bl.vertices.x) + v * (q.tl.vertices.x - q.bl.vertices.x);
    out.position.y = q.bl.vertices.y + u * (q.br.vertices.y - q.bl.vertices.y) + v * (q.tl.vertices.y - q.bl.vertices.y);
    out.position.z = 0;
    out.uv.u = q.bl.texCoords.u + u * (q.br.texCoords.u - q.bl.texCoords.u) + v * (q.tl.texCoords.u - q.bl.texCoords.u);
    out.uv.v = q.bl.texCoords.v + u * (q.br.texCoords.v - q.bl.texCoords.v) + v * (q.tl.texCoords.v - q.bl.texCoords.v);
    out.color = q.bl.colors;
    return out;
}

void ProgressTimer::updateRadial()
{
    const float alpha = m_percentage / 100.f;
    if (alpha <= 0) return;
    const Point m = m_midpoint;
    // Mirroring x turns the clockwise sweep into a counter-clockwise one.
    const float sx = m_reverseDirection ? -1.f : 1.f;
    const float sweep = alpha * kTwoPi;
    auto at = [&](const Point& p) { m_vertices[m_vertexCount++] = vertexAt(p.x, p.y); };

    // The midpoint is the fan's centre and the point straight above it the first rim vertex. With
    // up to four corners and the end point, at most seven vertices are written.
    at(m);
    at(exitPoint(m, Point(0, 1)));
    // Corners in sweep order, starting after 12 o'clock.
    const Point clockwise[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    const Point counter[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    const Point* corners = m_reverseDirection ? counter : clockwise;
    for (int i = 0; i < 4; ++i) {
        const Point& c = corners[i];
        // At 30% clockwise from the centre, sweep is 108°: corner (1, 1) at 45° is added and (1,
        // 0) at 135° isn't, so the fan has four vertices and ends at about (1, 0.34).
        const float angle = clockwiseFromUp(sx * (c.x - m.x), c.y - m.y);
        if (angle < sweep) at(c);
    }
    // At 100% the sweep is a full turn, so this point falls back on the one above the midpoint and
    // closes the shape.
    at(exitPoint(m, Point(sx * std::sin(sweep), std::cos(sweep))));
}

void ProgressTimer::updateBar()
{
    const float alpha = m_percentage / 100.f;
    if (alpha <= 0) return;
    // Half extents of the visible box: full along axes that do not change.
    const Point half((1 - m_barChangeRate.x + alpha * m_barChangeRate.x) * 0.5f,
                     (1 - m_barChangeRate.y + alpha * m_barChangeRate.y) * 0.5f);
    // Midpoint (0, 0), rate (1, 0) and 25% give half (0.125, 0.5), so the box starts as (-0.125,
    // -0.5) to (0.125, 0.5). The shifts below move it to (0, 0) to (0.25, 1) without changing its
    // size.
    Point lo = m_midpoint - half, hi = m_midpoint + half;
    // Pushed back inside the sprite, so a bar from an edge grows from that edge.
    if (lo.x < 0) {
        hi.x -= lo.x;
        lo.x = 0;
    }
    if (hi.x > 1) {
        lo.x -= hi.x - 1;
        hi.x = 1;
    }
    if (lo.y < 0) {
        hi.y -= lo.y;
        lo.y = 0;
    }
    if (hi.y > 1) {
        lo.y -= hi.y - 1;
        hi.y = 1;
    }
    // Each half extent is at most 0.5, so the box fits the square after one shift per axis; this
    // catches rounding that leaves lo just below 0.
    lo = Point(std::max(lo.x, 0.f), std::max(lo.y, 0.f));
    // Strip order: bottom-left, bottom-right, top-left, top-right.
    m_vertices[0] = vertexAt(lo.x, lo.y);
    m_vertices[1] = vertexAt(hi.x, lo.y);
    m_vertices[2] = vertexAt(lo.x, hi.y);
    m_vertices[3] = vertexAt(hi.x, hi.y);
    m_vertexCount = 4;
}

void ProgressTimer::updateVertices()
{
    // Reset before the early return, so removing the sprite also drops the old vertices.
    // updateRadial appends from this count.
    m_vertexCount = 0;
    m_dirty = false;
    if (!m_sprite) return;
    if (m_type == ProgressTimerType::Radial)
        updateRadial();
    else
        updateBar();
}

unsigned ProgressTimer::vertexCount()
{
    if (m_dirty) updateVertices();
    return m_vertexCount;
}

void ProgressTimer::draw()
{
    // A handful of vertices: made afresh, so changes to the sprite's frame or colour show.
    updateVertices();
    if (m_vertexCount < 3 || !m_sprite || !m_sprite->getTexture()) return;
    gl::CustomDraw d(getShaderProgram());
    d.blend(m_sprite->getBlendFunc())
        .texture(m_sprite->getTexture())
        .attribute(gl::kVertexAttrib_Position, m_vertices, &Vertex::position)
        .attribute(gl::kVertexAttrib_Color, m_vertices, &Vertex::color)
        .attribute(gl::kVertexAttrib_TexCoords, m_vertices, &Vertex::uv);
    // The mode must match the order the builder wrote: centre then rim for the fan, bottom pair
    // then top pair for the strip.
    d.draw(m_type == ProgressTimerType::Radial ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP,
           static_cast<GLsizei>(m_vertexCount));
}

}  // namespace engine
