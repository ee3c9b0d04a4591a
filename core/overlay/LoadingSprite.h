#pragma once
// The animated loading cat with its caption, used by the overlay's indicator and by screens
// that wait on their own.

#include "engine/sprites/Sprite.h"

class LoadingSprite : public engine::Sprite {
public:
    static LoadingSprite* create();

    // Cascading colour and opacity, and the caption child (tag 0, anchored at (0, 1)).
    bool init() override;
    // Starts the animations.
    void onEnter() override;

    void startAnimation();
    void stopAnimation();

    static constexpr int kCaptionTag = 0;
    static constexpr int kCatAnimationTag = 2;
    static constexpr int kCaptionAnimationTag = 1;
    static constexpr int kCaptionStickyTag = 0;
};
