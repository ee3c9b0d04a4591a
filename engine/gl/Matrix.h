#pragma once
// 4x4 column-major matrices and the projection / model-view stacks used while visiting.

#include <vector>

#include "engine/base/Geometry.h"

namespace engine {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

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
};

class MatrixStack {
public:
    enum Mode { kProjection, kModelView };
    static MatrixStack& instance();

    void setMode(Mode mode) { m_mode = mode; }
    void push();
    void pop();
    void loadIdentity();
    void load(const Mat4& m);
    void multiply(const Mat4& m);
    void translate(float x, float y, float z);

    const Mat4& top(Mode mode) const;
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
