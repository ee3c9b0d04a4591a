/*
 * Runs one-off tasks and per-frame checks through the action system. Each create passes its
 * arguments to init, which stores them in fields; the work waits until the action is stepped on a
 * target and update runs. The conditional actions go from step to update, which asks a delegate's
 * condition and then calls its process, and most of them are their own delegate. CCPause and
 * CCResume share no pointer with CCPausable: they look it up on the target by tag, so the wrapper
 * itself must carry that tag. Every copy that succeeds returns a new object that is not
 * autoreleased, so the caller owns its reference.
 */
#include "library/actions/InstantActions.h"

#include "engine/armature/Armature.h"
#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/nodes/Node.h"
#include "engine/scheduler/Scheduler.h"
#include "library/util/Utils.h"

using namespace engine;

namespace tavishe {

namespace {

// Called from update, so a null scheduler is resolved when the action runs, not when it is
// created, and copies keep passing the null on.
Scheduler* schedulerOr(Scheduler* scheduler)
{
    return scheduler ? scheduler : Director::getInstance()->getScheduler();
}

// Resolves the zero rectangle once, in init. With a 960 by 640 window it becomes (0, 0, 960, 640),
// and a later change of window size is not followed.
Rect frameOrWindow(const Rect& frame)
{
    if (frame != Rect()) return frame;
    const Size win = Director::getInstance()->getWinSize();
    return Rect(0, 0, win.width, win.height);
}

}  // namespace

// ---- CCArmatureAnimationCall ------------------------------------------------------------

CCArmatureAnimationCall* CCArmatureAnimationCall::create(const std::string& name, int durationTo, int durationTween,
                                                         int loop, int tweenEasing)
{
    return createAutoreleased<CCArmatureAnimationCall>(&CCArmatureAnimationCall::init, name, durationTo, durationTween,
                                                       loop, tweenEasing);
}

bool CCArmatureAnimationCall::init(const std::string& name, int durationTo, int durationTween, int loop,
                                   int tweenEasing)
{
    m_name = name;
    m_durationTo = durationTo;
    m_durationTween = durationTween;
    m_loop = loop;
    m_tweenEasing = tweenEasing;
    return true;
}

void CCArmatureAnimationCall::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    // The cast gives null for any other kind of node, and update then does nothing.
    m_armature = dynamic_cast<Armature*>(target);
}

void CCArmatureAnimationCall::update(float)
{
    if (!m_target || !m_armature) return;
    ArmatureAnimation* animation = m_armature->getAnimation();
    // Stopping first means play starts from a stopped animation even when the armature is in the
    // middle of a movement.
    animation->stop();
    animation->play(m_name, m_durationTo, m_durationTween, m_loop, m_tweenEasing);
}

// Carries over only the settings. The armature is looked up again when the copy starts, since it
// may run on another node.
CCArmatureAnimationCall* CCArmatureAnimationCall::copy()
{
    auto* a = new CCArmatureAnimationCall();
    a->init(m_name, m_durationTo, m_durationTween, m_loop, m_tweenEasing);
    return a;
}

// ---- CCAddToArray / CCRemoveFromArray ---------------------------------------------------

CCAddToArray* CCAddToArray::create(Array* array)
{
    return createAutoreleased<CCAddToArray>(&CCAddToArray::init, array);
}

bool CCAddToArray::init(Array* array)
{
    setArray(array);
    return true;
}

void CCAddToArray::setArray(Array* array) { m_array = array; }

void CCAddToArray::update(float)
{
    // The containsObject test makes repeated runs harmless: a second run on the same target still
    // leaves one entry.
    if (m_target && m_array && !m_array->containsObject(m_target)) m_array->addObject(m_target);
}

CCAddToArray* CCAddToArray::copy()
{
    auto* a = new CCAddToArray();
    a->init(m_array.get());
    return a;
}

CCRemoveFromArray* CCRemoveFromArray::create(Array* array)
{
    // This init is the one inherited from CCAddToArray, so the array is stored and shared among
    // copies in the same way.
    return createAutoreleased<CCRemoveFromArray>(&CCRemoveFromArray::init, array);
}

void CCRemoveFromArray::update(float)
{
    // One removal is enough when the array is filled through CCAddToArray, which adds no
    // duplicates. Duplicates added by other code need one run each.
    if (m_target && m_array) m_array->removeObject(m_target);
}

