#pragma once
// The base of every modal popup: a layer that starts hidden, plays a caller-supplied show
// animation, swallows every touch its own buttons do not take, and plays a caller-supplied
// dismiss animation. It decides nothing itself: buttons, the back key, touches and each
// phase of its animations are reported to one delegate.
//
// Show and dismiss sequences of several popups can go through one process-wide queue,
// SimplePopupActionManager, which starts them strictly one at a time.

#include "engine/base/Array.h"
#include "engine/nodes/Layer.h"

namespace engine {
class Action;
class FiniteTimeAction;
class Menu;
class MenuItem;
class Touch;
}  // namespace engine

namespace tavishe {

class SimplePopup;
class SimplePopupActionManager;

// Touch priority of a popup: one step more urgent than the engine's default menus (-128).
constexpr int kSimplePopupTouchPriority = -129;
// Action tags of the two sequences.
constexpr int kSimplePopupShowActionTag = 0;
constexpr int kSimplePopupDismissActionTag = 1;

class SimplePopupDelegate {
public:
    virtual ~SimplePopupDelegate() = default;
    // A button whose selector is the popup's menu() was activated; item is the sender.
    virtual void onSimplePopupMenuTouched(SimplePopup*, engine::MenuItem*) {}
    // Start of a show sequence; the show animation's duration (0 without one).
    virtual void onSimplePopupShow(SimplePopup*, float) {}
    // End of a show sequence, before the menu and the back key are switched on.
    virtual void onSimplePopupShowFinished(SimplePopup*) {}
    virtual void onSimplePopupDismiss(SimplePopup*, float) {}
    // End of a dismiss sequence: the popup is hidden, its back key and touches still on.
    virtual void onSimplePopupDismissFinished(SimplePopup*) {}
    virtual void onSimplePopupKeyBackClicked(SimplePopup*) {}
    // Every touch that begins while the popup is registered; the popup swallows it.
    virtual void onSimplePopupTouchBegan(SimplePopup*, engine::Touch*) {}
};

class SimplePopup : public engine::Layer {
public:
    static SimplePopup* create();
    SimplePopup() = default;
    // Takes the popup's entries out of the shared queue: a queued entry never outlives its popup.
    ~SimplePopup() override;

    // Hidden, touch priority -129. Subclasses call it first from their own init.
    bool init() override;
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch) override;
    void keyBackClicked() override;

    // The animation's duration, or 0 (refused, or no animation). Refused while showing.
    virtual float show(engine::FiniteTimeAction* action, bool queued);
    // Refused only while a dismiss sequence runs on the popup; one waiting in the queue
    // does not count.
    virtual float dismiss(engine::FiniteTimeAction* action, bool queued);
    // Object call-function targets: the object is the action to queue.
    void showForCallFunc(engine::Object* sender);
    void dismissForCallFunc(engine::Object* sender);

    // The selector of the popup's buttons.
    virtual void menu(engine::Object* sender);

    virtual SimplePopupDelegate* getDelegate() const { return m_delegate; }
    virtual void setDelegate(SimplePopupDelegate* delegate) { m_delegate = delegate; }

    // The phase steps the sequences call; the object is the boxed duration.
    virtual void showStart(engine::Object* boxedDuration);
    virtual void dismissStart(engine::Object* boxedDuration);
    virtual void showFinished();
    virtual void dismissFinished();

    virtual bool getIsShowing() const { return m_isShowing; }
    virtual bool getIsShowActionRunning() const { return m_isShowActionRunning; }
    virtual bool getIsDismissActionRunning() const { return m_isDismissActionRunning; }
    // The button menu the subclass added as a child; not owned.
    virtual engine::Menu* getMenu() const { return m_menu; }
    virtual void setMenu(engine::Menu* menu) { m_menu = menu; }
    // The shared queue as it stood at the last show or dismiss call.
    virtual SimplePopupActionManager* getSimplePopupActionManager() const { return m_simplePopupActionManager; }

private:
    engine::Action* buildSequence(engine::FiniteTimeAction* action, bool forShow, float duration);
    void enqueueOrRun(engine::Action* sequence, bool queued);
    void registerSwallowingTouch();
    void unregisterTouchFacet();

    SimplePopupDelegate* m_delegate = nullptr;  // not retained
    bool m_isShowing = false;
    bool m_isShowActionRunning = false;
    bool m_isDismissActionRunning = false;
    engine::Menu* m_menu = nullptr;  // a child; not retained
    SimplePopupActionManager* m_simplePopupActionManager = nullptr;
};

// The process-wide first-in-first-out queue of popup actions. Made by the first queued
// show or dismiss, never destroyed. At most one transition per frame: the next entry starts
// on the frame after the previous one was found done, and an entry whose popup has left the
// running scene is dropped at its turn without running.
class SimplePopupActionManager : public engine::Object {
public:
    // Made on first request.
    static SimplePopupActionManager* getInstance();
    // Null while no queue exists.
    static SimplePopupActionManager* getInstanceIfExists();

    SimplePopupActionManager() = default;
    ~SimplePopupActionManager() override;

    // Appends; the action's target must already be set. Null is ignored.
    void addAction(engine::Action* action);
    // Targets the action at the popup first (a pause between two popups, say).
    void addAction(engine::Action* action, SimplePopup* popup);
    // Removes every queued action of the popup, stopping it when it is the current one.
    void stopAllActionForPopup(SimplePopup* popup);

    engine::Action* getCurrentAction() const { return m_currentAction; }
    // The current action when it belongs to the popup, else null.
    engine::Action* getCurrentActionForPopup(SimplePopup* popup) const;
    unsigned queuedCount() const { return m_queue ? m_queue->count() : 0; }

    // The per-frame step, scheduled while the queue has entries.
    void update(float dt) override;

    // Destroys the shared queue with its entries, so the next test starts without one.
    static void purgeForTests();

private:
    engine::Array* m_queue = nullptr;            // retains the actions; made on the first addition
    engine::Action* m_currentAction = nullptr;  // an element of the queue
};

}  // namespace tavishe
