#pragma once
// Actions that let a sequence do things other than animate: play an armature movement, keep
// the target in an array, post a notification, schedule and unschedule, stop actions, pause
// and resume a wrapped action, and remove or hide the target when a condition holds.

#include <string>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Geometry.h"

namespace engine {
class Armature;
class Array;
class Scheduler;
}  // namespace engine

namespace tavishe {

// Plays a named movement on an armature target: stop, then play with the numbers as given.
class CCArmatureAnimationCall : public engine::ActionInstant {
public:
    static CCArmatureAnimationCall* create(const std::string& name, int durationTo, int durationTween, int loop,
                                           int tweenEasing);
    bool init(const std::string& name, int durationTo, int durationTween, int loop, int tweenEasing);

    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    bool isDone() const override { return true; }
    void stop() override {}
    CCArmatureAnimationCall* copy() override;

protected:
    std::string m_name;
    int m_durationTo = 0;
    int m_durationTween = 0;
    int m_loop = 0;
    int m_tweenEasing = 0;
    engine::Armature* m_armature = nullptr;  // the target, when it is one
};

// Appends the target to the array unless it is already there. Copies share the array.
class CCAddToArray : public engine::ActionInstant {
public:
    static CCAddToArray* create(engine::Array* array);
    CCAddToArray() = default;
    bool init(engine::Array* array);

    void update(float t) override;
    CCAddToArray* copy() override;

    engine::Array* getArray() const { return m_array.get(); }
    void setArray(engine::Array* array);

protected:
    engine::Ref<engine::Array> m_array;
};

// Takes the target out of the array (first occurrence).
class CCRemoveFromArray : public CCAddToArray {
public:
    static CCRemoveFromArray* create(engine::Array* array);
    void update(float t) override;
    CCRemoveFromArray* copy() override;
};

class CCConditionalProcessDelegate {
public:
    virtual ~CCConditionalProcessDelegate() = default;
    virtual bool CCConditionalProcessDelegate_condition(const std::string& name, engine::Node* node) = 0;
    virtual void CCConditionalProcessDelegate_process(const std::string& name, engine::Node* node) = 0;
};

// Every frame asks the delegate's condition and runs its process when it holds; lasts as long
// as the target stays in a tree. Without a delegate it ends at once.
class CCConditionalProcess : public engine::Action {
public:
    static CCConditionalProcess* create(const char* name, CCConditionalProcessDelegate* delegate);
    bool init(const char* name, CCConditionalProcessDelegate* delegate);

    void startWithTarget(engine::Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    bool isDone() const override;
    CCConditionalProcess* copy() override;

    // Not retained: it must outlive the action.
    CCConditionalProcessDelegate* getDelegate() const { return m_delegate; }
    void setDelegate(CCConditionalProcessDelegate* delegate) { m_delegate = delegate; }
    const std::string& getName() const { return m_name; }

protected:
    std::string m_name;
    CCConditionalProcessDelegate* m_delegate = nullptr;
    bool m_finished = false;
};

// Its own delegate: removes the target from its parent when the subclass's condition holds.
class CCRemoveSelfByCondition : public CCConditionalProcess, public CCConditionalProcessDelegate {
public:
    bool init();
    bool CCConditionalProcessDelegate_condition(const std::string& name, engine::Node* node) override;
    void CCConditionalProcessDelegate_process(const std::string& name, engine::Node* node) override;
    CCRemoveSelfByCondition* copy() override;
};

// Removes the target once the partner node has left the tree.
class CCRemoveSelfTogether : public CCRemoveSelfByCondition {
public:
    static CCRemoveSelfTogether* create(engine::Node* partner);
    CCRemoveSelfTogether() = default;
    bool init(engine::Node* partner);
    bool CCConditionalProcessDelegate_condition(const std::string& name, engine::Node* node) override;
    CCRemoveSelfTogether* copy() override;

protected:
    engine::Ref<engine::Node> m_partner;
};

// Removes the target once its world box no longer meets the frame rectangle.
class CCRemoveSelfWhenFrameout : public CCRemoveSelfByCondition {
public:
    // The zero rectangle means the whole window.
    static CCRemoveSelfWhenFrameout* create(const engine::Rect& frame);
    bool init(const engine::Rect& frame);
    bool CCConditionalProcessDelegate_condition(const std::string& name, engine::Node* node) override;
    CCRemoveSelfWhenFrameout* copy() override;

