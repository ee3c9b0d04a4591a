/*
 * Builds timed lists of sprite frames. Each entry pairs a picture with a length in delay units,
 * while the animation holds the time per unit and the loop count, so changing one value rescales
 * the whole run. Both initialisers filter their input into a new array and hand it to setFrames,
 * which recounts the units that getDuration multiplies out. One of them has to run before a frame
 * is appended, because the frame array is null until then.
 */
#include "engine/sprites/Animation.h"

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

namespace engine {

// ---- animation frame -------------------------------------------------------------------

AnimationFrame* AnimationFrame::create(SpriteFrame* frame, float delayUnits, Dictionary* userInfo)
{
    return createAutoreleased<AnimationFrame>(&AnimationFrame::initWithSpriteFrame, frame, delayUnits,
                                              userInfo);
}

AnimationFrame::~AnimationFrame()
{
    safeRelease(m_spriteFrame);
    safeRelease(m_userInfo);
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* frame, float delayUnits, Dictionary* userInfo)
{
    assignRetained(m_spriteFrame, frame);
    assignRetained(m_userInfo, userInfo);
    m_delayUnits = delayUnits;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) { assignRetained(m_spriteFrame, frame); }

void AnimationFrame::setUserInfo(Dictionary* userInfo) { assignRetained(m_userInfo, userInfo); }

Object* AnimationFrame::copy()
{
    // The picture and user info are copied too. Init retains both copies, so the releases below
    // drop this method's own references and leave the new frame as their holder.
    auto* f = new AnimationFrame();
    SpriteFrame* frame = m_spriteFrame ? static_cast<SpriteFrame*>(m_spriteFrame->copy()) : nullptr;
    Dictionary* info = m_userInfo ? static_cast<Dictionary*>(m_userInfo->copy()) : nullptr;
    f->initWithSpriteFrame(frame, m_delayUnits, info);
    safeRelease(frame);
    safeRelease(info);
    return f;
}

// ---- animation -------------------------------------------------------------------------

Animation* Animation::create()
{
    // With a delay of 0 the duration stays 0 until setDelayPerUnit is called.
    return createAutoreleased<Animation>(&Animation::initWithSpriteFrames, nullptr, 0);
}

Animation* Animation::createWithSpriteFrames(Array* spriteFrames, float delayPerUnit)
{
    return createAutoreleased<Animation>(&Animation::initWithSpriteFrames, spriteFrames, delayPerUnit);
}

Animation* Animation::create(Array* animationFrames, float delayPerUnit, unsigned loops)
{
    return createAutoreleased<Animation>(&Animation::initWithAnimationFrames, animationFrames, delayPerUnit,
                                         loops);
}

Animation::~Animation() { safeRelease(m_frames); }

bool Animation::initWithSpriteFrames(Array* spriteFrames, float delayPerUnit)
{
    auto* frames = new Array();
    // A null array gives an empty animation, and entries that are null or of another type are
    // skipped.
    if (spriteFrames)
        for (Object* o : *spriteFrames)
            if (auto* sf = dynamic_cast<SpriteFrame*>(o)) frames->addObject(AnimationFrame::create(sf, 1, nullptr));
    m_delayPerUnit = delayPerUnit;
    m_loops = 1;
    setFrames(frames);
    frames->release();
    return true;
}

bool Animation::initWithAnimationFrames(Array* animationFrames, float delayPerUnit, unsigned loops)
{
    // The new array shares the caller's frame objects but not its list. The type check matters
    // because setFrames casts without one.
    auto* frames = new Array();
    if (animationFrames)
        for (Object* o : *animationFrames)
            if (dynamic_cast<AnimationFrame*>(o)) frames->addObject(o);
    m_delayPerUnit = delayPerUnit;
    m_loops = loops;
    setFrames(frames);
    frames->release();
    return true;
}

void Animation::setFrames(Array* animationFrames)
{
    // Null becomes an empty array, so the loop below and later appends can use m_frames unchecked.
    if (!animationFrames) {
        auto* empty = new Array();
        assignRetained(m_frames, empty);
        empty->release();
    } else {
        assignRetained(m_frames, animationFrames);
    }
    // Units are summed at this moment; after a frame's own delay changes, another setFrames call
    // brings the total up to date.
    m_totalDelayUnits = 0;
    for (Object* o : *m_frames) m_totalDelayUnits += static_cast<AnimationFrame*>(o)->getDelayUnits();
}

void Animation::addSpriteFrame(SpriteFrame* frame)
{
    if (!frame) return;
    m_frames->addObject(AnimationFrame::create(frame, 1, nullptr));
    m_totalDelayUnits += 1;
}

bool Animation::addSpriteFrameWithFileName(const std::string& filename)
{
    Texture* texture = TextureCache::getInstance()->addImage(filename);
    if (!texture) return false;
    const Size size = texture->getContentSize();
    addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, size.width, size.height)));
    return true;
}

// Frames of 1, 2 and 1 units at 0.1 per unit and 3 loops give 4 × 0.1 × 3 = 1.2. Zero loops give
// 0.
float Animation::getDuration() const { return m_totalDelayUnits * m_delayPerUnit * float(m_loops); }

Object* Animation::copy()
{
    auto* a = new Animation();
    // The copy gets its own list but shares the frame objects. The restore flag is no init
    // parameter, so it is carried over separately.
    a->initWithAnimationFrames(m_frames, m_delayPerUnit, m_loops);
    a->setRestoreOriginalFrame(m_restoreOriginalFrame);
    return a;
}

}  // namespace engine