CCRemoveFromArray* CCRemoveFromArray::copy()
{
    auto* a = new CCRemoveFromArray();
    a->init(m_array.get());
    return a;
}

// ---- CCConditionalProcess ---------------------------------------------------------------

CCConditionalProcess* CCConditionalProcess::create(const char* name, CCConditionalProcessDelegate* delegate)
{
    return createAutoreleased<CCConditionalProcess>(&CCConditionalProcess::init, name, delegate);
}

bool CCConditionalProcess::init(const char* name, CCConditionalProcessDelegate* delegate)
{
    // A std::string can't be built from a null pointer, and the self-delegating subclasses do pass
    // null as the name.
    m_name = name ? name : "";
    m_delegate = delegate;
    return true;
}

void CCConditionalProcess::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    // Set afresh on each start, so an action that finished earlier can run again. Without a
    // delegate it is done from the start.
    m_finished = m_delegate == nullptr;
}

// The frame time plays no part: the condition is asked once per frame.
void CCConditionalProcess::step(float) { update(1); }

void CCConditionalProcess::update(float)
{
    // setDelegate can clear the delegate while the action runs; the next step then lands here and
    // ends it.
    if (!m_delegate) {
        m_finished = true;
        return;
    }
    if (!m_target) return;
    // Process may detach the target, so it comes last and nothing after it reads the target or the
    // fields. isDone then finds no parent and ends the action.
    if (m_delegate->CCConditionalProcessDelegate_condition(m_name, m_target))
        m_delegate->CCConditionalProcessDelegate_process(m_name, m_target);
}

// A target without a parent counts as done, so a root node, or one not yet added to a parent,
// can't keep this action running.
bool CCConditionalProcess::isDone() const { return m_finished || !m_target || !m_target->getParent(); }

// The copy shares the delegate pointer. A subclass that is its own delegate has to override this
// and call its own init, or the copy would ask the original object, which may be gone by then.
CCConditionalProcess* CCConditionalProcess::copy()
{
    auto* a = new CCConditionalProcess();
    a->init(m_name.c_str(), m_delegate);
    return a;
}

// Passing this as the delegate ties the two lifetimes together, so the rule that a delegate must
// outlive the action holds by itself.
bool CCRemoveSelfByCondition::init() { return CCConditionalProcess::init(nullptr, this); }

// False by default, so nothing is removed until a subclass overrides the condition.
bool CCRemoveSelfByCondition::CCConditionalProcessDelegate_condition(const std::string&, Node*) { return false; }

void CCRemoveSelfByCondition::CCConditionalProcessDelegate_process(const std::string&, Node* node)
{
    if (node) node->removeFromParentAndCleanup(true);
}

CCRemoveSelfByCondition* CCRemoveSelfByCondition::copy()
{
    auto* a = new CCRemoveSelfByCondition();
    a->init();
    return a;
}

// ---- CCRemoveSelfTogether ---------------------------------------------------------------

CCRemoveSelfTogether* CCRemoveSelfTogether::create(Node* partner)
{
    return createAutoreleased<CCRemoveSelfTogether>(&CCRemoveSelfTogether::init, partner);
}

bool CCRemoveSelfTogether::init(Node* partner)
{
    // Installs the action as its own delegate. Without this call the delegate stays null and the
    // action ends at once.
    CCRemoveSelfByCondition::init();
    m_partner = partner;
    return true;
}

bool CCRemoveSelfTogether::CCConditionalProcessDelegate_condition(const std::string&, Node* node)
{
    // Only the partner's own parent link is tested. A partner whose ancestor was removed still has
    // a parent, so the target stays; a partner that has no parent at the start removes the target
    // on the first step. A null partner never does. The action holds a reference to the partner,
    // so it can still be asked after leaving its parent.
    return node && node->getParent() && m_partner && !m_partner->getParent();
}

CCRemoveSelfTogether* CCRemoveSelfTogether::copy()
{
    auto* a = new CCRemoveSelfTogether();
    a->init(m_partner.get());
    return a;
}

// ---- CCRemoveSelfWhenFrameout -----------------------------------------------------------

CCRemoveSelfWhenFrameout* CCRemoveSelfWhenFrameout::create(const Rect& frame)
{
    return createAutoreleased<CCRemoveSelfWhenFrameout>(&CCRemoveSelfWhenFrameout::init, frame);
}

