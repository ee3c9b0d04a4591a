/*
 * Interpolates a node's content size linearly between two stored sizes and rescales its children's
 * positions in the same step. Each update works from the size the node has at that moment, not
 * from the start size, so the steps build on one another.
 */
#include "core/ui/ResizeAction.h"

#include "engine/base/Array.h"
#include "engine/nodes/Node.h"

using engine::Size;

ResizeAction* ResizeAction::create(float duration, const Size& endSize, const Size& startSize)
{
    return engine::createAutoreleased<ResizeAction>(&ResizeAction::initWithDuration, duration, endSize, startSize);
}

bool ResizeAction::initWithDuration(float duration, const Size& endSize, const Size& startSize)
{
    if (!ActionInterval::initWithDuration(duration)) return false;
    m_endSize = endSize;
    m_startSize = startSize;
    return true;
}

ResizeAction* ResizeAction::copy()
{
    // Made with new and not autoreleased, unlike the result of create(), so the caller owns the
    // copy.
    auto* action = new ResizeAction();
    action->initWithDuration(getDuration(), m_endSize, m_startSize);
    return action;
}

void ResizeAction::startWithTarget(engine::Node* target) { ActionInterval::startWithTarget(target); }
void ResizeAction::stop() { ActionInterval::stop(); }

void ResizeAction::update(float t)
{
    engine::Node* target = getTarget();
    if (!target) return;
    const Size size(m_startSize.width + (m_endSize.width - m_startSize.width) * t,
                    m_startSize.height + (m_endSize.height - m_startSize.height) * t);
    // Read before the node is resized, as the children are still placed for this size: at width
    // 100 a child at x 25 moves to 50 when the new width is 200.
    const Size current = target->getContentSize();
    if (const engine::Array* children = target->getChildren()) {
        for (engine::Object* o : *children) {
            auto* child = static_cast<engine::Node*>(o);
            engine::Point p = child->getPosition();
            // An axis of no extent gives no proportion to keep; its children stay.
            if (current.width != 0) p.x = p.x / current.width * size.width;
            if (current.height != 0) p.y = p.y / current.height * size.height;
            child->setPosition(p);
        }
    }
    target->setContentSize(size);
}
