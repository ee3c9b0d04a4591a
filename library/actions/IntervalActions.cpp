/*
 * Implements timed actions that turn a progress value t into changes of a node's opacity, colour,
 * position, anchor point or camera, or of an outside flag, callback or speed action. An action is
 * initialised with its settings, takes its start state from the target in startWithTarget(),
 * writes to the target in update(t), and in stop() may put saved state back before the base class
 * stop runs. Wrapper actions hold an inner action and pass start, update or step, and stop on to
 * it. The create() functions go through createAutoreleased, while copy() returns a plain new
 * object that its caller has to release. Shared helpers clamp opacities, copy inner actions, draw
 * random numbers and walk a node tree.
 */
#include "library/actions/IntervalActions.h"

#include <cmath>

#include "engine/base/Array.h"
#include "engine/data/Random.h"
#include "engine/nodes/Camera.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/RGBAProtocol.h"

using namespace engine;

namespace {

// Truncated to 8 bits; out-of-range values (and NaN) are held at the ends.
uint8_t toByte(float v)
{
    // The test is negated because NaN fails every comparison, so it lands here too. Clamping comes
    // before the cast since converting a float that does not fit the integer type is undefined.
    // For example, -3 gives 0, 300 gives 255 and 99.9 gives 99.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v);
}

// The cast brings the copy back to the type of the argument, and null passes through as null. The
// caller holds a reference to the result and releases it once the new owner has stored it.
template <class T>
T* copyOf(T* action)
{
    return action ? static_cast<T*>(action->copy()) : nullptr;
}

}  // namespace

// ---- CCDelayedAction --------------------------------------------------------------------

CCDelayedAction* CCDelayedAction::create(float delay, FiniteTimeAction* action)
{
    return createAutoreleased<CCDelayedAction>(&CCDelayedAction::init, delay, action);
}

// Refuses a null inner action, because start, update and stop use m_inner without checking it.
bool CCDelayedAction::init(float delay, FiniteTimeAction* action)
{
    if (!action) return false;
    // The delay is part of the total time: a delay of 1 and an inner action of 3 seconds give a
    // duration of 4.
    initWithDuration(delay + action->getDuration());
    m_delay = delay;
    m_inner = action;
    return true;
}

void CCDelayedAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
    m_firstRun = true;
    // The share of progress spent waiting, 1 / 4 = 0.25 for a delay of 1 in a total of 4. A zero
    // duration would divide by zero, so it counts as no delay.
    m_delayRatio = m_duration > 0 ? m_delay / m_duration : 0;
}

void CCDelayedAction::update(float t)
{
    // During the delay the inner action gets no update at all, so the target is left to others.
    if (!m_target || t < m_delayRatio) return;
    if (m_firstRun) {
        // Start again, so the inner action takes its start state from the end of the delay.
        m_inner->startWithTarget(m_target);
        m_firstRun = false;
    }
    // Stretches the rest of the progress to 0..1 for the inner action. With a ratio of 0.25, t =
    // 0.625 becomes 0.375 / 0.75 = 0.5. A ratio of 1 means the inner action has no duration; it
    // then gets 1 directly, as the division would be by zero.
    m_inner->update(m_delayRatio < 1 ? (t - m_delayRatio) / (1 - m_delayRatio) : 1.f);
}

void CCDelayedAction::stop()
{
    // The inner action is stopped only while it has a target, so one that was never started or has
    // already ended is left alone.
    if (m_inner->getTarget()) m_inner->stop();
    ActionInterval::stop();
}

CCDelayedAction* CCDelayedAction::copy()
{
    FiniteTimeAction* inner = copyOf(m_inner.get());
    if (!inner) return nullptr;
    auto* a = new CCDelayedAction();
    a->init(m_delay, inner);
    // The new action keeps the inner copy through its Ref member, so the reference that came from
    // copying is given up here.
    inner->release();
    return a;
}

