/*
 * Implements actions that store a colour plus a flag or a text with two numbers, and that register
 * with the director's scheduler for frame updates. The factories create the object and initialise
 * it through its own initWithColor. The outline registers during initialisation, the text only
 * when started on a target. Both destructors remove the registration, so the scheduler keeps no
 * entry for a destroyed action.
 */
#include "library/debug/CCDebugAction.h"

#include <climits>

#include "engine/director/Director.h"
#include "engine/draw/DrawNode.h"
#include "engine/scheduler/Scheduler.h"

namespace tavishe {

namespace {

engine::Scheduler* scheduler() { return engine::Director::getInstance()->getScheduler(); }

}  // namespace

// Cannot fail, which is why the derived versions ignore its result.
bool CCDebugAction::initWithColor(const engine::Color4F& color)
{
    m_color = color;
    return true;
}

// ---- outline -----------------------------------------------------------------------------

CCDebugRect* CCDebugRect::create(bool flag) { return createWithColor(engine::Color4F(1, 1, 1, 0.25f), flag); }

CCDebugRect* CCDebugRect::createWithColor(const engine::Color4F& color, bool flag)
{
    return engine::createAutoreleased<CCDebugRect>([&](CCDebugRect* a) { return a->initWithColor(color, flag); });
}

CCDebugRect::~CCDebugRect()
{
    scheduler()->unscheduleUpdateForTarget(this);
    if (m_drawNode) {
        // A parent could keep the draw node alive after this reference is gone, so its drawing is
        // cleared and it is detached first.
        m_drawNode->clear();
        m_drawNode->removeFromParent();
        m_drawNode = nullptr;
    }
}

bool CCDebugRect::initWithColor(const engine::Color4F& color, bool flag)
{
    CCDebugAction::initWithColor(color);
    m_flag = flag;
    // Initialising again keeps the existing draw node.
    if (!m_drawNode) {
        m_drawNode = engine::DrawNode::create();
    }
    scheduler()->scheduleUpdateForTarget(this, INT_MAX, false);
    // A missing draw node is the one failure reported; the registration made above is then left
    // for the destructor to remove.
    return m_drawNode != nullptr;
}

void CCDebugRect::startWithTarget(engine::Node* target)
{
    CCDebugAction::startWithTarget(target);
    // Starting again discards what was drawn for an earlier target.
    if (m_drawNode) m_drawNode->clear();
}

// ---- text --------------------------------------------------------------------------------

CCDebugString* CCDebugString::create(const std::string& text, float a, float b)
{
    return createWithColor(engine::Color4F(1, 1, 1, 1), text, a, b);
}

CCDebugString* CCDebugString::createWithColor(const engine::Color4F& color, const std::string& text, float a, float b)
{
    return engine::createAutoreleased<CCDebugString>(
        [&](CCDebugString* s) { return s->initWithColor(color, text, a, b); });
}

CCDebugString::~CCDebugString() { scheduler()->unscheduleUpdateForTarget(this); }

bool CCDebugString::initWithColor(const engine::Color4F& color, const std::string& text, float a, float b)
{
    CCDebugAction::initWithColor(color);
    m_text = text;
    m_a = a;
    m_b = b;
    return true;
}

void CCDebugString::startWithTarget(engine::Node* target)
{
    CCDebugAction::startWithTarget(target);
    // The same action may be started more than once; removing the old registration first leaves
    // just one.
    scheduler()->unscheduleUpdateForTarget(this);
    scheduler()->scheduleUpdateForTarget(this, INT_MAX, false);
}

}  // namespace tavishe
