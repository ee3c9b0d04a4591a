#pragma once
// Endless actions that keep their target attached to another node (or to a point of the
// window) at an offset, snapping every frame or following through a low-pass filter with a
// speed limit. The engine's stepping only marks them; a shared updater per group moves all of
// a group's targets once per frame in priority order, so chains of followers resolve in a
// known order.

#include "engine/actions/Action.h"
#include "engine/base/Geometry.h"

namespace engine {
class Array;
class Dictionary;
class Node;
}  // namespace engine

namespace tavishe {

constexpr int kStickyDefaultUpdaterGroup = 2147483647;

class CCStickyWithSpace : public engine::Action {
public:
    class ObjectPositionUpdater;

    static CCStickyWithSpace* create(engine::Node* stickyTarget, const engine::Point& space, int priority,
                                     bool removeTargetOnStop, int updaterGroup = kStickyDefaultUpdaterGroup);
    CCStickyWithSpace() = default;

    virtual bool initWithTarget(engine::Node* stickyTarget, const engine::Point& space, int priority,
                                bool removeTargetOnStop, int updaterGroup);
    virtual engine::Node* getStickyTargetNode() const { return m_stickyTarget.get(); }
    virtual void setStickyTargetNode(engine::Node* node);
    virtual const engine::Point& getSpace() const { return m_space; }
    virtual void setSpace(const engine::Point& space) { m_space = space; }
    virtual int getPriority() const { return m_priority; }
    virtual bool getIsRootAction() const { return m_isRootAction; }
    virtual void setIsRootAction(bool root) { m_isRootAction = root; }
    virtual const engine::Point& getPrevMoveVal() const { return m_prevMove; }
    virtual void setPrevMoveVal(const engine::Point& move) { m_prevMove = move; }
    virtual bool getIsFirstUpdate() const { return m_isFirstUpdate; }
    virtual void setIsFirstUpdate(bool first) { m_isFirstUpdate = first; }
    virtual const engine::Point& getLowpassFilter_speed() const { return m_lowpassSpeed; }
    virtual void setLowpassFilter_speed(const engine::Point& speed) { m_lowpassSpeed = speed; }
    virtual const engine::Point& getLowpassFilter_value() const { return m_lowpassValue; }
    virtual void setLowpassFilter_value(const engine::Point& value) { m_lowpassValue = value; }
    virtual bool getLowpassFilter_isBouncable() const { return m_isBouncable; }
    virtual void setLowpassFilter_isBouncable(bool bouncable) { m_isBouncable = bouncable; }
    virtual bool getNoUpdateX() const { return m_noUpdateX; }
    virtual void setNoUpdateX(bool keep) { m_noUpdateX = keep; }
    virtual bool getNoUpdateY() const { return m_noUpdateY; }
    virtual void setNoUpdateY(bool keep) { m_noUpdateY = keep; }

    int getUpdaterGroup() const { return m_updaterGroup; }
    bool getRemoveTargetOnStop() const { return m_removeTargetOnStop; }

    void startWithTarget(engine::Node* target) override;
    // Only marks the action: the group's updater moves the target.
    void step(float dt) override;
    // One placement of the target; dt is the frame time.
    void update(float dt) override;
    bool isDone() const override;
    void stop() override;
    CCStickyWithSpace* copy() override;

    // The updaters by group number; they stay for the process.
    static engine::Dictionary* _positionUpdaterDict;

protected:
    // Sets the space before each placement (subclasses that derive it from a box).
    virtual void updateSpace() {}
    // The snapping or filtered position of the target in its parent's space.
    engine::Point followPosition(float dt);

