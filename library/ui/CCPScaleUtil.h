#pragma once
// Layout numbers written for the base screen, turned into numbers for the running screen.

#include "engine/base/Geometry.h"

namespace tavishe {

class CCPScaleUtil {
public:
    // scaleX = designWidth / baseWidth, scaleY = designHeight / baseHeight.
    static void initWithDisplaySize(float baseWidth, float baseHeight, float designWidth, float designHeight);

    // The window (design units) is exactly 480 x 320 or 320 x 480; asked afresh on every call.
    static bool isIphone3();

    // flag false: times the axis's factor; true: halved on the small window, else unchanged.
    static float xWithScale(float v, bool flag);
    static float yWithScale(float v, bool flag);
    static float xWithScale(float v) { return xWithScale(v, true); }
    static float yWithScale(float v) { return yWithScale(v, true); }
    static engine::Point ccpWithScale(float x, float y, bool flag);
    static void ccpWithScale(engine::Point& point, bool flag);
    static engine::Rect ccrWithScale(float x, float y, float width, float height, bool flag);

    static float getScaleX() { return scaleX; }
    static float getScaleY() { return scaleY; }

private:
    static float scaleX;
    static float scaleY;
};

}  // namespace tavishe
