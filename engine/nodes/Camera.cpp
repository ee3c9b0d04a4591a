/*
 * Holds the eye, centre and up vectors of a view and builds a look-at matrix from them on request.
 * The setters mark the camera dirty whatever values they get. Only restore() clears that mark, and
 * the constructor uses it to set the defaults.
 */
#include "engine/nodes/Camera.h"

#include <cfloat>

#include "engine/gl/Matrix.h"

namespace engine {

// Tiny but not zero, since an eye lying exactly on the centre would leave the look-at without a
// direction.
float Camera::getZEye() { return FLT_EPSILON; }

void Camera::restore()
{
    m_eye[0] = m_eye[1] = 0;
    m_eye[2] = getZEye();
    m_center[0] = m_center[1] = m_center[2] = 0;
    m_up[0] = 0;
    m_up[1] = 1;
    m_up[2] = 0;
    m_dirty = false;
}

void Camera::setEyeXYZ(float x, float y, float z)
{
    m_eye[0] = x;
    m_eye[1] = y;
    m_eye[2] = z;
    m_dirty = true;
}

void Camera::getEyeXYZ(float* x, float* y, float* z) const
{
    *x = m_eye[0];
    *y = m_eye[1];
    *z = m_eye[2];
}

void Camera::setCenterXYZ(float x, float y, float z)
{
    m_center[0] = x;
    m_center[1] = y;
    m_center[2] = z;
    m_dirty = true;
}

void Camera::getCenterXYZ(float* x, float* y, float* z) const
{
    *x = m_center[0];
    *y = m_center[1];
    *z = m_center[2];
}

void Camera::setUpXYZ(float x, float y, float z)
{
    m_up[0] = x;
    m_up[1] = y;
    m_up[2] = z;
    m_dirty = true;
}

void Camera::getUpXYZ(float* x, float* y, float* z) const
{
    *x = m_up[0];
    *y = m_up[1];
    *z = m_up[2];
}

Mat4 Camera::lookAtMatrix() const
{
    return Mat4::lookAt(m_eye[0], m_eye[1], m_eye[2], m_center[0], m_center[1], m_center[2], m_up[0], m_up[1],
                        m_up[2]);
}

}  // namespace engine
