#pragma once
// A node's optional camera: a look-at applied about the node's anchor while it is visited.

#include "engine/base/Object.h"

namespace engine {

struct Mat4;

class Camera : public Object {
public:
    Camera() { restore(); }

    // Eye (0, 0, getZEye()), centre (0, 0, 0), up (0, 1, 0).
    void restore();
    // True while it differs from the default above.
    bool isDirty() const { return m_dirty; }

    void setEyeXYZ(float x, float y, float z);
    void getEyeXYZ(float* x, float* y, float* z) const;
    void setCenterXYZ(float x, float y, float z);
    void getCenterXYZ(float* x, float* y, float* z) const;
    void setUpXYZ(float x, float y, float z);
    void getUpXYZ(float* x, float* y, float* z) const;

    Mat4 lookAtMatrix() const;
    // Distance of the default eye from the plane; tiny, so the default view is the identity.
    static float getZEye();

private:
    float m_eye[3], m_center[3], m_up[3];
    bool m_dirty = false;
};

}  // namespace engine
