#pragma once
// Timed actions: blinks of opacity, colour, a flag or callbacks; a delayed start; subtree fades
// and fades from a chosen opacity; a jump along x; anchor-point and y-only moves; a restartable
// wrapper; random shakes; a gradual change of a speed action's speed; camera rotation; and an
// action manager whose time runs scaled.

#include <cstdint>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Geometry.h"

namespace engine {
class Array;
}

namespace tavishe {

// A random float in [min, max) from the 48-bit generator.
float fgRangeRand(float min, float max);

// A blink that calls on() in the second half of each slice and off() in the first; the state
// saved at start comes back when it stops.
class CCBlinkExtension : public engine::Blink {
public:
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    void stop() override;

    virtual void saveOriginalState() {}
    virtual void resetState() {}
    virtual void on() = 0;
    virtual void off() = 0;
};

class CCBlinkOpacity : public CCBlinkExtension {
public:
    static CCBlinkOpacity* create(float duration, uint8_t onOpacity, uint8_t offOpacity, unsigned blinks);
    bool init(float duration, uint8_t onOpacity, uint8_t offOpacity, unsigned blinks);
    void saveOriginalState() override;
    void resetState() override;
    void on() override;
    void off() override;
    CCBlinkOpacity* copy() override;
    CCBlinkOpacity* reverse() override { return nullptr; }

protected:
    uint8_t m_onOpacity = 255;
    uint8_t m_offOpacity = 0;
    uint8_t m_originalOpacity = 255;
};

class CCBlinkColor : public CCBlinkExtension {
public:
    static CCBlinkColor* create(float duration, const engine::Color3B& onColor, const engine::Color3B& offColor,
                                unsigned blinks);
    bool init(float duration, const engine::Color3B& onColor, const engine::Color3B& offColor, unsigned blinks);
    void saveOriginalState() override;
    void resetState() override;
    void on() override;
    void off() override;
    CCBlinkColor* copy() override;
    CCBlinkColor* reverse() override { return nullptr; }

protected:
    engine::Color3B m_onColor;
    engine::Color3B m_offColor;
    engine::Color3B m_originalColor;
};

// Writes true and false through the pointer; the caller keeps the bool alive.
class CCBlinkBoolFlag : public CCBlinkExtension {
public:
    static CCBlinkBoolFlag* create(float duration, bool* flag, unsigned blinks);
    bool init(float duration, bool* flag, unsigned blinks);
    void saveOriginalState() override;
    void resetState() override;
    void on() override;
    void off() override;
    CCBlinkBoolFlag* copy() override;
    CCBlinkBoolFlag* reverse() override { return nullptr; }

protected:
    bool* m_flag = nullptr;
    bool m_originalValue = false;
};

// Runs the on or the off callback in every update.
class CCBlinkCallFunc : public CCBlinkExtension {
public:
    static CCBlinkCallFunc* create(float duration, engine::CallFunc* onCall, engine::CallFunc* offCall,
                                   unsigned blinks);
    CCBlinkCallFunc() = default;
    bool init(float duration, engine::CallFunc* onCall, engine::CallFunc* offCall, unsigned blinks);
    void startWithTarget(engine::Node* target) override;
    void on() override;
    void off() override;
    CCBlinkCallFunc* copy() override;
    CCBlinkCallFunc* reverse() override { return nullptr; }

protected:
    engine::Ref<engine::CallFunc> m_onCall;
    engine::Ref<engine::CallFunc> m_offCall;
};

}  // namespace tavishe

// The inner action after a delay; the total duration is delay + the inner action's. (This one
// lives in the global namespace.)
class CCDelayedAction : public engine::ActionInterval {
public:
    static CCDelayedAction* create(float delay, engine::FiniteTimeAction* action);
    CCDelayedAction() = default;
    bool init(float delay, engine::FiniteTimeAction* action);

    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    void stop() override;
    CCDelayedAction* copy() override;

protected:
    float m_delay = 0;
    float m_delayRatio = 0;
    bool m_firstRun = true;
    engine::Ref<engine::FiniteTimeAction> m_inner;
};