bool CCRemoveSelfWhenFrameout::init(const Rect& frame)
{
    CCRemoveSelfByCondition::init();
    // Only init swaps the zero rectangle for the window. setFrameRect stores what it is given as
    // it stands.
    m_frame = frameOrWindow(frame);
    return true;
}

bool CCRemoveSelfWhenFrameout::CCConditionalProcessDelegate_condition(const std::string&, Node* node)
{
    if (!node) return false;
    // The whole box counts, not the position. With a frame starting at x = 0, a box at x = -30 and
    // 40 wide still reaches x = 10 and may stay, while one at x = -50 ends at x = -10 and is
    // removed. A target that starts outside the frame goes on the first step, so place it so that
    // it overlaps before running this.
    return !node->getParent() || !getNodeWorldRect(node, nullptr).intersectsRect(m_frame);
}

CCRemoveSelfWhenFrameout* CCRemoveSelfWhenFrameout::copy()
{
    auto* a = new CCRemoveSelfWhenFrameout();
    // The stored frame is already resolved, so the copy keeps the same rectangle instead of
    // reading the window size again.
    a->init(m_frame);
    return a;
}

// ---- CCRemoveSelfWhenFrameoutFromLayer --------------------------------------------------

CCRemoveSelfWhenFrameoutFromLayer* CCRemoveSelfWhenFrameoutFromLayer::create(Node* layer)
{
    return createAutoreleased<CCRemoveSelfWhenFrameoutFromLayer>(&CCRemoveSelfWhenFrameoutFromLayer::init, layer);
}

bool CCRemoveSelfWhenFrameoutFromLayer::init(Node* layer)
{
    CCRemoveSelfByCondition::init();
    setLayer(layer);
    return true;
}

void CCRemoveSelfWhenFrameoutFromLayer::setLayer(Node* layer) { m_layer = layer; }

bool CCRemoveSelfWhenFrameoutFromLayer::CCConditionalProcessDelegate_condition(const std::string&, Node* node)
{
    if (!node) return false;
    // A missing layer counts as having left it, so the target is removed on the first step. This
    // is the opposite of CCRemoveSelfTogether, where a null partner keeps the target.
    if (!node->getParent() || !m_layer) return true;
    // Going through world space lets the target and the layer have different parents, and the test
    // follows the layer as it moves.
    const Point p = m_layer->convertToNodeSpace(getNodeWorldPosition(node, nullptr));
    // Only the size is used, because the point is already measured from the layer's own origin.
    // For a size of 400 by 300, a point at (410, 100) is outside. The target's extent is ignored,
    // so it goes once its position crosses the edge, even if part of it still shows.
    const Size size = m_layer->boundingBox().size;
    return !Rect(0, 0, size.width, size.height).containsPoint(p);
}

CCRemoveSelfWhenFrameoutFromLayer* CCRemoveSelfWhenFrameoutFromLayer::copy()
{
    auto* a = new CCRemoveSelfWhenFrameoutFromLayer();
    a->init(m_layer.get());
    return a;
}

// ---- CCNonRenderWhenFrameout ------------------------------------------------------------

CCNonRenderWhenFrameout* CCNonRenderWhenFrameout::create(const Rect& frame)
{
    return createAutoreleased<CCNonRenderWhenFrameout>(&CCNonRenderWhenFrameout::init, frame);
}

bool CCNonRenderWhenFrameout::init(const Rect& frame)
{
    CCConditionalProcess::init(nullptr, this);
    m_frame = frameOrWindow(frame);
    return true;
}

// True on every frame because process has to decide both ways: hide the target when it leaves and
// show it when it returns.
bool CCNonRenderWhenFrameout::CCConditionalProcessDelegate_condition(const std::string&, Node*) { return true; }

void CCNonRenderWhenFrameout::CCConditionalProcessDelegate_process(const std::string&, Node* node)
{
    if (!node) return;
    // With no parent the action is about to end, so the target is made visible rather than left
    // hidden with nothing to show it again.
    if (!node->getParent()) {
        if (!node->isVisible()) node->setVisible(true);
        return;
    }
    const bool visible = getTotalBoundingbox(node, true, false).intersectsRect(m_frame);
    // The flag is written only when it changes, yet this action controls it while running: a
    // target hidden by other code inside the frame is shown again on the next step.
    if (visible != node->isVisible()) node->setVisible(visible);
}

