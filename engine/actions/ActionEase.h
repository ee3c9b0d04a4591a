#pragma once
// Eases: wrap an interval action and hand it f(t) instead of t. f(0) = 0 and f(1) = 1 exactly.

#include "engine/actions/ActionInterval.h"

namespace engine {

// Duration is the inner action's. Re-initialisable in place: initWithAction releases the old one.
class ActionEase : public ActionInterval {
public:
    ActionEase() = default;
    ~ActionEase() override;
    bool initWithAction(ActionInterval* action);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return m_inner; }

    // The easing curve; identity here.
    virtual float ease(float t) const { return t; }

    ActionEase* copy() override { return nullptr; }
    ActionEase* reverse() override { return nullptr; }

protected:
    ActionInterval* m_inner = nullptr;
};

class EaseRateAction : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float rate);
    float getRate() const { return m_rate; }
    void setRate(float rate) { m_rate = rate; }

protected:
    float m_rate = 2;
};

// t^rate
class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    float ease(float t) const override;
    EaseIn* copy() override;
    EaseIn* reverse() override;  // EaseIn(reversed inner, 1 / rate)
};

// t^(1 / rate)
class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    float ease(float t) const override;
    EaseOut* copy() override;
    EaseOut* reverse() override;  // EaseOut(reversed inner, 1 / rate)
};

// 0.5 (2t)^rate below the middle, 1 - 0.5 (2 - 2t)^rate above.
class EaseInOut : public EaseRateAction {
public:
    static EaseInOut* create(ActionInterval* action, float rate);
    float ease(float t) const override;
    EaseInOut* copy() override;
    EaseInOut* reverse() override;
};

class EaseElastic : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float period = 0.3f);
    float getPeriod() const { return m_period; }
    void setPeriod(float period) { m_period = period; }

protected:
    float m_period = 0.3f;
};

// s = p / 4; -2^(10 (t - 1)) sin((t - 1 - s) 2π / p)
class EaseElasticIn : public EaseElastic {
public:
    static EaseElasticIn* create(ActionInterval* action, float period = 0.3f);
    float ease(float t) const override;
    EaseElasticIn* copy() override;
    ActionEase* reverse() override;  // EaseElasticOut, same period
};

// s = p / 4; 2^(-10 t) sin((t - s) 2π / p) + 1
class EaseElasticOut : public EaseElastic {
public:
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
    float ease(float t) const override;
    EaseElasticOut* copy() override;
    ActionEase* reverse() override;  // EaseElasticIn, same period
};

// 1 - cos(t π / 2)
class EaseSineIn : public ActionEase {
public:
    static EaseSineIn* create(ActionInterval* action);
    float ease(float t) const override;
    EaseSineIn* copy() override;
    ActionEase* reverse() override;  // EaseSineOut
};

// sin(t π / 2)
class EaseSineOut : public ActionEase {
public:
    static EaseSineOut* create(ActionInterval* action);
    float ease(float t) const override;
    EaseSineOut* copy() override;
    ActionEase* reverse() override;  // EaseSineIn
};

// -0.5 (cos(π t) - 1)
class EaseSineInOut : public ActionEase {
public:
    static EaseSineInOut* create(ActionInterval* action);
    float ease(float t) const override;
    EaseSineInOut* copy() override;
    EaseSineInOut* reverse() override;
};

}  // namespace engine
