/*
 * Passes pausing and resuming on to two shared helpers, one for a whole subtree and one that
 * honours exclusions; their last argument selects pause (true) or resume (false). The overloads
 * without a node start from this layer.
 */
#include "library/gamekit/PausableLayer.h"

#include <cstdarg>

#include "engine/base/Array.h"
#include "library/pools/Pausable.h"

namespace tavishe {

PausableLayer* PausableLayer::create()
{
    return engine::createAutoreleased<PausableLayer>(&PausableLayer::init);
}

PausableLayer::~PausableLayer() { engine::safeRelease(m_excluded); }

bool PausableLayer::init()
{
    if (!engine::Layer::init()) return false;
    // Created once and reused by later calls; the check keeps a repeated init from leaking the
    // array that the destructor releases.
    if (!m_excluded) m_excluded = new engine::Array();
    return true;
}

void PausableLayer::pauseAllChildren(engine::Node* node, engine::Node* excluded, ...)
{
    // The variable arguments begin after the first exclusion, so that one is handed over
    // separately.
    va_list args;
    va_start(args, excluded);
    detail::setSubtreePausedExcept(node, m_excluded, excluded, args, true);
    va_end(args);
}

void PausableLayer::pauseAllChildren(engine::Node* node) { detail::setSubtreePaused(node, nullptr, true); }

void PausableLayer::pauseAllChildren() { pauseAllChildren(this); }

void PausableLayer::pauseAll() { pauseAllChildren(this); }

void PausableLayer::resumeAllChildren(engine::Node* node, engine::Node* excluded, ...)
{
    va_list args;
    va_start(args, excluded);
    detail::setSubtreePausedExcept(node, m_excluded, excluded, args, false);
    va_end(args);
}

void PausableLayer::resumeAllChildren(engine::Node* node) { detail::setSubtreePaused(node, nullptr, false); }

void PausableLayer::resumeAllChildren() { resumeAllChildren(this); }

void PausableLayer::resumeAll() { resumeAllChildren(this); }

}  // namespace tavishe
