/*
 * Draws text as a row of equal cells cut from a strip texture. Initialisation stores the texture
 * and cell size, picks the blending to suit the texture, and then sets the text. A text change
 * rebuilds the quads, while a colour or opacity change only repaints their vertices. draw submits
 * the quads as they stand, so whatever alters the text or colours has to refresh them first.
 */
#include "engine/labels/LabelAtlas.h"

#include "engine/gl/Renderer.h"
#include "engine/gl/ShaderCache.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

namespace engine {

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, unsigned itemWidth,
                               unsigned itemHeight, unsigned startChar)
{
    return createAutoreleased<LabelAtlas>([&](LabelAtlas* label) {
        return label->initWithString(text, charMapFile, itemWidth, itemHeight, startChar);
    });
}

LabelAtlas* LabelAtlas::create(const std::string& text, Texture* texture, unsigned itemWidth, unsigned itemHeight,
                               unsigned startChar)
{
    return createAutoreleased<LabelAtlas>([&](LabelAtlas* label) {
        return label->initWithString(text, texture, itemWidth, itemHeight, startChar);
    });
}

LabelAtlas::LabelAtlas() = default;
LabelAtlas::~LabelAtlas() = default;

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, unsigned itemWidth,
                                unsigned itemHeight, unsigned startChar)
{
    return initWithString(text, TextureCache::getInstance()->addImage(charMapFile), itemWidth, itemHeight,
                          startChar);
}

bool LabelAtlas::initWithString(const std::string& text, Texture* texture, unsigned itemWidth, unsigned itemHeight,
                                unsigned startChar)
{
    // Zero item sizes are refused because updateQuads divides by the item width.
    if (!texture || itemWidth == 0 || itemHeight == 0 || !Node::init()) return false;
    m_texture = texture;
    m_itemWidth = itemWidth;
    m_itemHeight = itemHeight;
    m_startChar = startChar;
    // Blending and vertex colours must agree: with a premultiplied texture the colour channels
    // have to be scaled by opacity too, which m_opacityModifyRGB turns on in updateColors.
    const bool premultiplied = texture->hasPremultipliedAlpha();
    m_blendFunc = premultiplied ? BlendFunc::premultiplied() : BlendFunc::straightAlpha();
    m_opacityModifyRGB = premultiplied;
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor));
    m_string.clear();
    m_quads.clear();
    // Comes last, since building the quads needs the texture, item size and start character set
    // above.
    setString(text);
    return true;
}

// Counts bytes, so a character that takes two bytes in UTF-8 occupies two cells.
void LabelAtlas::setString(const std::string& text)
{
    m_string = text;
    setContentSize(Size(float(m_string.size() * m_itemWidth), float(m_itemHeight)));
    updateQuads();
}

// One quad per character the strip holds; the rest leave their cell empty.
void LabelAtlas::updateQuads()
{
    m_quads.clear();
    // Before a successful init there is no texture; the quads stay empty and draw does nothing.
    if (!m_texture) return;
    // Texture content size is in points like the items, so the content scale drops out.
    const Size tex = m_texture->getContentSize();
    if (tex.width <= 0 || tex.height <= 0) return;
    // Truncation drops a partial cell at the right end: a strip 100 wide with items of 16 has 6
    // cells.
    const unsigned cells = static_cast<unsigned>(tex.width / float(m_itemWidth));
    const float w = float(m_itemWidth), h = float(m_itemHeight);
    const float du = w / tex.width;
    // Keeps an item taller than the strip from sampling below the texture.
    const float v1 = h / tex.height > 1.f ? 1.f : h / tex.height;
    m_quads.reserve(m_string.size());
    for (size_t i = 0; i < m_string.size(); ++i) {
        // Going through unsigned char keeps bytes from 0x80 up in the range 128 to 255 where char
        // is signed.
        const unsigned c = static_cast<unsigned char>(m_string[i]);
        // The first test must precede the subtraction, which would wrap round for smaller values.
        // With start 48 and 10 cells, '7' (55) maps to cell 7 and '/' (47) is skipped.
        if (c < m_startChar || c - m_startChar >= cells) continue;
        // The texture position follows the character's cell, the x position its index in the
        // string, so skipped characters leave a gap.
        const float u0 = float(c - m_startChar) * du, u1 = u0 + du;
        const float x0 = float(i) * w, x1 = x0 + w;
        QuadV3F_C4B_T2F q;
        // Node y grows upwards while v grows downwards, so the top corners pair height h with v 0.
        q.tl.vertices = {x0, h, 0};
        q.tl.texCoords = {u0, 0};
        q.bl.vertices = {x0, 0, 0};
        q.bl.texCoords = {u0, v1};
        q.tr.vertices = {x1, h, 0};
        q.tr.texCoords = {u1, 0};
        q.br.vertices = {x1, 0, 0};
        q.br.texCoords = {u1, v1};
        m_quads.push_back(q);
    }
    // The new quads have not been given the label's colour yet.
    updateColors();
}

// Gives all corners one colour, made from the displayed values rather than the label's own
// settings.
void LabelAtlas::updateColors()
{
    const uint8_t a = m_displayedOpacity;
    Color4B c(m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, a);
    if (m_opacityModifyRGB) {
        c.r = mul(c.r, a);
        c.g = mul(c.g, a);
        c.b = mul(c.b, a);
    }
    for (QuadV3F_C4B_T2F& q : m_quads) q.tl.colors = q.bl.colors = q.tr.colors = q.br.colors = c;
}

void LabelAtlas::draw()
{
    if (m_quads.empty()) return;
    Renderer::instance().drawQuads(m_texture.get(), getShaderProgram(), m_blendFunc, m_quads.data(),
                                   m_quads.size());
}

void LabelAtlas::setColor(const Color3B& color)
{
    // The base class goes first here and in the overrides below, so updateColors reads the state
    // it leaves behind.
    NodeRGBA::setColor(color);
    updateColors();
}

void LabelAtlas::setOpacity(uint8_t opacity)
{
    NodeRGBA::setOpacity(opacity);
    updateColors();
}

// Changes whether opacity also scales red, green and blue, so existing quads need repainting even
// though colour and opacity stay the same.
void LabelAtlas::setOpacityModifyRGB(bool modify)
{
    NodeRGBA::setOpacityModifyRGB(modify);
    updateColors();
}

void LabelAtlas::updateDisplayedColor(const Color3B& parentColor)
{
    NodeRGBA::updateDisplayedColor(parentColor);
    updateColors();
}

void LabelAtlas::updateDisplayedOpacity(uint8_t parentOpacity)
{
    NodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColors();
}

}  // namespace engine
