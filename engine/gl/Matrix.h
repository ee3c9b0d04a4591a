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
    // The top becomes top · A for the affine A lifted to 3D with a z translation; only three
    // columns change, and no full 4x4 product is needed for them.
    void multiplyAffine(const AffineTransform& t, float z)
    {
        Mat4& top = current().back();
        const Float4 c0 = top.column(0), c1 = top.column(1), c2 = top.column(2), c3 = top.column(3);
        top.setColumn(0, t.a * c0 + t.b * c1);
        top.setColumn(1, t.c * c0 + t.d * c1);
        top.setColumn(3, t.tx * c0 + t.ty * c1 + z * c2 + c3);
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
        const Float4 c0 = top.column(0), c1 = top.column(1), c2 = top.column(2), c3 = top.column(3);
        return Mat4(t.a * c0 + t.b * c1, t.c * c0 + t.d * c1, c2, t.tx * c0 + t.ty * c1 + z * c2 + c3);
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