namespace tavishe {

float fgRangeRand(float min, float max)
{
    // Dividing by 2 to the 31st maps the generator's non-negative 31-bit result to [0, 1). The
    // arithmetic is in double to keep precision: with min -5 and max 5, r = 0.25 gives -2.5.
    const double r = static_cast<double>(engine::random::lrand48()) / 2147483648.0;
    return static_cast<float>(r * (static_cast<double>(max) - min) + min);
}

// ---- blinks -----------------------------------------------------------------------------

void CCBlinkExtension::startWithTarget(Node* target)
{
    Blink::startWithTarget(target);
    // Must come after the base start, because the overrides read the state from m_target.
    saveOriginalState();
}

void CCBlinkExtension::update(float t)
{
    // Once the action is done nothing more is written; the saved state comes back in stop().
    if (!m_target || isDone()) return;
    // With no blinks the target stays in the off state for the whole duration, and the division
    // below is never reached with zero.
    if (m_times == 0) {
        off();
        return;
    }
    // Each blink takes an equal slice of the progress. Four blinks give slices of 0.25: t = 0.3 is
    // 0.05 into its slice and calls off(), while t = 0.4 is 0.15 in, past the half at 0.125, and
    // calls on().
    const float slice = 1.f / static_cast<float>(m_times);
    if (std::fmod(t, slice) > slice / 2)
        on();
    else
        off();
}

// The saved state, not the blink's visibility, is what comes back.
void CCBlinkExtension::stop()
{
    // Has to run before the base stop, while m_target is still the node to restore.
    resetState();
    ActionInterval::stop();
}

CCBlinkOpacity* CCBlinkOpacity::create(float duration, uint8_t onOpacity, uint8_t offOpacity, unsigned blinks)
{
    return createAutoreleased<CCBlinkOpacity>(&CCBlinkOpacity::init, duration, onOpacity, offOpacity, blinks);
}

bool CCBlinkOpacity::init(float duration, uint8_t onOpacity, uint8_t offOpacity, unsigned blinks)
{
    initWithDuration(duration, blinks);
    m_onOpacity = onOpacity;
    m_offOpacity = offOpacity;
    return true;
}

void CCBlinkOpacity::saveOriginalState()
{
    auto* rgba = dynamic_cast<RGBAProtocol*>(m_target);
    // A target without the opacity protocol has nothing to save; 255 only fills the field, as
    // resetState() fails the same cast and writes nothing.
    m_originalOpacity = rgba ? rgba->getOpacity() : 255;
}

void CCBlinkOpacity::resetState()
{
    // The cast also yields null for a null target, so calling this without a running action does
    // nothing.
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(m_target)) rgba->setOpacity(m_originalOpacity);
}

void CCBlinkOpacity::on()
{
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(m_target)) rgba->setOpacity(m_onOpacity);
}

void CCBlinkOpacity::off()
{
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(m_target)) rgba->setOpacity(m_offOpacity);
}

CCBlinkOpacity* CCBlinkOpacity::copy()
{
    auto* a = new CCBlinkOpacity();
    a->init(m_duration, m_onOpacity, m_offOpacity, m_times);
    return a;
}

CCBlinkColor* CCBlinkColor::create(float duration, const Color3B& onColor, const Color3B& offColor, unsigned blinks)
{
    return createAutoreleased<CCBlinkColor>(&CCBlinkColor::init, duration, onColor, offColor, blinks);
}

bool CCBlinkColor::init(float duration, const Color3B& onColor, const Color3B& offColor, unsigned blinks)
{
    initWithDuration(duration, blinks);
    m_onColor = onColor;
    m_offColor = offColor;
    return true;
}

void CCBlinkColor::saveOriginalState()
{
    auto* rgba = dynamic_cast<RGBAProtocol*>(m_target);
    // White is just a filler for targets without colour, since resetState() does not write to
    // those.
    m_originalColor = rgba ? rgba->getColor() : colors::white;
}

void CCBlinkColor::resetState()
{
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(m_target)) rgba->setColor(m_originalColor);
}

void CCBlinkColor::on()
{
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(m_target)) rgba->setColor(m_onColor);
}

void CCBlinkColor::off()
{
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(m_target)) rgba->setColor(m_offColor);
}

CCBlinkColor* CCBlinkColor::copy()
{
    auto* a = new CCBlinkColor();
    a->init(m_duration, m_onColor, m_offColor, m_times);
    return a;
}

CCBlinkBoolFlag* CCBlinkBoolFlag::create(float duration, bool* flag, unsigned blinks)
{
    return createAutoreleased<CCBlinkBoolFlag>(&CCBlinkBoolFlag::init, duration, flag, blinks);
}

bool CCBlinkBoolFlag::init(float duration, bool* flag, unsigned blinks)
{
    initWithDuration(duration, blinks);
    m_flag = flag;
    return true;
}

