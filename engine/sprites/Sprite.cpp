/*
 * Shows one rectangle of a texture as a single quad, drawn by the sprite itself unless it belongs
 * to a batch node. The initialisers lead to the three-argument initWithTexture, which resets the
 * picture state and then goes through setTexture and setTextureRect. Those fill the quad in parts:
 * texture coordinates, corner positions and colours each have their own update method, and a later
 * change reruns the parts it affects. While a batch node is set, a different texture and newly
 * added children that do not match the batch's texture are refused, and draw does nothing.
 */
#include "engine/sprites/Sprite.h"

#include <typeinfo>
#include <utility>

#include "engine/data/Log.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/ShaderCache.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

namespace engine {

Sprite* Sprite::create()
{
    return createAutoreleased<Sprite>(&Sprite::init);
}

Sprite* Sprite::create(const std::string& file)
{
    // initWithFile is overloaded, so its bare address would be ambiguous to template deduction.
    // The lambda selects the overload by its arguments, as do those below for initWithTexture.
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initWithFile(file); });
}

Sprite* Sprite::create(const std::string& file, const Rect& rect)
{
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initWithFile(file, rect); });
}

Sprite* Sprite::createWithTexture(Texture* texture)
{
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect)
{
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initWithTexture(texture, rect); });
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect, bool rotated)
{
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    return createAutoreleased<Sprite>(&Sprite::initWithSpriteFrame, frame);
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name)
{
    return createAutoreleased<Sprite>(&Sprite::initWithSpriteFrameName, name);
}

Sprite::Sprite() = default;

Sprite::~Sprite() { safeRelease(m_texture); }

bool Sprite::init() { return initWithTexture(nullptr, Rect(), false); }

bool Sprite::initWithTexture(Texture* texture)
{
    // The size is read from the texture, so null fails here, whereas the three-argument overload
    // accepts null and gives a sprite that draws nothing.
    if (!texture) return false;
    const Size size = texture->getContentSize();
    return initWithTexture(texture, Rect(0, 0, size.width, size.height));
}

bool Sprite::initWithTexture(Texture* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

// The batch link is cleared first because setTexture refuses any texture but the batch's while one
// is set.
bool Sprite::initWithTexture(Texture* texture, const Rect& rect, bool rotated)
{
    // Position, scale, rotation, tag, z, parent and children stay; the picture state resets.
    m_batchNode = nullptr;
    m_textureAtlas = nullptr;
    m_atlasIndex = kIndexNotInitialized;
    m_realColor = m_displayedColor = colors::white;
    m_realOpacity = m_displayedOpacity = 255;
    m_flipX = m_flipY = false;
    m_offsetPosition = Point();
    m_unflippedOffsetPositionFromCenter = Point();
    m_quad = QuadV3F_C4B_T2F();
    setAnchorPoint(Point(0.5f, 0.5f));
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor));

    setTexture(texture);  // also the default blend function and opacity-modifies-RGB
    // Has to follow setTexture, which computes coordinates from the rect held before; this call
    // stores the new rect and replaces them.
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame)
{
    if (!frame) return false;
    if (!initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated())) return false;
    // Init has reset the trim offset and taken the rect's size as the content size. This call then
    // applies the frame's own offset and untrimmed size, so it must come second.
    setDisplayFrame(frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& name)
{
    // A null lookup result turns into false in initWithSpriteFrame.
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->spriteFrameByName(name));
}

bool Sprite::initWithFile(const std::string& file)
{
    Texture* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) return false;
    const Size size = texture->getContentSize();
    return initWithTexture(texture, Rect(0, 0, size.width, size.height));
}

bool Sprite::initWithFile(const std::string& file, const Rect& rect)
{
    Texture* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) return false;
    return initWithTexture(texture, rect);
}

// ---- texture and rect -----------------------------------------------------------------

void Sprite::setTexture(Texture* texture)
{
    if (m_batchNode && texture != m_batchNode->getTexture()) {
        devLog("Sprite::setTexture: a batched sprite keeps its batch's texture");
        return;
    }
    // An unchanged texture is not retained again, but the blend function is still reset from it,
    // replacing one chosen earlier.
    if (texture != m_texture) assignRetained(m_texture, texture);
    updateBlendFunc();
    // The rect stays in points; only its texture coordinates follow the new texture.
    setTextureCoords(m_rect);
}

void Sprite::updateBlendFunc()
{
    if (m_texture && m_texture->hasPremultipliedAlpha()) {
        m_blendFunc = BlendFunc::premultiplied();
        m_opacityModifyRGB = true;
    } else {
        m_blendFunc = BlendFunc::straightAlpha();
        m_opacityModifyRGB = false;
    }
    // The flag set above decides whether vertex colours are multiplied by opacity, so they are
    // recomputed with it.
    updateColor();
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    // The rotation flag is set before setTextureCoords reads it, and the content size and rect
    // before updateVertices centres one in the other.
    m_rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);
    updateVertices();
}

