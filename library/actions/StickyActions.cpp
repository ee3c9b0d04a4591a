/*
 * Places target nodes relative to another node, a fraction of a box or a world point, splitting
 * the work between the engine's action stepping and one updater per group. Starting a root action
 * finds or makes its group's updater in a static dictionary and registers there; the updater then
 * calls update() on its actions each frame, which refreshes the space, works out a position and
 * sets it. An action ends when its nodes leave the running tree or its action manager no longer
 * holds it, which is looked up through a shared map from action id to manager. Subclasses supply
 * the space differently, while the low-pass one wraps an inner action and keeps it out of
 * registration. Registering already attempts a first placement, so an action's state must be set
 * up before it.
 */
#include "library/actions/StickyActions.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/actions/ActionManager.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/director/Director.h"
#include "engine/nodes/Node.h"
#include "engine/scheduler/Scheduler.h"
#include "library/util/Utils.h"

using namespace engine;

namespace tavishe {

Dictionary* CCStickyWithSpace::_positionUpdaterDict = nullptr;

namespace {

// Given to an action for a moment to find it in its manager.
constexpr int kSentinelTag = static_cast<int>(0xD45F1A67u);

// The action manager of each registered action's target, by the action's id (retained).
std::unordered_map<unsigned, ActionManager*>& managerMap()
{
    // Allocated once and not deleted, so the map stays usable while other statics are destroyed at
    // exit.
    static auto* map = new std::unordered_map<unsigned, ActionManager*>();
    return *map;
}

bool isSmallWindow()
{
    const Size win = Director::getInstance()->getWinSize();
    return (win.width == 480 && win.height == 320) || (win.width == 320 && win.height == 480);
}

// The filter's reach limit and gain, fixed at first use.
struct FilterScale {
    float reach;
    float gain;
};
const FilterScale& filterScale()
{
    static const FilterScale scale = [] {
        const bool small = isSmallWindow();
        const double reach = small ? 51.1 : 102.2;
        // Both window sizes give a gain of about 2.857 (146 / 51.1 and 292 / 102.2). Along one
        // axis the pull therefore reaches full speed at reach / gain: about 17.9 points away on
        // the small window and 35.8 on others.
        const double gain = (small ? 146.0 : 292.0) / reach;
        return FilterScale{static_cast<float>(reach), static_cast<float>(gain)};
    }();
    return scale;
}

bool isReady(Node* node) { return node->isRunning() && node->getParent(); }

// Whether the action manager still holds the action (looked up under a sentinel tag).
bool managerHolds(CCStickyWithSpace* action)
{
    // An action without a map entry counts as not held, so registration has to add the entry
    // before the updater next runs.
    auto it = managerMap().find(action->getID());
    if (it == managerMap().end()) return false;
    const int tag = action->getTag();
    action->setTag(kSentinelTag);
    // The original target stays set after a stop; the lookup only compares the pointer.
    const bool held = it->second->getActionByTag(kSentinelTag, action->getOriginalTarget()) == action;
    // The caller's own tag is put back before returning, so the sentinel is on the action only
    // during the lookup.
    action->setTag(tag);
    return held;
}

}  // namespace

// ---- CCStickyWithSpace ------------------------------------------------------------------

CCStickyWithSpace* CCStickyWithSpace::create(Node* stickyTarget, const Point& space, int priority,
                                             bool removeTargetOnStop, int updaterGroup)
{
    return createAutoreleased<CCStickyWithSpace>(&CCStickyWithSpace::initWithTarget, stickyTarget, space, priority,
                                                 removeTargetOnStop, updaterGroup);
}

bool CCStickyWithSpace::initWithTarget(Node* stickyTarget, const Point& space, int priority, bool removeTargetOnStop,
                                       int updaterGroup)
{
    setStickyTargetNode(stickyTarget);
    m_space = space;
    m_priority = priority;
    m_removeTargetOnStop = removeTargetOnStop;
    m_updaterGroup = updaterGroup;
    return true;
}

void CCStickyWithSpace::setStickyTargetNode(Node* node) { m_stickyTarget = node; }

void CCStickyWithSpace::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    // Cleared on each start, since stop() does nothing while the flag is set.
    m_stopped = false;
    // A non-root action gets no updater: whoever owns it, such as the low-pass filter, has to call
    // its step() and update().
    if (m_isRootAction) {
        if (!_positionUpdaterDict) _positionUpdaterDict = new Dictionary();
        auto* updater = static_cast<ObjectPositionUpdater*>(_positionUpdaterDict->objectForKey(m_updaterGroup));
        if (!updater) {
            updater = ObjectPositionUpdater::create(m_updaterGroup);
            // The dictionary's reference is what keeps the autoreleased updater alive; m_updater
            // is a plain pointer.
            _positionUpdaterDict->setObject(updater, m_updaterGroup);
        }
        m_updater = updater;
    }
    if (m_removeTargetOnStop) m_retainedTarget = target;
    if (m_stickyTarget) m_stickyPosition = m_prevStickyPosition = m_stickyTarget->getPosition();
    // Last: registering places the target at once.
    if (m_isRootAction) m_updater->addTarget(this);
}

