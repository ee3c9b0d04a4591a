/*
 * Turns touches into target-action callbacks. ccTouchBegan decides whether the control takes a
 * touch; the later touch methods update the highlight and send one event bit each through
 * sendActionsForControlEvents, which walks m_entries. Actions may change that list or send again
 * while it is being walked, so removal marks entries dead and the erase waits until m_sending, the
 * nesting depth, is back at zero.
 */
#include "engine/controls/Control.h"

#include <algorithm>

#include "engine/director/Director.h"
#include "engine/input/TouchDispatcher.h"

namespace engine {

Control* Control::create()
{
    return createAutoreleased<Control>(&Control::init);
}

Control::Control() = default;

Control::~Control() = default;

bool Control::init()
{
    // Names Node's init, so an init of a class between Node and Control does not run; the settings
    // a control needs follow here.
    if (!Node::init()) return false;
    // Placed by its centre, like a sprite.
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Point(0.5f, 0.5f));
    setTouchMode(kTouchesOneByOne);
    // registerWithTouchDispatcher reads this field, so it is set before touches are turned on.
    m_touchPriority = kControlDefaultTouchPriority;
    setTouchEnabled(true);
    m_enabled = true;
    return true;
}

void Control::setEnabled(bool enabled) { m_enabled = enabled; }

// ---- target-action -------------------------------------------------------------------------

void Control::addTargetWithActionForControlEvents(Object* target, SelControl action, unsigned events)
{
    if (!target || !action) return;
    // Splits the mask into one entry per bit: 0x48 adds an entry for 0x08 and one for 0x40. Bits
    // above kControlEventAll are ignored.
    for (unsigned bit = 1; bit & kControlEventAll; bit <<= 1) {
        if (!(events & bit)) continue;
        // A dead entry does not count, so an action removed and added again during a send gets a
        // new entry.
        const bool present = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
            return !e.dead && e.target == target && e.action == action && e.event == bit;
        });
        if (!present) m_entries.push_back(Entry{target, action, bit, false});
    }
}

void Control::removeTargetWithActionForControlEvents(Object* target, SelControl action, unsigned events)
{
    for (Entry& e : m_entries)
        if ((e.event & events) && (!target || e.target == target) && (!action || e.action == action)) e.dead = true;
    if (m_sending == 0) compactEntries();
}

void Control::compactEntries()
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.dead; }),
                    m_entries.end());
}

void Control::sendActionsForControlEvents(unsigned events)
{
    // An action may release the control's last owner, or add and remove actions: entries
    // are marked dead during the calls and dropped afterwards.
    Ref<Control> keep(this);
    ++m_sending;
    for (unsigned bit = 1; bit & kControlEventAll; bit <<= 1) {
        if (!(events & bit)) continue;
        // n is fixed for each bit: an entry that an action adds for this bit waits for the next
        // send. The list cannot shrink here, as no erase runs while m_sending is above zero.
        for (size_t i = 0, n = m_entries.size(); i < n; ++i) {
            const Entry e = m_entries[i];  // a copy: the list may grow during the call
            if (e.dead || e.event != bit) continue;
            (e.target->*e.action)(this, static_cast<int>(bit));
        }
    }
    if (--m_sending == 0) compactEntries();
}

// ---- touches -------------------------------------------------------------------------------

Point Control::getTouchLocation(Touch* touch) { return convertTouchToNodeSpace(touch); }

bool Control::isTouchInside(Touch* touch)
{
    const Point p = m_parent ? m_parent->convertTouchToNodeSpace(touch) : touch->getLocation();
    return boundingBox().containsPoint(p);
}

bool Control::hasVisibleParents() const
{
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

void Control::registerWithTouchDispatcher()
{
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, m_touchPriority, true);
}

bool Control::ccTouchBegan(Touch* touch)
{
    if (!m_enabled || !hasVisibleParents() || !isTouchInside(touch)) return false;
    setHighlighted(true);
    sendActionsForControlEvents(kControlEventTouchDown);
    return true;
}

void Control::ccTouchMoved(Touch* touch)
{
    const bool inside = isTouchInside(touch);
    setHighlighted(inside);
    sendActionsForControlEvents(inside ? kControlEventTouchDragInside : kControlEventTouchDragOutside);
}

void Control::ccTouchEnded(Touch* touch)
{
    setHighlighted(false);
    // Sent last: an action may drop the last owner, so no member is used once this returns.
    sendActionsForControlEvents(isTouchInside(touch) ? kControlEventTouchUpInside : kControlEventTouchUpOutside);
}

void Control::ccTouchCancelled(Touch*)
{
    setHighlighted(false);
    sendActionsForControlEvents(kControlEventTouchCancel);
}

}  // namespace engine
