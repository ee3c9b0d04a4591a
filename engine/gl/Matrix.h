#pragma once
// 4x4 column-major matrices and the projection / model-view stacks used while visiting.

#include <cstring>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {

// Four floats worked on together (one SSE or NEON register): a matrix column, or a point on its
// way through one. Each lane does exactly the scalar arithmetic, in the same order.
using Float4 = float __attribute__((vector_size(16)));

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Mat4() = default;
    Mat4(Float4 c0, Float4 c1, Float4 c2, Float4 c3)
    {
        setColumn(0, c0);
        setColumn(1, c1);
        setColumn(2, c2);
        setColumn(3, c3);
    }

    static Mat4 identity() { return Mat4(); }
    static Mat4 translation(float x, float y, float z);
    static Mat4 scaling(float x, float y, float z);
    static Mat4 fromAffine(const AffineTransform& t, float z = 0);
    static Mat4 orthographic(float left, float right, float bottom, float top, float nearZ, float farZ);
    static Mat4 perspective(float fovyDegrees, float aspect, float nearZ, float farZ);
    static Mat4 lookAt(float eyeX, float eyeY, float eyeZ, float cx, float cy, float cz, float upX, float upY,
                       float upZ);

    Mat4 operator*(const Mat4& o) const;
    bool inverse(Mat4& out) const;
    // (x, y, z, 1) through the matrix, divided by w.
    void transformPoint(float x, float y, float z, float& ox, float& oy, float& oz) const;
    bool isIdentity() const;

    Float4 column(int c) const
    {
        Float4 v;
        std::memcpy(&v, &m[c * 4], sizeof v);
        return v;
    }
    void setColumn(int c, Float4 v) { std::memcpy(&m[c * 4], &v, sizeof v); }
};

// The columns of m · A for the affine A lifted to 3D with a z translation that differ from m's:
// the third is m's own, and no full 4x4 product is needed for the others.
struct AffineColumns {
    Float4 c0, c1, c3;
};
inline AffineColumns timesAffine(const Mat4& m, const AffineTransform& t, float z)
{
    const Float4 m0 = m.column(0), m1 = m.column(1), m2 = m.column(2), m3 = m.column(3);
    return {t.a * m0 + t.b * m1, t.c * m0 + t.d * m1, t.tx * m0 + t.ty * m1 + z * m2 + m3};
}

class MatrixStack {
public:
    enum Mode { kProjection, kModelView };
    // Inline, with the few calls below: every node's visit goes through them.
    static MatrixStack& instance()
    {
        static MatrixStack* stack = new MatrixStack();
        return *stack;
    }

    void setMode(Mode mode) { m_mode = mode; }
    void push()
    {
        auto& s = current();
        s.push_back(s.back());
    }
    void pop()
    {
        auto& s = current();
        if (s.size() > 1)
            s.pop_back();
        else
            underflow();
    }
    void loadIdentity();
    void load(const Mat4& m);
    void multiply(const Mat4& m);
    void translate(float x, float y, float z);
    // The top becomes top · A (see timesAffine).
    void multiplyAffine(const AffineTransform& t, float z)
    {
        Mat4& top = current().back();
        const AffineColumns p = timesAffine(top, t, z);
        top.setColumn(0, p.c0);
        top.setColumn(1, p.c1);
        top.setColumn(3, p.c3);
    }

    // Selects the model-view stack, then push() and multiplyAffine(t, z) in one step: the new top
    // is written once, not copied and then changed.
    void pushAffine(const AffineTransform& t, float z)
    {
        m_mode = kModelView;
        m_modelView.push_back(modelViewTimes(t, z));
    }
    // The model-view top · A, as pushAffine would push it, leaving the stack as it is.
    Mat4 modelViewTimes(const AffineTransform& t, float z) const
    {
        const Mat4& top = m_modelView.back();
        const AffineColumns p = timesAffine(top, t, z);
        return Mat4(p.c0, p.c1, top.column(2), p.c3);
    }

    const Mat4& top(Mode mode) const { return mode == kProjection ? m_projection.back() : m_modelView.back(); }
    const Mat4& projection() const { return top(kProjection); }
    const Mat4& modelView() const { return top(kModelView); }
    Mat4 mvp() const { return projection() * modelView(); }
    size_t depth(Mode mode) const { return mode == kProjection ? m_projection.size() : m_modelView.size(); }
    // Changes whenever the projection may have changed, so a cached copy can be checked cheaply.
    unsigned projectionVersion() const { return m_projectionVersion; }
    // Resets both stacks to one identity each (after a context loss).
    void reset();

private:
    MatrixStack();
    static void underflow();
    std::vector<Mat4>& current()
    {
        if (m_mode == kModelView) return m_modelView;
        ++m_projectionVersion;
        return m_projection;
    }
    Mode m_mode = kModelView;
    unsigned m_projectionVersion = 0;
    std::vector<Mat4> m_projection, m_modelView;
};

}  // namespace engine
