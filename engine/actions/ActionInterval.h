#pragma once
// Actions that run over time, their combinators (sequence, spawn, repeat, speed, targeted) and
// the built-in movers, scalers, rotators, faders, tints, blink and frame animation.

#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Array.h"
#include "engine/base/Geometry.h"

namespace engine {

class Animation;
class RGBAProtocol;
class Sprite;
class SpriteFrame;

// Each step adds dt to the elapsed time (the first step included) and applies
// update(min(1, elapsed / duration)); done once elapsed reaches the duration. Duration 0 finishes
// in the first step with update(1).
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float duration);
    void startWithTarget(Node* target) override;
    bool isDone() const override { return m_elapsed >= m_duration; }
    void step(float dt) override;
    float getElapsed() const { return m_elapsed; }

    ActionInterval* copy() override { return nullptr; }
    ActionInterval* reverse() override { return nullptr; }

protected:
    float m_elapsed = 0;
};

// Two actions one after the other; longer lists fold pairwise. The first gets update(1) and stop
// exactly once before the second starts, so instants fire exactly once however large the step.
class Sequence : public ActionInterval {
public:
    // Null entries end the list (a trailing nullptr is allowed).
    template <class... Rest>
    static Sequence* create(FiniteTimeAction* first, Rest... rest)
    {
        FiniteTimeAction* list[] = {first, rest...};
        return createFromList(list, sizeof...(Rest) + 1);
    }
    static Sequence* create(Array* actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    static Sequence* createFromList(FiniteTimeAction* const* actions, size_t count);

    Sequence() = default;
    ~Sequence() override;
    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Sequence* copy() override;
    Sequence* reverse() override;

protected:
    FiniteTimeAction* m_actions[2] = {nullptr, nullptr};
    float m_split = 0;
    int m_last = -1;           // -1 before either part ran, else the part last updated
    bool m_secondDone = false; // the second part got update(1)
};

// Actions side by side; duration = the longest, the shorter one padded with a delay.
class Spawn : public ActionInterval {
public:
    template <class... Rest>
    static Spawn* create(FiniteTimeAction* first, Rest... rest)
    {
        FiniteTimeAction* list[] = {first, rest...};
        return createFromList(list, sizeof...(Rest) + 1);
    }
    static Spawn* create(Array* actions);
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    static Spawn* createFromList(FiniteTimeAction* const* actions, size_t count);

    Spawn() = default;
    ~Spawn() override;
    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Spawn* copy() override;
    Spawn* reverse() override;

protected:
    FiniteTimeAction* m_one = nullptr;
    FiniteTimeAction* m_two = nullptr;
};

// The inner action `times` times in a row, restarted on the same target.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    Repeat() = default;
    ~Repeat() override;
    bool initWithAction(FiniteTimeAction* action, unsigned times);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override { return m_completed >= m_times; }
    FiniteTimeAction* getInnerAction() const { return m_inner; }
    Repeat* copy() override;
    Repeat* reverse() override;

protected:
    FiniteTimeAction* m_inner = nullptr;
    unsigned m_times = 0;
    unsigned m_completed = 0;
};

// Steps the inner action forever; each time it finishes it restarts on the same target and gets
// the overflow time at once. Never done.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    RepeatForever() = default;
    ~RepeatForever() override;
    bool initWithAction(ActionInterval* action);

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    ActionInterval* getInnerAction() const { return m_inner; }
    void setInnerAction(ActionInterval* action);
    RepeatForever* copy() override;
    RepeatForever* reverse() override;

protected:
    ActionInterval* m_inner = nullptr;
};

// Steps the inner action with dt * speed; done when it is. The inner action may be endless.
class Speed : public Action {
public:
    static Speed* create(ActionInterval* action, float speed);
    Speed() = default;
    ~Speed() override;
    bool initWithAction(ActionInterval* action, float speed);

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    ActionInterval* getInnerAction() const { return m_inner; }
    void setInnerAction(ActionInterval* action);
    Speed* copy() override;
    Speed* reverse() override;

protected:
    ActionInterval* m_inner = nullptr;
    float m_speed = 1;
};

// Runs the inner action on another node (retained) instead of its own target.
class TargetedAction : public ActionInterval {
public:
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    TargetedAction() = default;
    ~TargetedAction() override;
    bool initWithTarget(Node* target, FiniteTimeAction* action);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Node* getForcedTarget() const { return m_forcedTarget; }
    void setForcedTarget(Node* target);
    TargetedAction* copy() override;

protected:
    Node* m_forcedTarget = nullptr;
    FiniteTimeAction* m_inner = nullptr;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    void update(float t) override;
    DelayTime* copy() override;
    DelayTime* reverse() override;  // a delay of the same length
};

// Stackable: each update first takes in whatever others moved the node since its last write,
// then sets start + delta * t through the node's (virtual) position setter.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Point& delta);
    bool initWithDuration(float duration, const Point& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    MoveBy* copy() override;
    MoveBy* reverse() override;

    const Point& getStartPosition() const { return m_startPosition; }
    const Point& getPreviousPosition() const { return m_previousPosition; }

protected:
    Point m_delta;
    Point m_startPosition;
    Point m_previousPosition;
};

// Delta = end - the position at start, then moves like MoveBy (stackable too).
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Point& position);
    bool initWithDuration(float duration, const Point& position);
    void startWithTarget(Node* target) override;
    MoveTo* copy() override;
    MoveTo* reverse() override { return nullptr; }

protected:
    Point m_endPosition;
};

