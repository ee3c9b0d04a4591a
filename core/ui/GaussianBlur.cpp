/*
 * Animates a blur by swapping the sprite's texture for a copy whose pixels can be rewritten.
 * startWithTarget makes the copy by drawing the texture offscreen and reading it back, and update
 * then turns the progress into a whole radius and has the copy blur itself. If no copy could be
 * made, the action still runs its time but changes nothing.
 */
#include "core/ui/GaussianBlur.h"

#include "core/ui/MutableTexture2D.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture.h"

GaussianBlur* GaussianBlur::create(float duration, int endRadius, int startRadius)
{
    return engine::createAutoreleased<GaussianBlur>(&GaussianBlur::initWithDuration, duration, endRadius, startRadius);
}

bool GaussianBlur::initWithDuration(float duration, int endRadius, int startRadius)
{
    if (!ActionInterval::initWithDuration(duration)) return false;
    m_endRadius = endRadius;
    m_startRadius = startRadius;
    return true;
}

// Copies the settings but not the textures, so the new action makes its own blurrable copy when it
// starts.
GaussianBlur* GaussianBlur::copy()
{
    auto* action = new GaussianBlur();
    action->initWithDuration(getDuration(), m_endRadius, m_startRadius);
    return action;
}

namespace {

// The texture's picture read back through a render texture, as a blurrable texture.
MutableTexture2D* blurrableCopy(engine::Texture* texture)
{
    const engine::Size size = texture->getContentSize();
    engine::RenderTexture* target =
        engine::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    engine::Sprite* picture = engine::Sprite::createWithTexture(texture);
    if (!target || !picture) return nullptr;
    // The sprite is placed by its centre, so a 100 by 60 picture at (50, 30) fills the target
    // exactly.
    picture->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
    target->beginWithClear(0, 0, 0, 0);
    picture->visit();
    target->end();
    engine::Image* image = target->newImage(true);
    MutableTexture2D* copy = image ? MutableTexture2D::createWithImage(image) : nullptr;
    // Drawn over transparent black, the pixels keep the source's alpha convention.
    if (copy) copy->setHasPremultipliedAlpha(texture->hasPremultipliedAlpha());
    return copy;
}

}  // namespace

void GaussianBlur::startWithTarget(engine::Node* target)
{
    ActionInterval::startWithTarget(target);
    // Matches no real radius, so the first update after each start blurs even if the radius is the
    // one last used.
    m_currentRadius = -1;
    auto* sprite = dynamic_cast<engine::Sprite*>(target);
    // On a restart, as under RepeatForever, the copy made the first time is kept. Without this
    // check the blurred picture would be read back and blurred again.
    if (!sprite || m_blurTexture) return;
    engine::Texture* texture = sprite->getTexture();
    if (!texture) return;
    MutableTexture2D* blurTexture = blurrableCopy(texture);
    if (!blurTexture) return;
    m_blurTexture = blurTexture;
    m_previousTexture = texture;
    m_blurTexture->setAntiAliasTexParameters();
    m_previousTexture->setAntiAliasTexParameters();
    sprite->setTexture(m_blurTexture.get());
}

void GaussianBlur::update(float t)
{
    if (!m_blurTexture) return;
    // Adding 0.5 before the cast rounds to the nearest radius: from 30 to 0 at t = 0.25 this is 30
    // - 7.5 + 0.5 = 23.
    const int radius = static_cast<int>(m_startRadius + (m_endRadius - m_startRadius) * t + 0.5f);
    // The blur runs over the whole picture on the CPU, so frames that round to the same radius
    // skip it.
    if (radius == m_currentRadius) return;
    m_blurTexture->blur(radius);
    m_currentRadius = radius;
}

// The last blur stays on the sprite.
void GaussianBlur::stop() { ActionInterval::stop(); }