namespace tavishe {

// Fades the target and every descendant with opacity to one value together.
class CCFadeToChildrenTogether : public engine::ActionInterval {
public:
    static CCFadeToChildrenTogether* create(float duration, uint8_t opacity);
    bool init(float duration, uint8_t opacity);
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    CCFadeToChildrenTogether* copy() override;

protected:
    uint8_t m_toOpacity = 255;
    uint8_t m_fromOpacity = 255;
};

class CCFadeToLayer : public CCFadeToChildrenTogether {
public:
    static CCFadeToLayer* create(float duration, uint8_t opacity);
    CCFadeToLayer* copy() override;
};

// A fade-in that ends at the start opacity instead of 255.
class CCFadeInControlStartOpocity : public engine::FadeIn {
public:
    static CCFadeInControlStartOpocity* create(float duration, float startOpacity);
    bool init(float duration, float startOpacity);
    void update(float t) override;
    CCFadeInControlStartOpocity* copy() override;
    engine::ActionInterval* reverse() override;

    float getStartOpacity() const { return m_startOpacity; }
    void setStartOpacity(float opacity) { m_startOpacity = opacity; }

protected:
    float m_startOpacity = 255;
};

// A fade-out that begins at the start opacity instead of 255.
class CCFadeOutControlStartOpocity : public engine::FadeOut {
public:
    static CCFadeOutControlStartOpocity* create(float duration, float startOpacity);
    bool init(float duration, float startOpacity);
    void update(float t) override;
    CCFadeOutControlStartOpocity* copy() override;
    engine::ActionInterval* reverse() override;

    float getStartOpacity() const { return m_startOpacity; }
    void setStartOpacity(float opacity) { m_startOpacity = opacity; }

protected:
    float m_startOpacity = 255;
};

// The engine's jump with the arc on the x axis. Stackable like the jump.
class CCJumpXBy : public engine::JumpBy {
public:
    static CCJumpXBy* create(float duration, const engine::Point& delta, float height, int jumps);
    void update(float t) override;
    CCJumpXBy* copy() override;
    CCJumpXBy* reverse() override;
};

// Moves the anchor point by delta; stackable like a move.
class CCMoveByAnchorPoint : public engine::ActionInterval {
public:
    static CCMoveByAnchorPoint* create(float duration, const engine::Point& delta);
    bool init(float duration, const engine::Point& delta);
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    CCMoveByAnchorPoint* copy() override;
    CCMoveByAnchorPoint* reverse() override;

protected:
    engine::Point m_delta;
    engine::Point m_startAnchor;
    engine::Point m_previousAnchor;
};

class CCMoveToAnchorPoint : public CCMoveByAnchorPoint {
public:
    static CCMoveToAnchorPoint* create(float duration, const engine::Point& anchor);
    bool init(float duration, const engine::Point& anchor);
    void startWithTarget(engine::Node* target) override;
    CCMoveToAnchorPoint* copy() override;
    CCMoveToAnchorPoint* reverse() override { return nullptr; }

protected:
    engine::Point m_endAnchor;
};

// A move-to that reaches only the end position's y; x stays the node's own.
class CCMoveToOnlyY : public engine::MoveTo {
public:
    static CCMoveToOnlyY* create(float duration, const engine::Point& position);
    void update(float t) override;
    CCMoveToOnlyY* copy() override;
};

// Starts, updates and stops its inner action; reset() starts the inner action again.
class CCResetable : public engine::ActionInterval {
public:
    static CCResetable* create(engine::ActionInterval* action);
    CCResetable() = default;
    bool init(engine::ActionInterval* action);

    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    void stop() override;
    void reset();
    CCResetable* copy() override;
    CCResetable* reverse() override;

