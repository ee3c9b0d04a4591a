#pragma once
// A layer that tells taps, double taps, long taps and swipes apart; subclasses fill in the
// handlers. Times are whole milliseconds of the system clock.

#include <cstdint>

#include "engine/nodes/Layer.h"

namespace tavishe {

class XTLayer : public engine::Layer {
public:
    enum XTTouchDirection {
        XTTouchDirectionLeft = 0,
        XTTouchDirectionRight = 1,
        XTTouchDirectionUp = 2,
        XTTouchDirectionDown = 3,
    };

    static XTLayer* create();
    // Takes touches in all-at-once mode.
    bool init() override;

    void ccTouchesBegan(const engine::TouchSet& touches) override;
    void ccTouchesMoved(const engine::TouchSet& touches) override;
    void ccTouchesEnded(const engine::TouchSet& touches) override;

    // For subclasses; points are in this layer's space.
    virtual void xtTouchesBegan(const engine::TouchSet&) {}
    virtual void xtTouchesMoved(const engine::TouchSet&) {}
    virtual void xtTouchesEnded(const engine::TouchSet&) {}
    virtual void xtTouchesBegan(const engine::Point&) {}
    virtual void xtTouchesMoved(const engine::Point&) {}
    virtual void xtTouchesEnded(const engine::Point&) {}
    virtual void xtTapGesture(const engine::Point&) {}
    virtual void xtDoubleTapGesture(const engine::Point&) {}
    virtual void xtLongTapGesture(const engine::Point&) {}
    // Distance in points, speed in points per millisecond.
    virtual void xtSwipeGesture(XTTouchDirection, float, float) {}

    // Settings (percent of the window; milliseconds).
    float getSwipeMinDistancePercent() const { return m_swipeMinDistance; }
    unsigned getSwipeMaxDuration() const { return m_swipeMaxTime; }
    unsigned getLongTapMinDuration() const { return m_longTapMinTime; }
    unsigned getDoubleTapWait() const { return m_doubleTapWait; }

protected:
    // Fires once, after the double-tap wait: one tap or a double tap.
    void tapHandler(float dt);
    static uint32_t nowMs();
    engine::Point locationOf(const engine::TouchSet& touches);

    XTTouchDirection m_swipeDirection = XTTouchDirectionLeft;
    float m_swipeMinDistance = 30;
    unsigned m_swipeMaxTime = 500;
    unsigned m_longTapMinTime = 2000;
    unsigned m_doubleTapWait = 250;
    engine::Point m_beginPoint;
    engine::Point m_movedPoint;
    engine::Point m_endPoint;
    bool m_moved = false;
    uint32_t m_touchStart = 0;  // wraps; only differences are used
    int m_tapCount = 0;
};

}  // namespace tavishe
