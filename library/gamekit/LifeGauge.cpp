#include "library/gamekit/LifeGauge.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionProgress.h"
#include "engine/base/Array.h"
#include "engine/sprites/Sprite.h"

namespace tavishe {

LifeGauge* LifeGauge::create(engine::Sprite* sprite, int direction, float maxLife, float life)
{
    return engine::createAutoreleased<LifeGauge>(&LifeGauge::initWithSprite, sprite, direction, maxLife, life);
}

LifeGauge::~LifeGauge() { engine::safeRelease(m_delegates); }

bool LifeGauge::initWithSprite(engine::Sprite* sprite, int direction, float maxLife, float life)
{
    if (!engine::ProgressTimer::initWithSprite(sprite)) return false;
    setType(engine::ProgressTimerType::Bar);
    m_duration = 0.5f;
    m_maxLife = maxLife;
    m_delegates = new engine::Array();
    setDirection(direction);
    setLife(life, false);
    return true;
}

void LifeGauge::setPercentage(float percent)
{
    engine::ProgressTimer::setPercentage(percent);
    m_life = m_maxLife * percent * 0.01f;
    setLife(m_life, true);
}

void LifeGauge::setDirection(int direction)
{
    static const engine::Point kMidpoints[] = {{0, 0}, {0, 1}, {0, 0}, {1, 0}};
    static const engine::Point kRates[] = {{0, 1}, {0, 1}, {1, 0}, {1, 0}};
    if (direction < 0 || direction > 3) return;
    m_direction = direction;
    setMidpoint(kMidpoints[direction]);
    setBarChangeRate(kRates[direction]);
}

void LifeGauge::setMaxLife(float value)
{
    m_maxLife = value;
    setLife(m_life, false);
}

void LifeGauge::addLife(float delta, bool animated)
{
    const float old = m_life;
    m_life = std::clamp(old + delta, 0.f, std::max(m_maxLife, 0.f));
    // A gauge without a maximum shows nothing rather than dividing by zero.
    const float target = m_maxLife > 0 ? m_life / m_maxLife * 100 : 0;
    // A running tween would drag the bar away from the new value afterwards.
    stopActionByTag(kLifeActionTag);
    if (animated) {
        const float seconds = m_maxLife > 0 ? m_duration * (std::fabs(m_life - old) / m_maxLife) : 0;
        engine::Action* tween = engine::ProgressFromTo::create(seconds, getPercentage(), target);
        tween->setTag(kLifeActionTag);
        runAction(tween);
    } else {
        // The bar alone: the gauge's own setPercentage would report the change a second time.
        engine::ProgressTimer::setPercentage(target);
        setColor(getColor());
    }
    if (m_delegates) {
        // Retained copy: a listener may add another.
        engine::Ref<engine::Array> listeners(engine::Array::createWithArray(m_delegates));
        for (engine::Object* d : *listeners) static_cast<LifeAddDelegate*>(d)->lifeChanged(old, m_life);
    }
}

void LifeGauge::setLife(float value, bool animated) { addLife(value - m_life, animated); }

void LifeGauge::addLifeAddDelegate(LifeAddDelegate* delegate)
{
    if (delegate && m_delegates) m_delegates->addObject(delegate);
}

void LifeGauge::setColor(const engine::Color3B& color)
{
    // The timer hands the colour to the sprite and refreshes its vertices.
    engine::ProgressTimer::setColor(color);
}

const engine::Color3B& LifeGauge::getColor() const
{
    return getSprite() ? getSprite()->getColor() : engine::ProgressTimer::getColor();
}

}  // namespace tavishe