    engine::ActionInterval* getInnerAction() const { return m_inner.get(); }

protected:
    engine::Ref<engine::ActionInterval> m_inner;
};

// A fresh random step every update; the position at start comes back at the end.
class CCShake : public engine::ActionInterval {
public:
    static CCShake* createWithDuration(float duration, float strength);
    static CCShake* createWithDuration(float duration, float strengthX, float strengthY);
    bool initWithDuration(float duration, float strengthX, float strengthY);

    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    void stop() override;
    CCShake* copy() override;

    virtual void finish();
    virtual void updatePosition(float dx, float dy);

protected:
    float m_originalX = 0;
    float m_originalY = 0;
    float m_strengthX = 0;
    float m_strengthY = 0;
    bool m_finishWhenDone = true;
};

class CCShakeAnchorPoint : public CCShake {
public:
    static CCShakeAnchorPoint* createWithDuration(float duration, float strength);
    static CCShakeAnchorPoint* createWithDuration(float duration, float strengthX, float strengthY);
    void startWithTarget(engine::Node* target) override;
    CCShakeAnchorPoint* copy() override;
    void finish() override;
    void updatePosition(float dx, float dy) override;
};

// Jitter around the node's own (possibly moving) position, in a number of steps (0: every
// update), optionally decaying; stopping takes the last offset back out.
class CCShake2 : public engine::ActionInterval {
public:
    static CCShake2* createWithDuration(float duration, const engine::Point& strength, bool decay, int steps);
    bool initWithDuration(float duration, const engine::Point& strength, bool decay, int steps);

    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    void stop() override;
    CCShake2* copy() override;

    virtual void updatePosition(const engine::Point& offset);

protected:
    float m_stepInterval = 0;
    float m_nextStepTime = 0;
    bool m_decay = false;
    int m_steps = 0;
    engine::Point m_strength;
    engine::Point m_amplitude;
    engine::Point m_lastOffset;
};

class CCShake2AP : public CCShake2 {
public:
    static CCShake2AP* createWithDuration(float duration, const engine::Point& strength, bool decay, int steps);
    CCShake2AP* copy() override;
    void updatePosition(const engine::Point& offset) override;
};

// Changes a speed action's speed to the target speed over the duration while stepping it;
// done when the speed action is.
class CCShiftSpeed : public engine::ActionInterval {
public:
    static CCShiftSpeed* create(engine::Speed* speedAction, float duration, float targetSpeed);
    CCShiftSpeed() = default;
    bool init(engine::Speed* speedAction, float duration, float targetSpeed);

    void startWithTarget(engine::Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    bool isDone() const override;
    void stop() override;
    CCShiftSpeed* copy() override;
    CCShiftSpeed* reverse() override;

protected:
    engine::Ref<engine::Speed> m_speedAction;
    float m_targetSpeed = 1;
    float m_startSpeed = 1;
    float m_speedDelta = 0;
    float m_lastDt = 0;
};

// Turns the target's camera up vector. Angles in degrees; 0 is the upright camera.
class VeskCameraRotateBy : public engine::ActionInterval {
public:
    static VeskCameraRotateBy* create(float duration, float angle);
    bool init(float duration, float angle);
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    VeskCameraRotateBy* copy() override;

protected:
    float m_targetAngle = 90;  // the given angle + 90
    float m_startAngle = 0;
    float m_deltaAngle = 0;
};

// The same, the short way round.
class VeskCameraRotateTo : public VeskCameraRotateBy {
public:
    static VeskCameraRotateTo* create(float duration, float angle);
    void startWithTarget(engine::Node* target) override;
    VeskCameraRotateTo* copy() override;
};

// An action manager that runs its actions on scaled time.
class ScalableActionManager : public engine::ActionManager {
public:
    ScalableActionManager();
    ~ScalableActionManager() override;

    void update(float dt) override;

    float getTimeScale() const { return m_timeScale; }
    void setTimeScale(float scale) { m_timeScale = scale; }

protected:
    engine::Array* m_array = nullptr;
    float m_timeScale = 1.0f;
};

}  // namespace tavishe
