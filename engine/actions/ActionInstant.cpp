/*
 * Implements actions that take effect in one go, on the target node or through a callback. When
 * stepped directly, an action fires once through update() and then counts as done; a composite
 * such as Sequence calls update() itself and never step(). The update() methods ignore their
 * progress value, so any call fires the effect, even one with 0, and the caller has to prevent
 * repeats. Callback actions retain what they need for the call and share one update() that goes
 * through the virtual execute().
 */
#include "engine/actions/ActionInstant.h"

#include "engine/nodes/Node.h"

namespace engine {

// ---- ActionInstant ----------------------------------------------------------------------

void ActionInstant::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    // Clearing the flag lets the same object fire again when it is started anew, as Repeat does
    // with its inner action.
    m_done = false;
}

void ActionInstant::step(float)
{
    update(1);
    m_done = true;
}

// ---- visibility ---------------------------------------------------------------------------

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float)
{
    // m_target is null before the start and after stop(), so a stray update then changes nothing.
    if (m_target) m_target->setVisible(true);
}
// Copies are returned retained and not autoreleased; the caller must release them.
Show* Show::copy() { return new Show(); }
ActionInstant* Show::reverse() { return Hide::create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float)
{
    if (m_target) m_target->setVisible(false);
}
Hide* Hide::copy() { return new Hide(); }
ActionInstant* Hide::reverse() { return Show::create(); }

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
void ToggleVisibility::update(float)
{
    // Two updates cancel out, so this action depends most on being fired exactly once.
    if (m_target) m_target->setVisible(!m_target->isVisible());
}
ToggleVisibility* ToggleVisibility::copy() { return new ToggleVisibility(); }
ToggleVisibility* ToggleVisibility::reverse() { return ToggleVisibility::create(); }

// ---- RemoveSelf, Place --------------------------------------------------------------------

RemoveSelf* RemoveSelf::create(bool cleanup)
{
    return createAutoreleased<RemoveSelf>(&RemoveSelf::init, cleanup);
}

bool RemoveSelf::init(bool cleanup)
{
    m_cleanup = cleanup;
    return true;
}

void RemoveSelf::update(float)
{
    // m_cleanup is passed on as given, and copy() and reverse() carry it along.
    if (m_target) m_target->removeFromParentAndCleanup(m_cleanup);
}

RemoveSelf* RemoveSelf::copy()
{
    auto* a = new RemoveSelf();
    a->init(m_cleanup);
    return a;
}

// A removal cannot be undone here, so its reverse is the same removal again.
RemoveSelf* RemoveSelf::reverse() { return RemoveSelf::create(m_cleanup); }

Place* Place::create(const Point& position)
{
    return createAutoreleased<Place>(&Place::initWithPosition, position);
}

bool Place::initWithPosition(const Point& position)
{
    m_position = position;
    return true;
}

void Place::update(float)
{
    if (m_target) m_target->setPosition(m_position);
}

// Place defines no reverse and inherits the null one, so a Sequence or Spawn containing a Place
// cannot be reversed either.
Place* Place::copy()
{
    auto* a = new Place();
    a->initWithPosition(m_position);
    return a;
}

// ---- call actions -----------------------------------------------------------------------

CallFunc* CallFunc::create(Object* target, SelCall selector)
{
    // initWithTarget takes only the target here, so the selector is set separately inside the
    // lambda. The subclasses pass theirs through their own overloads.
    return createAutoreleased<CallFunc>([&](CallFunc* a) {
        const bool ok = a->initWithTarget(target);
        a->m_callFunc = selector;
        return ok;
    });
}

CallFunc::~CallFunc() { safeRelease(m_callbackTarget); }

// A null target is accepted; execute() then simply does nothing.
bool CallFunc::initWithTarget(Object* target)
{
    setTargetCallback(target);
    return true;
}

void CallFunc::setTargetCallback(Object* target) { assignRetained(m_callbackTarget, target); }

// Calls go through locals: GCC 12's vptr sanitizer miscompiles `(member->*memberFn)(...)`.
void CallFunc::execute()
{
    Object* target = m_callbackTarget;
    SelCall fn = m_callFunc;
    if (target && fn) (target->*fn)();
}

// execute() is virtual, so CallFuncN and CallFuncO need no update() of their own.
void CallFunc::update(float) { execute(); }

CallFunc* CallFunc::copy()
{
    auto* a = new CallFunc();
    // The copy shares the callback target and holds its own reference, so either action may die
    // first.
    a->initWithTarget(m_callbackTarget);
    a->m_callFunc = m_callFunc;
    return a;
}

// A call is its own reverse; copy() is virtual, so the subclasses come along.
CallFunc* CallFunc::reverse() { return autoreleased(copy()); }

CallFuncN* CallFuncN::create(Object* target, SelCallN selector)
{
    return createAutoreleased<CallFuncN>(&CallFuncN::initWithTarget, target, selector);
}

bool CallFuncN::initWithTarget(Object* target, SelCallN selector)
{
    CallFunc::initWithTarget(target);
    m_callFuncN = selector;
    return true;
}

void CallFuncN::execute()
{
    Object* target = m_callbackTarget;
    SelCallN fn = m_callFuncN;
    // The node is null when execute() is called by hand before the action starts, and the callback
    // receives that null.
    Node* node = m_target;
    if (target && fn) (target->*fn)(node);
}

CallFuncN* CallFuncN::copy()
{
    auto* a = new CallFuncN();
    a->initWithTarget(m_callbackTarget, m_callFuncN);
    return a;
}

CallFuncO* CallFuncO::create(Object* target, SelCallO selector, Object* object)
{
    return createAutoreleased<CallFuncO>(&CallFuncO::initWithTarget, target, selector, object);
}

// Only the object is released here; the base destructor releases the callback target.
CallFuncO::~CallFuncO() { safeRelease(m_object); }

bool CallFuncO::initWithTarget(Object* target, SelCallO selector, Object* object)
{
    CallFunc::initWithTarget(target);
    m_callFuncO = selector;
    setObject(object);
    return true;
}

void CallFuncO::setObject(Object* object) { assignRetained(m_object, object); }

void CallFuncO::execute()
{
    Object* target = m_callbackTarget;
    SelCallO fn = m_callFuncO;
    Object* object = m_object;
    if (target && fn) (target->*fn)(object);
}

CallFuncO* CallFuncO::copy()
{
    auto* a = new CallFuncO();
    // The object is shared with the copy, not duplicated.
    a->initWithTarget(m_callbackTarget, m_callFuncO, m_object);
    return a;
}

}  // namespace engine