CCNonRenderWhenFrameout* CCNonRenderWhenFrameout::copy()
{
    auto* a = new CCNonRenderWhenFrameout();
    a->init(m_frame);
    return a;
}

// ---- CCRemoveSelfAtLast -----------------------------------------------------------------

CCRemoveSelfAtLast* CCRemoveSelfAtLast::create(FiniteTimeAction* action, bool cleanup)
{
    return createAutoreleased<CCRemoveSelfAtLast>(&CCRemoveSelfAtLast::init, action, cleanup);
}

bool CCRemoveSelfAtLast::init(FiniteTimeAction* action, bool cleanup)
{
    // Refusing null here lets the other methods use the inner action without testing it.
    if (!action) return false;
    // Taking the inner duration lets update pass its progress on unchanged.
    initWithDuration(action->getDuration());
    m_inner = action;
    m_cleanup = cleanup;
    return true;
}

void CCRemoveSelfAtLast::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void CCRemoveSelfAtLast::update(float t)
{
    if (!m_target) return;
    // The inner action gets its final value before the target is removed, so it finishes on a node
    // that is still in place. For a duration of 2 seconds, progress 0.5 after 1 second only
    // updates the inner action, and progress 1 also removes the target.
    m_inner->update(t);
    if (t >= 1) m_target->removeFromParentAndCleanup(m_cleanup);
}

void CCRemoveSelfAtLast::stop()
{
    // An inner action without a target was never started or has already been stopped, so it is not
    // stopped again.
    if (m_inner->getTarget()) m_inner->stop();
    ActionInterval::stop();
}

// A copy runs a copy of the inner action: one inner action can't follow two targets.
CCRemoveSelfAtLast* CCRemoveSelfAtLast::copy()
{
    auto* inner = static_cast<FiniteTimeAction*>(m_inner->copy());
    if (!inner) return nullptr;
    auto* a = new CCRemoveSelfAtLast();
    a->init(inner, m_cleanup);
    // The new wrapper holds its own reference by now, so the one that came with the copy is given
    // up; without this the inner copy would leak.
    inner->release();
    return a;
}

// ---- CCPausable -------------------------------------------------------------------------

CCPausable* CCPausable::create(Action* action, bool paused)
{
    return createAutoreleased<CCPausable>(&CCPausable::init, action, paused);
}

bool CCPausable::init(Action* action, bool paused)
{
    if (!action) return false;
    setInnerAction(action);
    m_paused = paused;
    return true;
}

void CCPausable::setInnerAction(Action* action)
{
    // Null is ignored and the present action kept, so the inner action is never null after a
    // successful init. Set a new one before the wrapper starts, because startWithTarget is what
    // gives the inner action its target.
    if (action) m_inner = action;
}

void CCPausable::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    // The inner action is started even when the wrapper begins paused, so resuming only has to let
    // the steps through.
    m_inner->startWithTarget(target);
}

// Paused, the inner action stays where it is: it is neither stepped nor restarted.
void CCPausable::step(float dt)
{
    if (!m_paused) m_inner->step(dt);
}

// A paused inner action that is unfinished makes no progress, so the wrapper stays on the target
// until it is resumed or stopped.
bool CCPausable::isDone() const { return m_inner->isDone(); }

void CCPausable::stop()
{
    if (m_inner->getTarget()) m_inner->stop();
    Action::stop();
}

CCPausable* CCPausable::copy()
{
    Action* inner = static_cast<Action*>(m_inner->copy());
    if (!inner) return nullptr;
    auto* a = new CCPausable();
    // The copy takes the pause state of this moment, not the one given to create.
    a->init(inner, m_paused);
    inner->release();
    return a;
}

// ---- CCPause / CCResume -----------------------------------------------------------------

CCPause* CCPause::create(int tag)
{
    return createAutoreleased<CCPause>(&CCPause::init, tag);
}

bool CCPause::init(int tag)
{
    m_pauseTag = tag;
    return true;
}

void CCPause::update(float)
{
    if (!m_target) return;
    // The cast gives null both when no action has the tag and when the tag belongs to another kind
    // of action. The tag must sit on the wrapper, not on its inner action.
    if (auto* pausable = dynamic_cast<CCPausable*>(m_target->getActionByTag(m_pauseTag))) pausable->setPaused(true);
}

