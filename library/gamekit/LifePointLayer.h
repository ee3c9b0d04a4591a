#pragma once
// A row of life-point icons of one texture; the first `life` of them (from the left or from
// the right) are shown.

#include "engine/sprites/SpriteBatchNode.h"

namespace engine {
class Array;
}

namespace tavishe {

class LifePointLayer : public engine::SpriteBatchNode {
public:
    // count icons of the texture's rect, origin + (i * (rect width + spacing), 0), added to
    // batchNode; life = maximum = count.
    static LifePointLayer* create(engine::SpriteBatchNode* batchNode, const engine::Rect& rect, int count,
                                  const engine::Point& origin, float spacing);
    LifePointLayer() = default;
    virtual bool initWithBatchNode(engine::SpriteBatchNode* batchNode, const engine::Rect& rect, int count,
                                   const engine::Point& origin, float spacing);

    // At least 0; a life above the maximum raises the maximum.
    void setLife(int life);
    // One more, up to the maximum.
    void addLife();
    // One less, down to 0.
    void decreaseLife();
    int currentLife() const { return m_life; }
    int getMaxLife() const { return m_max; }

    engine::Array* getSprites() const { return m_sprites.get(); }
    void setSprites(engine::Array* sprites);
    bool getIsLeftToRight() const { return m_isLeftToRight; }
    void setIsLeftToRight(bool leftToRight);

    void updateVisiblity();

protected:
    engine::Ref<engine::Array> m_sprites;
    bool m_isLeftToRight = true;
    int m_life = 0;
    int m_max = 0;
    float m_spacing = 0;
};

}  // namespace tavishe