void CCBlinkBoolFlag::saveOriginalState()
{
    // A null flag is allowed and turns saving, restoring and both blink states into no-ops.
    if (m_flag) m_originalValue = *m_flag;
}

void CCBlinkBoolFlag::resetState()
{
    if (m_flag) *m_flag = m_originalValue;
}

void CCBlinkBoolFlag::on()
{
    if (m_flag) *m_flag = true;
}

void CCBlinkBoolFlag::off()
{
    if (m_flag) *m_flag = false;
}

CCBlinkBoolFlag* CCBlinkBoolFlag::copy()
{
    auto* a = new CCBlinkBoolFlag();
    // The copy gets the same pointer, so both actions write to one bool, and it has to outlive
    // both of them.
    a->init(m_duration, m_flag, m_times);
    return a;
}

CCBlinkCallFunc* CCBlinkCallFunc::create(float duration, CallFunc* onCall, CallFunc* offCall, unsigned blinks)
{
    return createAutoreleased<CCBlinkCallFunc>(&CCBlinkCallFunc::init, duration, onCall, offCall, blinks);
}

bool CCBlinkCallFunc::init(float duration, CallFunc* onCall, CallFunc* offCall, unsigned blinks)
{
    initWithDuration(duration, blinks);
    m_onCall = onCall;
    m_offCall = offCall;
    return true;
}

// The callbacks are given the target here because on() and off() only execute them. The save and
// reset hooks are not overridden, so stopping this blink restores nothing.
void CCBlinkCallFunc::startWithTarget(Node* target)
{
    CCBlinkExtension::startWithTarget(target);
    if (m_onCall) m_onCall->startWithTarget(target);
    if (m_offCall) m_offCall->startWithTarget(target);
}

void CCBlinkCallFunc::on()
{
    if (m_onCall) m_onCall->execute();
}

void CCBlinkCallFunc::off()
{
    if (m_offCall) m_offCall->execute();
}

CCBlinkCallFunc* CCBlinkCallFunc::copy()
{
    CallFunc* onCall = copyOf(m_onCall.get());
    CallFunc* offCall = copyOf(m_offCall.get());
    auto* a = new CCBlinkCallFunc();
    a->init(m_duration, onCall, offCall, m_times);
    // The new action holds the callbacks in its Ref members, so these references are given up.
    // Either one can be null when the original had no such callback.
    safeRelease(onCall);
    safeRelease(offCall);
    return a;
}

// ---- subtree fades ----------------------------------------------------------------------

namespace {
// Sets one value on a node and then on its whole subtree, depth first. A node without opacity is
// passed over, but its children are still visited.
void setOpacityDeep(Node* node, uint8_t opacity)
{
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(node)) rgba->setOpacity(opacity);
    const Array* children = static_cast<const Node*>(node)->getChildren();
    if (!children) return;
    for (Object* o : *children)
        if (auto* child = dynamic_cast<Node*>(o)) setOpacityDeep(child, opacity);
}
}  // namespace

CCFadeToChildrenTogether* CCFadeToChildrenTogether::create(float duration, uint8_t opacity)
{
    return createAutoreleased<CCFadeToChildrenTogether>(&CCFadeToChildrenTogether::init, duration, opacity);
}

bool CCFadeToChildrenTogether::init(float duration, uint8_t opacity)
{
    initWithDuration(duration);
    m_toOpacity = opacity;
    return true;
}

void CCFadeToChildrenTogether::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Only the target's opacity is read, and it becomes the start value for the whole subtree. A
    // child at 100 under a target at 200 therefore jumps to the target's value at the first
    // update. A target without opacity leaves the field as it was, 255 in a new action.
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(target)) m_fromOpacity = rgba->getOpacity();
}

void CCFadeToChildrenTogether::update(float t)
{
    if (!m_target) return;
    const float from = m_fromOpacity;
    // Linear blend from the start to the end value: from 200 to 50, t = 0.5 gives 125. It is done
    // in float so that a fade downwards can have a negative difference.
    setOpacityDeep(m_target, toByte(from + (static_cast<float>(m_toOpacity) - from) * t));
}

CCFadeToChildrenTogether* CCFadeToChildrenTogether::copy()
{
    auto* a = new CCFadeToChildrenTogether();
    a->init(m_duration, m_toOpacity);
    return a;
}

CCFadeToLayer* CCFadeToLayer::create(float duration, uint8_t opacity)
{
    return createAutoreleased<CCFadeToLayer>(&CCFadeToLayer::init, duration, opacity);
}

