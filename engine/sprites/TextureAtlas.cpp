/*
 * Keeps the quads of one texture in a contiguous list, in drawing order, and hands ranges of it to
 * the renderer. Callers address quads by index; edits beyond the end are refused, and draw ranges
 * are cut to what exists.
 */
#include "engine/sprites/TextureAtlas.h"

#include "engine/gl/GLProgram.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/ShaderCache.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

namespace engine {

TextureAtlas* TextureAtlas::create(const std::string& file, unsigned capacity)
{
    Texture* texture = TextureCache::getInstance()->addImage(file);
    return texture ? createWithTexture(texture, capacity) : nullptr;
}

TextureAtlas* TextureAtlas::createWithTexture(Texture* texture, unsigned capacity)
{
    return createAutoreleased<TextureAtlas>(&TextureAtlas::initWithTexture, texture, capacity);
}

TextureAtlas::~TextureAtlas() { safeRelease(m_texture); }

// Drops any quads held before. A null texture is accepted.
bool TextureAtlas::initWithTexture(Texture* texture, unsigned capacity)
{
    assignRetained(m_texture, texture);
    m_quads.clear();
    m_capacity = capacity;
    m_quads.reserve(capacity);
    return true;
}

void TextureAtlas::setTexture(Texture* texture) { assignRetained(m_texture, texture); }

bool TextureAtlas::updateQuad(const QuadV3F_C4B_T2F& quad, unsigned index)
{
    if (index > m_quads.size()) return false;
    // An index equal to the size appends. With 3 quads, 0 to 2 overwrite, 3 adds and 4 returns
    // false.
    if (index == m_quads.size()) return insertQuad(quad, index);
    m_quads[index] = quad;
    return true;
}

bool TextureAtlas::insertQuad(const QuadV3F_C4B_T2F& quad, unsigned index)
{
    if (index > m_quads.size()) return false;
    // Capacity doubles when full, 29 to 58 for instance; from 0 it starts at 4, as doubling would
    // stay at 0.
    if (m_quads.size() >= m_capacity) resizeCapacity(m_capacity ? m_capacity * 2 : 4);
    // Quads from this index on move up by one, so indexes held elsewhere go stale.
    m_quads.insert(m_quads.begin() + index, quad);
    return true;
}

void TextureAtlas::removeQuadAtIndex(unsigned index)
{
    if (index < m_quads.size()) m_quads.erase(m_quads.begin() + index);
}

void TextureAtlas::resizeCapacity(unsigned capacity)
{
    // Shrinking never drops quads: asking for 10 while holding 40 gives 40.
    if (capacity < m_quads.size()) capacity = static_cast<unsigned>(m_quads.size());
    m_capacity = capacity;
    m_quads.reserve(capacity);
}

void TextureAtlas::drawQuads()
{
    const BlendFunc blend = m_texture && m_texture->hasPremultipliedAlpha() ? BlendFunc::premultiplied()
                                                                            : BlendFunc::straightAlpha();
    drawQuads(ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor), blend);
}

void TextureAtlas::drawQuads(GLProgram* program, const BlendFunc& blend)
{
    drawNumberOfQuads(getTotalQuads(), 0, program, blend);
}

void TextureAtlas::drawNumberOfQuads(unsigned count, unsigned start, GLProgram* program, const BlendFunc& blend)
{
    if (start >= m_quads.size()) return;
    // The subtraction cannot wrap, as start is below the size by now. With 10 quads, 5 from index
    // 8 are cut to 2.
    if (count > m_quads.size() - start) count = static_cast<unsigned>(m_quads.size() - start);
    Renderer::instance().drawQuads(m_texture, program, blend, m_quads.data() + start, count);
}

}  // namespace engine
