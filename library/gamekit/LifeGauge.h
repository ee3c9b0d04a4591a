#pragma once
// A life bar drawn by a bar progress timer, with animated changes and listeners.

#include "engine/progress/ProgressTimer.h"

namespace engine {
class Array;
}

namespace tavishe {

class LifeGauge : public engine::ProgressTimer {
public:
    // Which way the bar fills.
    enum ProgressDirection {
        kProgressDirectionUp = 0,     // from the bottom
        kProgressDirectionDown = 1,   // from the top
        kProgressDirectionRight = 2,  // from the left
        kProgressDirectionLeft = 3,   // from the right
    };
    // Tag of the running change.
    static constexpr int kLifeActionTag = 9999;

    class LifeAddDelegate : public engine::Object {
    public:
        virtual void lifeChanged(float oldLife, float newLife) = 0;
    };

    static LifeGauge* create(engine::Sprite* sprite, int direction, float maxLife, float life);
    LifeGauge() = default;
    ~LifeGauge() override;
    virtual bool initWithSprite(engine::Sprite* sprite, int direction, float maxLife, float life);

    // Sets the bar and the life it stands for; listeners hear of it.
    virtual void setPercentage(float percent);
    // Other values change nothing.
    virtual void setDirection(int direction);
    virtual void setMaxLife(float value);
    virtual float getMaxLife() const { return m_maxLife; }
    // Life clamped to 0..maximum; animated, the bar moves over duration x |change| / maximum.
    virtual void addLife(float delta, bool animated);
    virtual void setLife(float value, bool animated);
    // Seconds a change of the whole bar takes (default 0.5).
    virtual void setDuration(float seconds) { m_duration = seconds; }
    virtual float currentLife() const { return m_life; }
    // Retained.
    virtual void addLifeAddDelegate(LifeAddDelegate* delegate);

    float getDuration() const { return m_duration; }
    int getDirection() const { return m_direction; }

    void setColor(const engine::Color3B& color) override;
    const engine::Color3B& getColor() const override;

protected:
    float m_duration = 0.5f;
    float m_maxLife = 0;
    int m_direction = kProgressDirectionUp;
    float m_life = 0;
    engine::Array* m_delegates = nullptr;
};

}  // namespace tavishe
