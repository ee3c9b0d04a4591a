/*
 * Moves nodes by small steps for endless scrolling, in two separate ways. The layer shifts its
 * children on each update, collects those whose scroll is over in m_finished, and calls their
 * handler only after the walk, from scrollEnd(). The sprites instead add up the distance given to
 * their own scrollX() and scrollY() and jump by the wrap distance when the sum exceeds it. The
 * layer's walk sets the children's positions directly and does not call those sprite methods, so
 * it does not advance their sums.
 */
#include "library/pools/ScrollGameLayer.h"

#include <cmath>

#include "engine/base/Array.h"
#include "engine/director/Director.h"

namespace tavishe {

namespace {

// Picks the one-string form of an init the sprite classes overload.
template <class T>
T* make(bool (T::*init)(const std::string&), const std::string& arg)
{
    return engine::createAutoreleased<T>(init, arg);
}

// The window in design points, taken once.
const engine::Rect& windowRect()
{
    // Built on the first call, so the director must know its window size by then; a later change
    // of size is not seen here.
    static const engine::Rect rect(engine::Point(0, 0), engine::Director::getInstance()->getWinSize());
    return rect;
}

}  // namespace

// ---- layer -------------------------------------------------------------------------------

ScrollGameLayer* ScrollGameLayer::create()
{
    return engine::createAutoreleased<ScrollGameLayer>(&ScrollGameLayer::init);
}

ScrollGameLayer::~ScrollGameLayer() { engine::safeRelease(m_finished); }

void ScrollGameLayer::update(float dt)
{
    // Each axis is a full pass with its own scrollEnd(), even at zero velocity. A child for which
    // isScrollFinished() is still true after the x pass is reported again by the y pass, unless
    // its handler moved it or took it out.
    scrollX(getScrollVelocityX() * dt);
    scrollY(getScrollVelocityY() * dt);
}

void ScrollGameLayer::scrollX(float dx)
{
    // Indexed: a handler that takes a child out must not break the walk.
    const engine::Array* children = static_cast<const engine::Node*>(this)->getChildren();
    for (unsigned i = 0; children && i < children->count(); ++i) {
        auto* child = static_cast<engine::Node*>(children->objectAtIndex(i));
        if (!dynamic_cast<InterfaceDontMove*>(child)) scrollXNode(child, dx);
    }
    scrollEnd();
}

void ScrollGameLayer::scrollXNode(engine::Node* node, float dx)
{
    if (!node) return;
    node->setPositionX(node->getPositionX() + dx);
    // Tested after the move and only collected here, because the caller is still walking the
    // children. A node passed in directly, outside scrollX(), waits in the list until the next
    // scrollEnd().
    if (isScrollFinished(node)) {
        if (!m_finished) m_finished = new engine::Array();
        m_finished->addObject(node);
    }
}

void ScrollGameLayer::scrollY(float dy)
{
    const engine::Array* children = static_cast<const engine::Node*>(this)->getChildren();
    for (unsigned i = 0; children && i < children->count(); ++i) {
        auto* child = static_cast<engine::Node*>(children->objectAtIndex(i));
        if (!dynamic_cast<InterfaceDontMove*>(child)) scrollYNode(child, dy);
    }
    scrollEnd();
}

void ScrollGameLayer::scrollYNode(engine::Node* node, float dy)
{
    if (!node) return;
    node->setPositionY(node->getPositionY() + dy);
    if (isScrollFinished(node)) {
        if (!m_finished) m_finished = new engine::Array();
        m_finished->addObject(node);
    }
}

void ScrollGameLayer::scrollEnd()
{
    if (!m_finished || m_finished->empty()) return;
    // The list keeps each node alive while its handler runs; handlers may finish more.
    for (unsigned i = 0; i < m_finished->count(); ++i)
        scrollFinished(static_cast<engine::Node*>(m_finished->objectAtIndex(i)));
    // Emptied only after the whole loop, which drops the references and lets the next pass start
    // with no old entries.
    m_finished->removeAllObjects();
}

// ---- wrapping sprites --------------------------------------------------------------------

CCAutoTurnbackSprite* CCAutoTurnbackSprite::create()
{
    return engine::createAutoreleased<CCAutoTurnbackSprite>(&CCAutoTurnbackSprite::init);
}

CCAutoTurnbackSprite* CCAutoTurnbackSprite::create(const std::string& file)
{
    return make<CCAutoTurnbackSprite>(&CCAutoTurnbackSprite::initWithFile, file);
}

CCAutoTurnbackSprite* CCAutoTurnbackSprite::createWithSpriteFrameName(const std::string& name)
{
    return make<CCAutoTurnbackSprite>(&CCAutoTurnbackSprite::initWithSpriteFrameName, name);
}

void CCAutoTurnbackSprite::scrollX(float dx)
{
    setPositionX(getPositionX() + dx);
    if (m_turnbackPixelsX > 0) {
        m_scrollDeltaX += std::fabs(dx);
        // With a wrap of 100, a sum of 98 and dx -5, the sum becomes 103, the sprite jumps by +100
        // and 3 is carried over, so no distance is lost. A sum of exactly 100 does not jump yet,
        // and one call jumps at most once.
        if (m_scrollDeltaX > m_turnbackPixelsX) {
            setPositionX(getPositionX() + m_turnbackPixelsX);
            m_scrollDeltaX -= m_turnbackPixelsX;
        }
    }
}

void CCAutoTurnbackSprite::scrollY(float dy)
{
    setPositionY(getPositionY() + dy);
    if (m_turnbackPixelsY > 0) {
        m_scrollDeltaY += std::fabs(dy);
        if (m_scrollDeltaY > m_turnbackPixelsY) {
            setPositionY(getPositionY() + m_turnbackPixelsY);
            m_scrollDeltaY -= m_turnbackPixelsY;
        }
    }
}

void CCAutoTurnbackSprite::setPosition(const engine::Point& position)
{
    engine::Sprite::setPosition(position);
    engine::Node* parent = getParent();
    // Without a parent there is no world position to test, so the visibility stays as it was.
    if (!parent) return;
    engine::Rect box = boundingBox();
    // Only the origin is taken to world space; the width and height stay as boundingBox() gave
    // them, so the test assumes ancestors that neither scale nor rotate.
    box.origin = parent->convertToWorldSpace(box.origin);
    const bool onScreen = box.intersectsRect(windowRect());
    // This overrides a visibility set by hand: a sprite hidden by its owner shows again at the
    // next setPosition() that lands in the window.
    if (onScreen != isVisible()) setVisible(onScreen);
}

CCAutoTurnbackSpriteExt* CCAutoTurnbackSpriteExt::create()
{
    return engine::createAutoreleased<CCAutoTurnbackSpriteExt>(&CCAutoTurnbackSpriteExt::init);
}

CCAutoTurnbackSpriteExt* CCAutoTurnbackSpriteExt::create(const std::string& file)
{
    return make<CCAutoTurnbackSpriteExt>(&CCAutoTurnbackSpriteExt::initWithFile, file);
}

CCAutoTurnbackSpriteExt* CCAutoTurnbackSpriteExt::createWithSpriteFrameName(const std::string& name)
{
    return make<CCAutoTurnbackSpriteExt>(&CCAutoTurnbackSpriteExt::initWithSpriteFrameName, name);
}

void CCAutoTurnbackSpriteExt::scrollX(float dx)
{
    setPositionX(getPositionX() + dx);
    if (m_turnbackPixelsX > 0) {
        m_scrollDeltaX += dx;
        if (std::fabs(m_scrollDeltaX) > m_turnbackPixelsX) {
            // The jump takes the sign of the sum and is subtracted. With a wrap of 100, a sum of
            // -98 and dx -5, the sum is -103, t is -100, the sprite moves by +100 and -3 is left.
            // Steps in opposite directions cancel out, unlike in the base class.
            const float t = std::copysign(m_turnbackPixelsX, m_scrollDeltaX);
            setPositionX(getPositionX() - t);
            m_scrollDeltaX -= t;
        }
    }
}

void CCAutoTurnbackSpriteExt::scrollY(float dy)
{
    setPositionY(getPositionY() + dy);
    if (m_turnbackPixelsY > 0) {
        m_scrollDeltaY += dy;
        if (std::fabs(m_scrollDeltaY) > m_turnbackPixelsY) {
            const float t = std::copysign(m_turnbackPixelsY, m_scrollDeltaY);
            setPositionY(getPositionY() - t);
            m_scrollDeltaY -= t;
        }
    }
}

}  // namespace tavishe