void Sprite::setVertexRect(const Rect& rect) { m_rect = rect; }

void Sprite::setTextureCoords(const Rect& rect)
{
    if (!m_texture) return;
    // Points over the texture's size in points; row 0 of the image is v = 0.
    const Size ts = m_texture->getContentSize();
    // Avoids dividing by zero; the quad keeps its earlier coordinates.
    if (ts.width <= 0 || ts.height <= 0) return;
    float left, right, top, bottom;
    if (m_rectRotated) {
        // Stored turned 90° clockwise: the atlas region is height × width.
        left = rect.origin.x / ts.width;
        // The rect holds the upright size, so width and height trade places here. A 30 × 40 frame
        // at (10, 20) spans 10 to 50 across and 20 to 50 down. Its bottom-left corner samples (10,
        // 20) and its top-left (50, 20), before the division.
        right = (rect.origin.x + rect.size.height) / ts.width;
        top = rect.origin.y / ts.height;
        bottom = (rect.origin.y + rect.size.width) / ts.height;
        // In the turned region the sprite's horizontal axis runs along v, so a horizontal flip
        // swaps top and bottom, and a vertical one left and right.
        if (m_flipX) std::swap(top, bottom);
        if (m_flipY) std::swap(left, right);
        m_quad.bl.texCoords = {left, top};
        m_quad.br.texCoords = {left, bottom};
        m_quad.tl.texCoords = {right, top};
        m_quad.tr.texCoords = {right, bottom};
    } else {
        left = rect.origin.x / ts.width;
        right = (rect.origin.x + rect.size.width) / ts.width;
        top = rect.origin.y / ts.height;
        bottom = (rect.origin.y + rect.size.height) / ts.height;
        // Flipping exchanges texture coordinates and not corners, so the picture mirrors inside
        // the quad.
        if (m_flipX) std::swap(left, right);
        if (m_flipY) std::swap(top, bottom);
        m_quad.bl.texCoords = {left, bottom};
        m_quad.br.texCoords = {right, bottom};
        m_quad.tl.texCoords = {left, top};
        m_quad.tr.texCoords = {right, top};
    }
}

void Sprite::updateVertices()
{
    // A trimmed frame sits at its offset inside the untrimmed size; flips mirror the offset
    // along with the picture.
    Point offset = m_unflippedOffsetPositionFromCenter;
    if (m_flipX) offset.x = -offset.x;
    if (m_flipY) offset.y = -offset.y;
    // The offset is measured between the centres of the trimmed and untrimmed rectangles. With
    // content 100 × 80, a rect of 60 × 40 and offset (5, -10), the quad starts at 5 + 20 = 25 and
    // -10 + 20 = 10. Flipped horizontally it starts at -5 + 20 = 15, which swaps the left and
    // right margins of 25 and 15.
    m_offsetPosition.x = offset.x + (m_contentSize.width - m_rect.size.width) / 2;
    m_offsetPosition.y = offset.y + (m_contentSize.height - m_rect.size.height) / 2;
    const float x1 = m_offsetPosition.x, y1 = m_offsetPosition.y;
    const float x2 = x1 + m_rect.size.width, y2 = y1 + m_rect.size.height;
    m_quad.bl.vertices = {x1, y1, 0};
    m_quad.br.vertices = {x2, y1, 0};
    m_quad.tl.vertices = {x1, y2, 0};
    m_quad.tr.vertices = {x2, y2, 0};
}

// ---- frames ---------------------------------------------------------------------------