// The mark matters to non-root actions, which place their target only when stepped since the last
// placement or on their first update. Root actions are placed on every update() regardless.
void CCStickyWithSpace::step(float) { m_stepped = true; }

// Both nodes must have a parent, which update() checks before calling. Has side effects in the
// filtered case: it stores the move that the next call blends with.
Point CCStickyWithSpace::followPosition(float dt)
{
    Node* stickyParent = m_stickyTarget->getParent();
    Node* targetParent = m_target->getParent();
    const Point stickyPos = m_stickyTarget->getPosition();

    // A low-pass value of zero on both axes selects snapping. With only one axis at zero the
    // filter still runs, and that axis just repeats its previous move, which is zero unless one
    // was set.
    if (m_lowpassValue == Point()) {
        if (stickyParent == targetParent) return stickyPos + m_space;
        // The target is a child of the sticky node, so the space is already in the target's parent
        // coordinates and needs no conversion.
        if (targetParent == m_stickyTarget.get()) return m_space;
        return targetParent->convertToNodeSpace(stickyParent->convertToWorldSpace(stickyPos + m_space));
    }

    // Filtered: head for the destination at up to the low-pass speed, blended with the last move.
    m_current = stickyParent == targetParent
                    ? m_target->getPosition()
                    : stickyParent->convertToNodeSpace(getNodeWorldPosition(m_target, nullptr));
    // Current position and destination are both in the sticky node's parent space, so their
    // difference is meaningful even when the parents differ.
    m_destination = stickyPos + m_space;
    Point d = m_destination - m_current;
    const FilterScale& scale = filterScale();
    const float length = d.length();
    // Shortens a long distance to the reach but keeps its direction. With reach 102.2, a distance
    // of (300, 0) becomes (102.2, 0).
    if (length > scale.reach) d = d * (scale.reach / length);
    Point v = d / scale.reach * scale.gain;
    // Each axis is limited to its own speed. At speed 1000 and dt 1/60, a distance of 20 gives 20
    // / 102.2 * 2.857, about 0.56, and so a move of about 9.3 points; from 35.8 points on it is
    // the full 16.7.
    v.x = std::max(-1.f, std::min(1.f, v.x)) * m_lowpassSpeed.x * dt;
    v.y = std::max(-1.f, std::min(1.f, v.y)) * m_lowpassSpeed.y * dt;
    // The value is the weight of the new move and the rest goes to the previous one. With 0.25, a
    // previous move of 8 and a new one of 16 give 6 + 4 = 10. The cap at 1 keeps the old move's
    // weight from turning negative.
    const double a = std::min(m_lowpassValue.x, 1.f);
    const double b = std::min(m_lowpassValue.y, 1.f);
    m_move.x = static_cast<float>(m_prevMove.x * (1 - a) + a * v.x);
    m_move.y = static_cast<float>(m_prevMove.y * (1 - b) + b * v.y);
    // Only the size of the move is limited, per axis, and its sign is kept: a move of 9 with 5
    // remaining becomes 5. A bouncable action skips this, so leftover momentum can carry it beyond
    // the destination and back.
    if (!m_isBouncable) {
        // Never past the destination.
        const Point remaining = m_destination - m_current;
        if (std::fabs(m_move.x) > std::fabs(remaining.x)) m_move.x = std::copysign(std::fabs(remaining.x), m_move.x);
        if (std::fabs(m_move.y) > std::fabs(remaining.y)) m_move.y = std::copysign(std::fabs(remaining.y), m_move.y);
    }
    m_stickyPosition = stickyPos;
    // Stored after the limit, so the next blend starts from the move actually handed out.
    m_prevMove = m_move;
    return m_target->getPosition() + m_move;
}

