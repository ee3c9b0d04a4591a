/*
 * Walks a node tree depth first and pauses or resumes each node that is not on an exclusion list.
 * The variadic methods gather their list into m_excluded and then share one walk with the plain
 * ones. Pausing and resuming differ only in a flag.
 */
#include "library/pools/Pausable.h"

#include <cstdarg>

#include "engine/base/Array.h"
#include "engine/nodes/Node.h"

namespace tavishe {

namespace detail {

void setSubtreePaused(engine::Node* node, const engine::Array* excluded, bool pause)
{
    if (!node) return;
    if (!excluded || !excluded->containsObject(node)) {
        if (pause) node->pauseSchedulerAndActions();
        else node->resumeSchedulerAndActions();
    }
    const engine::Array* children = static_cast<const engine::Node*>(node)->getChildren();
    if (!children) return;
    for (engine::Object* child : *children) setSubtreePaused(static_cast<engine::Node*>(child), excluded, pause);
}

void setSubtreePausedExcept(engine::Node* node, engine::Array*& scratch, engine::Node* first, va_list args,
                            bool pause)
{
    if (!node) return;
    // The array stays in the caller's member for later calls. The null that ends the list also
    // ends the loop below; without it va_arg would read past the arguments.
    if (!scratch) scratch = new engine::Array();
    scratch->removeAllObjects();
    for (engine::Node* n = first; n; n = va_arg(args, engine::Node*)) scratch->addObject(n);
    setSubtreePaused(node, scratch, pause);
    // The array holds references to its entries, so leaving them in would keep the nodes alive
    // after the call.
    scratch->removeAllObjects();
}

}  // namespace detail

Pausable::~Pausable() { engine::safeRelease(m_excluded); }

void Pausable::pauseAllChildren(engine::Node* node, engine::Node* excluded, ...)
{
    va_list args;
    va_start(args, excluded);
    detail::setSubtreePausedExcept(node, m_excluded, excluded, args, true);
    va_end(args);
}

void Pausable::pauseAllChildren(engine::Node* node) { detail::setSubtreePaused(node, nullptr, true); }

// Pausable is not a Node, so the cast goes across to the node part of the same object. Without one
// it gives null and nothing is paused.
void Pausable::pauseAll() { pauseAllChildren(dynamic_cast<engine::Node*>(this)); }

void Pausable::resumeAllChildren(engine::Node* node, engine::Node* excluded, ...)
{
    va_list args;
    va_start(args, excluded);
    detail::setSubtreePausedExcept(node, m_excluded, excluded, args, false);
    va_end(args);
}

void Pausable::resumeAllChildren(engine::Node* node) { detail::setSubtreePaused(node, nullptr, false); }

void Pausable::resumeAll() { resumeAllChildren(dynamic_cast<engine::Node*>(this)); }

}  // namespace tavishe
