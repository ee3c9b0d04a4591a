#pragma once
// A layer that pauses or resumes the schedules and actions of a subtree, leaving chosen nodes
// running (their children still pause).

#include "engine/nodes/Layer.h"

namespace engine {
class Array;
}

namespace tavishe {

class PausableLayer : public engine::Layer {
public:
    static PausableLayer* create();
    ~PausableLayer() override;
    bool init() override;

    // Null-terminated exclusions; nothing for a null node.
    void pauseAllChildren(engine::Node* node, engine::Node* excluded, ...);
    void pauseAllChildren(engine::Node* node);
    // This layer's subtree.
    void pauseAllChildren();
    void pauseAll();
    void resumeAllChildren(engine::Node* node, engine::Node* excluded, ...);
    void resumeAllChildren(engine::Node* node);
    void resumeAllChildren();
    void resumeAll();

protected:
    engine::Array* m_excluded = nullptr;  // the exclusions of one call
};

}  // namespace tavishe
