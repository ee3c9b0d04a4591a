/*
 * Stretches a picture to a given size by cutting it into as many as nine textured quads. The
 * initialisers all end in initWithTexture, which stores the texture, rect, rotation and insets.
 * From these and the content size, updateQuads computes positions and texture coordinates, then
 * calls updateColor to fill in the vertex colours. A change of frame, size or insets rebuilds the
 * quads, while a change of colour or opacity rewrites only the colours, so draw just submits what
 * is ready.
 */
#include "engine/sprites/Scale9Sprite.h"

#include <algorithm>

#include "engine/data/Log.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/ShaderCache.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

namespace engine {

Scale9Sprite* Scale9Sprite::create()
{
    return createAutoreleased<Scale9Sprite>(&Scale9Sprite::init);
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) { return create(file, Rect(), Rect()); }

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& capInsets)
{
    return create(file, Rect(), capInsets);
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    return createAutoreleased<Scale9Sprite>(&Scale9Sprite::initWithFile, file, rect, capInsets);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame) { return createWithSpriteFrame(frame, Rect()); }

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets)
{
    return createAutoreleased<Scale9Sprite>(&Scale9Sprite::initWithSpriteFrame, frame, capInsets);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name)
{
    return createWithSpriteFrameName(name, Rect());
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets)
{
    return createAutoreleased<Scale9Sprite>(&Scale9Sprite::initWithSpriteFrameName, name, capInsets);
}

Scale9Sprite::Scale9Sprite() = default;

Scale9Sprite::~Scale9Sprite() = default;

bool Scale9Sprite::init() { return initWithTexture(nullptr, Rect(), false, Rect()); }

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    Texture* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) {
        devLog("Scale9Sprite: cannot load \"%s\"", file.c_str());
        return false;
    }
    const Rect whole(Point(), texture->getContentSize());
    // Only the size decides: a default size selects the whole image, whatever the rect's origin.
    return initWithTexture(texture, rect.size == Size() ? whole : rect, false, capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets)
{
    if (!frame || !frame->getTexture()) return false;
    return initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->spriteFrameByName(name);
    if (!frame) {
        devLog("Scale9Sprite: no sprite frame \"%s\"", name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithTexture(Texture* texture, const Rect& rect, bool rotated, const Rect& capInsets)
{
    if (!Node::init()) return false;
    setAnchorPoint(Point(0.5f, 0.5f));
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor));
    m_capInsets = capInsets;
    m_texture = texture;
    m_rect = rect;
    m_rotated = rotated;
    m_originalSize = rect.size;
    // With no texture this is false, so an empty sprite gets straight alpha.
    const bool premultiplied = texture && texture->hasPremultipliedAlpha();
    m_blendFunc = premultiplied ? BlendFunc::premultiplied() : BlendFunc::straightAlpha();
    m_opacityModifyRGB = premultiplied;
    // The qualified call bypasses this class's override, which would build the quads a first time
    // before the explicit updateQuads below.
    NodeRGBA::setContentSize(m_originalSize);
    updateQuads();
    return true;
}

bool Scale9Sprite::setSpriteFrame(SpriteFrame* frame)
{
    if (!frame || !frame->getTexture()) return false;
    m_texture = frame->getTexture();
    m_rect = frame->getRect();
    m_rotated = frame->isRotated();
    // The content size and insets are left alone; updateQuads clamps the insets to the new frame's
    // size.
    m_originalSize = m_rect.size;
    updateQuads();
    return true;
}

void Scale9Sprite::setContentSize(const Size& size)
{
    NodeRGBA::setContentSize(size);
    updateQuads();
}

void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    m_capInsets = capInsets;
    updateQuads();
}

// Needs a texture of non-zero size, which updateQuads checks before calling.
Tex2F Scale9Sprite::texCoordAt(float x, float y) const
{
    const Size& ts = m_texture->getContentSize();
    // For a 30 × 40 frame stored at (10, 20), the region is 40 wide and 30 high. The frame's
    // top-left (0, 0) maps to (50, 20) and its bottom-left (0, 40) to (10, 20), before dividing by
    // the texture size.
    if (m_rotated) {
        // Stored turned 90° clockwise: the frame's left edge runs down the region's top edge.
        return Tex2F{(m_rect.origin.x + m_rect.size.height - y) / ts.width, (m_rect.origin.y + x) / ts.height};
    }
    return Tex2F{(m_rect.origin.x + x) / ts.width, (m_rect.origin.y + y) / ts.height};
}

