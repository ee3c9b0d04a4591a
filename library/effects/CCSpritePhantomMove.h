#pragma once
// A trail of fading copies (phantoms) behind a moving sprite: one phantom each time the
// sprite has travelled phantomDistance (at most one an update), fading out with an ease-out
// over `duration`. Phantoms and their actions are pooled.

#include "engine/base/Geometry.h"
#include "engine/nodes/Node.h"
#include "library/pools/OneClassPool.h"

namespace engine {
class Array;
class Sprite;
class SpriteBatchNode;
}  // namespace engine

namespace tavishe {

class CCSpritePhantomMove : public engine::Node {
public:
    // Empty sprites.
    class SpritePool : public OneClassPool {
    public:
        engine::Object* allocate() override;
    };
    // Ease-out actions without an inner action yet.
    class ActionPool : public OneClassPool {
    public:
        engine::Object* allocate() override;
    };

    // Null when init fails.
    static CCSpritePhantomMove* create(engine::Sprite* mainSprite);
    CCSpritePhantomMove() = default;
    ~CCSpritePhantomMove() override;
    virtual bool init(engine::Sprite* mainSprite);

    void update(float dt) override;

    virtual float getDuration() const { return m_duration; }
    virtual void setDuration(float duration) { m_duration = duration; }
    // The batch node the phantoms are drawn by; a child of this node.
    virtual engine::SpriteBatchNode* getRender() const { return m_render; }
    virtual void setRender(engine::SpriteBatchNode* render) { m_render = render; }
    virtual engine::Sprite* getMainSprite() const { return m_mainSprite.get(); }
    virtual void setMainSprite(engine::Sprite* sprite);
    virtual float getPhantomDistance() const { return m_phantomDistance; }
    virtual void setPhantomDistance(float distance) { m_phantomDistance = distance; }
    virtual bool getEnable() const { return m_enable; }
    // Off: the moved distance is still consumed, but no phantom is made.
    virtual void setEnable(bool enable) { m_enable = enable; }
    virtual bool isCreate() const { return m_movedDistance > m_phantomDistance; }
    virtual float getMoveDistance(engine::Sprite* sprite, const engine::Point& lastPosition);

    float getMovedDistance() const { return m_movedDistance; }
    unsigned getPhantomCount() const;

protected:
    void makePhantom();

    SpritePool* m_spritePool = nullptr;
    ActionPool* m_actionPool = nullptr;
    engine::Array* m_runningActions = nullptr;
    engine::Array* m_finishedActions = nullptr;
    engine::Array* m_spentPhantoms = nullptr;
    engine::Point m_lastPosition;
    float m_movedDistance = 0;
    float m_duration = 0.5f;
    engine::SpriteBatchNode* m_render = nullptr;  // a child
    engine::Ref<engine::Sprite> m_mainSprite;
    float m_phantomDistance = 0;
    bool m_enable = true;
};

// The same, measured by the main sprite's world position (for sprites whose parents move).
// The first update only takes the position, and so does any update while it was (0, 0).
class CCSpritePhantomWorldMove : public CCSpritePhantomMove {
public:
    static CCSpritePhantomWorldMove* create(engine::Sprite* mainSprite);
    bool init(engine::Sprite* mainSprite) override;
    void update(float dt) override;
    float getMoveDistance(engine::Sprite* sprite, const engine::Point& ignored) override;

protected:
    engine::Point m_lastWorldPosition;
};

}  // namespace tavishe