    const engine::Rect& getFrameRect() const { return m_frame; }
    void setFrameRect(float x, float y, float width, float height) { m_frame = engine::Rect(x, y, width, height); }

protected:
    engine::Rect m_frame;
};

// Removes the target once its world position leaves the layer's box (in the layer's space).
class CCRemoveSelfWhenFrameoutFromLayer : public CCRemoveSelfByCondition {
public:
    static CCRemoveSelfWhenFrameoutFromLayer* create(engine::Node* layer);
    CCRemoveSelfWhenFrameoutFromLayer() = default;
    bool init(engine::Node* layer);
    bool CCConditionalProcessDelegate_condition(const std::string& name, engine::Node* node) override;
    CCRemoveSelfWhenFrameoutFromLayer* copy() override;

    engine::Node* getLayer() const { return m_layer.get(); }
    void setLayer(engine::Node* layer);

protected:
    engine::Ref<engine::Node> m_layer;
};

// Hides the target while its whole subtree's world box is off the frame rectangle and shows it
// again when it comes back. Never ends while the target stays in a tree.
class CCNonRenderWhenFrameout : public CCConditionalProcess, public CCConditionalProcessDelegate {
public:
    // The zero rectangle means the whole window.
    static CCNonRenderWhenFrameout* create(const engine::Rect& frame);
    bool init(const engine::Rect& frame);
    bool CCConditionalProcessDelegate_condition(const std::string& name, engine::Node* node) override;
    void CCConditionalProcessDelegate_process(const std::string& name, engine::Node* node) override;
    CCNonRenderWhenFrameout* copy() override;

    const engine::Rect& getFrameRect() const { return m_frame; }
    void setFrameRect(float x, float y, float width, float height) { m_frame = engine::Rect(x, y, width, height); }

protected:
    engine::Rect m_frame;
};

// Runs the inner action over its own duration, then removes the target from its parent.
class CCRemoveSelfAtLast : public engine::ActionInterval {
public:
    static CCRemoveSelfAtLast* create(engine::FiniteTimeAction* action, bool cleanup);
    static CCRemoveSelfAtLast* action(engine::FiniteTimeAction* action, bool cleanup) { return create(action, cleanup); }
    CCRemoveSelfAtLast() = default;
    bool init(engine::FiniteTimeAction* action, bool cleanup);

    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    void stop() override;
    CCRemoveSelfAtLast* copy() override;

protected:
    engine::Ref<engine::FiniteTimeAction> m_inner;
    bool m_cleanup = true;
};

// Steps the inner action only while not paused; CCPause and CCResume reach it by its tag.
class CCPausable : public engine::Action {
public:
    static CCPausable* create(engine::Action* action, bool paused);
    CCPausable() = default;
    bool init(engine::Action* action, bool paused);