void CCStickyWithSpace::update(float dt)
{
    if (!m_target) return;
    if (m_isRootAction || m_isFirstUpdate || m_stepped) {
        Point position;
        bool place = false;
        // With no sticky node the space is a world point, converted into the target's parent
        // space. A target without a parent is left where it is.
        if (!m_stickyTarget) {
            updateSpace();
            if (Node* parent = m_target->getParent()) {
                position = parent->convertToNodeSpace(m_space);
                place = true;
            }
        } else {
            // Either node out of a tree: nothing at all this time.
            if (!m_stickyTarget->getParent() || !m_target->getParent()) return;
            // Comes before the position is worked out, because followPosition() reads m_space. The
            // return above also leaves the stepped and first-update marks set, so a non-root
            // action tries again on the next call.
            updateSpace();
            position = followPosition(dt);
            place = true;
        }
        if (place) {
            // A locked axis takes the target's present coordinate, so whatever else moves the node
            // along that axis keeps its effect.
            if (m_noUpdateX) position.x = m_target->getPositionX();
            if (m_noUpdateY) position.y = m_target->getPositionY();
            m_target->setPosition(position);
        }
    }
    m_prevStickyPosition = m_stickyPosition;
    m_isFirstUpdate = false;
    m_stepped = false;
}

bool CCStickyWithSpace::isDone() const
{
    // A waiting action is not done even though its target may not be running yet; without this it
    // could end before it ever got into the tree.
    if (m_isWaiting) return false;
    if (m_stickyTarget && (!m_stickyTarget->getParent() || !m_stickyTarget->isRunning())) return true;
    return !m_target || !m_target->isRunning();
}

// Runs once, whether the engine or the updater gets here first.
void CCStickyWithSpace::stop()
{
    if (m_stopped) return;
    // Set before the removal below, so a stop() reached again from inside it returns at once.
    m_stopped = true;
    if (m_retainedTarget) {
        // The local reference keeps the target alive through its own removal, after the member has
        // been emptied.
        auto target = std::move(m_retainedTarget);
        target->removeFromParentAndCleanup(true);
    }
    Action::stop();
    // A stopped action has no sticky node any more. Started again without a new
    // setStickyTargetNode(), it would treat its space as a world point.
    m_stickyTarget = nullptr;
}

CCStickyWithSpace* CCStickyWithSpace::copy()
{
    // The caller owns the reference from new. Run state starts fresh and the copy is not
    // registered until it is started.
    auto* a = new CCStickyWithSpace();
    a->initWithTarget(m_stickyTarget.get(), m_space, m_priority, m_removeTargetOnStop, m_updaterGroup);
    return a;
}

// ---- ObjectPositionUpdater --------------------------------------------------------------

CCStickyWithSpace::ObjectPositionUpdater* CCStickyWithSpace::ObjectPositionUpdater::create(int group)
{
    return autoreleased(new ObjectPositionUpdater(group));
}

CCStickyWithSpace::ObjectPositionUpdater::ObjectPositionUpdater(int group) : m_group(group) {}

CCStickyWithSpace::ObjectPositionUpdater::~ObjectPositionUpdater()
{
    Director::getInstance()->getScheduler()->unscheduleUpdateForTarget(this);
    safeRelease(m_zero);
    safeRelease(m_negative);
    safeRelease(m_positive);
    safeRelease(m_waiting);
    safeRelease(m_finished);
}

unsigned CCStickyWithSpace::ObjectPositionUpdater::count() const
{
    // Finished actions are not added in, since they still sit in one of these arrays until the end
    // of update(). Arrays not created yet are skipped.
    unsigned n = 0;
    for (const Array* a : {m_negative, m_zero, m_positive, m_waiting})
        if (a) n += a->count();
    return n;
}

Array* CCStickyWithSpace::ObjectPositionUpdater::workerFor(int priority) const
{
    // Can be null: addTarget() creates an array only when the first action of that sign arrives.
    return priority == 0 ? m_zero : priority < 0 ? m_negative : m_positive;
}

