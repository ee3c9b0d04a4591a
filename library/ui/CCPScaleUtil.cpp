/*
 * Turns layout coordinates written for a base screen into running-screen units, multiplying by
 * per-axis factors held in static state or, with the flag set, halving on the small window only.
 */
#include "library/ui/CCPScaleUtil.h"

#include "engine/director/Director.h"

namespace tavishe {

// Both factors stay 1 until initWithDisplaySize runs, so earlier calls with the flag false return
// their input.
float CCPScaleUtil::scaleX = 1.0f;
float CCPScaleUtil::scaleY = 1.0f;

void CCPScaleUtil::initWithDisplaySize(float baseWidth, float baseHeight, float designWidth, float designHeight)
{
    // Base sizes must be non-zero. A 480 x 320 base with a 960 x 640 design gives 2 on both axes.
    scaleX = designWidth / baseWidth;
    scaleY = designHeight / baseHeight;
}

bool CCPScaleUtil::isIphone3()
{
    const engine::Size size = engine::Director::getInstance()->getWinSize();
    return (size.width == 480 && size.height == 320) || (size.width == 320 && size.height == 480);
}

namespace {
float scaled(float v, bool flag, float factor)
{
    if (!flag) return v * factor;
    return CCPScaleUtil::isIphone3() ? v * 0.5f : v;
}
}  // namespace

float CCPScaleUtil::xWithScale(float v, bool flag) { return scaled(v, flag, scaleX); }

float CCPScaleUtil::yWithScale(float v, bool flag) { return scaled(v, flag, scaleY); }

engine::Point CCPScaleUtil::ccpWithScale(float x, float y, bool flag)
{
    return engine::Point(xWithScale(x, flag), yWithScale(y, flag));
}

void CCPScaleUtil::ccpWithScale(engine::Point& point, bool flag) { point = ccpWithScale(point.x, point.y, flag); }

engine::Rect CCPScaleUtil::ccrWithScale(float x, float y, float width, float height, bool flag)
{
    return engine::Rect(xWithScale(x, flag), yWithScale(y, flag), xWithScale(width, flag), yWithScale(height, flag));
}

}  // namespace tavishe
