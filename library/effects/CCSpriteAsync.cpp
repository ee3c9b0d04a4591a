/*
 * Shows a picture that arrives later: initWithFile stores a target and selector, load passes the
 * request to the texture cache, and imageLoaded installs the texture, lets the target go and then
 * calls it.
 */
#include "library/effects/CCSpriteAsync.h"

#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

using namespace engine;

namespace tavishe {

CCSpriteAsync::~CCSpriteAsync() { safeRelease(m_selectorTarget); }

bool CCSpriteAsync::initWithFile(const std::string& file, Object* target, SelSpriteAsync selector)
{
    if (!Sprite::init()) return false;
    setSelectorTarget(target);
    m_selector = selector;
    load(file);
    return true;
}

bool CCSpriteAsync::initWithFile(const std::string& file) { return initWithFile(file, nullptr, nullptr); }

void CCSpriteAsync::load(const std::string& file)
{
    // The cache holds this sprite until it calls back.
    TextureCache::getInstance()->addImageAsync(file, this, sel(&CCSpriteAsync::imageLoaded));
}

void CCSpriteAsync::imageLoaded(Texture* texture)
{
    Ref<CCSpriteAsync> keep(this);
    if (texture && texture != m_texture) {
        setTexture(texture);
        setTextureRect(Rect(Point(), texture->getContentSize()), false, texture->getContentSize());
    }
    // The local reference keeps the target alive through the call; releasing the member first
    // means a target set inside the callback is not dropped afterwards.
    Ref<Object> target(m_selectorTarget);
    safeRelease(m_selectorTarget);
    if (texture && m_selector && target) (target.get()->*m_selector)(this);
}

void CCSpriteAsync::setSelectorTarget(Object* target) { assignRetained(m_selectorTarget, target); }

}  // namespace tavishe
