#pragma once
// Draws itself and its children only inside its own box (0, 0)-(content size), through the GL
// scissor test. Inside an enclosing scissor clip it draws where both allow.

#include "engine/nodes/Node.h"

class ClippingNode : public engine::Node {
public:
    static ClippingNode* create();
    ClippingNode() = default;

    void visit() override;
};
