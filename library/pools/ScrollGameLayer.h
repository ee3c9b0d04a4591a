#pragma once
// Endless scrolling: a layer that moves its children each frame by its velocities, and sprites
// that jump back by a set distance once they have scrolled that far.

#include <string>

#include "engine/nodes/Layer.h"
#include "engine/sprites/Sprite.h"

namespace engine {
class Array;
}

namespace tavishe {

// A child that implements this is never scrolled.
class InterfaceDontMove {
public:
    virtual ~InterfaceDontMove() = default;
};

class ScrollGameLayer : public engine::Layer {
public:
    static ScrollGameLayer* create();
    ScrollGameLayer() = default;
    ~ScrollGameLayer() override;

    // Scrolls by the velocities times dt (when the owner schedules it).
    void update(float dt) override;

    // Points per second; subclasses give them (0 here).
    virtual float getScrollVelocityX() { return 0; }
    virtual float getScrollVelocityY() { return 0; }
    // Subclasses decide when a child's scroll is over and what then happens.
    virtual bool isScrollFinished(engine::Node*) { return false; }
    virtual void scrollFinished(engine::Node*) {}
    // Every child that may move, then scrollEnd().
    virtual void scrollX(float dx);
    virtual void scrollXNode(engine::Node* node, float dx);
    virtual void scrollY(float dy);
    virtual void scrollYNode(engine::Node* node, float dy);
    // scrollFinished for every child that finished in this step, in order.
    virtual void scrollEnd();

protected:
    engine::Array* m_finished = nullptr;  // children whose scroll finished in this step
};

// Moves by dx and, with a wrap distance set, jumps forward by it once the distance scrolled
// (in either direction) exceeds it: made for scrolling towards negative x and y.
class CCAutoTurnbackSprite : public engine::Sprite {
public:
    static CCAutoTurnbackSprite* create();
    static CCAutoTurnbackSprite* create(const std::string& file);
    static CCAutoTurnbackSprite* createWithSpriteFrameName(const std::string& name);

    virtual void scrollX(float dx);
    virtual void scrollY(float dy);
    // Also shows the sprite while its box meets the window and hides it otherwise.
    void setPosition(const engine::Point& position) override;
    using engine::Node::setPosition;

    float getScrollDeltaX() const { return m_scrollDeltaX; }
    float getScrollDeltaY() const { return m_scrollDeltaY; }
    float getTurnbackPixelsX() const { return m_turnbackPixelsX; }
    void setTurnbackPixelsX(float v) { m_turnbackPixelsX = v; }
    float getTurnbackPixelsY() const { return m_turnbackPixelsY; }
    void setTurnbackPixelsY(float v) { m_turnbackPixelsY = v; }

protected:
    float m_scrollDeltaX = 0;
    float m_scrollDeltaY = 0;
    float m_turnbackPixelsX = 0;
    float m_turnbackPixelsY = 0;
};

// The same, wrapping in both directions: the signed distance scrolled decides the jump.
class CCAutoTurnbackSpriteExt : public CCAutoTurnbackSprite {
public:
    static CCAutoTurnbackSpriteExt* create();
    static CCAutoTurnbackSpriteExt* create(const std::string& file);
    static CCAutoTurnbackSpriteExt* createWithSpriteFrameName(const std::string& name);

    void scrollX(float dx) override;
    void scrollY(float dy) override;
};

}  // namespace tavishe
