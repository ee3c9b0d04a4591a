#pragma once
// Animations by name.

#include <string>
#include <unordered_map>

namespace engine {

class Animation;

class AnimationCache {
public:
    static AnimationCache* getInstance();

    // Retains it; replaces an earlier animation of that name.
    void addAnimation(Animation* animation, const std::string& name);
    // Null when absent.
    Animation* animationByName(const std::string& name) const;
    void removeAnimationByName(const std::string& name);

    void resetForTests();

private:
    AnimationCache() = default;
    std::unordered_map<std::string, Animation*> m_animations;  // retained
};

}  // namespace engine
