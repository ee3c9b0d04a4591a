/*
 * Gives the base action its target bookkeeping and empty progress hooks for subclasses to
 * override.
 */
#include "engine/actions/Action.h"

namespace engine {

void Action::startWithTarget(Node* target)
{
    m_target = target;
    m_originalTarget = target;
}

void Action::stop() { m_target = nullptr; }

void Action::step(float) {}

void Action::update(float) {}

}  // namespace engine