// Overridden so that the copy keeps this type; the inherited copy() would build the base class.
CCFadeToLayer* CCFadeToLayer::copy()
{
    auto* a = new CCFadeToLayer();
    a->init(m_duration, m_toOpacity);
    return a;
}

// ---- fades from a chosen opacity --------------------------------------------------------

CCFadeInControlStartOpocity* CCFadeInControlStartOpocity::create(float duration, float startOpacity)
{
    return createAutoreleased<CCFadeInControlStartOpocity>(&CCFadeInControlStartOpocity::init, duration, startOpacity);
}

bool CCFadeInControlStartOpocity::init(float duration, float startOpacity)
{
    initWithDuration(duration);
    m_startOpacity = startOpacity;
    return true;
}

void CCFadeInControlStartOpocity::update(float t)
{
    // The value rises from 0 to m_startOpacity: with 200, t = 0.5 sets 100. Values above 255 are
    // accepted as a setting and held at 255 by toByte().
    if (m_target && m_rgba) m_rgba->setOpacity(toByte(t * m_startOpacity));
}

CCFadeInControlStartOpocity* CCFadeInControlStartOpocity::copy()
{
    auto* a = new CCFadeInControlStartOpocity();
    a->init(m_duration, m_startOpacity);
    return a;
}

// The opposite fade uses the same opacity, so it begins where this one ends.
ActionInterval* CCFadeInControlStartOpocity::reverse()
{
    return CCFadeOutControlStartOpocity::create(m_duration, m_startOpacity);
}

CCFadeOutControlStartOpocity* CCFadeOutControlStartOpocity::create(float duration, float startOpacity)
{
    return createAutoreleased<CCFadeOutControlStartOpocity>(&CCFadeOutControlStartOpocity::init, duration,
                                                            startOpacity);
}

bool CCFadeOutControlStartOpocity::init(float duration, float startOpacity)
{
    initWithDuration(duration);
    m_startOpacity = startOpacity;
    return true;
}

void CCFadeOutControlStartOpocity::update(float t)
{
    // Mirrors the fade-in: with a start opacity of 200, t = 0.25 sets 150 and t = 1 sets 0.
    if (m_target && m_rgba) m_rgba->setOpacity(toByte((1 - t) * m_startOpacity));
}

CCFadeOutControlStartOpocity* CCFadeOutControlStartOpocity::copy()
{
    auto* a = new CCFadeOutControlStartOpocity();
    a->init(m_duration, m_startOpacity);
    return a;
}

ActionInterval* CCFadeOutControlStartOpocity::reverse()
{
    return CCFadeInControlStartOpocity::create(m_duration, m_startOpacity);
}

// ---- CCJumpXBy --------------------------------------------------------------------------

CCJumpXBy* CCJumpXBy::create(float duration, const Point& delta, float height, int jumps)
{
    return createAutoreleased<CCJumpXBy>(&CCJumpXBy::initWithDuration, duration, delta, height, jumps);
}

// Combines a straight move by m_delta with m_jumps parabolic arcs of m_height along x, always
// relative to the start position.
void CCJumpXBy::update(float t)
{
    if (!m_target) return;
    // Progress within the current jump. With 2 jumps, t = 0.25 is halfway through the first one,
    // giving 0.5.
    const float frac = std::fmod(t * static_cast<float>(m_jumps), 1.f);
    // The factor 4 makes the arc peak at exactly m_height, since frac * (1 - frac) is at most
    // 0.25. With height 50, delta.x 100, 2 jumps and t = 0.25, x is 50 + 25 = 75.
    const float x = m_height * 4 * frac * (1 - frac) + m_delta.x * t;
    const float y = m_delta.y * t;
    // Whatever moved the node since the last update is added to the start, so other moves running
    // at the same time are kept. This needs m_previousPosition to be exactly what was last set
    // here.
    m_startPosition += m_target->getPosition() - m_previousPosition;
    const Point next = m_startPosition + Point(x, y);
    m_target->setPosition(next);
    m_previousPosition = next;
}

CCJumpXBy* CCJumpXBy::copy()
{
    auto* a = new CCJumpXBy();
    a->initWithDuration(m_duration, m_delta, m_height, m_jumps);
    return a;
}

// Only the travel is turned round; the height keeps its sign, so the arcs bulge to the same side
// as before.
CCJumpXBy* CCJumpXBy::reverse() { return create(m_duration, -m_delta, m_height, m_jumps); }

