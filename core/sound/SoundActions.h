#pragma once
// Instant actions that play or stop an effect when they run. Each holds its effect.

#include "engine/actions/ActionInstant.h"

class Effect;

class CCPlayEffect : public engine::ActionInstant {
public:
    static CCPlayEffect* create(Effect* effect, bool loop);
    bool init(Effect* effect, bool loop);
    ~CCPlayEffect() override;

    void update(float t) override;
    CCPlayEffect* copy() override;

private:
    Effect* m_effect = nullptr;
    bool m_loop = false;
};

class CCStopEffect : public engine::ActionInstant {
public:
    static CCStopEffect* create(Effect* effect);
    bool init(Effect* effect);
    ~CCStopEffect() override;

    void update(float t) override;
    CCStopEffect* copy() override;

private:
    Effect* m_effect = nullptr;
};