    engine::Ref<engine::Node> m_stickyTarget;
    engine::Point m_space;
    int m_priority = 0;
    bool m_isRootAction = true;
    bool m_removeTargetOnStop = false;
    engine::Point m_stickyPosition;
    engine::Point m_prevStickyPosition;
    engine::Point m_prevMove;
    engine::Point m_move;
    engine::Point m_destination;
    engine::Point m_current;
    bool m_stepped = false;
    bool m_isFirstUpdate = true;
    engine::Point m_lowpassSpeed;
    engine::Point m_lowpassValue;
    bool m_isBouncable = false;
    bool m_noUpdateX = false;
    bool m_noUpdateY = false;
    int m_updaterGroup = kStickyDefaultUpdaterGroup;
    ObjectPositionUpdater* m_updater = nullptr;  // kept by _positionUpdaterDict

private:
    // The updater (a nested class) reads these too.
    engine::Ref<engine::Node> m_retainedTarget;  // held for removal on stop
    bool m_isWaiting = false;                  // registered, nodes not ready yet
    bool m_stopped = false;
};

// Moves one group's sticky actions once per frame: negative priorities, then 0, then positive,
// each ascending and in registration order. Scheduled on the director's scheduler with the
// group number as priority while it has actions.
class CCStickyWithSpace::ObjectPositionUpdater : public engine::Object {
public:
    static ObjectPositionUpdater* create(int group);
    explicit ObjectPositionUpdater(int group);
    ~ObjectPositionUpdater() override;

    void addTarget(CCStickyWithSpace* action);
    void update(float dt) override;

    int getGroup() const { return m_group; }
    // Registered actions, waiting ones included.
    unsigned count() const;

private:
    void putIntoWorker(CCStickyWithSpace* action);
    engine::Array* workerFor(int priority) const;
    void finish(CCStickyWithSpace* action);

    engine::Array* m_zero = nullptr;
    engine::Array* m_negative = nullptr;
    engine::Array* m_positive = nullptr;
    engine::Array* m_waiting = nullptr;
    engine::Array* m_finished = nullptr;
    int m_group;
    bool m_updating = false;
};

// Sticks the target at a fraction of the sticky node's box.
class CCStickyInRect : public CCStickyWithSpace {
public:
    static CCStickyInRect* create(engine::Node* stickyTarget, const engine::Point& anchorInTargetRect, int priority,
                                  bool removeTargetOnStop, int updaterGroup = kStickyDefaultUpdaterGroup);
    void setAnchorPointInTargetRect(const engine::Point& anchor);
    const engine::Point& getAnchorPointInTargetRect() const { return m_anchorInTargetRect; }
    CCStickyInRect* copy() override;

protected:
    void updateSpace() override;
    engine::Point m_anchorInTargetRect;
};

// Holds the target at a world point.
class CCStickyWithWrdSpace : public CCStickyWithSpace {
public:
    static CCStickyWithWrdSpace* create(const engine::Point& worldPoint, int priority, bool removeTargetOnStop,
                                        int updaterGroup = kStickyDefaultUpdaterGroup);
    CCStickyWithWrdSpace* copy() override;
};

// Holds the target at a fraction of the window.
class CCStickyInWrdRect : public CCStickyWithSpace {
public:
    static CCStickyInWrdRect* create(const engine::Point& anchorInWindow, int priority, bool removeTargetOnStop,
                                     int updaterGroup = kStickyDefaultUpdaterGroup);
    CCStickyInWrdRect* copy() override;

protected:
    void updateSpace() override;
    engine::Point m_anchorInWindow;
};

// Drives another sticky action with low-pass settings; the inner action's own no-update flags
// apply.
class CCStickyLowpassFilter : public CCStickyWithSpace {
public:
    // A zero speed means 1000 points a second (500 on a 480 x 320 window).
    static CCStickyLowpassFilter* create(CCStickyWithSpace* inner, const engine::Point& speed,
                                         const engine::Point& value, bool bouncable);
    CCStickyLowpassFilter() = default;
    bool initWithInner(CCStickyWithSpace* inner, const engine::Point& speed, const engine::Point& value,
                       bool bouncable);

    void startWithTarget(engine::Node* target) override;
    void step(float dt) override;
    void update(float dt) override;
    bool isDone() const override;
    void stop() override;
    CCStickyLowpassFilter* copy() override;

    CCStickyWithSpace* getInnerAction() const { return m_inner.get(); }

protected:
    void handOn();
    engine::Ref<CCStickyWithSpace> m_inner;
};

}  // namespace tavishe