void CCStickyWithSpace::ObjectPositionUpdater::addTarget(CCStickyWithSpace* action)
{
    if (!m_waiting) m_waiting = new Array();
    if (!m_finished) m_finished = new Array();
    // A reference to the member pointer, so the array created below is stored in the updater
    // itself.
    Array*& worker = action->m_priority == 0 ? m_zero : action->m_priority < 0 ? m_negative : m_positive;
    if (!worker) worker = new Array();

    Node* target = action->m_target;
    Node* sticky = action->m_stickyTarget.get();
    // While the arrays are being walked, newcomers wait for the next frame.
    if (!m_updating && isReady(target) && (!sticky || isReady(sticky))) {
        putIntoWorker(action);
    } else {
        m_waiting->addObject(action);
        // The flag must follow membership of m_waiting, because isDone() relies on it.
        action->m_isWaiting = true;
    }

    // Repeated on each registration, because update() unschedules the updater once it has no
    // actions left.
    Director::getInstance()->getScheduler()->scheduleUpdateForTarget(this, m_group, false);

    ActionManager*& manager = managerMap()[action->getID()];
    // A new id starts with a null entry, which this fills. Without it managerHolds() would answer
    // false and the next update() would stop the action.
    assignRetained(manager, target->getActionManager());

    // Placed in the frame it starts in.
    action->step(0);
    // With dt 0 a snapping action lands on its spot, while in the filtered case the new speed term
    // is zero.
    action->update(0);
}

void CCStickyWithSpace::ObjectPositionUpdater::putIntoWorker(CCStickyWithSpace* action)
{
    action->m_isWaiting = false;
    action->m_isFirstUpdate = true;
    const int priority = action->m_priority;
    Array* worker = workerFor(priority);
    if (priority == 0) {
        worker->addObject(action);
        return;
    }
    // Ascending; after every action of the same priority.
    unsigned i = 0;
    // Adding priority 3 to 1, 3, 3, 5 stops at index 3, in front of the 5. Using < instead of <=
    // would put it ahead of the earlier 3s and reverse their registration order.
    while (i < worker->count() && static_cast<CCStickyWithSpace*>(worker->objectAtIndex(i))->m_priority <= priority)
        ++i;
    worker->insertObject(action, i);
}

void CCStickyWithSpace::ObjectPositionUpdater::finish(CCStickyWithSpace* action)
{
    // Actions are only noted here and leave the other arrays after the walks, so the indexes in
    // use stay valid.
    if (!m_finished->containsObject(action)) m_finished->addObject(action);
}

void CCStickyWithSpace::ObjectPositionUpdater::update(float dt)
{
    if (!m_waiting) return;
    // From here until the end, an action started by one of the calls below goes to m_waiting
    // instead of a worker array being walked.
    m_updating = true;

    // Waiting actions whose target is now in a running tree join their worker array. The held
    // test comes first: an action dropped by its manager may have outlived its target.
    for (unsigned i = 0; i < m_waiting->count();) {
        auto* action = static_cast<CCStickyWithSpace*>(m_waiting->objectAtIndex(i));
        if (!action->m_target || !managerHolds(action)) {
            action->m_isWaiting = false;
            action->stop();
            finish(action);
            ++i;
        } else if (isReady(action->m_target)) {
            // Keeps the action alive between leaving one array and entering the other. The index
            // is not advanced, as the next action has moved into this slot.
            action->retain();
            m_waiting->removeObjectAtIndex(i);
            putIntoWorker(action);
            action->release();
        } else {
            ++i;
        }
    }

    // The order lets chains settle within one frame: if B with priority 0 follows A and C with
    // priority 1 follows B, C already sees B's new position.
    for (Array* worker : {m_negative, m_zero, m_positive}) {
        if (!worker) continue;
        // Only appended to while walking (newcomers wait), so an index walk sees each once.
        for (unsigned i = 0; i < worker->count(); ++i) {
            auto* action = static_cast<CCStickyWithSpace*>(worker->objectAtIndex(i));
            if (m_finished->containsObject(action)) continue;
            // This is where an action that was taken off its manager elsewhere gets stopped and
            // dropped.
            if (!action->m_target || !managerHolds(action)) {
                action->stop();
                finish(action);
                continue;
            }
            // Held, so its manager keeps the target alive; we keep it so across the stop too.
            Node* target = action->m_target;
            target->retain();
            action->update(dt);
            if (action->isDone()) {
                // Fetched before the stop; the map's reference keeps the manager valid until the
                // cleanup loop. The action is put in m_finished before removeAction(), so that
                // call cannot free it while it is still needed.
                auto it = managerMap().find(action->getID());
                ActionManager* manager = it != managerMap().end() ? it->second : nullptr;
                action->stop();
                finish(action);
                if (manager) manager->removeAction(action);
            }
            target->release();
        }
    }

    for (Object* o : *m_finished) {
        auto* action = static_cast<CCStickyWithSpace*>(o);
        auto it = managerMap().find(action->getID());
        if (it != managerMap().end()) {
            // Gives back the reference taken in addTarget(). Erasing the entry also keeps the map
            // from growing with each finished action.
            safeRelease(it->second);
            managerMap().erase(it);
        }
        if (action->m_updater == this) action->m_updater = nullptr;
        // Removed from both places, because an action may have finished while waiting or while in
        // a worker array.
        m_waiting->removeObject(action);
        if (Array* worker = workerFor(action->m_priority)) worker->removeObject(action);
    }
    // Emptied last, since this array may hold the final reference to an action the loop above was
    // still using.
    m_finished->removeAllObjects();

    m_updating = false;
    if (count() == 0) Director::getInstance()->getScheduler()->unscheduleUpdateForTarget(this);
}

