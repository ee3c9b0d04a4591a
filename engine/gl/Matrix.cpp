/*
 * Builds 4x4 column-major matrices, composes and inverts them, and carries out the out-of-line
 * operations of the matrix stacks. Each factory starts from the identity and writes just the
 * entries that differ, with element (row, column) at m[column * 4 + row]. Stack edits go through
 * current(), which picks the stack by mode and counts a projection change, so the mode must be set
 * before an edit.
 */
#include "engine/gl/Matrix.h"

#include <cmath>

#include "engine/base/ResettableState.h"
#include "engine/data/Log.h"

namespace engine {

Mat4 Mat4::translation(float x, float y, float z)
{
    Mat4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Mat4 Mat4::scaling(float x, float y, float z)
{
    Mat4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

// Gives x' = a * x + c * y + tx and y' = b * x + d * y + ty; z is an offset added to the point's
// own depth.
Mat4 Mat4::fromAffine(const AffineTransform& t, float z)
{
    Mat4 r;
    r.m[0] = t.a;
    r.m[1] = t.b;
    r.m[4] = t.c;
    r.m[5] = t.d;
    r.m[12] = t.tx;
    r.m[13] = t.ty;
    r.m[14] = z;
    return r;
}

// Maps the box onto -1..1 on each axis, so opposite planes must differ. With l = 0 and r = 480,
// m[0] is 2/480 and m[12] is -1: x = 0 lands on -1 and x = 480 on 1.
Mat4 Mat4::orthographic(float l, float r, float b, float t, float n, float f)
{
    Mat4 o;
    o.m[0] = 2 / (r - l);
    o.m[5] = 2 / (t - b);
    o.m[10] = -2 / (f - n);
    o.m[12] = -(r + l) / (r - l);
    o.m[13] = -(t + b) / (t - b);
    o.m[14] = -(f + n) / (f - n);
    return o;
}

Mat4 Mat4::perspective(float fovyDegrees, float aspect, float n, float f)
{
    // Half the angle, in radians: 90 degrees gives 45, whose cotangent is 1.
    float rad = fovyDegrees * 0.5f * 3.14159265358979f / 180.0f;
    float cot = std::cos(rad) / std::sin(rad);
    Mat4 p;
    p.m[0] = cot / aspect;
    p.m[5] = cot;
    p.m[10] = (f + n) / (n - f);
    // Makes w equal -z, so the divide shrinks distant points; m[15] must then lose the identity's
    // 1.
    p.m[11] = -1;
    p.m[14] = 2 * f * n / (n - f);
    p.m[15] = 0;
    return p;
}

Mat4 Mat4::lookAt(float ex, float ey, float ez, float cx, float cy, float cz, float ux, float uy, float uz)
{
    float fx = cx - ex, fy = cy - ey, fz = cz - ez;
    float fl = std::sqrt(fx * fx + fy * fy + fz * fz);
    // With the eye at the centre there is no direction to normalise, so the whole result is the
    // identity, without the eye's offset.
    if (fl == 0) return Mat4();
    fx /= fl; fy /= fl; fz /= fl;
    // s = f x up
    float sx = fy * uz - fz * uy, sy = fz * ux - fx * uz, sz = fx * uy - fy * ux;
    float sl = std::sqrt(sx * sx + sy * sy + sz * sz);
    // Zero when up is parallel to the view direction, or is zero itself.
    if (sl == 0) return Mat4();
    sx /= sl; sy /= sl; sz /= sl;
    // u = s x f
    float vx = sy * fz - sz * fy, vy = sz * fx - sx * fz, vz = sx * fy - sy * fx;
    Mat4 r;
    r.m[0] = sx; r.m[4] = sy; r.m[8] = sz;
    r.m[1] = vx; r.m[5] = vy; r.m[9] = vz;
    r.m[2] = -fx; r.m[6] = -fy; r.m[10] = -fz;
    // The translation acts first, bringing the eye to the origin before the axes are turned.
    return r * translation(-ex, -ey, -ez);
}

// The right operand acts on a point first: translation(10, 0, 0) * scaling(2, 2, 2) takes x = 3 to
// 16.
Mat4 Mat4::operator*(const Mat4& o) const
{
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

// Divides the matrix of signed cofactors, transposed, by the determinant. On false, out is left
// untouched; since the work is done in a local array, out may be this matrix itself.
bool Mat4::inverse(Mat4& out) const
{
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The first row of the cofactor result times this matrix's first column: for scaling(2, 4, 1)
    // that is 2 * 4 = 8, and inv[0] becomes 4 / 8 = 0.5.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0) return false;
    det = 1.0f / det;
    for (int i = 0; i < 16; ++i) out.m[i] = inv[i] * det;
    return true;
}

void Mat4::transformPoint(float x, float y, float z, float& ox, float& oy, float& oz) const
{
    float w = m[3] * x + m[7] * y + m[11] * z + m[15];
    // Keeps the divide finite for a point with no projection; its coordinates come out undivided.
    if (w == 0) w = 1;
    ox = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
    oy = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
    oz = (m[2] * x + m[6] * y + m[10] * z + m[14]) / w;
}

// Compares exactly, so a product that is off by rounding does not count as the identity.
bool Mat4::isIdentity() const
{
    static const Mat4 id;
    for (int i = 0; i < 16; ++i)
        if (m[i] != id.m[i]) return false;
    return true;
}

MatrixStack::MatrixStack() { reset(); }

// Each stack keeps at least one matrix, as back() needs one; pop() holds to the same rule.
void MatrixStack::reset()
{
    m_projection.assign(1, Mat4());
    m_modelView.assign(1, Mat4());
    // Counted up, not zeroed, so a holder of the earlier version sees the change.
    ++m_projectionVersion;
    m_mode = kModelView;
}

namespace {
const ResettableState resetBetweenTests(ResettableState::kCaches, [] { MatrixStack::instance().reset(); });
}  // namespace

void MatrixStack::underflow() { devLog("matrix stack underflow"); }

void MatrixStack::loadIdentity() { current().back() = Mat4(); }

void MatrixStack::load(const Mat4& m) { current().back() = m; }

void MatrixStack::multiply(const Mat4& m)
{
    auto& top = current().back();
    // The product is built apart and then assigned, so m may refer to the top itself.
    top = top * m;
}

// Moves along the top's own axes: under a scale of 2, translate(5, 0, 0) shifts the result by 10.
void MatrixStack::translate(float x, float y, float z) { multiply(Mat4::translation(x, y, z)); }

}  // namespace engine