// ---- anchor-point moves -----------------------------------------------------------------

CCMoveByAnchorPoint* CCMoveByAnchorPoint::create(float duration, const Point& delta)
{
    return createAutoreleased<CCMoveByAnchorPoint>(&CCMoveByAnchorPoint::init, duration, delta);
}

bool CCMoveByAnchorPoint::init(float duration, const Point& delta)
{
    initWithDuration(duration);
    m_delta = delta;
    return true;
}

void CCMoveByAnchorPoint::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Both start equal to the current anchor, so the first update sees no outside change.
    m_startAnchor = m_previousAnchor = target->getAnchorPoint();
}

void CCMoveByAnchorPoint::update(float t)
{
    if (!m_target) return;
    // Takes in changes made to the anchor by others since the last update. If something else moved
    // it by 0.1, the start moves by 0.1 and the path goes on from there.
    m_startAnchor += m_target->getAnchorPoint() - m_previousAnchor;
    const Point next = m_startAnchor + m_delta * t;
    m_target->setAnchorPoint(next);
    m_previousAnchor = next;
}

CCMoveByAnchorPoint* CCMoveByAnchorPoint::copy()
{
    auto* a = new CCMoveByAnchorPoint();
    a->init(m_duration, m_delta);
    return a;
}

CCMoveByAnchorPoint* CCMoveByAnchorPoint::reverse() { return create(m_duration, -m_delta); }

CCMoveToAnchorPoint* CCMoveToAnchorPoint::create(float duration, const Point& anchor)
{
    return createAutoreleased<CCMoveToAnchorPoint>(&CCMoveToAnchorPoint::init, duration, anchor);
}

bool CCMoveToAnchorPoint::init(float duration, const Point& anchor)
{
    // The delta stays zero for now, as it depends on the anchor the target has when the action
    // starts.
    CCMoveByAnchorPoint::init(duration, Point());
    m_endAnchor = anchor;
    return true;
}

void CCMoveToAnchorPoint::startWithTarget(Node* target)
{
    CCMoveByAnchorPoint::startWithTarget(target);
    // Turns the absolute goal into the relative move the base class runs: from 0.5 to 1 gives a
    // delta of 0.5. It is worked out again at each start, so one action can be run from different
    // anchors.
    m_delta = m_endAnchor - target->getAnchorPoint();
}

CCMoveToAnchorPoint* CCMoveToAnchorPoint::copy()
{
    auto* a = new CCMoveToAnchorPoint();
    a->init(m_duration, m_endAnchor);
    return a;
}

// ---- CCMoveToOnlyY ----------------------------------------------------------------------

CCMoveToOnlyY* CCMoveToOnlyY::create(float duration, const Point& position)
{
    return createAutoreleased<CCMoveToOnlyY>(&CCMoveToOnlyY::initWithDuration, duration, position);
}

void CCMoveToOnlyY::update(float t)
{
    if (!m_target) return;
    // The base update sets both coordinates, so x is read first and written back afterwards. The x
    // of the end position thus has no effect.
    const float x = m_target->getPositionX();
    MoveTo::update(t);
    m_target->setPositionX(x);
}

CCMoveToOnlyY* CCMoveToOnlyY::copy()
{
    auto* a = new CCMoveToOnlyY();
    a->initWithDuration(m_duration, m_endPosition);
    return a;
}

// ---- CCResetable ------------------------------------------------------------------------

CCResetable* CCResetable::create(ActionInterval* action)
{
    return createAutoreleased<CCResetable>(&CCResetable::init, action);
}

bool CCResetable::init(ActionInterval* action)
{
    // A null action is refused, because the other methods use m_inner unchecked.
    if (!action) return false;
    // The duration is taken once here; the wrapper keeps the time and passes its own t straight to
    // the inner action.
    initWithDuration(action->getDuration());
    m_inner = action;
    return true;
}

void CCResetable::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void CCResetable::update(float t)
{
    if (m_target) m_inner->update(t);
}

void CCResetable::stop()
{
    if (m_inner->getTarget()) m_inner->stop();
    ActionInterval::stop();
}

// Starts only the inner action again, so it takes a new start state from the target. The wrapper's
// elapsed time is not touched, and the next update continues with its current t. Without a target
// it does nothing.
void CCResetable::reset()
{
    if (m_target) m_inner->startWithTarget(m_target);
}