void Scale9Sprite::updateQuads()
{
    // Reset ahead of the early return, so a sprite without a usable texture draws nothing instead
    // of its previous quads.
    m_quadCount = 0;
    if (!m_texture || m_texture->getContentSize().width <= 0 || m_texture->getContentSize().height <= 0) return;

    const float fw = m_rect.size.width, fh = m_rect.size.height;
    const Rect centre = m_capInsets == Rect() ? Rect(fw / 3, fh / 3, fw / 3, fh / 3) : m_capInsets;
    // The left cap is clamped first and the right one gets at most what remains, so the two never
    // overlap. In a frame 30 wide, a centre from 20 to 25 gives left 20 and right 5. A centre from
    // 40 to 50 lies outside and gives left 30 and right 0. Top and bottom work the same way.
    const float left = std::clamp(centre.getMinX(), 0.f, fw);
    const float right = std::clamp(fw - centre.getMaxX(), 0.f, fw - left);
    const float top = std::clamp(centre.getMinY(), 0.f, fh);
    const float bottom = std::clamp(fh - centre.getMaxY(), 0.f, fh - top);

    // Frame slices: columns from the left, rows from the top.
    const float u[4] = {0, left, fw - right, fw};
    const float v[4] = {0, top, fh - bottom, fh};

    // Node slices: corners at their own size unless the box is too small for both.
    const float w = m_contentSize.width, h = m_contentSize.height;
    // Caps of 10 and 20 in a width of 15 scale by 15 / 30 = 0.5 to 5 and 10, so x becomes 0, 5, 5,
    // 15 and the middle column has no width. The second test prevents division by zero when both
    // caps are 0 and the width is negative.
    const float kx = left + right > w && left + right > 0 ? w / (left + right) : 1.f;
    const float ky = top + bottom > h && top + bottom > 0 ? h / (top + bottom) : 1.f;
    const float x[4] = {0, left * kx, w - right * kx, w};
    // Node y runs upwards while frame rows run downwards, so the bottom cap comes first here and
    // last in v.
    const float y[4] = {0, bottom * ky, h - top * ky, h};  // bottom up

    for (int row = 0; row < 3; ++row) {
        // Node row 0 is the bottom one: the frame's last row.
        const float vTop = v[2 - row], vBottom = v[3 - row];
        for (int col = 0; col < 3; ++col) {
            // Slices without area in the node are skipped, and the rest are packed at the front of
            // m_quads, so the first m_quadCount entries are the ones to draw.
            if (x[col + 1] - x[col] <= 0 || y[row + 1] - y[row] <= 0) continue;
            QuadV3F_C4B_T2F& q = m_quads[m_quadCount++];
            q.bl.vertices = {x[col], y[row], 0};
            q.br.vertices = {x[col + 1], y[row], 0};
            q.tl.vertices = {x[col], y[row + 1], 0};
            q.tr.vertices = {x[col + 1], y[row + 1], 0};
            q.bl.texCoords = texCoordAt(u[col], vBottom);
            q.br.texCoords = texCoordAt(u[col + 1], vBottom);
            q.tl.texCoords = texCoordAt(u[col], vTop);
            q.tr.texCoords = texCoordAt(u[col + 1], vTop);
        }
    }
    // Slots that were unused in the previous build may hold outdated colours, since updateColor
    // writes only the counted quads.
    updateColor();
}

void Scale9Sprite::updateColor()
{
    Color4B c(m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity);
    // For premultiplied blending the opacity must already be in the colour: red 200 at opacity 128
    // goes in as about 100.
    if (m_opacityModifyRGB) {
        c.r = mul(c.r, m_displayedOpacity);
        c.g = mul(c.g, m_displayedOpacity);
        c.b = mul(c.b, m_displayedOpacity);
    }
    for (unsigned i = 0; i < m_quadCount; ++i)
        m_quads[i].bl.colors = m_quads[i].br.colors = m_quads[i].tl.colors = m_quads[i].tr.colors = c;
}

void Scale9Sprite::setColor(const Color3B& color)
{
    // The base call comes first because updateColor reads the displayed colour and opacity, not
    // the argument. The setters below follow the same order.
    NodeRGBA::setColor(color);
    updateColor();
}

void Scale9Sprite::setOpacity(uint8_t opacity)
{
    NodeRGBA::setOpacity(opacity);
    updateColor();
}

void Scale9Sprite::setOpacityModifyRGB(bool value)
{
    NodeRGBA::setOpacityModifyRGB(value);
    updateColor();
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor)
{
    NodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity)
{
    NodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void Scale9Sprite::draw()
{
    if (!m_texture || m_quadCount == 0) return;
    GLProgram* program = getShaderProgram();
    // Falls back to the standard textured program when the node has none set.
    if (!program) program = ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor);
    Renderer::instance().drawQuads(m_texture.get(), program, m_blendFunc, m_quads, m_quadCount);
}

}  // namespace engine
