/*
 * Lays a colour over a node by clipping a colour layer to the node's shape: init makes the source
 * the stencil of a clipper and the layer that clipper's child. The geometry setters write to the
 * layer first, pass some values on to the source, then copy the layer's state back into this node.
 * Those copies only feed the getters, because this node's own transform is the identity. Colour
 * and opacity calls go straight to the layer.
 */
#include "library/render/CCColorFilterSprite.h"

#include "engine/nodes/Layer.h"
#include "engine/sprites/Sprite.h"
#include "library/render/CCClippingNodeExt.h"

using namespace engine;

namespace tavishe {

CCColorFilterSprite* CCColorFilterSprite::create(Node* node, const Color4B& colour)
{
    return createAutoreleased<CCColorFilterSprite>(&CCColorFilterSprite::init, node, colour);
}

CCColorFilterSprite* CCColorFilterSprite::create(Texture* texture, const Rect& rect, const Color4B& colour)
{
    Sprite* sprite = Sprite::createWithTexture(texture, rect);
    // A sprite that could not be made gives null here, before any filter node is allocated.
    return sprite ? create(sprite, colour) : nullptr;
}

// Builds the clipper and layer first, then places both. A null source fails at once; the source is
// held by a Ref because the getters and setters keep using it.
bool CCColorFilterSprite::init(Node* node, const Color4B& colour)
{
    if (!node || !Node::init()) return false;
    m_sourceNode = node;

    m_clipper = CCClippingNodeExt::create();
    if (!m_clipper) return false;
    // Selects the clipper's visitClearing path, which clears its own stencil bit before the source
    // is drawn into it.
    m_clipper->setClear(true);
    m_clipper->setInverted(false);
    m_clipper->setAlphaThreshold(0.01f);
    m_clipper->setStencil(node);
    addChild(m_clipper, 0, kClipperTag);

    // The source's scale goes into the layer's size, not the layer's scale: a sprite with a 100 by
    // 40 texture rect and scales 2 and 1 gets a layer of 200 by 40.
    Size size = node->getContentSize();
    if (auto* sprite = dynamic_cast<Sprite*>(node)) size = sprite->getTextureRect().size;
    size.width *= node->getScaleX();
    size.height *= node->getScaleY();
    m_colorLayer = LayerColor::create(colour, size.width, size.height);
    // The layer must honour its anchor point, or the source's anchor set below would not shift it.
    m_colorLayer->ignoreAnchorPointForPosition(false);
    m_clipper->addChild(m_colorLayer);

    // These two come last because both setters return early while there is no layer. They also
    // make the first copy into this node's fields.
    setAnchorPoint(node->getAnchorPoint());
    setPosition(node->getPosition());
    return true;
}

// Writes the fields directly: going through this class's setters would send the values to the
// layer again and call back here.
void CCColorFilterSprite::syncFromLayer()
{
    m_position = m_colorLayer->getPosition();
    m_anchorPoint = m_colorLayer->getAnchorPoint();
    m_anchorPointInPoints = m_colorLayer->getAnchorPointInPoints();
    m_contentSize = m_colorLayer->getContentSize();
    m_scaleX = m_colorLayer->getScaleX();
    m_scaleY = m_colorLayer->getScaleY();
    m_skewX = m_colorLayer->getSkewX();
    m_skewY = m_colorLayer->getSkewY();
}

// With the mirrored fields applied here as well, a layer at (50, 20) would be drawn at (100, 40).
AffineTransform CCColorFilterSprite::nodeToParentTransform() { return AffineTransform::identity(); }

// ---- geometry ------------------------------------------------------------------------------

void CCColorFilterSprite::setAnchorPoint(const Point& anchor)
{
    // Calls that arrive before init has made the layer are dropped, here and in the other geometry
    // setters.
    if (!m_colorLayer) return;
    m_colorLayer->setAnchorPoint(anchor);
    m_sourceNode->setAnchorPoint(anchor);
    syncFromLayer();
}

void CCColorFilterSprite::setPosition(const Point& p)
{
    if (!m_colorLayer) return;
    m_colorLayer->setPosition(p);
    m_sourceNode->setPosition(p);
    syncFromLayer();
}

void CCColorFilterSprite::setPositionX(float x)
{
    if (!m_colorLayer) return;
    m_colorLayer->setPositionX(x);
    syncFromLayer();
}

void CCColorFilterSprite::setPositionY(float y)
{
    if (!m_colorLayer) return;
    m_colorLayer->setPositionY(y);
    syncFromLayer();
}

void CCColorFilterSprite::setScale(float s)
{
    if (!m_colorLayer) return;
    m_colorLayer->setScale(s);
    // The source takes the value read back from the layer, so the two scales agree even if the
    // layer adjusts what it is given.
    m_sourceNode->setScale(m_colorLayer->getScale());
    syncFromLayer();
}

void CCColorFilterSprite::setScaleX(float sx)
{
    if (!m_colorLayer) return;
    m_colorLayer->setScaleX(sx);
    m_sourceNode->setScaleX(m_colorLayer->getScaleX());
    syncFromLayer();
}

void CCColorFilterSprite::setScaleY(float sy)
{
    if (!m_colorLayer) return;
    m_colorLayer->setScaleY(sy);
    m_sourceNode->setScaleY(m_colorLayer->getScaleY());
    syncFromLayer();
}

void CCColorFilterSprite::setSkewX(float degrees)
{
    if (!m_colorLayer) return;
    m_colorLayer->setSkewX(degrees);
    syncFromLayer();
}

void CCColorFilterSprite::setSkewY(float degrees)
{
    if (!m_colorLayer) return;
    m_colorLayer->setSkewY(degrees);
    syncFromLayer();
}

// ---- colour and opacity --------------------------------------------------------------------

void CCColorFilterSprite::setColor(const Color3B& color) { m_colorLayer->setColor(color); }
// From here on the calls reach the layer without a null check, so they need a node whose init has
// succeeded.
const Color3B& CCColorFilterSprite::getColor() const { return m_colorLayer->getColor(); }
const Color3B& CCColorFilterSprite::getDisplayedColor() const { return m_colorLayer->getDisplayedColor(); }
void CCColorFilterSprite::setOpacity(uint8_t opacity) { m_colorLayer->setOpacity(opacity); }
uint8_t CCColorFilterSprite::getOpacity() const { return m_colorLayer->getOpacity(); }
uint8_t CCColorFilterSprite::getDisplayedOpacity() const { return m_colorLayer->getDisplayedOpacity(); }
void CCColorFilterSprite::setOpacityModifyRGB(bool value) { m_colorLayer->setOpacityModifyRGB(value); }
bool CCColorFilterSprite::isOpacityModifyRGB() const { return m_colorLayer->isOpacityModifyRGB(); }
void CCColorFilterSprite::setCascadeColorEnabled(bool enabled) { m_colorLayer->setCascadeColorEnabled(enabled); }
bool CCColorFilterSprite::isCascadeColorEnabled() const { return m_colorLayer->isCascadeColorEnabled(); }
void CCColorFilterSprite::setCascadeOpacityEnabled(bool enabled) { m_colorLayer->setCascadeOpacityEnabled(enabled); }
bool CCColorFilterSprite::isCascadeOpacityEnabled() const { return m_colorLayer->isCascadeOpacityEnabled(); }
void CCColorFilterSprite::updateDisplayedColor(const Color3B& c) { m_colorLayer->updateDisplayedColor(c); }
void CCColorFilterSprite::updateDisplayedOpacity(uint8_t o) { m_colorLayer->updateDisplayedOpacity(o); }

}  // namespace tavishe