    void startWithTarget(engine::Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    void stop() override;
    CCPausable* copy() override;

    bool isPaused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }
    engine::Action* getInnerAction() const { return m_inner.get(); }
    void setInnerAction(engine::Action* action);

protected:
    bool m_paused = false;
    engine::Ref<engine::Action> m_inner;
};

// Pauses the target's CCPausable with the tag; any other action is left alone.
class CCPause : public engine::ActionInstant {
public:
    static CCPause* create(int tag);
    bool init(int tag);
    void update(float t) override;
    CCPause* copy() override;

protected:
    int m_pauseTag = engine::kActionTagInvalid;
};

// Resumes the target's CCPausable with the tag and steps it at once with this frame's time.
class CCResume : public engine::ActionInstant {
public:
    static CCResume* create(int tag);
    bool init(int tag);
    void step(float dt) override;
    void update(float t) override;
    CCResume* copy() override;

protected:
    int m_resumeTag = engine::kActionTagInvalid;
    float m_lastDt = 0;
};

// Posts the notification with the object (retained, may be null).
class CCPostNotification : public engine::ActionInstant {
public:
    static CCPostNotification* create(const std::string& name, engine::Object* object);
    CCPostNotification() = default;
    ~CCPostNotification() override;
    bool init(const std::string& name, engine::Object* object);
    void update(float t) override;
    CCPostNotification* copy() override;

protected:
    std::string m_name;
    engine::Object* m_object = nullptr;
};

// Schedules a selector. A null target means the action's target; a null scheduler the director's.
class CCScheduleSelector : public engine::ActionInstant {
public:
    static CCScheduleSelector* create(engine::SelSchedule selector, engine::Object* target, float interval,
                                      unsigned repeat, float delay, bool paused,
                                      engine::Scheduler* scheduler = nullptr);
    bool init(engine::SelSchedule selector, engine::Object* target, float interval, unsigned repeat, float delay,
              bool paused, engine::Scheduler* scheduler);
    void update(float t) override;
    CCScheduleSelector* copy() override;

protected:
    engine::Object* m_scheduleTarget = nullptr;  // not retained, as the scheduler doesn't
    engine::SelSchedule m_selector = nullptr;
    engine::Scheduler* m_scheduler = nullptr;
    float m_interval = 0;
    unsigned m_repeat = 0;
    float m_delay = 0;
    bool m_paused = false;
};

// The selector once, after the delay.
class CCScheduleOnce : public CCScheduleSelector {
public:
    static CCScheduleOnce* create(engine::SelSchedule selector, engine::Object* target, float delay, bool paused,
                                  engine::Scheduler* scheduler = nullptr);
    CCScheduleOnce* copy() override;
};

// Schedules the per-frame update of the target (null: the action's target).
class CCScheduleUpdate : public engine::ActionInstant {
public:
    static CCScheduleUpdate* create(engine::Object* target, int priority, bool paused,
                                    engine::Scheduler* scheduler = nullptr);
    bool init(engine::Object* target, int priority, bool paused, engine::Scheduler* scheduler);
    void update(float t) override;
    CCScheduleUpdate* copy() override;

protected:
    engine::Object* m_scheduleTarget = nullptr;
    engine::Scheduler* m_scheduler = nullptr;
    bool m_paused = false;
    int m_priority = 0;
};

// Unschedules the selector from the stored target only; a null target unschedules nothing.
class CCUnscheduleSelector : public engine::ActionInstant {
public:
    static CCUnscheduleSelector* create(engine::SelSchedule selector, engine::Object* target,
                                        engine::Scheduler* scheduler = nullptr);
    bool init(engine::SelSchedule selector, engine::Object* target, engine::Scheduler* scheduler);
    void update(float t) override;
    CCUnscheduleSelector* copy() override;

protected:
    engine::Object* m_scheduleTarget = nullptr;
    engine::SelSchedule m_selector = nullptr;
    engine::Scheduler* m_scheduler = nullptr;
};

// Unschedules the per-frame update of the target (null: the action's target).
class CCUnscheduleUpdate : public engine::ActionInstant {
public:
    static CCUnscheduleUpdate* create(engine::Object* target, engine::Scheduler* scheduler = nullptr);
    bool init(engine::Object* target, engine::Scheduler* scheduler);
    void update(float t) override;
    CCUnscheduleUpdate* copy() override;

protected:
    engine::Object* m_scheduleTarget = nullptr;
    engine::Scheduler* m_scheduler = nullptr;
};

// Stops the target's action with the tag.
class CCStopAction : public engine::ActionInstant {
public:
    static CCStopAction* create(int tag);
    bool init(int tag);
    void update(float t) override;
    CCStopAction* copy() override;

protected:
    int m_stopTag = engine::kActionTagInvalid;
};

// Stops every action of the target.
class CCStopAllAction : public engine::ActionInstant {
public:
    static CCStopAllAction* create();
    void update(float t) override;
    CCStopAllAction* copy() override;
};

}  // namespace tavishe
