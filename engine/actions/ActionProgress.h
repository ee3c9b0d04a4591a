#pragma once
// Percentage actions on a progress timer. On any other target they do nothing.

#include "engine/actions/ActionInterval.h"

namespace engine {

class ProgressTimer;

// From the percentage at start to `percent`.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);
    bool initWithDuration(float duration, float percent);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ProgressTo* copy() override;

protected:
    ProgressTimer* m_timer = nullptr;  // the target seen as a progress timer
    float m_to = 0;
    float m_from = 0;
};

class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercent, float toPercent);
    bool initWithDuration(float duration, float fromPercent, float toPercent);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ProgressFromTo* copy() override;
    // From `to` back to `from`.
    ProgressFromTo* reverse() override;

protected:
    ProgressTimer* m_timer = nullptr;
    float m_from = 0;
    float m_to = 0;
};

}  // namespace engine
