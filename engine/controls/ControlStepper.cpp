/*
 * Steps a value when a touch lands on the minus or plus part and goes on stepping while it is
 * held. ccTouchBegan makes the first step and starts autorepeatTick, which runs until the touch
 * ends or leaves the control, or the control exits. Steps go through stepOnce to
 * setValueWithSendingEvent, which limits the value, recolours the parts and sends value-changed.
 * An action may change m_touchedPart or m_repeating, so both are read again after a step.
 */
#include "engine/controls/ControlStepper.h"

#include <algorithm>

#include "engine/labels/LabelTTF.h"
#include "engine/sprites/Sprite.h"

namespace engine {

namespace {

// Repeats due within this much of their time fire in that frame: frame times summed as
// floats land a hair early or late.
constexpr double kRepeatSlack = 1e-4;

LabelTTF* partLabel(const char* text, Sprite* sprite)
{
    // The font is 80% of the sprite's height, 40 for a sprite 50 high, and at least 1 for a sprite
    // without height.
    const Size s = sprite->getContentSize();
    LabelTTF* label = LabelTTF::create(text, "Arial", std::max(1.f, s.height * 0.8f));
    if (label) {
        label->setPosition(Point(s.width / 2, s.height / 2));
        sprite->addChild(label);
    }
    return label;
}

}  // namespace

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite)
{
    return createAutoreleased<ControlStepper>(&ControlStepper::initWithMinusSpriteAndPlusSprite, minusSprite,
                                              plusSprite);
}

ControlStepper::ControlStepper() = default;

ControlStepper::~ControlStepper()
{
    safeRelease(m_minusSprite);
    safeRelease(m_plusSprite);
    safeRelease(m_minusLabel);
    safeRelease(m_plusLabel);
}

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite)
{
    if (!minusSprite || !plusSprite || minusSprite == plusSprite) return false;
    if (!Control::init()) return false;
    m_value = 0;
    m_minimumValue = 0;
    m_maximumValue = 100;
    m_stepValue = 1;
    m_wraps = false;
    m_continuous = true;
    m_autorepeat = true;

    const Size ms = minusSprite->getContentSize(), ps = plusSprite->getContentSize();
    // Minus 40x30 and plus 50x20 give h = 30, centres at (20, 15) and (65, 15) and a content size
    // of 90x30.
    const float h = std::max(ms.height, ps.height);
    assignRetained(m_minusSprite, minusSprite);
    minusSprite->setPosition(Point(ms.width / 2, h / 2));
    addChild(minusSprite);
    assignRetained(m_plusSprite, plusSprite);
    plusSprite->setPosition(Point(ms.width + ps.width / 2, h / 2));
    addChild(plusSprite);
    assignRetained(m_minusLabel, partLabel("-", minusSprite));
    assignRetained(m_plusLabel, partLabel("+", plusSprite));
    setContentSize(Size(ms.width + ps.width, h));
    updateParts();
    return true;
}

// ---- value ---------------------------------------------------------------------------------

void ControlStepper::setValue(double value) { setValueWithSendingEvent(value, true); }

void ControlStepper::setValueWithSendingEvent(double value, bool send)
{
    if (m_wraps) {
        // Wrapping lands on the other end and drops the excess: 98 plus a step of 7 in [0, 100]
        // gives 0. Exactly 100 is still in range.
        if (value > m_maximumValue)
            value = m_minimumValue;
        else if (value < m_minimumValue)
            value = m_maximumValue;
    }
    // The minimum wins when the range is empty.
    m_value = std::max(m_minimumValue, std::min(value, m_maximumValue));
    updateParts();
    // An action that sets the value itself should pass send as false: setValue sends even when
    // nothing changes and would call the action again without end.
    if (send) sendActionsForControlEvents(kControlEventValueChanged);
}

void ControlStepper::setMinimumValue(double minimum)
{
    m_minimumValue = minimum;
    // Moving [0, 100] to [200, 300] minimum first empties the range for a moment; the minimum
    // wins, so a value of 50 becomes 200 and stays there.
    setValue(m_value);
}

void ControlStepper::setMaximumValue(double maximum)
{
    m_maximumValue = maximum;
    setValue(m_value);
}

