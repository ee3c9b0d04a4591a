#pragma once
// Resizes a node's content from one size to another and moves its children with it, so they
// keep their positions relative to the node's size.

#include "engine/actions/ActionInterval.h"
#include "engine/base/Geometry.h"

class ResizeAction : public engine::ActionInterval {
public:
    // The end size comes before the start size.
    static ResizeAction* create(float duration, const engine::Size& endSize, const engine::Size& startSize);
    bool initWithDuration(float duration, const engine::Size& endSize, const engine::Size& startSize);

    void update(float t) override;
    void startWithTarget(engine::Node* target) override;
    void stop() override;
    ResizeAction* copy() override;

private:
    engine::Size m_endSize;
    engine::Size m_startSize;
};
