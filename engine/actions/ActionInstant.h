#pragma once
// Actions that happen at once: callbacks, visibility, placement, removal.

#include "engine/actions/Action.h"
#include "engine/base/Geometry.h"

namespace engine {

// Duration 0. step() applies update(1) and the action is done after its first step.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override { return m_done; }
    void step(float dt) override;

    ActionInstant* copy() override { return nullptr; }
    ActionInstant* reverse() override { return nullptr; }

protected:
    bool m_done = false;
};

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float t) override;
    Show* copy() override;
    ActionInstant* reverse() override;  // Hide
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float t) override;
    Hide* copy() override;
    ActionInstant* reverse() override;  // Show
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    void update(float t) override;
    ToggleVisibility* copy() override;
    ToggleVisibility* reverse() override;
};

// Removes the target from its parent.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    bool init(bool cleanup);
    void update(float t) override;
    RemoveSelf* copy() override;
    RemoveSelf* reverse() override;

protected:
    bool m_cleanup = true;
};

// Sets the target's position.
class Place : public ActionInstant {
public:
    static Place* create(const Point& position);
    bool initWithPosition(const Point& position);
    void update(float t) override;
    Place* copy() override;

protected:
    Point m_position;
};

// Calls a member function of a target object. The callback target is retained until the action
// dies, so it may run long after its creator let go.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(Object* target, SelCall selector);
    CallFunc() = default;
    ~CallFunc() override;
    bool initWithTarget(Object* target);

    // Runs the callback now; what update() does.
    virtual void execute();
    void update(float t) override;

    Object* getTargetCallback() const { return m_callbackTarget; }
    void setTargetCallback(Object* target);

    CallFunc* copy() override;
    CallFunc* reverse() override;

protected:
    Object* m_callbackTarget = nullptr;
    SelCall m_callFunc = nullptr;
};

// Calls selector(node) with the action's target node.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(Object* target, SelCallN selector);
    bool initWithTarget(Object* target, SelCallN selector);
    void execute() override;
    CallFuncN* copy() override;

protected:
    SelCallN m_callFuncN = nullptr;
};

// Calls selector(object). The object is retained until the action dies.
class CallFuncO : public CallFunc {
public:
    static CallFuncO* create(Object* target, SelCallO selector, Object* object);
    ~CallFuncO() override;
    bool initWithTarget(Object* target, SelCallO selector, Object* object);
    void execute() override;
    Object* getObject() const { return m_object; }
    void setObject(Object* object);
    CallFuncO* copy() override;

protected:
    SelCallO m_callFuncO = nullptr;
    Object* m_object = nullptr;
};

}  // namespace engine