void ControlStepper::updateParts()
{
    if (!m_minusSprite || !m_plusSprite) return;
    const Color3B minus = !m_wraps && m_value <= m_minimumValue ? colors::gray : colors::white;
    const Color3B plus = !m_wraps && m_value >= m_maximumValue ? colors::gray : colors::white;
    m_minusSprite->setColor(minus);
    m_plusSprite->setColor(plus);
    if (m_minusLabel) m_minusLabel->setColor(minus);
    if (m_plusLabel) m_plusLabel->setColor(plus);
}

void ControlStepper::stepOnce(Part part, bool send)
{
    if (part == kPartNone) return;
    setValueWithSendingEvent(m_value + (part == kPartMinus ? -m_stepValue : m_stepValue), send);
}

// ---- touches -------------------------------------------------------------------------------

ControlStepper::Part ControlStepper::partForTouch(Touch* touch)
{
    const Point p = getTouchLocation(touch);
    // isTouchInside tests the bounding box in the parent's space, which for a rotated control
    // covers more than its own rectangle, so a touch can pass there and still miss here.
    if (p.x < 0 || p.x > m_contentSize.width || p.y < 0 || p.y > m_contentSize.height) return kPartNone;
    return p.x < m_minusSprite->boundingBox().getMaxX() ? kPartMinus : kPartPlus;
}

bool ControlStepper::ccTouchBegan(Touch* touch)
{
    if (!m_enabled || !hasVisibleParents() || !isTouchInside(touch)) return false;
    Ref<ControlStepper> keep(this);
    m_touchedPart = partForTouch(touch);
    m_repeatedSilently = false;
    setHighlighted(true);
    stepOnce(m_touchedPart, true);
    // Tested after the step because its action may have led to onExit, which sets kPartNone; no
    // repeat starts then.
    if (m_autorepeat && m_touchedPart != kPartNone) startAutorepeat();
    return true;
}

void ControlStepper::ccTouchMoved(Touch* touch)
{
    // Sliding onto the other part repeats that one; leaving the control stops the repeat.
    if (!isTouchInside(touch)) {
        m_touchedPart = kPartNone;
        stopAutorepeat();
        return;
    }
    const Part part = partForTouch(touch);
    if (part == kPartNone || part == m_touchedPart) return;
    m_touchedPart = part;
    // A repeat already running keeps its clock when the finger changes parts; one stopped by
    // leaving starts again with the full delay.
    if (m_autorepeat && !m_repeating) startAutorepeat();
}

void ControlStepper::ccTouchEnded(Touch*)
{
    Ref<ControlStepper> keep(this);
    stopAutorepeat();
    m_touchedPart = kPartNone;
    setHighlighted(false);
    if (m_repeatedSilently) {
        m_repeatedSilently = false;
        sendActionsForControlEvents(kControlEventValueChanged);
    }
}

// Steps already made are kept on a cancel, so it reports silent repeats just as a lift does.
void ControlStepper::ccTouchCancelled(Touch* touch) { ccTouchEnded(touch); }

void ControlStepper::onExit()
{
    // Clearing m_repeating also ends a loop in autorepeatTick when a step's action brings us here.
    stopAutorepeat();
    m_touchedPart = kPartNone;
    Control::onExit();
}

void ControlStepper::startAutorepeat()
{
    m_repeating = true;
    m_heldTime = 0;
    m_nextRepeat = kAutorepeatDelay;
    schedule(sel(&ControlStepper::autorepeatTick));
}

void ControlStepper::stopAutorepeat()
{
    if (!m_repeating) return;
    m_repeating = false;
    unschedule(sel(&ControlStepper::autorepeatTick));
}

// If the first tick comes after 0.75 s, the repeats due at 0.5, 0.6 and 0.7 all step now, and the
// next is due at 0.8.
void ControlStepper::autorepeatTick(float dt)
{
    Ref<ControlStepper> keep(this);
    // Own clock instead of a timed selector: every repeat that fell due comes, also when a
    // frame is longer than the interval.
    m_heldTime += dt;
    while (m_repeating && m_heldTime + kRepeatSlack >= m_nextRepeat) {
        // Moved on from the due time, not from m_heldTime, so late frames do not add up to drift.
        m_nextRepeat += kAutorepeatInterval;
        stepOnce(m_touchedPart, m_continuous);
        if (!m_continuous) m_repeatedSilently = true;
    }
}

}  // namespace engine
