#pragma once
// An interval action that blurs a sprite's picture on the CPU, from one radius to another.
// On its first start it puts a blurrable copy of the sprite's texture on the sprite; the last
// blur stays when it ends.

#include "engine/actions/ActionInterval.h"

namespace engine {
class Texture;
}  // namespace engine

class MutableTexture2D;

class GaussianBlur : public engine::ActionInterval {
public:
    // The end radius comes before the start radius.
    static GaussianBlur* create(float duration, int endRadius, int startRadius);
    GaussianBlur() = default;
    bool initWithDuration(float duration, int endRadius, int startRadius);

    // The target must be a sprite.
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    void stop() override;
    GaussianBlur* copy() override;

    MutableTexture2D* getBlurTexture() const { return m_blurTexture.get(); }
    int getCurrentRadius() const { return m_currentRadius; }

private:
    int m_startRadius = 0;
    int m_endRadius = 0;
    int m_currentRadius = -1;
    engine::Ref<MutableTexture2D> m_blurTexture;
    engine::Ref<engine::Texture> m_previousTexture;
};