// ---- CCStickyInRect ---------------------------------------------------------------------

CCStickyInRect* CCStickyInRect::create(Node* stickyTarget, const Point& anchorInTargetRect, int priority,
                                       bool removeTargetOnStop, int updaterGroup)
{
    return createAutoreleased<CCStickyInRect>([&](CCStickyInRect* a) {
        if (!a->initWithTarget(stickyTarget, Point(), priority, removeTargetOnStop, updaterGroup)) return false;
        // Has to follow initWithTarget(), because the setter reads the sticky node's box.
        a->setAnchorPointInTargetRect(anchorInTargetRect);
        return true;
    });
}

void CCStickyInRect::setAnchorPointInTargetRect(const Point& anchor)
{
    m_anchorInTargetRect = anchor;
    if (m_stickyTarget) {
        const Size box = m_stickyTarget->boundingBox().size;
        // Holds only until the next placement, when updateSpace() recomputes the space with the
        // sticky node's anchor taken into account.
        m_space = Point(anchor.x * box.width, anchor.y * box.height);
    }
}

// The fraction of the box, measured from the sticky node's anchor.
void CCStickyInRect::updateSpace()
{
    // Without a sticky node there is no box: the space stays as it is.
    if (!m_stickyTarget) return;
    const Size box = m_stickyTarget->boundingBox().size;
    const Point a = m_stickyTarget->getAnchorPoint();
    // The node's position lies at its anchor, so the anchor's share is subtracted. For a 200 x 100
    // box with anchor (0.5, 0.5), the fraction (1, 0.5) gives (100, 0), the middle of the right
    // edge.
    m_space = Point(box.width * m_anchorInTargetRect.x - box.width * a.x,
                    box.height * m_anchorInTargetRect.y - box.height * a.y);
}

CCStickyInRect* CCStickyInRect::copy()
{
    auto* a = new CCStickyInRect();
    a->initWithTarget(m_stickyTarget.get(), m_space, m_priority, m_removeTargetOnStop, m_updaterGroup);
    a->m_anchorInTargetRect = m_anchorInTargetRect;
    return a;
}

// ---- window-space forms -----------------------------------------------------------------

CCStickyWithWrdSpace* CCStickyWithWrdSpace::create(const Point& worldPoint, int priority, bool removeTargetOnStop,
                                                   int updaterGroup)
{
    // The null sticky node is what makes update() read the space as a world point.
    return createAutoreleased<CCStickyWithWrdSpace>(&CCStickyWithWrdSpace::initWithTarget, nullptr, worldPoint,
                                                    priority, removeTargetOnStop, updaterGroup);
}

CCStickyWithWrdSpace* CCStickyWithWrdSpace::copy()
{
    auto* a = new CCStickyWithWrdSpace();
    a->initWithTarget(nullptr, m_space, m_priority, m_removeTargetOnStop, kStickyDefaultUpdaterGroup);
    return a;
}