void Sprite::setDisplayFrame(SpriteFrame* frame)
{
    if (!frame) return;
    // Stored before setTextureRect, whose updateVertices call reads it.
    m_unflippedOffsetPositionFromCenter = frame->getOffset();
    // Skipping an equal texture also leaves the current blend function in place.
    if (frame->getTexture() != m_texture) setTexture(frame->getTexture());
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

SpriteFrame* Sprite::displayFrame() const
{
    // Built anew from the current state on each call. It carries the unflipped offset, so showing
    // it on a flipped sprite does not mirror the offset twice.
    return SpriteFrame::createWithTexture(m_texture, m_rect, m_rectRotated, m_unflippedOffsetPositionFromCenter,
                                          m_contentSize);
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    // Compares texture and rect only; rotation, offset and untrimmed size play no part.
    return frame && frame->getTexture() == m_texture && frame->getRect() == m_rect;
}

// ---- flips ----------------------------------------------------------------------------

void Sprite::setFlipX(bool flip)
{
    if (m_flipX == flip) return;
    m_flipX = flip;
    // Feeds the current values back in, because both the texture coordinates and the trim offset
    // depend on the flip.
    setTextureRect(m_rect, m_rectRotated, m_contentSize);
}

void Sprite::setFlipY(bool flip)
{
    if (m_flipY == flip) return;
    m_flipY = flip;
    setTextureRect(m_rect, m_rectRotated, m_contentSize);
}

// ---- colour ---------------------------------------------------------------------------

void Sprite::updateColor()
{
    // Uses the displayed values, which updateDisplayedColor and updateDisplayedOpacity refresh
    // from the parent, not the sprite's own settings.
    Color4B c(m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity);
    if (m_opacityModifyRGB) {
        // Premultiplied textures want premultiplied vertex colours.
        c.r = mul(c.r, m_displayedOpacity);
        c.g = mul(c.g, m_displayedOpacity);
        c.b = mul(c.b, m_displayedOpacity);
    }
    m_quad.bl.colors = m_quad.br.colors = m_quad.tl.colors = m_quad.tr.colors = c;
}

void Sprite::setColor(const Color3B& color)
{
    NodeRGBA::setColor(color);
    updateColor();
}

void Sprite::setOpacity(uint8_t opacity)
{
    NodeRGBA::setOpacity(opacity);
    updateColor();
}

void Sprite::setOpacityModifyRGB(bool value)
{
    // Equal values return early, as the vertex colours already match the flag.
    if (m_opacityModifyRGB == value) return;
    NodeRGBA::setOpacityModifyRGB(value);
    updateColor();
}

void Sprite::updateDisplayedColor(const Color3B& parentColor)
{
    // The base has to update the displayed colour before it is written into the quad.
    NodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void Sprite::updateDisplayedOpacity(uint8_t parentOpacity)
{
    NodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

// ---- batch ----------------------------------------------------------------------------

void Sprite::setBatchNode(SpriteBatchNode* batch)
{
    // Recurses through child sprites, so a whole subtree joins or leaves together. The batch and
    // atlas pointers are stored without a retain. The atlas index has no meaning outside a batch
    // and is reset on leaving; on joining it is left as it was.
    m_batchNode = batch;
    m_textureAtlas = batch ? batch->getTextureAtlas() : nullptr;
    if (!batch) m_atlasIndex = kIndexNotInitialized;
    if (!m_children) return;
    for (Object* o : *m_children)
        if (auto* s = dynamic_cast<Sprite*>(o)) s->setBatchNode(batch);
}

void Sprite::addChild(Node* child, int zOrder, int tag)
{
    if (m_batchNode && child) {
        auto* s = dynamic_cast<Sprite*>(child);
        // Checked before the base call, so a refused child is never attached.
        if (!s || s->getTexture() != m_batchNode->getTexture()) {
            devLog("Sprite::addChild: a batched sprite takes only sprites of its batch's texture; refused");
            return;
        }
    }
    NodeRGBA::addChild(child, zOrder, tag);
    // The parent test confirms that the base call really attached the child. The static cast holds
    // because, with a batch set, the check above let only sprites through.
    if (m_batchNode && child && child->getParent() == this) static_cast<Sprite*>(child)->setBatchNode(m_batchNode);
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    // Without a batch there is no link to undo, so s stays null and the base handles the removal
    // alone.
    auto* s = m_batchNode ? dynamic_cast<Sprite*>(child) : nullptr;
    if (!s || s->getParent() != this) {
        NodeRGBA::removeChild(child, cleanup);
        return;
    }
    s->retain();  // the removal may drop the last reference
    NodeRGBA::removeChild(child, cleanup);
    // Runs after the removal, which is why the extra reference above is needed to keep the child
    // alive.
    s->setBatchNode(nullptr);
    s->release();
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    // Links are cleared before the removal here, since the children may be destroyed by it.
    if (m_batchNode && m_children)
        for (Object* o : *m_children)
            if (auto* s = dynamic_cast<Sprite*>(o)) s->setBatchNode(nullptr);
    NodeRGBA::removeAllChildrenWithCleanup(cleanup);
}

GLProgram* Sprite::programToDraw() const
{
    GLProgram* program = getShaderProgram();
    return program ? program : ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor);
}

void Sprite::draw()
{
    // A batched sprite leaves its quad to the batch; drawing it here as well would show it twice.
    if (m_batchNode || !m_texture) return;
    Renderer::instance().drawQuad(m_texture, programToDraw(), m_blendFunc, m_quad);
}

void Sprite::visit()
{
    // Most of a frame's sprites are leaves: their quad goes straight to the renderer under the
    // parent's matrix times their own. Only the exact class takes this path, since a subclass may
    // draw otherwise; its type is told by address, so a subclass never pays a name comparison.
    if (&typeid(*this) != &typeid(Sprite) || getChildrenCount() != 0 || hasCamera() || m_batchNode || !m_texture) {
        // The general route, for subclasses, sprites with children or a camera, batched sprites
        // and those without a texture.
        NodeRGBA::visit();
        return;
    }
    // The base visit is bypassed from here on, so visibility has to be tested on this path itself.
    if (!m_visible) return;
    // The class is known: its transform is Node's, inline.
    Renderer::instance().drawRectQuad(m_texture, programToDraw(), m_blendFunc, m_quad, transformToParent(), m_vertexZ);
}

}  // namespace engine
