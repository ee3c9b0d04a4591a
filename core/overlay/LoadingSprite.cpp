/*
 * Shows a looping two-picture animation on itself and a second one on a caption child that a
 * sticky action ties to it. init() leaves the caption empty, and onEnter() starts everything
 * through startAnimation(), so neither part has a picture until that has run. Each action carries
 * a tag, by which stopAnimation() finds it again.
 */
#include "core/overlay/LoadingSprite.h"

#include "engine/actions/ActionInterval.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/AnimationCache.h"
#include "library/actions/StickyActions.h"
#include "library/ui/CCPScaleUtil.h"

using namespace engine;

namespace {

// The cached animation of that name, built from two whole pictures when it is missing.
Animation* twoFrameAnimation(const char* name, const char* first, const char* second)
{
    // The name alone is the cache key: once an animation is stored under it, the file names passed
    // later are not looked at. At 0.25 s a picture, one loop takes 0.5 s.
    AnimationCache* cache = AnimationCache::getInstance();
    if (Animation* a = cache->animationByName(name)) return a;
    Animation* a = Animation::create();
    a->addSpriteFrameWithFileName(first);
    a->addSpriteFrameWithFileName(second);
    a->setDelayPerUnit(0.25f);
    cache->addAnimation(a, name);
    return a;
}

// Animate needs frames; a missing picture leaves the sprite as it is.
void runForever(Sprite* sprite, Animation* animation, int tag)
{
    if (!animation || !animation->getFrames() || animation->getFrames()->count() == 0) return;
    Action* a = RepeatForever::create(Animate::create(animation));
    if (!a) return;
    // A RepeatForever does not end by itself, so this tag is the handle stopAnimation() needs.
    a->setTag(tag);
    sprite->runAction(a);
}

}  // namespace

LoadingSprite* LoadingSprite::create()
{
    return engine::createAutoreleased<LoadingSprite>(&LoadingSprite::init);
}

bool LoadingSprite::init()
{
    if (!Sprite::init()) return false;
    // With both cascades on, a tint or fade put on the cat also reaches the caption.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    Sprite* caption = Sprite::create();
    if (!caption) return false;
    caption->setAnchorPoint(Point(0, 1));
    addChild(caption, 0, kCaptionTag);
    return true;
}

void LoadingSprite::onEnter()
{
    Sprite::onEnter();
    startAnimation();
}

void LoadingSprite::startAnimation()
{
    // Without this, a second start, for instance on entering a scene again, would run two copies
    // of each action.
    stopAnimation();
    runForever(this, twoFrameAnimation("loading", "yomikomityu_mike1.png", "yomikomityu_mike2.png"),
               kCatAnimationTag);
    auto* caption = static_cast<Sprite*>(getChildByTag(kCaptionTag));
    if (!caption) return;
    runForever(caption, twoFrameAnimation("loading2", "mongon93.png", "mongon94.png"), kCaptionAnimationTag);
    const Point space(tavishe::CCPScaleUtil::xWithScale(-30, true), tavishe::CCPScaleUtil::yWithScale(-15, true));
    if (Action* sticky = tavishe::CCStickyWithSpace::create(this, space, 0, false, tavishe::kStickyDefaultUpdaterGroup)) {
        sticky->setTag(kCaptionStickyTag);
        caption->runAction(sticky);
    }
}

void LoadingSprite::stopAnimation()
{
    stopActionByTag(kCatAnimationTag);
    if (Node* caption = getChildByTag(kCaptionTag)) {
        caption->stopActionByTag(kCaptionStickyTag);
        caption->stopActionByTag(kCaptionAnimationTag);
    }
}
