/*
 * Adds double-tap zooming to a scroll view. The end of a first touch stores its point and starts a
 * timed wait; a second one that ends in time and close enough reaches onDoubleTap, which picks a
 * direction and schedules doubleTapZoom. That step runs on the scheduler until the scale meets its
 * limit, a new touch begins or the feature is switched off.
 */
#include "library/views/CCScrollViewPinch.h"

#include <algorithm>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/scheduler/Scheduler.h"

using namespace engine;

namespace tavishe {

CCScrollViewPinch::CCScrollViewPinch() = default;

bool CCScrollViewPinch::initWithViewSize(const Size& viewSize, Node* container, float minScale, float maxScale,
                                         float defaultScale)
{
    // When the base fails, the zoom settings stay untouched.
    if (!ScrollView::initWithViewSize(viewSize, container)) return false;
    setMinScale(minScale);
    setMaxScale(maxScale);
    m_doubleTapZoomMinScale = minScale;
    m_doubleTapZoomMaxScale = maxScale;
    m_doubleTapZoomDefaultScale = defaultScale;
    setZoomScale(defaultScale);
    return true;
}

void CCScrollViewPinch::setDoubleTapZoomEnable(bool enable)
{
    m_doubleTapZoomEnable = enable;
    if (enable) return;
    // Switching off in the middle of a gesture drops both the pending tap and a running zoom, so
    // neither timer fires later.
    resetWaiting();
    stopDoubleTapZoom();
}

void CCScrollViewPinch::resetWaiting()
{
    m_isWaitingSecondTap = false;
    unschedule(sel(&CCScrollViewPinch::waitTimedOut));
}

void CCScrollViewPinch::waitTimedOut(float) { resetWaiting(); }

void CCScrollViewPinch::stopDoubleTapZoom() { unschedule(sel(&CCScrollViewPinch::doubleTapZoom)); }

bool CCScrollViewPinch::isDoubleTapZooming() const
{
    auto* self = const_cast<CCScrollViewPinch*>(this);
    return self->getScheduler()->isScheduled(sel(&CCScrollViewPinch::doubleTapZoom), self);
}

// ---- touches -------------------------------------------------------------------------------

bool CCScrollViewPinch::ccTouchBegan(Touch* touch)
{
    // A new touch halts the running zoom, so the finger and the timer do not both drive the scale.
    stopDoubleTapZoom();
    return ScrollView::ccTouchBegan(touch);
}

void CCScrollViewPinch::ccTouchMoved(Touch* touch)
{
    if (m_isScrollEnable) {
        ScrollView::ccTouchMoved(touch);
        return;
    }
    // With scrolling off, the move is not passed to the base; only the touch point follows a
    // single tracked finger.
    if (m_touches->containsObject(touch) && m_touches->count() == 1 && isDragging())
        setTouchPoint(convertTouchToNodeSpace(touch));
}

void CCScrollViewPinch::ccTouchEnded(Touch* touch)
{
    // Keeps the view alive to the end of the method, since members are used after the base call.
    Ref<CCScrollViewPinch> keep(this);
    ScrollView::ccTouchEnded(touch);
    const Point end = convertTouchToNodeSpace(touch);
    if (!m_doubleTapZoomEnable) return;
    // Stopped for either outcome: a second tap needs no timeout, and a first tap starts a fresh
    // one below.
    unschedule(sel(&CCScrollViewPinch::waitTimedOut));

    if (m_isWaitingSecondTap) {
        m_isWaitingSecondTap = false;
        // Points to pixels to inches.
        GLView* view = Director::getInstance()->getOpenGLView();
        const float pixelsPerPoint = view ? (view->getScaleX() + view->getScaleY()) / 2 : 1.f;
        const int dpi = view ? view->getDPI() : GLView::kDefaultDPI;
        // At 2 pixels per point and 160 dpi, taps 20 points apart are 20 * 2 / 160 = 0.25 inches
        // apart.
        const float inches = m_firstTapPoint.distance(end) * pixelsPerPoint / float(dpi);
        // A second tap farther away does not start a new pair.
        if (inches < kDoubleTapDistanceInches) onDoubleTap(end);
        return;
    }
    m_isWaitingSecondTap = true;
    scheduleOnce(sel(&CCScrollViewPinch::waitTimedOut), m_doubleTapWaitTime);
    m_firstTapPoint = end;
}

// ---- zoom ----------------------------------------------------------------------------------

void CCScrollViewPinch::onDoubleTap(const Point& point)
{
    // The engine zooms around the touch point while the touch length is not 0.
    setTouchPoint(point);
    setTouchLength(200);
    // At or below the default scale the zoom goes in to the maximum, above it out to the minimum.
    m_isZoomingIn = getZoomScale() <= m_doubleTapZoomDefaultScale;
    m_zoomStep = kZoomStepStart;
    stopDoubleTapZoom();
    schedule(sel(&CCScrollViewPinch::doubleTapZoom));
}

void CCScrollViewPinch::doubleTapZoom(float dt)
{
    Ref<CCScrollViewPinch> keep(this);
    const float delta = dt * 100 * m_doubleTapZoomSpeed;
    // The scale is multiplied by m_zoomStep / kZoomStepStart, which starts at 1 and moves up or
    // down by delta; the floor of 0 keeps the factor from turning negative.
    m_zoomStep = std::max(0.f, m_isZoomingIn ? m_zoomStep + delta : m_zoomStep - delta);
    // Grows (or shrinks) a little more every frame: the zoom accelerates.
    setZoomScale(getZoomScale() * m_zoomStep / kZoomStepStart);
    if (m_isZoomingIn && getZoomScale() >= m_doubleTapZoomMaxScale) {
        // The last step can overshoot, so the scale is set to the exact limit before the timer
        // stops.
        setZoomScale(m_doubleTapZoomMaxScale);
        stopDoubleTapZoom();
    } else if (!m_isZoomingIn && getZoomScale() <= m_doubleTapZoomMinScale) {
        setZoomScale(m_doubleTapZoomMinScale);
        stopDoubleTapZoom();
    }
}

}  // namespace tavishe
