#pragma once
// Base classes of every action. An action is started on a node, stepped with frame time and
// stopped when it finishes; it works the same driven by an ActionManager or by hand.

#include "engine/base/Object.h"

namespace engine {

class ActionManager;
class Node;

constexpr int kActionTagInvalid = -1;

class Action : public Object {
public:
    Action() = default;
    ~Action() override = default;

    // Sets target and original target and captures the start state.
    virtual void startWithTarget(Node* target);
    // Clears the target and keeps the original target.
    virtual void stop();
    virtual bool isDone() const { return true; }
    // Advances by dt seconds of frame time.
    virtual void step(float dt);
    // Applies progress t, 0 at the start and 1 at the end (eases may overshoot).
    void update(float t) override;

    Node* getTarget() const { return m_target; }
    void setTarget(Node* target) { m_target = target; }
    Node* getOriginalTarget() const { return m_originalTarget; }
    void setOriginalTarget(Node* target) { m_originalTarget = target; }

    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // A new, retained, not yet started action with the same parameters; the caller owns it.
    Action* copy() override { return nullptr; }
    // A new autoreleased action doing the opposite, or null when there is none.
    virtual Action* reverse() { return nullptr; }

protected:
    Node* m_target = nullptr;          // not retained: the manager holds the node
    Node* m_originalTarget = nullptr;
    int m_tag = kActionTagInvalid;

private:
    friend class ActionManager;
    // The manager holding it, if any. Whether it runs is this, not whether it names a target:
    // removal leaves the target set, and callers may name one before handing it over.
    ActionManager* m_manager = nullptr;
};

// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }

    FiniteTimeAction* copy() override { return nullptr; }
    FiniteTimeAction* reverse() override { return nullptr; }

protected:
    float m_duration = 0;
};

}  // namespace engine
