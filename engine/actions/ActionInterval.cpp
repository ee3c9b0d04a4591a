/*
 * Runs actions over time: the base class turns elapsed seconds into progress from 0 to 1, and
 * subclasses apply that progress to a node or pass it to the actions they wrap. Composites own
 * their parts by retaining them and drive them through startWithTarget, update and stop, while
 * RepeatForever and Speed forward step() instead. Start state such as position, scale or colour is
 * read in startWithTarget, so an action must be started before it is updated and can be started
 * again later. Copies carry the parameters, not the progress, and come back retained; reverses are
 * autoreleased, and a composite's is null when a part has none.
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/Array.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/RGBAProtocol.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"

namespace engine {

namespace {

// copy() hands out a retained object; wrappers retain what they are given, so drop ours.
template <class T>
T* copyOf(T* action)
{
    if (!action) return nullptr;
    auto* c = static_cast<T*>(action->copy());
    // The autorelease pool keeps the copy alive long enough for the new wrapper to retain it, and
    // frees it if no wrapper does.
    if (c) c->autorelease();
    return c;
}

// Sequence and Spawn are built from pairs: ((a, b), c) ... ; a lone action pairs with a zero delay.
template <class T>
T* foldPairs(FiniteTimeAction* const* actions, size_t count)
{
    size_t n = 0;
    while (n < count && actions[n]) ++n;
    // Counting stops at the first null, so {a, b, null, c} uses only a and b, and a list that is
    // empty or starts with null gives null.
    if (n == 0) return nullptr;
    if (n == 1) return T::createWithTwoActions(actions[0], DelayTime::create(0));
    T* folded = T::createWithTwoActions(actions[0], actions[1]);
    // Nesting grows to the left: a, b, c, d becomes (((a, b), c), d), which keeps the order of
    // play.
    for (size_t i = 2; i < n; ++i) folded = T::createWithTwoActions(folded, actions[i]);
    return folded;
}

// The finite-time actions of an array, in order; anything else is skipped.
std::vector<FiniteTimeAction*> finiteActionsOf(Array* actions)
{
    std::vector<FiniteTimeAction*> list;
    list.reserve(actions->count());
    // A null entry fails the cast and is skipped, unlike in the plain lists, where null ends the
    // list.
    for (Object* o : *actions)
        if (auto* a = dynamic_cast<FiniteTimeAction*>(o)) list.push_back(a);
    return list;
}

// Converting a float outside 0 to 255 to a byte is undefined, and overshooting eases produce such
// values: 255 * 1.35 is about 344 and becomes 255. Fractions are cut off, so 127.5 gives 127.
uint8_t clampByte(float v)
{
    if (!(v > 0)) return 0;  // NaN too
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v);
}

}  // namespace

// ---- ActionInterval ---------------------------------------------------------------------

bool ActionInterval::initWithDuration(float duration)
{
    m_duration = duration;
    m_elapsed = 0;
    return true;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    // Starting again rewinds the clock, so one object can run many times.
    m_elapsed = 0;
}

void ActionInterval::step(float dt)
{
    // Elapsed time is not capped, only t is; RepeatForever reads the excess to carry it into the
    // next lap.
    m_elapsed += dt;
    // With duration 2, an elapsed 0.5 gives t = 0.25. A zero duration jumps straight to 1 in the
    // first step, without a division by zero.
    float t = m_duration > 0 ? std::min(1.f, m_elapsed / m_duration) : 1.f;
    // The lower bound matters when time runs backwards, as under a Speed with a negative factor.
    update(std::max(0.f, t));
}

// ---- Sequence ---------------------------------------------------------------------------

Sequence* Sequence::createFromList(FiniteTimeAction* const* actions, size_t count)
{
    return foldPairs<Sequence>(actions, count);
}

Sequence* Sequence::create(Array* actions)
{
    // An array without any finite-time action also ends in null, because its list is empty.
    if (!actions) return nullptr;
    const std::vector<FiniteTimeAction*> list = finiteActionsOf(actions);
    return createFromList(list.data(), list.size());
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions)
{
    return createFromList(actions.data(), actions.size());
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    return createAutoreleased<Sequence>(&Sequence::initWithTwoActions, one, two);
}

Sequence::~Sequence()
{
    safeRelease(m_actions[0]);
    safeRelease(m_actions[1]);
}

bool Sequence::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    // Checked before anything is stored, so a failed call leaves the sequence as it was.
    if (!one || !two) return false;
    // Parts of 1 and 3 seconds give d = 4 and a split at 0.25. A zero-length first part puts the
    // split at 0, a zero-length second part at 1.
    float d = one->getDuration() + two->getDuration();
    ActionInterval::initWithDuration(d);
    assignRetained(m_actions[0], one);
    assignRetained(m_actions[1], two);
    // With no duration at all both parts run in the first step.
    m_split = d > 0 ? one->getDuration() / d : 0;
    return true;
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // m_last names the running part: -1 none, 0 the first, 1 the second. Neither is started here;
    // each starts when progress reaches it, so the second reads the node's state as the first left
    // it.
    m_last = -1;
    m_secondDone = false;
}

void Sequence::stop()
{
    // Only the part that is running now: the first one was stopped at the switch.
    if (m_last >= 0 && m_actions[m_last]->getTarget()) m_actions[m_last]->stop();
    // With no part marked as running, another stop() does not reach the parts again.
    m_last = -1;
    ActionInterval::stop();
}

// Finds the part that t falls in, switches parts when the split is crossed in either direction,
// and rescales t to that part's own 0 to 1. A single large step may start, finish and stop the
// first part and then begin the second, all in one call.
void Sequence::update(float t)
{
    FiniteTimeAction* first = m_actions[0];
    FiniteTimeAction* second = m_actions[1];
    if (t >= m_split) {
        // With a split at 0.25, t = 0.625 gives 0.375 / 0.75 = 0.5. A split at 1 leaves no room
        // for the second part, so it goes straight to its end instead of dividing by zero.
        const float local = m_split >= 1 ? 1 : (t - m_split) / (1 - m_split);
        if (m_last != 1) {
            // The first part gets its end exactly once, even when it never ran before.
            if (m_last == -1) first->startWithTarget(m_target);
            // Frames rarely land exactly on the split, so this brings the first part to its exact
            // end state.
            first->update(1);
            // The first part may have stopped this sequence (a callback that removes its node).
            if (!m_target) {
                // The second part must not start on a node that is gone; the first is only stopped
                // if that has not happened yet.
                if (first->getTarget()) first->stop();
                return;
            }
            // Stopping comes before the second start because stop() may itself change the node:
            // Blink restores visibility and Animate the original frame, and the second part should
            // see the result.
            first->stop();
            second->startWithTarget(m_target);
            m_secondDone = false;
            m_last = 1;
        }
        // Once the second part has had its end, further updates at or past the split are ignored
        // until the sequence restarts or goes back.
        if (m_secondDone) return;
        second->update(local);
        // An instant at the end must not fire again if we are updated with 1 once more.
        if (local >= 1) m_secondDone = true;
        return;
    }

    // With the split at 0, only a negative t gets here, and the zero-length first part is given
    // its end value.
    const float local = m_split > 0 ? t / m_split : 1;
    if (m_last == 1) {
        // Going back across the split (an overshooting ease): unwind the second part.
        // (An instant there keeps its one firing.)
        if (second->getDuration() > 0) second->update(0);
        if (second->getTarget()) second->stop();
        // Falls into the next test, which starts the first part again.
        m_last = -1;
    }
    if (m_last == -1) {
        first->startWithTarget(m_target);
        m_last = 0;
    }
    first->update(local);
}

Sequence* Sequence::copy()
{
    auto* s = new Sequence();
    // Both parts are copied too, so original and copy can run on different nodes without sharing
    // progress.
    s->initWithTwoActions(copyOf(m_actions[0]), copyOf(m_actions[1]));
    return s;
}

Sequence* Sequence::reverse()
{
    // The order swaps as well: the reverse of (a, b) is (b', a'). Nested sequences do the same at
    // each level, so a long chain comes out fully reversed.
    FiniteTimeAction* one = m_actions[1]->reverse();
    FiniteTimeAction* two = m_actions[0]->reverse();
    if (!one || !two) return nullptr;
    return createWithTwoActions(one, two);
}

// ---- Spawn ------------------------------------------------------------------------------

Spawn* Spawn::createFromList(FiniteTimeAction* const* actions, size_t count)
{
    return foldPairs<Spawn>(actions, count);
}

Spawn* Spawn::create(Array* actions)
{
    if (!actions) return nullptr;
    const std::vector<FiniteTimeAction*> list = finiteActionsOf(actions);
    return createFromList(list.data(), list.size());
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions)
{
    return createFromList(actions.data(), actions.size());
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    return createAutoreleased<Spawn>(&Spawn::initWithTwoActions, one, two);
}

Spawn::~Spawn()
{
    safeRelease(m_one);
    safeRelease(m_two);
}

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    if (!one || !two) return false;
    // With 3 and 1 seconds the whole lasts 3, and the second part becomes a sequence of itself and
    // a 2-second delay, split at one third.
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    ActionInterval::initWithDuration(std::max(d1, d2));
    // The shorter one waits out the rest, so both see t = 1 together.
    if (d1 > d2) two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    else if (d2 > d1) one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    // Retained after the padding step, since one or two may by now point to the wrapping sequence
    // rather than the action passed in.
    assignRetained(m_one, one);
    assignRetained(m_two, two);
    return true;
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_one->startWithTarget(target);
    m_two->startWithTarget(target);
}

void Spawn::stop()
{
    // Each part is checked on its own, because either may have lost its target already.
    if (m_one->getTarget()) m_one->stop();
    if (m_two->getTarget()) m_two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    // The first part writes first, so when both set the same absolute property, such as scale, the
    // second one wins. Two MoveBy actions add up instead, since each takes in the other's
    // movement.
    m_one->update(t);
    m_two->update(t);
}

Spawn* Spawn::copy()
{
    auto* s = new Spawn();
    // The parts already include their padding, so their lengths agree and the copy adds at most a
    // delay the size of a rounding error.
    s->initWithTwoActions(copyOf(m_one), copyOf(m_two));
    return s;
}

// A padded part reverses to delay first, action second, so the shorter action now waits at the
// beginning and both still end together.
Spawn* Spawn::reverse()
{
    FiniteTimeAction* one = m_one->reverse();
    FiniteTimeAction* two = m_two->reverse();
    if (!one || !two) return nullptr;
    return createWithTwoActions(one, two);
}

// ---- Repeat -----------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times)
{
    return createAutoreleased<Repeat>(&Repeat::initWithAction, action, times);
}

Repeat::~Repeat() { safeRelease(m_inner); }

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned times)
{
    if (!action) return false;
    // An inner action of 0.5 seconds repeated 3 times lasts 1.5. With 0 times the duration is 0
    // and neither start nor update touches the inner action.
    ActionInterval::initWithDuration(action->getDuration() * static_cast<float>(times));
    assignRetained(m_inner, action);
    m_times = times;
    m_completed = 0;
    return true;
}

void Repeat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_completed = 0;
    if (m_times > 0) m_inner->startWithTarget(target);
}

void Repeat::stop()
{
    // After the last run, update() has already stopped the inner action.
    if (m_completed < m_times && m_inner->getTarget()) m_inner->stop();
    ActionInterval::stop();
}

void Repeat::update(float t)
{
    // Late updates after the last run are ignored, so an instant inside does not fire again.
    if (m_completed >= m_times) return;
    // Runs completed so far, as a float; a zero-length inner action runs every time at once.
    const float pos = m_duration > 0 ? t * static_cast<float>(m_times) : static_cast<float>(m_times);
    // With 3 runs, t = 0.5 gives pos = 1.5: one run is finished and the second stands at 0.5. A
    // large jump in t completes several runs here, each with its own end, stop and start.
    while (m_completed < m_times && pos >= static_cast<float>(m_completed + 1)) {
        m_inner->update(1);
        m_inner->stop();
        ++m_completed;
        // Each new run captures the node's state afresh, so a repeated MoveBy continues from where
        // the last run ended. No restart follows the final run.
        if (m_completed < m_times) m_inner->startWithTarget(m_target);
    }
    // Whole runs are subtracted, leaving the progress within the current one.
    if (m_completed < m_times) m_inner->update(pos - static_cast<float>(m_completed));
}

Repeat* Repeat::copy()
{
    auto* r = new Repeat();
    r->initWithAction(copyOf(m_inner), m_times);
    return r;
}

Repeat* Repeat::reverse()
{
    FiniteTimeAction* inner = m_inner->reverse();
    return inner ? create(inner, m_times) : nullptr;
}

// ---- RepeatForever ----------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    return createAutoreleased<RepeatForever>(&RepeatForever::initWithAction, action);
}

RepeatForever::~RepeatForever() { safeRelease(m_inner); }

// No duration is set, so getDuration() stays at its default 0 and tells nothing about the inner
// action.
bool RepeatForever::initWithAction(ActionInterval* action)
{
    if (!action) return false;
    setInnerAction(action);
    return true;
}

void RepeatForever::setInnerAction(ActionInterval* action) { assignRetained(m_inner, action); }

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void RepeatForever::stop()
{
    if (m_inner->getTarget()) m_inner->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt)
{
    // The inner action gets real time rather than progress, because a loop without an end has no
    // overall t.
    m_inner->step(dt);
    // A huge dt over a tiny inner action would spin; a few laps per step are plenty.
    constexpr int kMaxLapsPerStep = 64;
    for (int lap = 0; m_inner->isDone() && lap < kMaxLapsPerStep; ++lap) {
        // Read before the restart, which resets elapsed to 0. With a 1-second lap at 0.9 and dt =
        // 0.3, elapsed reaches 1.2 and the next lap begins 0.2 seconds in, so the rhythm does not
        // drift.
        const float overflow = m_inner->getElapsed() - m_inner->getDuration();
        m_inner->startWithTarget(m_target);
        // A zero-length inner action runs once per step.
        if (m_inner->getDuration() <= 0) break;
        // Also with no overflow: the new lap shows its start state at once.
        m_inner->step(std::max(0.f, overflow));
    }
}

RepeatForever* RepeatForever::copy()
{
    auto* r = new RepeatForever();
    r->initWithAction(copyOf(m_inner));
    return r;
}

// The reversed inner action is looped forever in turn.
RepeatForever* RepeatForever::reverse()
{
    ActionInterval* inner = m_inner->reverse();
    return inner ? create(inner) : nullptr;
}

// ---- Speed ------------------------------------------------------------------------------

Speed* Speed::create(ActionInterval* action, float speed)
{
    return createAutoreleased<Speed>(&Speed::initWithAction, action, speed);
}

Speed::~Speed() { safeRelease(m_inner); }

bool Speed::initWithAction(ActionInterval* action, float speed)
{
    if (!action) return false;
    setInnerAction(action);
    m_speed = speed;
    return true;
}

void Speed::setInnerAction(ActionInterval* action) { assignRetained(m_inner, action); }

void Speed::startWithTarget(Node* target)
{
    // Speed calls the plain Action start, since it keeps no elapsed time of its own; all timing
    // lives in the inner action.
    Action::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void Speed::stop()
{
    if (m_inner->getTarget()) m_inner->stop();
    Action::stop();
}

// Factor 2 turns a dt of 0.1 into 0.2, and factor 0 freezes the inner action. The factor is
// applied to each step, so changing it midway alters only what follows.
void Speed::step(float dt) { m_inner->step(dt * m_speed); }

// The end depends on the scaled time, which only the inner action knows.
bool Speed::isDone() const { return m_inner->isDone(); }

Speed* Speed::copy()
{
    auto* s = new Speed();
    s->initWithAction(copyOf(m_inner), m_speed);
    return s;
}

Speed* Speed::reverse()
{
    ActionInterval* inner = m_inner->reverse();
    // Only the motion is reversed; the speed factor stays as it is.
    return inner ? create(inner, m_speed) : nullptr;
}

// ---- TargetedAction ---------------------------------------------------------------------

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action)
{
    return createAutoreleased<TargetedAction>(&TargetedAction::initWithTarget, target, action);
}

TargetedAction::~TargetedAction()
{
    safeRelease(m_forcedTarget);
    safeRelease(m_inner);
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action)
{
    // Both are required, because the methods below use them without checking.
    if (!target || !action) return false;
    ActionInterval::initWithDuration(action->getDuration());
    setForcedTarget(target);
    assignRetained(m_inner, action);
    return true;
}

void TargetedAction::setForcedTarget(Node* target) { assignRetained(m_forcedTarget, target); }

void TargetedAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The wrapper keeps the node it was started on as its own target, while the inner action works
    // on the forced one. This lets a sequence on one node include a step on another.
    m_inner->startWithTarget(m_forcedTarget);
}

void TargetedAction::stop()
{
    if (m_inner->getTarget()) m_inner->stop();
    ActionInterval::stop();
}

void TargetedAction::update(float t) { m_inner->update(t); }

TargetedAction* TargetedAction::copy()
{
    auto* t = new TargetedAction();
    // The copy acts on the same forced node but has its own copy of the action.
    t->initWithTarget(m_forcedTarget, copyOf(m_inner));
    return t;
}

// ---- DelayTime --------------------------------------------------------------------------

DelayTime* DelayTime::create(float duration)
{
    return createAutoreleased<DelayTime>(&DelayTime::initWithDuration, duration);
}

// Waiting needs no work: the inherited step() still counts time, and that is what holds back
// whatever follows.
void DelayTime::update(float) {}

DelayTime* DelayTime::copy()
{
    auto* d = new DelayTime();
    d->initWithDuration(m_duration);
    return d;
}

DelayTime* DelayTime::reverse() { return create(m_duration); }

// ---- MoveBy / MoveTo --------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Point& delta)
{
    return createAutoreleased<MoveBy>(&MoveBy::initWithDuration, duration, delta);
}

bool MoveBy::initWithDuration(float duration, const Point& delta)
{
    ActionInterval::initWithDuration(duration);
    m_delta = delta;
    return true;
}

// Both positions begin equal, so the first update sees no outside movement.
void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_startPosition = m_previousPosition = target->getPosition();
}

// From (0, 0) with delta (10, 0), t = 0.5 writes (5, 0). If something then shifts the node by (0,
// 3), the start becomes (0, 3) and the action ends at (10, 3) instead of undoing the shift.
void MoveBy::update(float t)
{
    if (!m_target) return;
    // Whatever moved the node since our last write moves our start too.
    m_startPosition += m_target->getPosition() - m_previousPosition;
    const Point next = m_startPosition + m_delta * t;
    m_target->setPosition(next);
    // Has to match what was just written, or our own movement would be taken for an outside one
    // next time.
    m_previousPosition = next;
}

MoveBy* MoveBy::copy()
{
    auto* m = new MoveBy();
    m->initWithDuration(m_duration, m_delta);
    return m;
}

MoveBy* MoveBy::reverse() { return create(m_duration, -m_delta); }

MoveTo* MoveTo::create(float duration, const Point& position)
{
    return createAutoreleased<MoveTo>(&MoveTo::initWithDuration, duration, position);
}

bool MoveTo::initWithDuration(float duration, const Point& position)
{
    // Only the goal is known here; the delta has to wait for the node's position at the start.
    ActionInterval::initWithDuration(duration);
    m_endPosition = position;
    return true;
}

void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    // From (4, 0) to (10, 0) the delta is (6, 0). It is worked out at each start, so the action
    // can be reused from another place, and MoveBy::update does the rest.
    m_delta = m_endPosition - target->getPosition();
}

MoveTo* MoveTo::copy()
{
    auto* m = new MoveTo();
    // Copies the goal, not m_delta, which belongs to the node this action last ran on.
    m->initWithDuration(m_duration, m_endPosition);
    return m;
}

// ---- JumpBy / JumpTo --------------------------------------------------------------------

JumpBy* JumpBy::create(float duration, const Point& delta, float height, int jumps)
{
    return createAutoreleased<JumpBy>(&JumpBy::initWithDuration, duration, delta, height, jumps);
}

bool JumpBy::initWithDuration(float duration, const Point& delta, float height, int jumps)
{
    ActionInterval::initWithDuration(duration);
    m_delta = delta;
    m_height = height;
    m_jumps = jumps;
    return true;
}

// Records the same two positions as MoveBy, for the same tracking of outside movement.
void JumpBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_startPosition = m_previousPosition = target->getPosition();
}

void JumpBy::update(float t)
{
    if (!m_target) return;
    // The fractional part is the progress within the current jump: with 2 jumps, t = 0.25 is
    // halfway through the first.
    const float frac = std::fmod(t * static_cast<float>(m_jumps), 1.f);
    // 4f(1 - f) is a parabola that is 0 at both ends and 1 in the middle, so each jump peaks at
    // exactly m_height. At t = 1 frac is 0, and only the delta remains.
    const float y = m_height * 4 * frac * (1 - frac) + m_delta.y * t;
    const float x = m_delta.x * t;
    m_startPosition += m_target->getPosition() - m_previousPosition;
    const Point next = m_startPosition + Point(x, y);
    m_target->setPosition(next);
    m_previousPosition = next;
}

JumpBy* JumpBy::copy()
{
    auto* j = new JumpBy();
    j->initWithDuration(m_duration, m_delta, m_height, m_jumps);
    return j;
}

// The height keeps its sign, so the way back also arcs upwards.
JumpBy* JumpBy::reverse() { return create(m_duration, -m_delta, m_height, m_jumps); }

JumpTo* JumpTo::create(float duration, const Point& position, float height, int jumps)
{
    return createAutoreleased<JumpTo>(&JumpTo::initWithDuration, duration, position, height, jumps);
}

bool JumpTo::initWithDuration(float duration, const Point& position, float height, int jumps)
{
    // The empty delta only fills the slot until startWithTarget computes the real one.
    JumpBy::initWithDuration(duration, Point(), height, jumps);
    m_endPosition = position;
    return true;
}

void JumpTo::startWithTarget(Node* target)
{
    JumpBy::startWithTarget(target);
    // m_startPosition was just set by JumpBy's start, so that call has to come first.
    m_delta = m_endPosition - m_startPosition;
}

JumpTo* JumpTo::copy()
{
    auto* j = new JumpTo();
    j->initWithDuration(m_duration, m_endPosition, m_height, m_jumps);
    return j;
}

// ---- ScaleTo / ScaleBy ------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY)
{
    return createAutoreleased<ScaleTo>(&ScaleTo::initWithDuration, duration, scaleX, scaleY);
}

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY)
{
    ActionInterval::initWithDuration(duration);
    m_endX = scaleX;
    m_endY = scaleY;
    return true;
}

// Starting scale and distance are fixed here, so the action runs from whatever scale the node has
// at that moment.
void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
    m_deltaX = m_endX - m_startX;
    m_deltaY = m_endY - m_startY;
}

void ScaleTo::update(float t)
{
    if (!m_target) return;
    // Written as an absolute value from the stored start, so scale changes made by others during
    // the run are overwritten.
    m_target->setScaleX(m_startX + m_deltaX * t);
    m_target->setScaleY(m_startY + m_deltaY * t);
}

ScaleTo* ScaleTo::copy()
{
    auto* s = new ScaleTo();
    s->initWithDuration(m_duration, m_endX, m_endY);
    return s;
}

ScaleBy* ScaleBy::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY)
{
    return createAutoreleased<ScaleBy>(&ScaleBy::initWithDuration, duration, scaleX, scaleY);
}

// From scale 2 with factor 1.5 the delta is 3 - 2 = 1, so the node ends at 3. This replaces the
// deltas the base start computed, which treat the factor as a final scale.
void ScaleBy::startWithTarget(Node* target)
{
    ScaleTo::startWithTarget(target);
    // Here the "end" values are factors.
    m_deltaX = m_startX * m_endX - m_startX;
    m_deltaY = m_startY * m_endY - m_startY;
}

ScaleBy* ScaleBy::copy()
{
    auto* s = new ScaleBy();
    s->initWithDuration(m_duration, m_endX, m_endY);
    return s;
}

// The reciprocal undoes the factor: 2 becomes 3 with 1.5, and 3 becomes 2 again with 1 / 1.5. The
// factors must not be 0.
ScaleBy* ScaleBy::reverse() { return create(m_duration, 1 / m_endX, 1 / m_endY); }

// ---- RotateTo / RotateBy ----------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float degrees)
{
    return createAutoreleased<RotateTo>(&RotateTo::initWithDuration, duration, degrees);
}

bool RotateTo::initWithDuration(float duration, float degrees)
{
    ActionInterval::initWithDuration(duration);
    m_end = degrees;
    return true;
}

void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Full turns are dropped from the start angle, so a node at 730 begins at 10, which looks the
    // same.
    m_start = std::fmod(target->getRotation(), 360.f);
    // The shortest way round, within half a turn either side.
    m_diff = std::fmod(m_end - m_start, 360.f);
    // From 350 to 10 the raw difference is -340; adding 360 makes it 20, and the node turns on
    // through 360 to 370 instead of almost all the way back. Exactly half a turn keeps its
    // direction.
    if (m_diff > 180) m_diff -= 360;
    else if (m_diff < -180) m_diff += 360;
}

void RotateTo::update(float t)
{
    if (m_target) m_target->setRotation(m_start + m_diff * t);
}

RotateTo* RotateTo::copy()
{
    auto* r = new RotateTo();
    r->initWithDuration(m_duration, m_end);
    return r;
}

RotateBy* RotateBy::create(float duration, float degrees)
{
    return createAutoreleased<RotateBy>(&RotateBy::initWithDuration, duration, degrees);
}

bool RotateBy::initWithDuration(float duration, float degrees)
{
    ActionInterval::initWithDuration(duration);
    m_angle = degrees;
    return true;
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The angle is not reduced here, so a turn of 720 degrees really goes round twice.
    m_start = target->getRotation();
}

void RotateBy::update(float t)
{
    if (m_target) m_target->setRotation(m_start + m_angle * t);
}

RotateBy* RotateBy::copy()
{
    auto* r = new RotateBy();
    r->initWithDuration(m_duration, m_angle);
    return r;
}

RotateBy* RotateBy::reverse() { return create(m_duration, -m_angle); }

// ---- fades ------------------------------------------------------------------------------

FadeIn* FadeIn::create(float duration)
{
    return createAutoreleased<FadeIn>(&FadeIn::initWithDuration, duration);
}

void FadeIn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // A node without colour and opacity support leaves m_rgba null; the action then runs its full
    // time without effect. The fades and tints below follow the same pattern.
    m_rgba = dynamic_cast<RGBAProtocol*>(target);
}

void FadeIn::update(float t)
{
    // The node's current opacity plays no part: the fade begins at 0 and reaches 127 at the
    // middle. m_target is tested as well, because stop() clears it but not m_rgba.
    if (m_target && m_rgba) m_rgba->setOpacity(clampByte(255 * t));
}

FadeIn* FadeIn::copy()
{
    auto* f = new FadeIn();
    f->initWithDuration(m_duration);
    return f;
}

ActionInterval* FadeIn::reverse() { return FadeOut::create(m_duration); }

FadeOut* FadeOut::create(float duration)
{
    return createAutoreleased<FadeOut>(&FadeOut::initWithDuration, duration);
}

void FadeOut::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_rgba = dynamic_cast<RGBAProtocol*>(target);
}

void FadeOut::update(float t)
{
    // Likewise starts at full opacity, whatever the node had before.
    if (m_target && m_rgba) m_rgba->setOpacity(clampByte(255 * (1 - t)));
}

FadeOut* FadeOut::copy()
{
    auto* f = new FadeOut();
    f->initWithDuration(m_duration);
    return f;
}

ActionInterval* FadeOut::reverse() { return FadeIn::create(m_duration); }

FadeTo* FadeTo::create(float duration, uint8_t opacity)
{
    return createAutoreleased<FadeTo>(&FadeTo::initWithDuration, duration, opacity);
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity)
{
    ActionInterval::initWithDuration(duration);
    m_to = opacity;
    return true;
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_rgba = dynamic_cast<RGBAProtocol*>(target);
    if (m_rgba) m_from = m_rgba->getOpacity();
}

void FadeTo::update(float t)
{
    // From 200 to 100, t = 0.5 gives 150. The clamp catches an eased t outside 0 to 1.
    if (m_target && m_rgba) m_rgba->setOpacity(clampByte(m_from + (static_cast<float>(m_to) - m_from) * t));
}

FadeTo* FadeTo::copy()
{
    auto* f = new FadeTo();
    f->initWithDuration(m_duration, m_to);
    return f;
}

// ---- tints ------------------------------------------------------------------------------

TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b)
{
    return createAutoreleased<TintTo>(&TintTo::initWithDuration, duration, r, g, b);
}

bool TintTo::initWithDuration(float duration, uint8_t r, uint8_t g, uint8_t b)
{
    ActionInterval::initWithDuration(duration);
    m_to = Color3B(r, g, b);
    return true;
}

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_rgba = dynamic_cast<RGBAProtocol*>(target);
    if (m_rgba) m_from = m_rgba->getColor();
}

void TintTo::update(float t)
{
    if (!m_target || !m_rgba) return;
    // Each channel is blended on its own: from 100 to 200, t = 0.25 gives 125.
    auto mix = [t](uint8_t a, uint8_t b) { return clampByte(a + (static_cast<float>(b) - a) * t); };
    m_rgba->setColor(Color3B(mix(m_from.r, m_to.r), mix(m_from.g, m_to.g), mix(m_from.b, m_to.b)));
}

TintTo* TintTo::copy()
{
    auto* a = new TintTo();
    a->initWithDuration(m_duration, m_to.r, m_to.g, m_to.b);
    return a;
}

TintBy* TintBy::create(float duration, int16_t dr, int16_t dg, int16_t db)
{
    return createAutoreleased<TintBy>(&TintBy::initWithDuration, duration, dr, dg, db);
}

bool TintBy::initWithDuration(float duration, int16_t dr, int16_t dg, int16_t db)
{
    // The deltas are signed and wider than a byte, so a channel can be lowered as well as raised.
    ActionInterval::initWithDuration(duration);
    m_deltaR = dr;
    m_deltaG = dg;
    m_deltaB = db;
    return true;
}

void TintBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_rgba = dynamic_cast<RGBAProtocol*>(target);
    if (m_rgba) {
        const Color3B c = m_rgba->getColor();
        m_fromR = c.r;
        m_fromG = c.g;
        m_fromB = c.b;
    }
}

void TintBy::update(float t)
{
    if (!m_target || !m_rgba) return;
    // The sum is limited only when written: 200 with delta 100 gives 250 at t = 0.5 and 255, not
    // 300, at the end.
    auto add = [t](int16_t from, int16_t delta) { return clampByte(from + delta * t); };
    m_rgba->setColor(Color3B(add(m_fromR, m_deltaR), add(m_fromG, m_deltaG), add(m_fromB, m_deltaB)));
}

TintBy* TintBy::copy()
{
    auto* a = new TintBy();
    a->initWithDuration(m_duration, m_deltaR, m_deltaG, m_deltaB);
    return a;
}

// Negating an int16_t yields an int, hence the casts. The reverse starts from the displayed
// colour, so a channel that was cut off at 255 does not come back to its old value.
TintBy* TintBy::reverse()
{
    return create(m_duration, static_cast<int16_t>(-m_deltaR), static_cast<int16_t>(-m_deltaG),
                  static_cast<int16_t>(-m_deltaB));
}

// ---- Blink ------------------------------------------------------------------------------

Blink* Blink::create(float duration, unsigned times)
{
    return createAutoreleased<Blink>(&Blink::initWithDuration, duration, times);
}

bool Blink::initWithDuration(float duration, unsigned times)
{
    ActionInterval::initWithDuration(duration);
    m_times = times;
    return true;
}

void Blink::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Kept so that stop() can put back the visibility from before, whichever phase the blinking
    // ends in.
    m_originalVisible = target->isVisible();
}

void Blink::stop()
{
    // Must precede the base stop(), which clears m_target.
    if (m_target) m_target->setVisible(m_originalVisible);
    ActionInterval::stop();
}

void Blink::update(float t)
{
    if (!m_target || m_times == 0) return;
    const float slice = 1.f / static_cast<float>(m_times);
    // Each blink is hidden in its first half and visible in its second. With 2 blinks a slice is
    // 0.5, so the node is hidden up to 0.25 and visible from there until just before 0.5.
    m_target->setVisible(std::fmod(t, slice) > slice / 2);
}

Blink* Blink::copy()
{
    auto* b = new Blink();
    b->initWithDuration(m_duration, m_times);
    return b;
}

Blink* Blink::reverse() { return create(m_duration, m_times); }

// ---- Animate ----------------------------------------------------------------------------

Animate* Animate::create(Animation* animation)
{
    return createAutoreleased<Animate>(&Animate::initWithAnimation, animation);
}

Animate::~Animate()
{
    safeRelease(m_animation);
    safeRelease(m_originalFrame);
}

bool Animate::initWithAnimation(Animation* animation)
{
    if (!animation) return false;
    ActionInterval::initWithDuration(animation->getDuration());
    setAnimation(animation);
    // Where each frame starts, as a fraction of one loop.
    Array* frames = animation->getFrames();
    const unsigned n = frames ? frames->count() : 0;
    const float totalUnits = animation->getTotalDelayUnits();
    // Sized to the frame count at this moment; update() never reads past it, even if setAnimation
    // later brings in a longer animation.
    m_splitTimes.assign(n, 0.f);
    float units = 0;
    for (unsigned i = 0; i < n; ++i) {
        // Frames with delays of 1, 2 and 1 units start at 0, 0.25 and 0.75. With no delay at all
        // they all start at 0 and the last one is left showing.
        m_splitTimes[i] = totalUnits > 0 ? units / totalUnits : 0.f;
        if (auto* f = dynamic_cast<AnimationFrame*>(frames->objectAtIndex(i))) units += f->getDelayUnits();
    }
    return true;
}

void Animate::setAnimation(Animation* animation) { assignRetained(m_animation, animation); }

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_sprite = dynamic_cast<Sprite*>(target);
    // Drops a frame kept from an earlier run that was restarted without stop().
    safeRelease(m_originalFrame);
    if (m_sprite && m_animation->getRestoreOriginalFrame()) assignRetained(m_originalFrame, m_sprite->displayFrame());
    m_nextFrame = 0;
    m_executedLoops = 0;
}

void Animate::stop()
{
    // Needs m_target, so it runs before the base stop() clears it.
    if (m_originalFrame && m_target && m_sprite) m_sprite->setDisplayFrame(m_originalFrame);
    safeRelease(m_originalFrame);
    ActionInterval::stop();
}

void Animate::update(float t)
{
    // m_sprite outlives stop() as a bare pointer, so it is only used while there is a target.
    Sprite* sprite = m_target ? m_sprite : nullptr;
    if (!sprite) return;
    // At exactly 1 the wrap-around is skipped: it would turn 1 into 0 and lose the last frames of
    // the final loop.
    if (t < 1) {
        // Position within the current loop; a new loop starts again from the first frame.
        const float loops = static_cast<float>(std::max(1u, m_animation->getLoops()));
        const float inLoops = t * loops;
        // Converting a negative float to unsigned is undefined, and an ease can deliver a negative
        // t.
        const auto loop = static_cast<unsigned>(std::max(0.f, inLoops));
        // With 2 loops, t = 0.5 gives inLoops = 1, so the second loop begins: the frame index
        // returns to 0 and t becomes 0.
        if (loop > m_executedLoops) {
            m_nextFrame = 0;
            ++m_executedLoops;
        }
        t = std::fmod(inLoops, 1.f);
    }
    Array* frames = m_animation->getFrames();
    const int n = frames ? static_cast<int>(frames->count()) : 0;
    for (int i = m_nextFrame; i < n && i < static_cast<int>(m_splitTimes.size()); ++i) {
        // Start times never decrease, so the first frame still ahead ends the search.
        if (m_splitTimes[static_cast<size_t>(i)] > t) break;
        if (auto* f = dynamic_cast<AnimationFrame*>(frames->objectAtIndex(static_cast<unsigned>(i))))
            sprite->setDisplayFrame(f->getSpriteFrame());
        // Remembering the next frame sets each one only once per loop. A long step passes through
        // several frames and leaves the latest on display.
        m_nextFrame = i + 1;
    }
}

Animate* Animate::copy()
{
    auto* a = new Animate();
    // The animation is shared with the copy, while the start times are computed anew.
    a->initWithAnimation(m_animation);
    return a;
}

Animate* Animate::reverse()
{
    Array* frames = m_animation->getFrames();
    // Only the list is new; the frame objects are shared and bring their own delays with them, so
    // each picture stays up as long as before.
    Array* reversed = Array::createWithCapacity(frames ? frames->count() : 0);
    if (frames)
        for (unsigned i = frames->count(); i-- > 0;) reversed->addObject(frames->objectAtIndex(i));
    Animation* anim = Animation::create(reversed, m_animation->getDelayPerUnit(), m_animation->getLoops());
    if (!anim) return nullptr;
    // The flag is not among the arguments of create, so it is carried over by hand.
    anim->setRestoreOriginalFrame(m_animation->getRestoreOriginalFrame());
    return create(anim);
}

// ---- CardinalSplineTo -------------------------------------------------------------------

Point cardinalSplineAt(const Point& p0, const Point& p1, const Point& p2, const Point& p3, float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    // Tangents are s·(next − previous); tension 1 gives flat tangents at every point.
    const float s = (1 - tension) / 2;
    // The four weights add up to 1, so moving all points moves the curve with them. At t = 0 only
    // b2 is 1 and the result is p1; at t = 1 only b3 is 1 and it is p2. With tension 0 and t = 0.5
    // they are -0.0625, 0.5625, 0.5625 and -0.0625: the outer points only bend the path.
    const float b1 = s * (-t3 + 2 * t2 - t);
    const float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
    const float b3 = s * (t3 - 2 * t2 + t) + (-2 * t3 + 3 * t2);
    const float b4 = s * (t3 - t2);
    return {p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4};
}

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension)
{
    return createAutoreleased<CardinalSplineTo>(&CardinalSplineTo::initWithDuration, duration, points,
                                                tension);
}

CardinalSplineTo::~CardinalSplineTo() { safeRelease(m_points); }

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension)
{
    if (!points || points->count() == 0) return false;
    ActionInterval::initWithDuration(duration);
    // The point list is shared with the caller, so later changes to it affect this action; copy()
    // makes a list of its own.
    assignRetained(m_points, points);
    m_tension = tension;
    return true;
}

void CardinalSplineTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    const unsigned n = m_points->count();
    m_deltaT = n > 1 ? 1.f / static_cast<float>(n - 1) : 1.f;
    m_previousPosition = target->getPosition();
    // Starts at zero, so movement left over from an earlier run is forgotten.
    m_accumulatedDiff = Point();
}

void CardinalSplineTo::update(float t)
{
    const int n = static_cast<int>(m_points->count());
    if (n == 0 || !m_target) return;
    int p;
    float local;
    // From t = 1 on, even with an overshooting ease, the path is held at its last index.
    if (t >= 1 || n == 1) {
        p = n - 1;
        local = 1;
    } else {
        // Four points make three segments: t = 0.5 gives pos = 1.5, which is the middle of the
        // stretch between points 1 and 2.
        const float pos = std::max(0.f, t) * static_cast<float>(n - 1);
        p = std::min(n - 1, static_cast<int>(pos));
        local = pos - static_cast<float>(p);
    }
    // The indices run from -1 to n + 1, so getControlPointAtIndex has to accept values outside the
    // list at both ends.
    const Point pt = cardinalSplineAt(m_points->getControlPointAtIndex(p - 1), m_points->getControlPointAtIndex(p),
                                      m_points->getControlPointAtIndex(p + 1), m_points->getControlPointAtIndex(p + 2),
                                      m_tension, local);
    updatePosition(pt);
}

void CardinalSplineTo::updatePosition(const Point& newPos)
{
    // The path is in absolute positions, so outside movement is summed up and added to each point:
    // a node pushed by (0, 3) follows the same curve 3 higher.
    m_accumulatedDiff += m_target->getPosition() - m_previousPosition;
    const Point next = newPos + m_accumulatedDiff;
    m_target->setPosition(next);
    m_previousPosition = next;
}

CardinalSplineTo* CardinalSplineTo::copy()
{
    auto* c = new CardinalSplineTo();
    c->initWithDuration(m_duration, copyOf(m_points), m_tension);
    return c;
}

CardinalSplineTo* CardinalSplineTo::reverse()
{
    PointArray* reversed = PointArray::create(m_points->count());
    // The index is tested before it is lowered, which lets an unsigned counter reach 0 without
    // wrapping round.
    for (unsigned i = m_points->count(); i-- > 0;) reversed->addControlPoint(m_points->getControlPointAtIndex(static_cast<int>(i)));
    return create(m_duration, reversed, m_tension);
}

}  // namespace engine
