/*
 * Reshapes the progress of a wrapped interval action: the ease keeps the time, bends t with its
 * curve and passes the result to the inner action's update. The base class owns the inner action
 * and forwards start, stop and update, while each subclass supplies a curve, a copy and a reverse.
 * An ease has to be initialised with a non-null action before it is started, stopped or updated,
 * since those calls use the inner action unchecked. copy() hands its caller a retained object,
 * whereas create() and reverse() hand out autoreleased ones.
 */
#include "engine/actions/ActionEase.h"

#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Builds an ease of type E around a retained copy of inner, handing ownership to the new ease.
template <class E, class... Args>
E* newAroundCopy(ActionInterval* inner, Args... args)
{
    ActionInterval* c = inner ? inner->copy() : nullptr;
    if (!c) return nullptr;
    auto* e = new E();
    e->initWithAction(c, args...);
    // The copy arrived retained and the ease took its own reference, so dropping ours leaves the
    // ease as sole owner. The ease itself goes to the caller still retained, as copy() promises.
    c->release();
    return e;
}

// Null in, null out: a missing inner action is turned away before anything is allocated. The extra
// arguments are the rate or the period.
template <class E, class... Args>
E* createEase(ActionInterval* inner, Args... args)
{
    if (!inner) return nullptr;
    return createAutoreleased<E>(&E::initWithAction, inner, args...);
}

}  // namespace

// ---- ActionEase -------------------------------------------------------------------------

ActionEase::~ActionEase() { safeRelease(m_inner); }

// The duration is taken over once, here; changing the inner action's duration later does not
// change the ease's.
bool ActionEase::initWithAction(ActionInterval* action)
{
    if (!action) return false;
    ActionInterval::initWithDuration(action->getDuration());
    assignRetained(m_inner, action);
    return true;
}

void ActionEase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void ActionEase::stop()
{
    // An inner action without a target was never started or has already stopped, so it is not
    // stopped a second time.
    if (m_inner->getTarget()) m_inner->stop();
    ActionInterval::stop();
}

// The inner action only gets update(), never step(), so its own elapsed time stays at 0 and this
// ease's clock alone decides the pace.
void ActionEase::update(float t) { m_inner->update(ease(t)); }

// The rate must not be 0: EaseOut::ease and the reverses of EaseIn and EaseOut divide by it.
bool EaseRateAction::initWithAction(ActionInterval* action, float rate)
{
    m_rate = rate;
    return ActionEase::initWithAction(action);
}

bool EaseElastic::initWithAction(ActionInterval* action, float period)
{
    m_period = period;
    return ActionEase::initWithAction(action);
}

// ---- rate eases -------------------------------------------------------------------------

EaseIn* EaseIn::create(ActionInterval* action, float rate) { return createEase<EaseIn>(action, rate); }
// With rate 2, t = 0.5 gives 0.25: a slow start that catches up by the end.
float EaseIn::ease(float t) const { return std::pow(t, m_rate); }
EaseIn* EaseIn::copy() { return newAroundCopy<EaseIn>(m_inner, m_rate); }
EaseIn* EaseIn::reverse()
{
    ActionInterval* inner = m_inner->reverse();
    return inner ? create(inner, 1 / m_rate) : nullptr;
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) { return createEase<EaseOut>(action, rate); }
// With rate 2, t = 0.5 gives about 0.71, a fast start.
float EaseOut::ease(float t) const { return std::pow(t, 1 / m_rate); }
EaseOut* EaseOut::copy() { return newAroundCopy<EaseOut>(m_inner, m_rate); }
EaseOut* EaseOut::reverse()
{
    ActionInterval* inner = m_inner->reverse();
    return inner ? create(inner, 1 / m_rate) : nullptr;
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) { return createEase<EaseInOut>(action, rate); }
float EaseInOut::ease(float t) const
{
    // Doubling t lets each half run its own power curve. With rate 2, 0.25 gives 0.125 and 0.75
    // gives 0.875; both formulas meet at 0.5.
    t *= 2;
    if (t < 1) return 0.5f * std::pow(t, m_rate);
    return 1 - 0.5f * std::pow(2 - t, m_rate);
}
EaseInOut* EaseInOut::copy() { return newAroundCopy<EaseInOut>(m_inner, m_rate); }
// The curve is symmetric about its middle, f(t) + f(1 - t) = 1, so the reverse keeps the same
// rate.
EaseInOut* EaseInOut::reverse()
{
    ActionInterval* inner = m_inner->reverse();
    return inner ? create(inner, m_rate) : nullptr;
}

