/*
 * Drives a progress timer's percentage along a straight line while an action runs. Starting an
 * action casts the target once and keeps the result; each update then blends the two end values by
 * t. ProgressTo takes its starting value from the timer at that moment, while ProgressFromTo has
 * both ends fixed beforehand.
 */
#include "engine/actions/ActionProgress.h"

#include "engine/progress/ProgressTimer.h"

namespace engine {

// ---- ProgressTo --------------------------------------------------------------------------

ProgressTo* ProgressTo::create(float duration, float percent)
{
    return createAutoreleased<ProgressTo>(&ProgressTo::initWithDuration, duration, percent);
}

bool ProgressTo::initWithDuration(float duration, float percent)
{
    ActionInterval::initWithDuration(duration);
    m_to = percent;
    return true;
}

void ProgressTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_timer = dynamic_cast<ProgressTimer*>(target);
    // Read at every start, so a rerun sets out from wherever the timer stands then.
    if (m_timer) m_from = m_timer->getPercentage();
}

void ProgressTo::update(float t)
{
    // From 20 to 80, t = 0.25 sets 35. A t outside 0..1 is not clamped here and overshoots the
    // ends.
    if (m_target && m_timer) m_timer->setPercentage(m_from + (m_to - m_from) * t);
}

ProgressTo* ProgressTo::copy()
{
    auto* a = new ProgressTo();
    // Only the duration and the goal carry over; the copy finds its own timer and starting value
    // when started.
    a->initWithDuration(m_duration, m_to);
    return a;
}

// ---- ProgressFromTo ----------------------------------------------------------------------

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercent, float toPercent)
{
    return createAutoreleased<ProgressFromTo>(&ProgressFromTo::initWithDuration, duration, fromPercent,
                                              toPercent);
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercent, float toPercent)
{
    ActionInterval::initWithDuration(duration);
    m_from = fromPercent;
    m_to = toPercent;
    return true;
}

void ProgressFromTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_timer = dynamic_cast<ProgressTimer*>(target);
}

void ProgressFromTo::update(float t)
{
    if (m_target && m_timer) m_timer->setPercentage(m_from + (m_to - m_from) * t);
}

ProgressFromTo* ProgressFromTo::copy()
{
    auto* a = new ProgressFromTo();
    a->initWithDuration(m_duration, m_from, m_to);
    return a;
}

ProgressFromTo* ProgressFromTo::reverse() { return create(m_duration, m_to, m_from); }

}  // namespace engine
