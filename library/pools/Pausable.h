#pragma once
// Mixed into a node class: pauses or resumes the schedules and actions of a whole subtree,
// leaving chosen nodes running (their children still pause).

#include <cstdarg>

#include "engine/base/Object.h"

namespace engine {
class Array;
class Node;
}  // namespace engine

namespace tavishe {

class Pausable {
public:
    Pausable() = default;
    Pausable(const Pausable&) = delete;
    Pausable& operator=(const Pausable&) = delete;
    virtual ~Pausable();

    // The node and every descendant, except the excluded nodes themselves; the exclusions
    // are a null-terminated list. Nothing for a null node.
    void pauseAllChildren(engine::Node* node, engine::Node* excluded, ...);
    void pauseAllChildren(engine::Node* node);
    // The node this is mixed into.
    void pauseAll();
    void resumeAllChildren(engine::Node* node, engine::Node* excluded, ...);
    void resumeAllChildren(engine::Node* node);
    void resumeAll();

protected:
    // Holds the excluded nodes during one call; made at first use.
    engine::Array* m_excluded = nullptr;
};

namespace detail {
// The walk shared with the pausing layer: pause (or resume) the node unless excluded, then
// its children the same way.
void setSubtreePaused(engine::Node* node, const engine::Array* excluded, bool pause);
// The same, excluding the null-terminated list that starts at first and goes on in args;
// scratch holds the list during the call and is made at first use.
void setSubtreePausedExcept(engine::Node* node, engine::Array*& scratch, engine::Node* first, va_list args,
                            bool pause);
}  // namespace detail

}  // namespace tavishe