// ---- elastic ----------------------------------------------------------------------------

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period)
{
    return createEase<EaseElasticIn>(action, period);
}

float EaseElasticIn::ease(float t) const
{
    if (t == 0 || t == 1) return t;  // the formula only comes close
    const float s = m_period / 4;
    const float u = t - 1;
    // The result leaves the range 0 to 1: with period 0.3, t = 0.85 gives about -0.35, so inner
    // actions must cope with negative progress.
    return -std::pow(2.f, 10 * u) * std::sin((u - s) * 2 * kPi / m_period);
}

EaseElasticIn* EaseElasticIn::copy() { return newAroundCopy<EaseElasticIn>(m_inner, m_period); }

// The two elastic curves mirror each other, In(t) = 1 - Out(1 - t), so swapping the type retraces
// the same motion backwards.
ActionEase* EaseElasticIn::reverse()
{
    ActionInterval* inner = m_inner->reverse();
    return inner ? EaseElasticOut::create(inner, m_period) : nullptr;
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period)
{
    return createEase<EaseElasticOut>(action, period);
}

float EaseElasticOut::ease(float t) const
{
    if (t == 0 || t == 1) return t;
    const float s = m_period / 4;
    // This one overshoots the end: with period 0.3, t = 0.15 gives about 1.35.
    return std::pow(2.f, -10 * t) * std::sin((t - s) * 2 * kPi / m_period) + 1;
}

EaseElasticOut* EaseElasticOut::copy() { return newAroundCopy<EaseElasticOut>(m_inner, m_period); }

ActionEase* EaseElasticOut::reverse()
{
    ActionInterval* inner = m_inner->reverse();
    return inner ? EaseElasticIn::create(inner, m_period) : nullptr;
}

// ---- sine -------------------------------------------------------------------------------

EaseSineIn* EaseSineIn::create(ActionInterval* action) { return createEase<EaseSineIn>(action); }
float EaseSineIn::ease(float t) const
{
    // kPi is rounded, so the cosine of a quarter turn is not exactly 0; returning the ends
    // directly keeps them exact.
    if (t == 0 || t == 1) return t;
    return 1 - std::cos(t * kPi / 2);
}
EaseSineIn* EaseSineIn::copy() { return newAroundCopy<EaseSineIn>(m_inner); }
// Sine in and sine out are mirror images, at the middle about 0.29 and 0.71, hence the change of
// type.
ActionEase* EaseSineIn::reverse()
{
    ActionInterval* inner = m_inner->reverse();
    return inner ? EaseSineOut::create(inner) : nullptr;
}

EaseSineOut* EaseSineOut::create(ActionInterval* action) { return createEase<EaseSineOut>(action); }
float EaseSineOut::ease(float t) const
{
    if (t == 0 || t == 1) return t;
    return std::sin(t * kPi / 2);
}
EaseSineOut* EaseSineOut::copy() { return newAroundCopy<EaseSineOut>(m_inner); }
ActionEase* EaseSineOut::reverse()
{
    ActionInterval* inner = m_inner->reverse();
    return inner ? EaseSineIn::create(inner) : nullptr;
}

EaseSineInOut* EaseSineInOut::create(ActionInterval* action) { return createEase<EaseSineInOut>(action); }
float EaseSineInOut::ease(float t) const
{
    if (t == 0 || t == 1) return t;
    // Half a cosine wave: 0.25 gives about 0.15 and 0.75 about 0.85. That symmetry lets reverse()
    // stay with this type.
    return -0.5f * (std::cos(kPi * t) - 1);
}
EaseSineInOut* EaseSineInOut::copy() { return newAroundCopy<EaseSineInOut>(m_inner); }
EaseSineInOut* EaseSineInOut::reverse()
{
    ActionInterval* inner = m_inner->reverse();
    return inner ? create(inner) : nullptr;
}

}  // namespace engine
