/*
 * Shows and dismisses a modal popup layer. show() and dismiss() wrap the given action between a
 * start and a finish callback, then run the sequence at once or put it in the queue of
 * SimplePopupActionManager, which plays one entry at a time across all popups that use it.
 * Visibility, flags and touch registration change in those callbacks, so a queued popup stays as
 * it is until its turn. The delegate is told of each stage, and may let go of the popup while
 * being told.
 */
#include "library/popup/SimplePopup.h"

#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/ResettableState.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/scheduler/Scheduler.h"

using namespace engine;

namespace tavishe {

namespace {
SimplePopupActionManager* g_sharedManager = nullptr;

// Null, or an object that is not a Float, counts as 0.
float unboxDuration(Object* boxed)
{
    auto* f = dynamic_cast<Float*>(boxed);
    return f ? f->getValue() : 0;
}

// An action belongs to the node it targets, or, once stopped, to its original target.
Node* ownerOf(const Action* action)
{
    return action->getTarget() ? action->getTarget() : action->getOriginalTarget();
}
}  // namespace

// ---- SimplePopup -------------------------------------------------------------------------

SimplePopup* SimplePopup::create()
{
    return createAutoreleased<SimplePopup>(&SimplePopup::init);
}

SimplePopup::~SimplePopup()
{
    // Uses the pointer rather than getInstance(), so that destroying a popup does not create a
    // manager. Entries that name this popup as their target must be gone before it is.
    if (g_sharedManager) g_sharedManager->stopAllActionForPopup(this);
}

bool SimplePopup::init()
{
    if (!Layer::init()) return false;
    setVisible(false);
    setTouchPriority(kSimplePopupTouchPriority);
    return true;
}

void SimplePopup::onEnter()
{
    Layer::onEnter();
    // Back in the scene (a pushed scene was popped) while shown or closing: still modal.
    if (m_isShowing || m_isDismissActionRunning) registerSwallowingTouch();
}

void SimplePopup::onExit()
{
    Layer::onExit();
    // The flags are left alone, which lets onEnter() take the touches again if the popup was
    // showing or closing.
    unregisterTouchFacet();
}

void SimplePopup::registerSwallowingTouch()
{
    TouchDispatcher* td = Director::getInstance()->getTouchDispatcher();
    // showStart() and onEnter() can both come here for the same popup. Removing first keeps a
    // single registration and applies the current priority.
    td->removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    td->addTargetedDelegate(this, getTouchPriority(), true);
}

void SimplePopup::unregisterTouchFacet()
{
    Director::getInstance()->getTouchDispatcher()->removeDelegate(static_cast<TargetedTouchDelegate*>(this));
}

bool SimplePopup::ccTouchBegan(Touch* touch)
{
    // The delegate may drop the last outside reference, so self keeps the popup alive until the
    // method returns. The other methods that call the delegate begin the same way.
    Ref<SimplePopup> self(this);
    if (m_delegate) m_delegate->onSimplePopupTouchBegan(this, touch);
    // Claimed even without a delegate: together with the swallowing registration this keeps
    // touches from the layers below.
    return true;
}

void SimplePopup::keyBackClicked()
{
    Ref<SimplePopup> self(this);
    if (m_delegate) m_delegate->onSimplePopupKeyBackClicked(this);
}

void SimplePopup::menu(Object* sender)
{
    Ref<SimplePopup> self(this);
    if (m_delegate) m_delegate->onSimplePopupMenuTouched(this, dynamic_cast<MenuItem*>(sender));
}

Action* SimplePopup::buildSequence(FiniteTimeAction* action, bool forShow, float duration)
{
    // The duration travels boxed because CallFuncO passes an Object to its method; showStart() and
    // dismissStart() unbox it for the delegate.
    FiniteTimeAction* start =
        CallFuncO::create(this, forShow ? sel(&SimplePopup::showStart) : sel(&SimplePopup::dismissStart),
                          Float::create(duration));
    // Without an action a zero delay fills the middle, so both callbacks still run.
    FiniteTimeAction* body = action ? action : DelayTime::create(0);
    FiniteTimeAction* finish =
        CallFunc::create(this, forShow ? sel(&SimplePopup::showFinished) : sel(&SimplePopup::dismissFinished));
    Sequence* sequence = Sequence::create(start, body, finish);
    // dismiss() looks for this tag to tell that a dismissal is already running.
    if (sequence) sequence->setTag(forShow ? kSimplePopupShowActionTag : kSimplePopupDismissActionTag);
    return sequence;
}

void SimplePopup::enqueueOrRun(Action* sequence, bool queued)
{
    if (sequence) {
        if (queued) {
            SimplePopupActionManager* manager = SimplePopupActionManager::getInstance();
            // A waiting entry has not been started on any node, so its popup is written in here;
            // the manager finds an entry's owner by these two fields.
            sequence->setTarget(this);
            sequence->setOriginalTarget(this);
            manager->addAction(sequence);
        } else {
            runAction(sequence);
        }
    }
    m_simplePopupActionManager = SimplePopupActionManager::getInstanceIfExists();
}

float SimplePopup::show(FiniteTimeAction* action, bool queued)
{
    // The flag is set by showStart(), not here, so a show still waiting in the queue does not
    // count as showing.
    if (m_isShowing) return 0;
    const float duration = action ? action->getDuration() : 0;
    // Off from the request on, so that the buttons do not react while the popup waits or moves;
    // showFinished() turns the menu on again.
    if (m_menu) m_menu->setEnabled(false);
    enqueueOrRun(buildSequence(action, true, duration), queued);
    return duration;
}

float SimplePopup::dismiss(FiniteTimeAction* action, bool queued)
{
    if (getActionByTag(kSimplePopupDismissActionTag)) return 0;
    const float duration = action ? action->getDuration() : 0;
    // Stays off after the dismissal too, until a later showFinished().
    if (m_menu) m_menu->setEnabled(false);
    enqueueOrRun(buildSequence(action, false, duration), queued);
    return duration;
}

void SimplePopup::showForCallFunc(Object* sender) { show(dynamic_cast<FiniteTimeAction*>(sender), true); }

void SimplePopup::dismissForCallFunc(Object* sender) { dismiss(dynamic_cast<FiniteTimeAction*>(sender), true); }

void SimplePopup::showStart(Object* boxedDuration)
{
    Ref<SimplePopup> self(this);
    setVisible(true);
    m_isDismissActionRunning = false;
    m_isShowActionRunning = true;
    m_isShowing = true;
    registerSwallowingTouch();
    if (m_delegate) m_delegate->onSimplePopupShow(this, unboxDuration(boxedDuration));
}

void SimplePopup::showFinished()
{
    Ref<SimplePopup> self(this);
    if (m_delegate) m_delegate->onSimplePopupShowFinished(this);
    if (m_menu) m_menu->setEnabled(true);
    setKeypadEnabled(true);
    m_isShowActionRunning = false;
}

void SimplePopup::dismissStart(Object* boxedDuration)
{
    Ref<SimplePopup> self(this);
    m_isShowActionRunning = false;
    m_isShowing = false;
    m_isDismissActionRunning = true;
    if (m_delegate) m_delegate->onSimplePopupDismiss(this, unboxDuration(boxedDuration));
}

void SimplePopup::dismissFinished()
{
    Ref<SimplePopup> self(this);
    setVisible(false);
    if (m_delegate) m_delegate->onSimplePopupDismissFinished(this);
    setKeypadEnabled(false);
    // Touches are held through the whole closing action and the delegate call, so the popup stays
    // modal until this point.
    unregisterTouchFacet();
    m_isDismissActionRunning = false;
}

// ---- SimplePopupActionManager ------------------------------------------------------------

SimplePopupActionManager* SimplePopupActionManager::getInstance()
{
    if (!g_sharedManager) g_sharedManager = new SimplePopupActionManager();
    return g_sharedManager;
}

SimplePopupActionManager* SimplePopupActionManager::getInstanceIfExists() { return g_sharedManager; }

SimplePopupActionManager::~SimplePopupActionManager()
{
    // Popups freed with the queue below must not come back to a dying manager.
    if (g_sharedManager == this) g_sharedManager = nullptr;
    Director::getInstance()->getScheduler()->unscheduleUpdateForTarget(this);
    safeRelease(m_queue);
}

void SimplePopupActionManager::addAction(Action* action)
{
    if (!action) return;
    if (!m_queue) m_queue = new Array();
    // The update runs only while there is work: the first entry starts it, and update() stops it
    // when it finds the queue empty.
    if (m_queue->empty()) Director::getInstance()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
    m_queue->addObject(action);
}

void SimplePopupActionManager::addAction(Action* action, SimplePopup* popup)
{
    if (!action || !popup) return;
    action->setTarget(popup);
    action->setOriginalTarget(popup);
    addAction(action);
}

void SimplePopupActionManager::stopAllActionForPopup(SimplePopup* popup)
{
    if (!popup || !m_queue || m_queue->empty()) return;
    // Held here until the queue is consistent again: dropping an entry can free its popup,
    // whose destructor comes back into this manager.
    std::vector<Ref<Action>> doomed;
    for (Object* o : *m_queue) {
        auto* action = static_cast<Action*>(o);
        if (ownerOf(action) == popup) doomed.emplace_back(action);
    }
    for (const Ref<Action>& action : doomed) {
        if (action.get() == m_currentAction) {
            // Cleared so that update() no longer looks at this entry and can start the next one.
            // An action without a target has already been stopped.
            m_currentAction = nullptr;
            if (action->getTarget()) action->stop();
        }
        m_queue->removeObject(action.get());
    }
}

Action* SimplePopupActionManager::getCurrentActionForPopup(SimplePopup* popup) const
{
    if (!popup || !m_currentAction || !m_queue || m_queue->empty()) return nullptr;
    return ownerOf(m_currentAction) == popup ? m_currentAction : nullptr;
}

void SimplePopupActionManager::update(float)
{
    // Released last, for the same reason as in stopAllActionForPopup.
    Ref<Action> dropped;
    // The running entry stays at the front of the queue until it is over, and one call either
    // retires an entry or starts one. With A and B queued, the first update starts A, a later one
    // removes it when done, and the one after that starts B.
    if (m_currentAction) {
        Node* owner = ownerOf(m_currentAction);
        // A popup that has left the scene ends its turn as well; its action might never be done
        // and would hold up every entry behind it.
        if (m_currentAction->isDone() || (owner && !owner->isRunning())) {
            dropped = m_currentAction;
            m_currentAction = nullptr;
            m_queue->removeObject(dropped.get());
        }
    } else if (m_queue && !m_queue->empty()) {
        auto* head = static_cast<Action*>(m_queue->firstObject());
        Node* owner = ownerOf(head);
        if (owner && owner->isRunning()) {
            m_currentAction = head;
            // The owner's own action manager steps the action; this class only decides when it
            // begins.
            owner->getActionManager()->addAction(head, owner, false);
        } else {
            // Its popup left the scene before its turn: it never runs.
            dropped = head;
            m_queue->removeObject(head);
        }
    }
    if (!m_queue || m_queue->empty()) Director::getInstance()->getScheduler()->unscheduleUpdateForTarget(this);
}

void SimplePopupActionManager::purgeForTests()
{
    SimplePopupActionManager* manager = g_sharedManager;
    if (!manager) return;
    // A plain pointer to an entry that is about to leave the queue.
    manager->m_currentAction = nullptr;
    if (manager->m_queue) {
        // A copy first: releasing an entry can free a popup that comes back here.
        Ref<Array> entries(Array::createWithArray(manager->m_queue));
        // A popup freed from here on finds an empty queue, or no manager at all, and its
        // destructor has nothing to remove.
        manager->m_queue->removeAllObjects();
    }
    // Gives up the reference from getInstance(). When it is the last one, the destructor clears
    // g_sharedManager and the next getInstance() starts afresh.
    manager->release();
}

namespace {
// A queue left by one test would hold the next test's popups back.
const engine::ResettableState resetBetweenTests(engine::ResettableState::kCaches,
                                                [] { SimplePopupActionManager::purgeForTests(); });
}  // namespace

}  // namespace tavishe
