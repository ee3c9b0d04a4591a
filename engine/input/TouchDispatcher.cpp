/*
 * Turns raw finger events into tracked Touch objects and offers them first to targeted handlers,
 * then as a set to standard ones. pixelsToTouches() converts the positions, handleTouches()
 * matches ids against m_touches, and dispatch() calls the handlers. A targeted handler that
 * accepts a touch on began records its id in claims, and only claimed touches reach it later.
 * While m_dispatching is above zero, registration changes wait in m_changes, so the handler lists
 * keep their shape; applyChanges() replays them when the outermost dispatch ends.
 */
#include "engine/input/TouchDispatcher.h"

#include <algorithm>
#include <cstdio>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"

namespace engine {

bool TouchDispatcher::Handler::hasClaim(int id) const
{
    return std::find(claims.begin(), claims.end(), id) != claims.end();
}

void TouchDispatcher::Handler::dropClaim(int id)
{
    auto it = std::find(claims.begin(), claims.end(), id);
    if (it != claims.end()) claims.erase(it);
}

TouchDispatcher::~TouchDispatcher()
{
    for (Handler* h : m_targeted) destroy(h);
    for (Handler* h : m_standard) destroy(h);
    for (Change& c : m_changes) safeRelease(c.object);
    for (Touch* t : m_touches) t->release();
}

// remove() and removeAllDelegates() take h out of its list before calling this, since the release
// may run a destructor that unregisters the same delegate again.
void TouchDispatcher::destroy(Handler* h)
{
    safeRelease(h->object);
    delete h;
}

// ---- registration --------------------------------------------------------------------

void TouchDispatcher::addTargetedDelegate(TargetedTouchDelegate* delegate, int priority, bool swallows)
{
    // The cast to Object happens here because add() sees only a void pointer. It gives null for a
    // delegate that is no Object; such a one is not retained and must be removed before it dies.
    add(true, delegate, dynamic_cast<Object*>(delegate), priority, swallows);
}

void TouchDispatcher::addStandardDelegate(StandardTouchDelegate* delegate, int priority)
{
    add(false, delegate, dynamic_cast<Object*>(delegate), priority, false);
}

void TouchDispatcher::removeDelegate(TargetedTouchDelegate* delegate) { remove(true, delegate); }

void TouchDispatcher::removeDelegate(StandardTouchDelegate* delegate) { remove(false, delegate); }

void TouchDispatcher::setPriority(int priority, TargetedTouchDelegate* delegate) { changePriority(true, delegate, priority); }

void TouchDispatcher::setPriority(int priority, StandardTouchDelegate* delegate)
{
    changePriority(false, delegate, priority);
}

bool TouchDispatcher::isRegistered(const TargetedTouchDelegate* delegate) const { return find(true, delegate) != nullptr; }

bool TouchDispatcher::isRegistered(const StandardTouchDelegate* delegate) const
{
    return find(false, delegate) != nullptr;
}

int TouchDispatcher::getPriority(const TargetedTouchDelegate* delegate) const
{
    const Handler* h = find(true, delegate);
    return h ? h->priority : 0;
}

// Compares addresses as each interface sees them. An object that implements both interfaces
// usually has a different address for each, so targeted must match the pointer's original type.
// Handlers marked dead count as absent.
TouchDispatcher::Handler* TouchDispatcher::find(bool targeted, const void* delegate) const
{
    for (Handler* h : targeted ? m_targeted : m_standard) {
        const void* d = targeted ? static_cast<const void*>(h->targeted) : static_cast<const void*>(h->standard);
        if (d == delegate && !h->dead) return h;
    }
    return nullptr;
}

void TouchDispatcher::add(bool targeted, void* delegate, Object* object, int priority, bool swallows)
{
    if (!delegate) return;
    if (m_dispatching) {
        safeRetain(object);
        m_changes.push_back({Change::kAdd, targeted, delegate, object, priority, swallows});
        return;
    }
    // A repeated add changes nothing, not even the priority.
    if (find(targeted, delegate)) return;
    auto* h = new Handler();
    if (targeted)
        h->targeted = static_cast<TargetedTouchDelegate*>(delegate);
    else
        h->standard = static_cast<StandardTouchDelegate*>(delegate);
    h->object = object;
    safeRetain(object);
    h->priority = priority;
    h->swallows = swallows;
    h->order = m_nextOrder++;
    auto& list = listFor(targeted);
    list.push_back(h);
    sortHandlers(list);
}

void TouchDispatcher::remove(bool targeted, void* delegate)
{
    if (!delegate) return;
    if (m_dispatching) {
        // Silenced now, dropped when the dispatch ends.
        if (Handler* h = find(targeted, delegate)) h->dead = true;
        m_changes.push_back({Change::kRemove, targeted, delegate, nullptr, 0, false});
        return;
    }
    auto& list = listFor(targeted);
    for (size_t i = 0; i < list.size(); ++i) {
        Handler* h = list[i];
        // Compared by hand instead of through find(), which skips dead handlers: one silenced
        // during a dispatch is already dead when applyChanges() gets here.
        if ((targeted ? static_cast<void*>(h->targeted) : static_cast<void*>(h->standard)) != delegate) continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        destroy(h);  // may free the delegate: nothing of it is used afterwards
        return;
    }
}

void TouchDispatcher::changePriority(bool targeted, void* delegate, int priority)
{
    if (m_dispatching) {
        m_changes.push_back({Change::kPriority, targeted, delegate, nullptr, priority, false});
        return;
    }
    if (Handler* h = find(targeted, delegate)) {
        h->priority = priority;
        sortHandlers(listFor(targeted));
    }
}

void TouchDispatcher::removeAllDelegates()
{
    if (m_dispatching) {
        for (Handler* h : m_targeted) remove(true, h->targeted);
        for (Handler* h : m_standard) remove(false, h->standard);
        return;
    }
    std::vector<Handler*> doomed;
    doomed.swap(m_targeted);
    doomed.insert(doomed.end(), m_standard.begin(), m_standard.end());
    m_standard.clear();
    for (Handler* h : doomed) destroy(h);
}

void TouchDispatcher::sortHandlers(std::vector<Handler*>& list)
{
    // Lower priority first; of equal priorities the later registration first.
    std::stable_sort(list.begin(), list.end(), [](const Handler* a, const Handler* b) {
        if (a->priority != b->priority) return a->priority < b->priority;
        // order is unique, so no two handlers tie. With A (priority 0, order 0), B (0, 1) and C
        // (-1, 2) the list becomes C, B, A.
        return a->order > b->order;
    });
}

void TouchDispatcher::applyChanges()
{
    // Only reached when no dispatch runs, so every change goes straight through.
    std::vector<Change> changes;
    // Replayed in the order they were made: a handler removed and added again within one dispatch
    // returns as a new one, with a new order and no claims.
    changes.swap(m_changes);
    for (Change& c : changes) {
        switch (c.kind) {
        case Change::kAdd:
            add(c.targeted, c.delegate, c.object, c.priority, c.swallows);
            break;
        case Change::kRemove:
            remove(c.targeted, c.delegate);
            break;
        case Change::kPriority:
            changePriority(c.targeted, c.delegate, c.priority);
            break;
        }
        safeRelease(c.object);
    }
}

// ---- dispatch ------------------------------------------------------------------------

std::vector<Touch*> TouchDispatcher::activeTouches() const { return m_touches; }

void TouchDispatcher::resetTouches()
{
    // Claims go with the touches, or a later touch that reuses an id would count as already
    // claimed.
    for (Handler* h : m_targeted) h->claims.clear();
    for (Touch* t : m_touches) t->release();
    m_touches.clear();
}

void TouchDispatcher::handleTouches(Phase phase, int n, const int ids[], const Point locations[], const Point inView[])
{
    if (n <= 0) return;
    // A touch that was already down when blocking began still gets its position updated and is
    // still dropped on its end, but no handler hears of it.
    const bool blocked = !m_dispatchEvents || Director::getInstance()->isTransitionRunning();
    // A touch that begins while blocked is never tracked, so its later phases go nowhere.
    if (blocked && phase == kBegan) return;

    std::vector<Touch*> local;
    // A handler may feed in another event while this one is under way. The nested call then uses
    // its own vector, since the outer loop is still reading m_eventTouches.
    std::vector<Touch*>& event = m_dispatching ? local : m_eventTouches;
    event.clear();
    for (int i = 0; i < n; ++i) {
        // m_touches is kept in ascending id order. With ids 1 and 4 held, id 3 finds the place of
        // 4 and is inserted there, giving 1, 3, 4.
        auto it = std::lower_bound(m_touches.begin(), m_touches.end(), ids[i],
                                   [](const Touch* t, int id) { return t->getID() < id; });
        const bool known = it != m_touches.end() && (*it)->getID() == ids[i];
        if (phase == kBegan) {
            // A second began for a held id and touches beyond kMaxTouches are dropped; the latter
            // have no entry, so their later phases are ignored too.
            if (known || m_touches.size() >= kMaxTouches) continue;
            auto* touch = new Touch(ids[i]);
            touch->setTouchInfo(locations[i], inView[i], true);
            m_touches.insert(it, touch);
            event.push_back(touch);
        } else if (known) {
            (*it)->setTouchInfo(locations[i], inView[i], false);
            event.push_back(*it);
        }
    }
    if (event.empty()) return;
    std::sort(event.begin(), event.end(), [](const Touch* a, const Touch* b) { return a->getID() < b->getID(); });
    if (!blocked) dispatch(phase, event);

    // Released only after dispatch, so the touches are valid during the callbacks; a handler that
    // keeps one longer must retain it.
    if (phase == kEnded || phase == kCancelled) {
        for (Touch* t : event) {
            // Claims of handlers removed or silenced meanwhile go with the touch.
            for (Handler* h : m_targeted) h->dropClaim(t->getID());
            m_touches.erase(std::find(m_touches.begin(), m_touches.end(), t));
            t->release();
        }
    }
}

void TouchDispatcher::dispatch(Phase phase, std::vector<Touch*>& touches)
{
    ++m_dispatching;
    std::vector<Touch*> local;
    std::vector<Touch*>& unclaimed = m_dispatching > 1 ? local : m_standardSet;
    // A copy, because swallowing erases from it while the loop below walks touches.
    unclaimed = touches;

    // The lists only change when the outermost dispatch ends, so indexes stay valid.
    if (!m_targeted.empty()) {
        for (Touch* touch : touches) {
            const int id = touch->getID();
            for (size_t i = 0; i < m_targeted.size(); ++i) {
                Handler* h = m_targeted[i];
                if (h->dead) continue;
                bool claimed = false;
                switch (phase) {
                case kBegan:
                    // The handler may remove itself inside the call. It is then dead but not yet
                    // deleted, and neither claims nor swallows the touch.
                    if (h->targeted->ccTouchBegan(touch) && !h->dead) {
                        h->claims.push_back(id);
                        claimed = true;
                    }
                    break;
                case kMoved:
                    if ((claimed = h->hasClaim(id))) h->targeted->ccTouchMoved(touch);
                    break;
                case kEnded:
                    if ((claimed = h->hasClaim(id))) {
                        h->dropClaim(id);
                        h->targeted->ccTouchEnded(touch);
                    }
                    break;
                case kCancelled:
                    if ((claimed = h->hasClaim(id))) {
                        h->dropClaim(id);
                        h->targeted->ccTouchCancelled(touch);
                    }
                    break;
                }
                // If A swallows and B comes after it, a touch claimed by A does not reach B or the
                // standard handlers. Without swallows the touch goes on to later handlers and
                // stays in the standard set.
                if (claimed && h->swallows) {
                    unclaimed.erase(std::find(unclaimed.begin(), unclaimed.end(), touch));
                    break;
                }
            }
        }
    }

    if (!unclaimed.empty()) {
        for (size_t i = 0; i < m_standard.size(); ++i) {
            Handler* h = m_standard[i];
            if (h->dead) continue;
            switch (phase) {
            case kBegan: h->standard->ccTouchesBegan(unclaimed); break;
            case kMoved: h->standard->ccTouchesMoved(unclaimed); break;
            case kEnded: h->standard->ccTouchesEnded(unclaimed); break;
            case kCancelled: h->standard->ccTouchesCancelled(unclaimed); break;
            }
        }
    }

    if (--m_dispatching == 0) applyChanges();
}

void TouchDispatcher::pixelsToTouches(Phase phase, int n, const int ids[], const float xs[], const float ys[])
{
    // Checked before the vectors are sized: a negative n would turn into a huge size_t.
    if (n <= 0) return;
    GLView* view = Director::getInstance()->getOpenGLView();
    std::vector<Point> locations(static_cast<size_t>(n)), inView(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        inView[i] = Point(xs[i], ys[i]);
        // Without a view the pixel position also serves as the location, with y still pointing
        // down.
        locations[i] = view ? view->convertToGL(inView[i]) : inView[i];
    }
    handleTouches(phase, n, ids, locations.data(), inView.data());
}

void TouchDispatcher::handleTouchesBegin(int n, const int ids[], const float xs[], const float ys[])
{
    pixelsToTouches(kBegan, n, ids, xs, ys);
}

void TouchDispatcher::handleTouchesMove(int n, const int ids[], const float xs[], const float ys[])
{
    pixelsToTouches(kMoved, n, ids, xs, ys);
}

void TouchDispatcher::handleTouchesEnd(int n, const int ids[], const float xs[], const float ys[])
{
    pixelsToTouches(kEnded, n, ids, xs, ys);
}

void TouchDispatcher::handleTouchesCancel(int n, const int ids[], const float xs[], const float ys[])
{
    pixelsToTouches(kCancelled, n, ids, xs, ys);
}

}  // namespace engine
