/*
 * Lays out a row of equal icons and shows as many of them as there are life points. The icons
 * become children of the batch node passed in, while this object keeps its own array of them to
 * switch them on and off. Every change of life, sprite list or direction ends in updateVisiblity,
 * which works out each icon again from the counters.
 */
#include "library/gamekit/LifePointLayer.h"

#include <algorithm>

#include "engine/base/Array.h"
#include "engine/sprites/Sprite.h"

namespace tavishe {

LifePointLayer* LifePointLayer::create(engine::SpriteBatchNode* batchNode, const engine::Rect& rect, int count,
                                       const engine::Point& origin, float spacing)
{
    return engine::createAutoreleased<LifePointLayer>(&LifePointLayer::initWithBatchNode,
                                                      batchNode, rect, count, origin, spacing);
}

bool LifePointLayer::initWithBatchNode(engine::SpriteBatchNode* batchNode, const engine::Rect& rect, int count,
                                       const engine::Point& origin, float spacing)
{
    if (!batchNode || !batchNode->getTexture()) return false;
    // A negative count becomes 0 here; cast to unsigned below, it would turn into a huge capacity.
    count = std::max(count, 0);
    if (!engine::SpriteBatchNode::initWithTexture(batchNode->getTexture(), static_cast<unsigned>(count))) return false;
    m_life = m_max = count;
    m_spacing = spacing;
    m_sprites = engine::adoptRef(new engine::Array());
    float lastX = 0;
    for (int i = 0; i < count; ++i) {
        engine::Sprite* s = engine::Sprite::createWithTexture(batchNode->getTexture(), rect);
        if (!s) return false;
        lastX = origin.x + i * rect.size.width + i * spacing;
        s->setPosition(engine::Point(lastX, origin.y));
        batchNode->addChild(s);
        m_sprites->addObject(s);
    }
    // The width reaches from x = 0 to one icon width past the last position: origin 10, width 20,
    // spacing 5 and 3 icons give lastX 60 and a width of 80.
    setContentSize(engine::Size(count > 0 ? lastX + rect.size.width : 0, rect.size.height));
    updateVisiblity();
    return true;
}

void LifePointLayer::setLife(int life)
{
    m_life = std::max(life, 0);
    // Raising the maximum adds no icons; it only lets addLife climb back to the new value.
    if (m_life > m_max) m_max = m_life;
    updateVisiblity();
}

void LifePointLayer::addLife()
{
    if (m_life < m_max) ++m_life;
    updateVisiblity();
}

void LifePointLayer::decreaseLife()
{
    if (m_life > 0) --m_life;
    updateVisiblity();
}

void LifePointLayer::setSprites(engine::Array* sprites)
{
    m_sprites = sprites;
    updateVisiblity();
}

void LifePointLayer::setIsLeftToRight(bool leftToRight)
{
    m_isLeftToRight = leftToRight;
    updateVisiblity();
}

void LifePointLayer::updateVisiblity()
{
    if (!m_sprites) return;
    const int n = static_cast<int>(m_sprites->count());
    for (int i = 0; i < n; ++i) {
        auto* s = dynamic_cast<engine::Node*>(m_sprites->objectAtIndex(static_cast<unsigned>(i)));
        // With 5 icons and 2 lives, indexes 0 and 1 show from the left, 3 and 4 from the right. A
        // life above the icon count shows them all either way.
        if (s) s->setVisible(m_isLeftToRight ? i < m_life : i >= n - m_life);
    }
}

}  // namespace tavishe
