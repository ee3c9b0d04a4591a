#pragma once
// Base of the touch controls: enabled / selected / highlighted state, target-action per
// control event, and a swallowing targeted touch handler.

#include <vector>

#include "engine/nodes/Layer.h"

namespace engine {

// Bits; several may be combined when adding or removing a target.
enum ControlEvent : unsigned {
    kControlEventTouchDown = 1u << 0,         // a touch began on the control
    kControlEventTouchDragInside = 1u << 1,   // it moved while inside
    kControlEventTouchDragOutside = 1u << 2,  // it moved while outside
    kControlEventTouchUpInside = 1u << 3,     // it ended inside
    kControlEventTouchUpOutside = 1u << 4,    // it ended outside
    kControlEventTouchCancel = 1u << 5,       // the system cancelled it
    kControlEventValueChanged = 1u << 6,      // the control's value was set
};
constexpr unsigned kControlEventAll = (1u << 7) - 1;

// Asked before scroll views (priority 0), so a control inside one keeps the touches that
// begin on it.
constexpr int kControlDefaultTouchPriority = -128;

class Control : public LayerRGBA {
public:
    static Control* create();
    Control();
    ~Control() override;

    // Touch on (one by one, swallowing, kControlDefaultTouchPriority), enabled, content size 0.
    bool init() override;

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    virtual void setSelected(bool selected) { m_selected = selected; }
    bool isSelected() const { return m_selected; }
    virtual void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    bool isHighlighted() const { return m_highlighted; }

    // The action is called as (target->*action)(this, event) for each event bit set in
    // `events`. Targets are not retained. Adding the same (target, action, event) again is
    // ignored.
    void addTargetWithActionForControlEvents(Object* target, SelControl action, unsigned events);
    // A null action removes every action of the target for those events; a null target
    // removes every target for them.
    void removeTargetWithActionForControlEvents(Object* target, SelControl action, unsigned events);
    // Calls the actions registered for each bit, lowest bit first, in registration order.
    void sendActionsForControlEvents(unsigned events);

    // The touch in node space.
    Point getTouchLocation(Touch* touch);
    // Inside the bounding box (the parent's space, so the control's scale counts).
    bool isTouchInside(Touch* touch);
    // The control and every ancestor are visible.
    bool hasVisibleParents() const;

    // One by one, swallowing, at the control's priority.
    void registerWithTouchDispatcher() override;
    // Claims when enabled, visible in the tree and hit: touch down, highlighted.
    bool ccTouchBegan(Touch* touch) override;
    // Drag inside / outside; highlighted while inside.
    void ccTouchMoved(Touch* touch) override;
    // Up inside / outside.
    void ccTouchEnded(Touch* touch) override;
    void ccTouchCancelled(Touch* touch) override;

protected:
    struct Entry {
        Object* target;
        SelControl action;
        unsigned event;  // one bit
        bool dead;
    };

    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;

private:
    void compactEntries();

    std::vector<Entry> m_entries;
    int m_sending = 0;  // nesting depth of sendActionsForControlEvents
};

}  // namespace engine
