/*
 * Keeps animations in one process-wide map under string names, holding a reference for each entry.
 * Lookups return the stored pointer without retaining it, so a caller that needs it beyond a
 * removal or replacement must hold its own reference.
 */
#include "engine/sprites/AnimationCache.h"

#include "engine/base/ResettableState.h"
#include "engine/sprites/Animation.h"

namespace engine {

AnimationCache* AnimationCache::getInstance()
{
    static AnimationCache* s = new AnimationCache();
    return s;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    if (!animation) return;
    auto it = m_animations.find(name);
    if (it != m_animations.end()) {
        assignRetained(it->second, animation);
        return;
    }
    animation->retain();
    m_animations.emplace(name, animation);
}

Animation* AnimationCache::animationByName(const std::string& name) const
{
    auto it = m_animations.find(name);
    return it == m_animations.end() ? nullptr : it->second;
}

void AnimationCache::removeAnimationByName(const std::string& name)
{
    auto it = m_animations.find(name);
    if (it == m_animations.end()) return;
    Animation* a = it->second;
    // The entry goes before the release, so code run by the animation's destructor cannot find a
    // dying object here.
    m_animations.erase(it);
    a->release();
}

void AnimationCache::resetForTests()
{
    auto animations = std::move(m_animations);
    // A moved-from map is valid but its contents are unspecified, hence the explicit clear before
    // the releases.
    m_animations.clear();
    for (auto& kv : animations) kv.second->release();
}

namespace {
const ResettableState resetBetweenTests(ResettableState::kCaches,
                                        [] { AnimationCache::getInstance()->resetForTests(); });
}  // namespace

}  // namespace engine
