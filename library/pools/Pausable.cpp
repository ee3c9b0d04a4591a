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

}  // namespace detail

namespace {

void collect(engine::Array* list, engine::Node* first, va_list args)
{
    for (engine::Node* n = first; n; n = va_arg(args, engine::Node*)) list->addObject(n);
}

}  // namespace

Pausable::~Pausable() { engine::safeRelease(m_excluded); }

void Pausable::pauseAllChildren(engine::Node* node, engine::Node* excluded, ...)
{
    if (!node) return;
    if (!m_excluded) m_excluded = new engine::Array();
    m_excluded->removeAllObjects();
    va_list args;
    va_start(args, excluded);
    collect(m_excluded, excluded, args);
    va_end(args);
    detail::setSubtreePaused(node, m_excluded, true);
    m_excluded->removeAllObjects();
}

void Pausable::pauseAllChildren(engine::Node* node) { detail::setSubtreePaused(node, nullptr, true); }

void Pausable::pauseAll() { pauseAllChildren(dynamic_cast<engine::Node*>(this)); }

void Pausable::resumeAllChildren(engine::Node* node, engine::Node* excluded, ...)
{
    if (!node) return;
    if (!m_excluded) m_excluded = new engine::Array();
    m_excluded->removeAllObjects();
    va_list args;
    va_start(args, excluded);
    collect(m_excluded, excluded, args);
    va_end(args);
    detail::setSubtreePaused(node, m_excluded, false);
    m_excluded->removeAllObjects();
}

void Pausable::resumeAllChildren(engine::Node* node) { detail::setSubtreePaused(node, nullptr, false); }

void Pausable::resumeAll() { resumeAllChildren(dynamic_cast<engine::Node*>(this)); }

}  // namespace tavishe