CCPause* CCPause::copy()
{
    auto* a = new CCPause();
    a->init(m_pauseTag);
    return a;
}

CCResume* CCResume::create(int tag)
{
    return createAutoreleased<CCResume>(&CCResume::init, tag);
}

bool CCResume::init(int tag)
{
    m_resumeTag = tag;
    return true;
}

void CCResume::step(float dt)
{
    // Update receives progress, not frame time, so the time is saved here before the base step
    // leads to update. If update is called directly, the last saved value is used, which is 0 at
    // first.
    m_lastDt = dt;
    ActionInstant::step(dt);
}

void CCResume::update(float)
{
    if (!m_target) return;
    auto* pausable = dynamic_cast<CCPausable*>(m_target->getActionByTag(m_resumeTag));
    if (!pausable) return;
    // Must come before the extra step, because a paused wrapper ignores step.
    pausable->setPaused(false);
    // This frame's step of the wrapper may already be over: give it the frame now.
    if (!pausable->isDone()) pausable->step(m_lastDt);
}

CCResume* CCResume::copy()
{
    auto* a = new CCResume();
    a->init(m_resumeTag);
    return a;
}

// ---- CCPostNotification -----------------------------------------------------------------

CCPostNotification* CCPostNotification::create(const std::string& name, Object* object)
{
    return createAutoreleased<CCPostNotification>(&CCPostNotification::init, name, object);
}

// The object is a plain pointer with a manual reference, so this release balances the
// assignRetained call in init. Each copy holds its own reference.
CCPostNotification::~CCPostNotification() { safeRelease(m_object); }

bool CCPostNotification::init(const std::string& name, Object* object)
{
    m_name = name;
    assignRetained(m_object, object);
    return true;
}

// Needs no target, unlike the other instant actions here, and passes a null object on as it is.
void CCPostNotification::update(float) { NotificationCenter::getInstance()->postNotification(m_name, m_object); }

CCPostNotification* CCPostNotification::copy()
{
    auto* a = new CCPostNotification();
    a->init(m_name, m_object);
    return a;
}

// ---- scheduling -------------------------------------------------------------------------

CCScheduleSelector* CCScheduleSelector::create(SelSchedule selector, Object* target, float interval, unsigned repeat,
                                               float delay, bool paused, Scheduler* scheduler)
{
    return createAutoreleased<CCScheduleSelector>(&CCScheduleSelector::init, selector, target, interval, repeat, delay,
                                                  paused, scheduler);
}

// Neither the target nor the scheduler is retained, and copies take the same pointers, so both
// must live until the last copy has run.
bool CCScheduleSelector::init(SelSchedule selector, Object* target, float interval, unsigned repeat, float delay,
                              bool paused, Scheduler* scheduler)
{
    m_selector = selector;
    m_scheduleTarget = target;
    m_interval = interval;
    m_repeat = repeat;
    m_delay = delay;
    m_paused = paused;
    m_scheduler = scheduler;
    return true;
}

void CCScheduleSelector::update(float)
{
    // The fallback is picked at run time. The selector is called on the object chosen here, so it
    // has to belong to that object's class.
    Object* target = m_scheduleTarget ? m_scheduleTarget : m_target;
    if (!target || !m_selector) return;
    schedulerOr(m_scheduler)->scheduleSelector(m_selector, target, m_interval, m_repeat, m_delay, m_paused);
}

CCScheduleSelector* CCScheduleSelector::copy()
{
    auto* a = new CCScheduleSelector();
    a->init(m_selector, m_scheduleTarget, m_interval, m_repeat, m_delay, m_paused, m_scheduler);
    return a;
}

CCScheduleOnce* CCScheduleOnce::create(SelSchedule selector, Object* target, float delay, bool paused,
                                       Scheduler* scheduler)
{
    // Repeat counts the calls after the first, so 0 gives a single call. The inherited update does
    // the scheduling.
    return createAutoreleased<CCScheduleOnce>(&CCScheduleOnce::init, selector, target, 0, 0, delay, paused, scheduler);
}

CCScheduleOnce* CCScheduleOnce::copy()
{
    auto* a = new CCScheduleOnce();
    a->init(m_selector, m_scheduleTarget, 0, 0, m_delay, m_paused, m_scheduler);
    return a;
}

