/*
 * Classifies each finished touch by comparing its start and end points and its duration. A swipe
 * or long tap is reported at once, while a short tap is counted and left to tapHandler, which
 * decides between single and double when the wait is over. The raw began, moved and ended events
 * are passed on as well, first as a point and then as the touch set.
 */
#include "library/gamekit/XTLayer.h"

#include <cmath>

#include "engine/data/Time.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"

namespace tavishe {

XTLayer* XTLayer::create()
{
    return engine::createAutoreleased<XTLayer>(&XTLayer::init);
}

bool XTLayer::init()
{
    if (!engine::Layer::init()) return false;
    setTouchMode(engine::kTouchesAllAtOnce);
    setTouchEnabled(true);
    return true;
}

uint32_t XTLayer::nowMs() { return static_cast<uint32_t>(engine::timeutil::millisecondsNow()); }

engine::Point XTLayer::locationOf(const engine::TouchSet& touches)
{
    return touches.empty() || !touches.front() ? engine::Point() : convertTouchToNodeSpace(touches.front());
}

void XTLayer::ccTouchesBegan(const engine::TouchSet& touches)
{
    m_moved = false;
    m_touchStart = nowMs();
    m_beginPoint = locationOf(touches);
    xtTouchesBegan(m_beginPoint);
    xtTouchesBegan(touches);
}

void XTLayer::ccTouchesMoved(const engine::TouchSet& touches)
{
    m_moved = true;
    m_movedPoint = locationOf(touches);
    xtTouchesMoved(m_movedPoint);
    xtTouchesMoved(touches);
}

void XTLayer::ccTouchesEnded(const engine::TouchSet& touches)
{
    m_endPoint = locationOf(touches);
    const float dx = m_beginPoint.x - m_endPoint.x;
    const float dy = m_beginPoint.y - m_endPoint.y;
    // Unsigned subtraction survives the clock's wrap: a start of 4294967290 and an end of 10 give
    // 16 ms.
    const uint32_t t = nowMs() - m_touchStart;
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    // A zero-sized window or a zero-length touch must not divide by zero.
    const float ms = t > 0 ? static_cast<float>(t) : 1.f;
    const float ax = std::fabs(dx), ay = std::fabs(dy);
    // The longer axis decides, measured in percent of the window: at 1000 points wide and the
    // default 30, a swipe must cover more than 300 points in under 500 ms. Equal distances on both
    // axes never count as a swipe.
    if (ax > ay && win.width > 0 && ax / win.width * 100 > m_swipeMinDistance && t < m_swipeMaxTime) {
        // The difference is start minus end, so a negative value means the finger went right.
        m_swipeDirection = dx < 0 ? XTTouchDirectionRight : XTTouchDirectionLeft;
        xtSwipeGesture(m_swipeDirection, ax, ax / ms);
    } else if (ax < ay && win.height > 0 && ay / win.height * 100 > m_swipeMinDistance && t < m_swipeMaxTime) {
        m_swipeDirection = dy < 0 ? XTTouchDirectionUp : XTTouchDirectionDown;
        xtSwipeGesture(m_swipeDirection, ay, ay / ms);
    } else if (t >= m_longTapMinTime) {
        xtLongTapGesture(m_endPoint);
    } else {
        // Only the first tap starts the timer; a later one within the wait just raises the count.
        if (m_tapCount == 0) {
            m_touchStart = nowMs();
            schedule(engine::sel(&XTLayer::tapHandler), m_doubleTapWait / 1000.f, 1, 0);
        }
        ++m_tapCount;
    }
    xtTouchesEnded(m_endPoint);
    xtTouchesEnded(touches);
}

void XTLayer::tapHandler(float)
{
    unschedule(engine::sel(&XTLayer::tapHandler));
    // A single tap is dropped if the latest touch moved. Three or more taps report nothing, but
    // the count still starts over.
    if (m_tapCount == 1) {
        if (!m_moved) xtTapGesture(m_endPoint);
    } else if (m_tapCount == 2) {
        xtDoubleTapGesture(m_endPoint);
    }
    m_tapCount = 0;
}

}  // namespace tavishe
