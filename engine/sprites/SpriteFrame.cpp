/*
 * Describes which part of a texture to show and where it sits in the untrimmed image, holding a
 * reference to the texture. The factories end in initWithTexture, which stores its arguments
 * unchecked.
 */
#include "engine/sprites/SpriteFrame.h"

#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

namespace engine {

SpriteFrame* SpriteFrame::createWithTexture(Texture* texture, const Rect& rect)
{
    // An untrimmed frame: a 32 by 16 rect gets an original size of 32 by 16 and a zero offset.
    return createWithTexture(texture, rect, false, Point(), rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture* texture, const Rect& rect, bool rotated, const Point& offset,
                                            const Size& originalSize)
{
    return createAutoreleased<SpriteFrame>(&SpriteFrame::initWithTexture, texture, rect, rotated, offset,
                                           originalSize);
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect)
{
    Texture* texture = TextureCache::getInstance()->addImage(filename);
    return texture ? createWithTexture(texture, rect) : nullptr;
}

SpriteFrame::~SpriteFrame() { safeRelease(m_texture); }

bool SpriteFrame::initWithTexture(Texture* texture, const Rect& rect, bool rotated, const Point& offset,
                                  const Size& originalSize)
{
    assignRetained(m_texture, texture);
    m_rect = rect;
    m_rotated = rotated;
    m_offset = offset;
    m_originalSize = originalSize;
    return true;
}

// Rect, offset and sizes stay as they were, so the new texture needs the same layout.
void SpriteFrame::setTexture(Texture* texture) { assignRetained(m_texture, texture); }

Object* SpriteFrame::copy()
{
    // The copy shares the texture but holds its own reference. It is not autoreleased, so the
    // caller must release it.
    auto* f = new SpriteFrame();
    f->initWithTexture(m_texture, m_rect, m_rotated, m_offset, m_originalSize);
    return f;
}

}  // namespace engine