CCScheduleUpdate* CCScheduleUpdate::create(Object* target, int priority, bool paused, Scheduler* scheduler)
{
    return createAutoreleased<CCScheduleUpdate>(&CCScheduleUpdate::init, target, priority, paused, scheduler);
}

bool CCScheduleUpdate::init(Object* target, int priority, bool paused, Scheduler* scheduler)
{
    m_scheduleTarget = target;
    m_priority = priority;
    m_paused = paused;
    m_scheduler = scheduler;
    return true;
}

void CCScheduleUpdate::update(float)
{
    Object* target = m_scheduleTarget ? m_scheduleTarget : m_target;
    if (target) schedulerOr(m_scheduler)->scheduleUpdateForTarget(target, m_priority, m_paused);
}

// A null target is copied as null, not as the current node. Copies run on nodes A and B therefore
// schedule A and B, each its own.
CCScheduleUpdate* CCScheduleUpdate::copy()
{
    auto* a = new CCScheduleUpdate();
    a->init(m_scheduleTarget, m_priority, m_paused, m_scheduler);
    return a;
}

CCUnscheduleSelector* CCUnscheduleSelector::create(SelSchedule selector, Object* target, Scheduler* scheduler)
{
    return createAutoreleased<CCUnscheduleSelector>(&CCUnscheduleSelector::init, selector, target, scheduler);
}

// Pass the scheduler that was used for scheduling; null matches a CCScheduleSelector that was also
// given null.
bool CCUnscheduleSelector::init(SelSchedule selector, Object* target, Scheduler* scheduler)
{
    m_selector = selector;
    m_scheduleTarget = target;
    m_scheduler = scheduler;
    return true;
}

void CCUnscheduleSelector::update(float)
{
    // There is no fallback to the action's target. A selector scheduled through a null target was
    // registered on the node, so that node has to be named explicitly here.
    if (m_scheduleTarget && m_selector) schedulerOr(m_scheduler)->unscheduleSelector(m_selector, m_scheduleTarget);
}

CCUnscheduleSelector* CCUnscheduleSelector::copy()
{
    auto* a = new CCUnscheduleSelector();
    a->init(m_selector, m_scheduleTarget, m_scheduler);
    return a;
}

CCUnscheduleUpdate* CCUnscheduleUpdate::create(Object* target, Scheduler* scheduler)
{
    return createAutoreleased<CCUnscheduleUpdate>(&CCUnscheduleUpdate::init, target, scheduler);
}

bool CCUnscheduleUpdate::init(Object* target, Scheduler* scheduler)
{
    m_scheduleTarget = target;
    m_scheduler = scheduler;
    return true;
}

void CCUnscheduleUpdate::update(float)
{
    // The same fallback as in CCScheduleUpdate, so a pair created with null targets and run on one
    // node cancels out.
    Object* target = m_scheduleTarget ? m_scheduleTarget : m_target;
    if (target) schedulerOr(m_scheduler)->unscheduleUpdateForTarget(target);
}

CCUnscheduleUpdate* CCUnscheduleUpdate::copy()
{
    auto* a = new CCUnscheduleUpdate();
    a->init(m_scheduleTarget, m_scheduler);
    return a;
}

// ---- stopping ---------------------------------------------------------------------------

CCStopAction* CCStopAction::create(int tag)
{
    return createAutoreleased<CCStopAction>(&CCStopAction::init, tag);
}

bool CCStopAction::init(int tag)
{
    m_stopTag = tag;
    return true;
}

void CCStopAction::update(float)
{
    // The tag is looked up on the target, so a sequence that contains this action is stopped as
    // well if it carries the tag.
    if (m_target) m_target->stopActionByTag(m_stopTag);
}

CCStopAction* CCStopAction::copy()
{
    auto* a = new CCStopAction();
    a->init(m_stopTag);
    return a;
}

// There is nothing to store, so no init is needed.
CCStopAllAction* CCStopAllAction::create() { return autoreleased(new CCStopAllAction()); }

void CCStopAllAction::update(float)
{
    // This includes the action that is running this one, such as an enclosing sequence on the same
    // target.
    if (m_target) m_target->stopAllActions();
}

CCStopAllAction* CCStopAllAction::copy() { return new CCStopAllAction(); }

}  // namespace tavishe
