#include "library/render/CCRenderTextureExt.h"

#include "engine/events/NotificationCenter.h"
#include "engine/textures/TextureCache.h"

using namespace engine;

CCRenderTextureExt* CCRenderTextureExt::create(int width, int height)
{
    return createAutoreleased<CCRenderTextureExt>(&CCRenderTextureExt::initWithWidthAndHeight,
                                                  width, height, PixelFormat::RGBA8888, 0);
}

CCRenderTextureExt::CCRenderTextureExt()
{
    NotificationCenter* nc = NotificationCenter::getInstance();
    nc->removeObserver(this, kEventComeToBackground);
    nc->removeObserver(this, kEventComeToForeground);
}

void CCRenderTextureExt::reset() { resetWithData(nullptr, 0, 0); }

void CCRenderTextureExt::resetWithData(const void* data, int width, int height)
{
    if (m_bound) end();
    for (Texture* t : {m_texture, m_textureCopy}) {
        if (!t) continue;
        TextureCache::getInstance()->removeTexture(t);
        VolatileTextures::remove(t);
    }
    // Names of a lost context are forgotten, live ones deleted; the next begin builds anew.
    releaseTarget();
    if (width <= 0 || height <= 0 || !m_texture) return;
    m_pixelsWide = width;
    m_pixelsHigh = height;
    m_pixelFormat = PixelFormat::RGBA8888;
    // The pixels go in together with a framebuffer around them, so no begin clears them.
    buildTarget(data);
    if (m_textureCopy)
        m_textureCopy->initWithData(data, PixelFormat::RGBA8888, width, height, Size(float(width), float(height)));
}
