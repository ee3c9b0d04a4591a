#pragma once
// Filled shapes that accumulate until cleared and draw in the node's space, all in one draw
// call: discs, capsule segments and convex polygons with an optional border. Colours are given
// straight (not premultiplied); the program premultiplies them.

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/gl/Vertex.h"
#include "engine/nodes/Node.h"

namespace engine {

// One vertex of the draw node: position, colour and the distance coordinate that makes the
// edges of discs and segment caps round (length < 1 is inside).
struct V2F_C4B_T2F {
    float x = 0, y = 0;
    Color4B color;
    Tex2F uv;
};

class DrawNode : public Node {
public:
    static DrawNode* create();
    DrawNode();
    bool init() override;

    // A filled disc.
    void drawDot(const Point& center, float radius, const Color4F& color);
    // A segment with round ends, `radius` on either side of the line.
    void drawSegment(const Point& from, const Point& to, float radius, const Color4F& color);
    // Convex polygon. Border width 0 draws no border; otherwise a band of that width on either
    // side of each edge, with round joins.
    void drawPolygon(const Point* vertices, unsigned count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void clear();

    // Default (ONE, ONE_MINUS_SRC_ALPHA).
    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    // Triangles so far, three vertices each.
    const std::vector<V2F_C4B_T2F>& vertices() const { return m_vertices; }

    void draw() override;

private:
    void addTriangle(const V2F_C4B_T2F& a, const V2F_C4B_T2F& b, const V2F_C4B_T2F& c);

    std::vector<V2F_C4B_T2F> m_vertices;
    BlendFunc m_blendFunc = BlendFunc::premultiplied();
};

}  // namespace engine