// Parabolic hops; stackable like MoveBy. frac = (t * jumps) mod 1,
// y = height * 4 * frac * (1 - frac) + delta.y * t, x = delta.x * t.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Point& delta, float height, int jumps);
    bool initWithDuration(float duration, const Point& delta, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    JumpBy* copy() override;
    JumpBy* reverse() override;

    const Point& getStartPosition() const { return m_startPosition; }
    const Point& getPreviousPosition() const { return m_previousPosition; }

protected:
    Point m_startPosition;
    Point m_previousPosition;
    Point m_delta;
    float m_height = 0;
    int m_jumps = 1;
};

// Delta = target - the position at start, then jumps like JumpBy.
class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Point& position, float height, int jumps);
    bool initWithDuration(float duration, const Point& position, float height, int jumps);
    void startWithTarget(Node* target) override;
    JumpTo* copy() override;
    JumpTo* reverse() override { return nullptr; }

protected:
    Point m_endPosition;
};

// From the scales at start to the given ones.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    bool initWithDuration(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* copy() override;

protected:
    float m_startX = 1, m_startY = 1;
    float m_endX = 1, m_endY = 1;
    float m_deltaX = 0, m_deltaY = 0;
};

// Multiplies the scales at start by the given factors.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    ScaleBy* copy() override;
    ScaleBy* reverse() override;
};

// The shortest way from the rotation at start to the given angle (degrees, clockwise).
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    bool initWithDuration(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* copy() override;

protected:
    float m_end = 0;
    float m_start = 0;
    float m_diff = 0;
};

// Adds the angle (degrees, clockwise) to the rotation at start; stopping leaves it where it is.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    bool initWithDuration(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* copy() override;
    RotateBy* reverse() override;

protected:
    float m_angle = 0;
    float m_start = 0;
};

// Opacity actions act on targets with the RGBA protocol and leave other nodes alone.
class FadeIn : public ActionInterval {
public:
    static FadeIn* create(float duration);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeIn* copy() override;
    ActionInterval* reverse() override;  // FadeOut

protected:
    RGBAProtocol* m_rgba = nullptr;  // the target's colour facet, looked up once at start
};

class FadeOut : public ActionInterval {
public:
    static FadeOut* create(float duration);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeOut* copy() override;
    ActionInterval* reverse() override;  // FadeIn

protected:
    RGBAProtocol* m_rgba = nullptr;
};

// From the opacity at start to the given one.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    bool initWithDuration(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo* copy() override;

protected:
    RGBAProtocol* m_rgba = nullptr;
    uint8_t m_to = 255;
    uint8_t m_from = 255;
};

// From the colour at start to the given one.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b);
    bool initWithDuration(float duration, uint8_t r, uint8_t g, uint8_t b);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* copy() override;

protected:
    RGBAProtocol* m_rgba = nullptr;
    Color3B m_to;
    Color3B m_from;
};

// Adds the signed deltas to the colour at start.
class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t dr, int16_t dg, int16_t db);
    bool initWithDuration(float duration, int16_t dr, int16_t dg, int16_t db);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintBy* copy() override;
    TintBy* reverse() override;

protected:
    RGBAProtocol* m_rgba = nullptr;
    int16_t m_deltaR = 0, m_deltaG = 0, m_deltaB = 0;
    int16_t m_fromR = 0, m_fromG = 0, m_fromB = 0;
};

// Visible while (t mod slice) > slice / 2 with slice = 1 / times; the visibility at start comes
// back when it stops.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, unsigned times);
    bool initWithDuration(float duration, unsigned times);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Blink* copy() override;
    Blink* reverse() override;

protected:
    unsigned m_times = 1;
    bool m_originalVisible = true;
};

// Shows an animation's frames on a sprite: the frame whose start (in delay units) the elapsed
// fraction has reached. Restores the frame shown at start when it stops, if the animation asks.
class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation);
    Animate() = default;
    ~Animate() override;
    bool initWithAnimation(Animation* animation);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Animation* getAnimation() const { return m_animation; }
    void setAnimation(Animation* animation);
    Animate* copy() override;
    Animate* reverse() override;

protected:
    Animation* m_animation = nullptr;
    Sprite* m_sprite = nullptr;  // the target as a sprite, looked up once at start
    std::vector<float> m_splitTimes;  // start of each frame as a fraction of one loop
    SpriteFrame* m_originalFrame = nullptr;
    int m_nextFrame = 0;
    unsigned m_executedLoops = 0;
};

// A cardinal spline through the control points (absolute positions; the first is normally the
// node's current position). Time is split evenly across the segments. Stackable like MoveBy.
class CardinalSplineTo : public ActionInterval {
public:
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);
    CardinalSplineTo() = default;
    ~CardinalSplineTo() override;
    bool initWithDuration(float duration, PointArray* points, float tension);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    PointArray* getPoints() const { return m_points; }
    CardinalSplineTo* copy() override;
    CardinalSplineTo* reverse() override;

protected:
    // Moves the node to newPos, keeping what others moved it since the last write.
    virtual void updatePosition(const Point& newPos);

    PointArray* m_points = nullptr;
    float m_tension = 1;
    float m_deltaT = 0;
    Point m_previousPosition;
    Point m_accumulatedDiff;
};

// Point on the cardinal spline segment p1..p2 (p0 and p3 shape the tangents) at t in [0, 1].
Point cardinalSplineAt(const Point& p0, const Point& p1, const Point& p2, const Point& p3, float tension, float t);

}  // namespace engine