CCStickyInWrdRect* CCStickyInWrdRect::create(const Point& anchorInWindow, int priority, bool removeTargetOnStop,
                                             int updaterGroup)
{
    return createAutoreleased<CCStickyInWrdRect>([&](CCStickyInWrdRect* a) {
        if (!a->initWithTarget(nullptr, Point(), priority, removeTargetOnStop, updaterGroup)) return false;
        a->m_anchorInWindow = anchorInWindow;
        return true;
    });
}

void CCStickyInWrdRect::updateSpace()
{
    // Read again for each placement, so a changed window size is picked up. On a 480 x 320 window,
    // (0.5, 0.25) gives (240, 80).
    const Size win = Director::getInstance()->getWinSize();
    m_space = Point(win.width * m_anchorInWindow.x, win.height * m_anchorInWindow.y);
}

CCStickyInWrdRect* CCStickyInWrdRect::copy()
{
    auto* a = new CCStickyInWrdRect();
    a->initWithTarget(nullptr, m_space, m_priority, m_removeTargetOnStop, m_updaterGroup);
    a->m_anchorInWindow = m_anchorInWindow;
    return a;
}

// ---- CCStickyLowpassFilter --------------------------------------------------------------

CCStickyLowpassFilter* CCStickyLowpassFilter::create(CCStickyWithSpace* inner, const Point& speed, const Point& value,
                                                     bool bouncable)
{
    return createAutoreleased<CCStickyLowpassFilter>(&CCStickyLowpassFilter::initWithInner, inner, speed, value,
                                                     bouncable);
}

bool CCStickyLowpassFilter::initWithInner(CCStickyWithSpace* inner, const Point& speed, const Point& value,
                                          bool bouncable)
{
    if (!inner) return false;
    // The remove flag is false here because the inner action keeps its own and carries out the
    // removal in its own stop().
    initWithTarget(inner->getStickyTargetNode(), inner->getSpace(), inner->getPriority(), false,
                   kStickyDefaultUpdaterGroup);
    m_inner = inner;
    // The default applies only when both components are zero; with one zero, the speed is taken as
    // given and that axis gets no pull.
    if (speed == Point())
        m_lowpassSpeed = isSmallWindow() ? Point(500, 500) : Point(1000, 1000);
    else
        m_lowpassSpeed = speed;
    m_lowpassValue = value;
    m_isBouncable = bouncable;
    return true;
}

void CCStickyLowpassFilter::handOn()
{
    // Must be set before the inner action starts, or it would register with an updater and be
    // moved a second time each frame.
    m_inner->setIsRootAction(false);
    m_inner->setLowpassFilter_value(m_lowpassValue);
    m_inner->setLowpassFilter_speed(m_lowpassSpeed);
    m_inner->setLowpassFilter_isBouncable(m_isBouncable);
}

void CCStickyLowpassFilter::startWithTarget(Node* target)
{
    // Registers the filter itself, so the updater sees one action for the pair. The inner action
    // starts only after the settings are handed on.
    CCStickyWithSpace::startWithTarget(target);
    handOn();
    m_inner->startWithTarget(target);
}

void CCStickyLowpassFilter::step(float dt)
{
    CCStickyWithSpace::step(dt);
    // Passed on because the inner action is not a root action and would otherwise stop moving
    // after its first update.
    m_inner->step(dt);
}

void CCStickyLowpassFilter::update(float dt)
{
    // Started inside our own registration, before the inner action was.
    if (!m_inner->getTarget()) return;
    // Repeated each time, so settings changed on the filter while it runs reach the inner action.
    // The base update() is not called: only the inner action places the target.
    handOn();
    m_inner->update(dt);
}

bool CCStickyLowpassFilter::isDone() const { return CCStickyWithSpace::isDone() && m_inner->isDone(); }

void CCStickyLowpassFilter::stop()
{
    // The inner action has no target if the filter is stopped before it was started.
    if (m_inner->getTarget()) m_inner->stop();
    CCStickyWithSpace::stop();
}

CCStickyLowpassFilter* CCStickyLowpassFilter::copy()
{
    // The virtual copy() keeps the inner action's real class, so a box-based one still derives its
    // space from the box.
    auto* inner = static_cast<CCStickyWithSpace*>(m_inner->copy());
    if (!inner) return nullptr;
    auto* a = new CCStickyLowpassFilter();
    a->initWithInner(inner, m_lowpassSpeed, m_lowpassValue, m_isBouncable);
    // Drops the reference from copy(); the new filter holds its own through m_inner.
    inner->release();
    return a;
}

}  // namespace tavishe