CCResetable* CCResetable::copy()
{
    ActionInterval* inner = copyOf(m_inner.get());
    if (!inner) return nullptr;
    auto* a = new CCResetable();
    a->init(inner);
    inner->release();
    return a;
}

// Wraps the reversed inner action in a new resettable one. An inner action that returns null for
// its reverse makes this return null too.
CCResetable* CCResetable::reverse()
{
    ActionInterval* inner = m_inner->reverse();
    return inner ? create(inner) : nullptr;
}

// ---- CCShake ----------------------------------------------------------------------------

CCShake* CCShake::createWithDuration(float duration, float strength)
{
    return createWithDuration(duration, strength, strength);
}

CCShake* CCShake::createWithDuration(float duration, float strengthX, float strengthY)
{
    return createAutoreleased<CCShake>(&CCShake::initWithDuration, duration, strengthX, strengthY);
}

bool CCShake::initWithDuration(float duration, float strengthX, float strengthY)
{
    ActionInterval::initWithDuration(duration);
    m_strengthX = strengthX;
    m_strengthY = strengthY;
    m_finishWhenDone = true;
    return true;
}

void CCShake::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_originalX = target->getPositionX();
    m_originalY = target->getPositionY();
}

void CCShake::update(float)
{
    if (!m_target) return;
    // The last update puts the node back instead of adding another random step.
    if (isDone()) {
        if (m_finishWhenDone) finish();
        return;
    }
    const float dx = fgRangeRand(-m_strengthX, m_strengthX);
    const float dy = fgRangeRand(-m_strengthY, m_strengthY);
    updatePosition(dx, dy);
}

void CCShake::stop()
{
    // Also covers a shake that is cut short. After a normal end the position is set a second time,
    // which changes nothing if the node has not moved.
    if (m_target) finish();
    ActionInterval::stop();
}

// Returns to the absolute position recorded at start, so moves made by others during the shake are
// dropped too. Callers check m_target first.
void CCShake::finish() { m_target->setPosition(Point(m_originalX, m_originalY)); }

// The step is added to the current position, not to the original one, so steps add up: 3 and then
// -1 leave the node 2 away from where it began.
void CCShake::updatePosition(float dx, float dy)
{
    m_target->setPosition(m_target->getPosition() + Point(dx, dy));
}

CCShake* CCShake::copy()
{
    auto* a = new CCShake();
    a->initWithDuration(m_duration, m_strengthX, m_strengthY);
    return a;
}

CCShakeAnchorPoint* CCShakeAnchorPoint::createWithDuration(float duration, float strength)
{
    return createWithDuration(duration, strength, strength);
}

CCShakeAnchorPoint* CCShakeAnchorPoint::createWithDuration(float duration, float strengthX, float strengthY)
{
    return createAutoreleased<CCShakeAnchorPoint>(&CCShakeAnchorPoint::initWithDuration, duration, strengthX,
                                                  strengthY);
}

// Stores the anchor in the fields the base class uses for the position. Together with finish() and
// updatePosition() this redirects the inherited update() and stop() to the anchor point, and the
// strengths then count in anchor units.
void CCShakeAnchorPoint::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_originalX = target->getAnchorPoint().x;
    m_originalY = target->getAnchorPoint().y;
}

void CCShakeAnchorPoint::finish() { m_target->setAnchorPoint(Point(m_originalX, m_originalY)); }

void CCShakeAnchorPoint::updatePosition(float dx, float dy)
{
    m_target->setAnchorPoint(m_target->getAnchorPoint() + Point(dx, dy));
}

CCShakeAnchorPoint* CCShakeAnchorPoint::copy()
{
    auto* a = new CCShakeAnchorPoint();
    a->initWithDuration(m_duration, m_strengthX, m_strengthY);
    return a;
}

// ---- CCShake2 ---------------------------------------------------------------------------

CCShake2* CCShake2::createWithDuration(float duration, const Point& strength, bool decay, int steps)
{
    return createAutoreleased<CCShake2>(&CCShake2::initWithDuration, duration, strength, decay, steps);
}

bool CCShake2::initWithDuration(float duration, const Point& strength, bool decay, int steps)
{
    ActionInterval::initWithDuration(duration);
    m_strength = strength;
    m_decay = decay;
    m_steps = steps;
    // The progress between two jolts, 0.1 for 10 steps. Zero steps give 0, which makes update()
    // skip the timing and jolt each time.
    m_stepInterval = steps != 0 ? 1.f / static_cast<float>(steps) : 0.f;
    return true;
}

