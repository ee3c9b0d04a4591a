#pragma once
// A stepper: a minus part and a plus part side by side that lower or raise a value by a step,
// once on touch and then repeatedly while held.

#include "engine/controls/Control.h"

namespace engine {

class LabelTTF;
class Sprite;

class ControlStepper : public Control {
public:
    enum Part { kPartMinus, kPartPlus, kPartNone };

    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);
    ControlStepper();
    ~ControlStepper() override;

    // Minus on the left, plus on the right, each with its "-" or "+" label; content size
    // fits both. Range [0, 100], value 0, step 1, no wrapping, continuous, autorepeat.
    virtual bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);

    // Clamped into [minimum, maximum] (the minimum wins when maximum < minimum); with wrapping
    // a value past one end becomes the other end. Sends value-changed on every call, also one
    // that changes nothing.
    virtual void setValue(double value);
    double getValue() const { return m_value; }
    // As setValue, with the event only when `send`.
    virtual void setValueWithSendingEvent(double value, bool send);
    // Both re-clamp the value and send value-changed.
    virtual void setMinimumValue(double minimum);
    double getMinimumValue() const { return m_minimumValue; }
    virtual void setMaximumValue(double maximum);
    double getMaximumValue() const { return m_maximumValue; }
    virtual void setStepValue(double step) { m_stepValue = step; }
    double getStepValue() const { return m_stepValue; }
    virtual void setWraps(bool wraps) { m_wraps = wraps; }
    bool isWraps() const { return m_wraps; }
    // Off: the repeats while held send no event; one is sent when the finger lifts.
    void setContinuous(bool continuous) { m_continuous = continuous; }
    bool isContinuous() const { return m_continuous; }
    void setAutorepeat(bool autorepeat) { m_autorepeat = autorepeat; }
    bool isAutorepeat() const { return m_autorepeat; }

    Sprite* getMinusSprite() const { return m_minusSprite; }
    Sprite* getPlusSprite() const { return m_plusSprite; }
    LabelTTF* getMinusLabel() const { return m_minusLabel; }
    LabelTTF* getPlusLabel() const { return m_plusLabel; }
    // The part being held, or kPartNone.
    Part getTouchedPart() const { return m_touchedPart; }

    bool ccTouchBegan(Touch* touch) override;
    void ccTouchMoved(Touch* touch) override;
    void ccTouchEnded(Touch* touch) override;
    void ccTouchCancelled(Touch* touch) override;
    void onExit() override;

    // First repeat this long after the touch, then one per interval (scheduler time, so the
    // time scale applies).
    static constexpr double kAutorepeatDelay = 0.5;
    static constexpr double kAutorepeatInterval = 0.1;

protected:
    Part partForTouch(Touch* touch);
    // One step down (minus) or up (plus) from the current value.
    void stepOnce(Part part, bool send);
    void startAutorepeat();
    void stopAutorepeat();
    void autorepeatTick(float dt);
    // Greys the part that cannot go further.
    void updateParts();

    Sprite* m_minusSprite = nullptr;  // children, also retained here
    Sprite* m_plusSprite = nullptr;
    LabelTTF* m_minusLabel = nullptr;
    LabelTTF* m_plusLabel = nullptr;

    double m_value = 0;
    double m_minimumValue = 0;
    double m_maximumValue = 100;
    double m_stepValue = 1;
    bool m_wraps = false;
    bool m_continuous = true;
    bool m_autorepeat = true;

    Part m_touchedPart = kPartNone;
    bool m_repeating = false;
    bool m_repeatedSilently = false;  // repeats without events since the touch began
    double m_heldTime = 0;  // scheduler seconds since the touch began
    double m_nextRepeat = 0;
};

}  // namespace engine
