/*
 * Turns one finger's position into a velocity from -1 to 1 on each axis and moves a thumb sprite
 * to match. A touch that begins inside the background circle is remembered by its id, and moves
 * and ends of other fingers are ignored. updateVelocity does all the arithmetic, and a release
 * feeds it the centre so that velocity and thumb return to rest together.
 */
#include "library/gamekit/ZorvJoystick.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Touch.h"
#include "engine/sprites/Sprite.h"

namespace tavishe {

ZorvJoystick* ZorvJoystick::create(const engine::Point& position, engine::SpriteFrame* backgroundFrame,
                                   float backgroundRadius, engine::SpriteFrame* thumbFrame, float thumbRadius,
                                   engine::Node* parent)
{
    return engine::createAutoreleased<ZorvJoystick>(&ZorvJoystick::initWithFrames, position, backgroundFrame,
                                                    backgroundRadius, thumbFrame, thumbRadius, parent);
}

bool ZorvJoystick::initWithFrames(const engine::Point& position, engine::SpriteFrame* backgroundFrame,
                                  float backgroundRadius, engine::SpriteFrame* thumbFrame, float thumbRadius,
                                  engine::Node* parent)
{
    if (!engine::Layer::init()) return false;
    m_bgRadius = backgroundRadius;
    m_thumbRadius = thumbRadius;
    // The given position is the lower left corner of the circle's bounding square: (10, 10) with
    // radius 50 puts the centre at (60, 60).
    m_center = position + engine::Point(backgroundRadius, backgroundRadius);
    setTouchMode(engine::kTouchesAllAtOnce);
    setTouchEnabled(true);

    m_background = backgroundFrame ? engine::Sprite::createWithSpriteFrame(backgroundFrame) : engine::Sprite::create();
    m_thumb = thumbFrame ? engine::Sprite::createWithSpriteFrame(thumbFrame) : engine::Sprite::create();
    if (!m_background || !m_thumb) return false;
    m_background->setPosition(m_center);
    // Without a parent the sprites hang on this layer. Touches are converted to the same node's
    // space, so they compare directly with m_center.
    m_spriteParent = parent ? parent : this;
    m_spriteParent->addChild(m_background, 0);
    m_spriteParent->addChild(m_thumb, 1);
    // The thumb has had no position until now; reset puts it on the centre.
    reset();
    return true;
}

void ZorvJoystick::reset()
{
    m_isPressed = false;
    m_velocity = engine::Point();
    m_touchId = -1;
    m_thumbDistance = 0;
    if (m_thumb) m_thumb->setPosition(m_center);
}

engine::Point ZorvJoystick::locationOf(engine::Touch* touch)
{
    // The centre is in the sprites' parent's space; a parent outside any tree reads world points.
    return m_spriteParent ? m_spriteParent->convertTouchToNodeSpace(touch) : touch->getLocation();
}

void ZorvJoystick::updateVelocity(const engine::Point& point)
{
    engine::Point d = point - m_center;
    const float angle = std::atan2(d.y, d.x);
    const float length = d.length();
    // Beyond the rim the offset is shortened to the radius but keeps its direction. With radius
    // 50, an offset of (60, 80) has length 100 and becomes (30, 40), a velocity of (0.6, 0.8).
    if (length > m_bgRadius && length > 0) d = d * (m_bgRadius / length);
    // A joystick without a radius has nowhere to go.
    if (m_bgRadius > 0) {
        m_velocity = engine::Point(std::clamp(d.x / m_bgRadius, -1.f, 1.f), std::clamp(d.y / m_bgRadius, -1.f, 1.f));
    } else {
        m_velocity = engine::Point();
    }
    // The thumb has its own limit, separate from the velocity: with a thumb radius of 20 the same
    // offset draws it at (12, 16) from the centre.
    m_thumbDistance = std::min(length, m_thumbRadius);
    m_thumbAngle = angle;
    if (m_thumb)
        m_thumb->setPosition(m_center + engine::Point(std::cos(angle), std::sin(angle)) * m_thumbDistance);
}

void ZorvJoystick::ccTouchesBegan(const engine::TouchSet& touches)
{
    // Only the first touch of the set is considered. One that lands inside the circle takes over,
    // even if another finger was being followed.
    if (touches.empty() || !touches.front()) return;
    engine::Touch* touch = touches.front();
    const engine::Point p = locationOf(touch);
    if (p.distance(m_center) <= m_bgRadius) {
        m_isPressed = true;
        m_touchId = touch->getID();
        updateVelocity(p);
    }
}

void ZorvJoystick::ccTouchesMoved(const engine::TouchSet& touches)
{
    if (!m_isPressed) return;
    for (engine::Touch* touch : touches)
        if (touch && touch->getID() == m_touchId) updateVelocity(locationOf(touch));
}

void ZorvJoystick::ccTouchesEnded(const engine::TouchSet& touches)
{
    for (engine::Touch* touch : touches) {
        // Lifting some other finger must not release the joystick.
        if (!touch || touch->getID() != m_touchId) continue;
        if (m_isPressed) {
            // The centre gives a zero offset, so the velocity and thumb distance become 0 and the
            // thumb moves back.
            updateVelocity(m_center);
            m_isPressed = false;
        }
        m_touchId = -1;
    }
}

void ZorvJoystick::ccTouchesCancelled(const engine::TouchSet&)
{
    // A cancel ends the press whichever touches it names, with the same return to the centre as a
    // normal release.
    if (m_isPressed) {
        updateVelocity(m_center);
        m_isPressed = false;
    }
    m_touchId = -1;
}

}  // namespace tavishe
