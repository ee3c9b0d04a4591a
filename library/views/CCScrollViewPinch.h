#pragma once
// The engine's scroll view (drag to scroll, pinch to zoom) with double-tap zoom: a second
// tap close to the first (within 0.0875 inch) inside doubleTapWaitTime zooms smoothly in
// towards the tap point, or back out when the view is zoomed in beyond the default scale.
// Scrolling can be switched off, leaving zoom.

#include "engine/views/ScrollView.h"

namespace tavishe {

class CCScrollViewPinch : public engine::ScrollView {
public:
    static constexpr float kDoubleTapDistanceInches = 0.0875f;
    // zoomStep at the start of each double-tap zoom; the factor per frame is zoomStep / 200.
    static constexpr float kZoomStepStart = 200;

    // Built with new, then initWithViewSize; there is no create function.
    CCScrollViewPinch();

    using ScrollView::initWithViewSize;
    // The engine's zoom range [minScale, maxScale], the double-tap range the same, and the
    // view set to defaultScale.
    bool initWithViewSize(const engine::Size& viewSize, engine::Node* container, float minScale, float maxScale,
                          float defaultScale);

    // Any touch stops a running double-tap zoom where it is.
    bool ccTouchBegan(engine::Touch* touch) override;
    // Without scrolling a one-finger drag only moves the zoom centre; nothing scrolls.
    void ccTouchMoved(engine::Touch* touch) override;
    // Every touch end counts as a tap, also after a drag.
    void ccTouchEnded(engine::Touch* touch) override;

    // Zooms in when the scale is at most doubleTapZoomDefaultScale, else out.
    virtual void onDoubleTap(const engine::Point& point);
    virtual float getDoubleTapZoomDefaultScale() const { return m_doubleTapZoomDefaultScale; }
    virtual void setDoubleTapZoomDefaultScale(float scale) { m_doubleTapZoomDefaultScale = scale; }
    virtual float getDoubleTapZoomMinScale() const { return m_doubleTapZoomMinScale; }
    virtual void setDoubleTapZoomMinScale(float scale) { m_doubleTapZoomMinScale = scale; }
    virtual float getDoubleTapZoomMaxScale() const { return m_doubleTapZoomMaxScale; }
    virtual void setDoubleTapZoomMaxScale(float scale) { m_doubleTapZoomMaxScale = scale; }
    virtual float getDoubleTapWaitTime() const { return m_doubleTapWaitTime; }
    virtual void setDoubleTapWaitTime(float seconds) { m_doubleTapWaitTime = seconds; }
    virtual float getDoubleTapZoomSpeed() const { return m_doubleTapZoomSpeed; }
    virtual void setDoubleTapZoomSpeed(float speed) { m_doubleTapZoomSpeed = speed; }
    virtual bool getIsScrollEnable() const { return m_isScrollEnable; }
    // Takes effect at the next drag.
    virtual void setIsScrollEnable(bool enable) { m_isScrollEnable = enable; }
    // One frame of the double-tap zoom.
    virtual void doubleTapZoom(float dt);
    virtual void stopDoubleTapZoom();

    // The first tap's wait is over.
    void resetWaiting();
    // Off also ends a wait and a running zoom.
    void setDoubleTapZoomEnable(bool enable);
    bool getDoubleTapZoomEnable() const { return m_doubleTapZoomEnable; }
    bool isWaitingSecondTap() const { return m_isWaitingSecondTap; }
    bool isZoomingIn() const { return m_isZoomingIn; }
    bool isDoubleTapZooming() const;
    float getZoomStep() const { return m_zoomStep; }

private:
    void waitTimedOut(float dt);

    float m_zoomStep = 0;
    float m_doubleTapZoomDefaultScale = 1;
    float m_doubleTapZoomMinScale = 1;
    float m_doubleTapZoomMaxScale = 1;
    float m_doubleTapWaitTime = 0.25f;
    float m_doubleTapZoomSpeed = 1;
    bool m_isScrollEnable = true;
    bool m_isZoomingIn = false;
    bool m_isWaitingSecondTap = false;
    bool m_doubleTapZoomEnable = true;
    engine::Point m_firstTapPoint;
};

}  // namespace tavishe
