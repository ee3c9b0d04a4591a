/*
 * Turns discs, round-ended segments and convex polygons into triangles on the CPU and gathers them
 * in one vertex list. Each shape call converts its colour to bytes, works out corners with a
 * distance coordinate and appends them through addTriangle; polygon borders reuse the segment
 * code. draw() submits the whole list in one call without emptying it, so shapes stay until
 * clear() and are rasterised in the order they were added. init() must run first, because it
 * selects the shader that reads the distance coordinate.
 */
#include "engine/draw/DrawNode.h"

#include "engine/gl/CustomDraw.h"
#include "engine/gl/ShaderCache.h"

namespace engine {

static_assert(sizeof(V2F_C4B_T2F) == 20, "draw node vertices must stay tightly packed");

namespace {

Color4B toBytes(const Color4F& c)
{
    // Written as !(v > 0) so that NaN also becomes 0 instead of reaching the cast. The added half
    // rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    auto byte = [](float v) {
        if (!(v > 0)) return uint8_t(0);
        if (v >= 1) return uint8_t(255);
        return static_cast<uint8_t>(v * 255.f + 0.5f);
    };
    return Color4B(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

V2F_C4B_T2F vertex(const Point& p, const Color4B& c, const Point& uv)
{
    V2F_C4B_T2F v;
    v.x = p.x;
    v.y = p.y;
    v.color = c;
    v.uv = {uv.x, uv.y};
    return v;
}

Point perp(const Point& p) { return Point(-p.y, p.x); }

}  // namespace

DrawNode* DrawNode::create()
{
    return createAutoreleased<DrawNode>(&DrawNode::init);
}

DrawNode::DrawNode() = default;

bool DrawNode::init()
{
    if (!Node::init()) return false;
    // Its shader premultiplies the straight vertex colours and rounds edges by the distance
    // coordinate.
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShader_PositionLengthTexureColor));
    return true;
}

void DrawNode::addTriangle(const V2F_C4B_T2F& a, const V2F_C4B_T2F& b, const V2F_C4B_T2F& c)
{
    m_vertices.push_back(a);
    m_vertices.push_back(b);
    m_vertices.push_back(c);
}

void DrawNode::drawDot(const Point& center, float radius, const Color4F& color)
{
    if (!(radius > 0)) return;
    const Color4B c = toBytes(color);
    // A square around the disc; the fragment stage keeps what lies within distance 1.
    const V2F_C4B_T2F bl = vertex(Point(center.x - radius, center.y - radius), c, Point(-1, -1));
    const V2F_C4B_T2F tl = vertex(Point(center.x - radius, center.y + radius), c, Point(-1, 1));
    const V2F_C4B_T2F tr = vertex(Point(center.x + radius, center.y + radius), c, Point(1, 1));
    const V2F_C4B_T2F br = vertex(Point(center.x + radius, center.y - radius), c, Point(1, -1));
    addTriangle(bl, tl, tr);
    addTriangle(bl, tr, br);
}

void DrawNode::drawSegment(const Point& from, const Point& to, float radius, const Color4F& color)
{
    if (!(radius > 0)) return;
    const Color4B c = toBytes(color);
    const Point a = from, b = to;
    const Point d = (b - a).normalize();
    // n across the segment, t along it: the caps reach one radius beyond each end and are
    // rounded by the distance coordinate.
    const Point n = d == Point() ? Point(0, 1) : perp(d);
    // When both ends coincide and d is zero, fixed axes stand in, so the two caps still form a
    // full disc of the given radius around the point.
    const Point t = d == Point() ? Point(1, 0) : d;
    const Point nw = n * radius, tw = t * radius;

    // From (0,0) to (10,0) with radius 2, n is (0,1) and t is (1,0), so this corner lies at
    // (12,-2) with coordinate (1,-1). The body corners carry plain n or -n, which keeps the
    // distance along the middle purely sideways.
    const V2F_C4B_T2F bCapL = vertex(b - nw + tw, c, -n + t);
    const V2F_C4B_T2F bCapR = vertex(b + nw + tw, c, n + t);
    const V2F_C4B_T2F bL = vertex(b - nw, c, -n);
    const V2F_C4B_T2F bR = vertex(b + nw, c, n);
    const V2F_C4B_T2F aL = vertex(a - nw, c, -n);
    const V2F_C4B_T2F aR = vertex(a + nw, c, n);
    const V2F_C4B_T2F aCapL = vertex(a - nw - tw, c, -n - t);
    const V2F_C4B_T2F aCapR = vertex(a + nw - tw, c, n - t);

    addTriangle(bCapL, bCapR, bL);
    addTriangle(bR, bCapR, bL);
    addTriangle(bR, aL, bL);
    addTriangle(bR, aL, aR);
    addTriangle(aCapL, aL, aR);
    addTriangle(aCapL, aCapR, aR);
}

void DrawNode::drawPolygon(const Point* verts, unsigned count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor)
{
    if (!verts || count < 3) return;
    const Color4B fill = toBytes(fillColor);
    // Distance 0 everywhere: the whole inside is solid.
    const V2F_C4B_T2F first = vertex(verts[0], fill, Point());
    // A fan around the first vertex: four points give the triangles 0-1-2 and 0-2-3. This covers
    // the shape correctly only when it is convex.
    for (unsigned i = 1; i + 1 < count; ++i)
        addTriangle(first, vertex(verts[i], fill, Point()), vertex(verts[i + 1], fill, Point()));
    if (borderWidth > 0) {
        // Appended after the fill so the border lands on top of it; the modulo joins the last
        // vertex back to the first.
        for (unsigned i = 0; i < count; ++i) drawSegment(verts[i], verts[(i + 1) % count], borderWidth, borderColor);
    }
}

void DrawNode::clear() { m_vertices.clear(); }

void DrawNode::draw()
{
    if (m_vertices.empty()) return;
    gl::CustomDraw d(getShaderProgram());
    if (!d.ready()) return;
    const V2F_C4B_T2F* v = m_vertices.data();
    d.blend(m_blendFunc)
        .attribute(gl::kVertexAttrib_Position, &v->x, 2, sizeof(V2F_C4B_T2F))
        .attribute(gl::kVertexAttrib_Color, v, &V2F_C4B_T2F::color)
        .attribute(gl::kVertexAttrib_TexCoords, v, &V2F_C4B_T2F::uv);
    d.draw(GL_TRIANGLES, static_cast<GLsizei>(m_vertices.size()));
}

}  // namespace engine
