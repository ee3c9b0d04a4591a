#pragma once
// An on-screen joystick: a background disc and a thumb that follows the tracked finger within
// the disc, with a velocity of -1..1 per axis.

#include "engine/nodes/Layer.h"

namespace engine {
class Sprite;
class SpriteFrame;
}  // namespace engine

namespace tavishe {

class ZorvJoystick : public engine::Layer {
public:
    // position is the lower-left corner of the joystick's square, in parent's space; the
    // sprites go to parent (the joystick itself when null). Null frames give empty sprites.
    static ZorvJoystick* create(const engine::Point& position, engine::SpriteFrame* backgroundFrame,
                                float backgroundRadius, engine::SpriteFrame* thumbFrame, float thumbRadius,
                                engine::Node* parent);
    virtual bool initWithFrames(const engine::Point& position, engine::SpriteFrame* backgroundFrame,
                                float backgroundRadius, engine::SpriteFrame* thumbFrame, float thumbRadius,
                                engine::Node* parent);

    // Released, still, thumb at the centre.
    void reset();

    void ccTouchesBegan(const engine::TouchSet& touches) override;
    void ccTouchesMoved(const engine::TouchSet& touches) override;
    void ccTouchesEnded(const engine::TouchSet& touches) override;
    void ccTouchesCancelled(const engine::TouchSet& touches) override;

    bool getIsPressed() const { return m_isPressed; }
    void setIsPressed(bool pressed) { m_isPressed = pressed; }
    engine::Sprite* getJoyStickThumb() const { return m_thumb; }
    engine::Sprite* getJoyStickBg() const { return m_background; }
    float getBgRadius() const { return m_bgRadius; }
    float getThumbRadius() const { return m_thumbRadius; }
    float getThumbDistance() const { return m_thumbDistance; }
    // Radians.
    float getThumbAngle() const { return m_thumbAngle; }
    const engine::Point& getCenter() const { return m_center; }
    const engine::Point& getVelocity() const { return m_velocity; }
    int getTrackedTouchId() const { return m_touchId; }

protected:
    // The touch in the space the sprites live in.
    engine::Point locationOf(engine::Touch* touch);
    void updateVelocity(const engine::Point& point);

    engine::Point m_center;
    bool m_isPressed = false;
    engine::Sprite* m_background = nullptr;  // children of the sprites' parent
    engine::Sprite* m_thumb = nullptr;
    engine::Node* m_spriteParent = nullptr;  // not retained: this or an ancestor-side node
    float m_bgRadius = 0;
    float m_thumbRadius = 0;
    int m_touchId = -1;
    engine::Point m_velocity;
    float m_thumbDistance = 0;
    float m_thumbAngle = 0;
};

}  // namespace tavishe
