#pragma once
// Touches and the two kinds of touch handler.

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Object.h"

namespace engine {

class Touch : public Object {
public:
    explicit Touch(int id = 0) : m_id(id) {}
    int getID() const { return m_id; }

    // Design points, origin bottom-left, y up.
    Point getLocation() const { return m_location; }
    Point getPreviousLocation() const { return m_previous; }
    Point getStartLocation() const { return m_start; }
    Point getDelta() const { return m_location - m_previous; }
    // Window pixels, y down.
    Point getLocationInView() const { return m_locationInView; }

    // Called by the dispatcher as the finger moves.
    void setTouchInfo(const Point& location, const Point& locationInView, bool first)
    {
        m_previous = first ? location : m_location;
        if (first) m_start = location;
        m_location = location;
        m_locationInView = locationInView;
    }

private:
    int m_id;
    Point m_location, m_previous, m_start, m_locationInView;
};

// Touches of one event, in ascending id order.
using TouchSet = std::vector<Touch*>;

// One-by-one handler: claims each touch on began.
class TargetedTouchDelegate {
public:
    virtual ~TargetedTouchDelegate() = default;
    virtual bool ccTouchBegan(Touch*) { return false; }
    virtual void ccTouchMoved(Touch*) {}
    virtual void ccTouchEnded(Touch*) {}
    virtual void ccTouchCancelled(Touch*) {}
};

// All-at-once handler: gets the whole set of unclaimed touches.
class StandardTouchDelegate {
public:
    virtual ~StandardTouchDelegate() = default;
    virtual void ccTouchesBegan(const TouchSet&) {}
    virtual void ccTouchesMoved(const TouchSet&) {}
    virtual void ccTouchesEnded(const TouchSet&) {}
    virtual void ccTouchesCancelled(const TouchSet&) {}
};

// Back and menu keys.
class KeypadDelegate {
public:
    virtual ~KeypadDelegate() = default;
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
};

}  // namespace engine