void CCShake2::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_amplitude = m_strength;
    // No offset has been applied yet, so the first updatePosition() must have nothing to subtract.
    m_lastOffset = Point();
    m_nextStepTime = 0;
}

void CCShake2::update(float t)
{
    if (!m_target) return;
    if (m_stepInterval > 0) {
        // Waits for the next step time, then moves it on by one interval. With 10 steps, t = 0
        // jolts and sets 0.1, t = 0.05 returns, and t = 0.12 jolts and sets 0.2. After a long
        // frame the time advances by only one interval per update, so the following updates jolt
        // until it has caught up.
        if (t < m_nextStepTime) return;
        m_nextStepTime += m_stepInterval;
    }
    // Computed from the full strength each time, so the decay is linear: strength 10 is down to
    // 2.5 at t = 0.75.
    if (m_decay) m_amplitude = m_strength * (1 - t);
    const float r1 = fgRangeRand(0, 1);
    const float r2 = fgRangeRand(0, 1);
    // Maps a draw from 0..1 to -amplitude..amplitude, separately for each axis. With amplitude 10,
    // a draw of 0.75 gives an offset of 5.
    updatePosition(Point(r1 * 2 * m_amplitude.x - m_amplitude.x, r2 * 2 * m_amplitude.y - m_amplitude.y));
}

// Only our own offset is taken back: moves made by others meanwhile stay.
void CCShake2::stop()
{
    if (m_target) updatePosition(Point());
    ActionInterval::stop();
}

// Replaces the previous offset rather than adding to it, which keeps the jitter centred on the
// node's own path. A node at 100 with a last offset of 3 and a new one of -2 goes to 95.
// m_lastOffset must match what is applied, or stop() would leave a remainder.
void CCShake2::updatePosition(const Point& offset)
{
    m_target->setPosition(m_target->getPosition() - m_lastOffset + offset);
    m_lastOffset = offset;
}

CCShake2* CCShake2::copy()
{
    auto* a = new CCShake2();
    a->initWithDuration(m_duration, m_strength, m_decay, m_steps);
    return a;
}

CCShake2AP* CCShake2AP::createWithDuration(float duration, const Point& strength, bool decay, int steps)
{
    return createAutoreleased<CCShake2AP>(&CCShake2AP::initWithDuration, duration, strength, decay, steps);
}

// The same exchange of offsets on the anchor point; timing, decay and the removal at stop are
// inherited.
void CCShake2AP::updatePosition(const Point& offset)
{
    m_target->setAnchorPoint(m_target->getAnchorPoint() - m_lastOffset + offset);
    m_lastOffset = offset;
}

CCShake2AP* CCShake2AP::copy()
{
    auto* a = new CCShake2AP();
    a->initWithDuration(m_duration, m_strength, m_decay, m_steps);
    return a;
}

// ---- CCShiftSpeed -----------------------------------------------------------------------

CCShiftSpeed* CCShiftSpeed::create(Speed* speedAction, float duration, float targetSpeed)
{
    return createAutoreleased<CCShiftSpeed>(&CCShiftSpeed::init, speedAction, duration, targetSpeed);
}

bool CCShiftSpeed::init(Speed* speedAction, float duration, float targetSpeed)
{
    if (!speedAction) return false;
    initWithDuration(duration);
    m_speedAction = speedAction;
    m_targetSpeed = targetSpeed;
    // The start speed is read at initialisation, not at start, so a later change to the speed
    // action's speed does not alter where the shift begins.
    m_startSpeed = speedAction->getSpeed();
    return true;
}

void CCShiftSpeed::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_speedDelta = m_targetSpeed - m_startSpeed;
    // This action drives the speed action itself, starting it here and stepping it from update().
    m_speedAction->startWithTarget(target);
}

void CCShiftSpeed::step(float dt)
{
    // Must be stored before the base step, which leads to update(); that only receives the
    // progress, yet needs the real time step for the speed action.
    m_lastDt = dt;
    ActionInterval::step(dt);
}

void CCShiftSpeed::update(float t)
{
    if (!m_target) return;
    // Linear from start to target: from 1 to 3 the delta is 2, and t = 0.25 gives 3 - 0.75 * 2 =
    // 1.5. The speed is set before stepping, so it already applies to this frame.
    m_speedAction->setSpeed(m_targetSpeed - (1 - t) * m_speedDelta);
    m_speedAction->step(m_lastDt);
}

// Past its own duration the shift keeps stepping the speed action at the target speed.
bool CCShiftSpeed::isDone() const { return m_speedAction->isDone(); }

void CCShiftSpeed::stop()
{
    if (m_speedAction->getTarget()) m_speedAction->stop();
    ActionInterval::stop();
}

CCShiftSpeed* CCShiftSpeed::copy()
{
    Speed* speed = copyOf(m_speedAction.get());
    if (!speed) return nullptr;
    // A shift under way has changed the speed, and init() reads the start speed from the action it
    // is given. Setting it back first makes the copy begin where the original began.
    speed->setSpeed(m_startSpeed);
    auto* a = new CCShiftSpeed();
    a->init(speed, m_duration, m_targetSpeed);
    speed->release();
    return a;
}

// The result works on the same speed action, not on a copy, and takes as its start the speed that
// action has at the time of this call.
CCShiftSpeed* CCShiftSpeed::reverse() { return create(m_speedAction.get(), m_duration, m_startSpeed); }

// ---- camera rotation --------------------------------------------------------------------

namespace {
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;

// The direction of the up vector in the x-y plane, in degrees from -180 to 180. An up vector of
// (0, 1) gives 90; z is ignored.
float cameraUpAngle(Node* target)
{
    float x = 0, y = 0, z = 0;
    target->getCamera()->getUpXYZ(&x, &y, &z);
    return std::atan2(y, x) * kDegreesPerRadian;
}
}  // namespace

VeskCameraRotateBy* VeskCameraRotateBy::create(float duration, float angle)
{
    return createAutoreleased<VeskCameraRotateBy>(&VeskCameraRotateBy::init, duration, angle);
}

bool VeskCameraRotateBy::init(float duration, float angle)
{
    initWithDuration(duration);
    // The camera's up vector points along +90 degrees when upright.
    m_targetAngle = angle + 90;
    return true;
}

void VeskCameraRotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_startAngle = cameraUpAngle(target);
    // The turn ends at the stored angle whatever the camera's angle at start. For a given angle of
    // 30 the target is 120, so an upright camera at 90 turns by 30, and one already at 120 does
    // not turn.
    m_deltaAngle = m_targetAngle - m_startAngle;
}

void VeskCameraRotateBy::update(float t)
{
    if (!m_target) return;
    const float a = (t * m_deltaAngle + m_startAngle) * kRadiansPerDegree;
    // Writes a unit vector with z at 0, so any tilt the up vector had along z is gone after the
    // first update.
    m_target->getCamera()->setUpXYZ(std::cos(a), std::sin(a), 0);
}

VeskCameraRotateBy* VeskCameraRotateBy::copy()
{
    auto* a = new VeskCameraRotateBy();
    // Takes off the 90 that init() adds; passing the stored angle as it is would turn the copy a
    // quarter turn further.
    a->init(m_duration, m_targetAngle - 90);
    return a;
}

VeskCameraRotateTo* VeskCameraRotateTo::create(float duration, float angle)
{
    return createAutoreleased<VeskCameraRotateTo>(&VeskCameraRotateTo::init, duration, angle);
}

void VeskCameraRotateTo::startWithTarget(Node* target)
{
    VeskCameraRotateBy::startWithTarget(target);
    // Takes off or adds one full turn when the way is longer than half a circle. A given angle of
    // 270 has the target 360; from an upright 90 the delta of 270 becomes -90, which ends in the
    // same direction.
    if (m_deltaAngle > 180) m_deltaAngle -= 360;
    if (m_deltaAngle < -180) m_deltaAngle += 360;
}

VeskCameraRotateTo* VeskCameraRotateTo::copy()
{
    auto* a = new VeskCameraRotateTo();
    a->init(m_duration, m_targetAngle - 90);
    return a;
}

// ---- ScalableActionManager --------------------------------------------------------------

ScalableActionManager::ScalableActionManager() : m_array(new Array()) {}

// Gives up the reference that the constructor got from new.
ScalableActionManager::~ScalableActionManager() { safeRelease(m_array); }

// Scales the time step before the base manager hands it on, so its actions slow down or speed up
// together. At a scale of 0.5 a step of 0.1 counts as 0.05, and at 0 the actions get no time.
void ScalableActionManager::update(float dt) { ActionManager::update(dt * m_timeScale); }

}  // namespace tavishe
