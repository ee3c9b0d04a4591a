#pragma once
// Frame-by-frame animations: frames with delay units, played by the Animate action.

#include <string>

#include "engine/base/Object.h"

namespace engine {

class Array;
class Dictionary;
class SpriteFrame;

class AnimationFrame : public Object {
public:
    // userInfo may be null.
    static AnimationFrame* create(SpriteFrame* frame, float delayUnits, Dictionary* userInfo);
    AnimationFrame() = default;
    ~AnimationFrame() override;
    bool initWithSpriteFrame(SpriteFrame* frame, float delayUnits, Dictionary* userInfo);

    SpriteFrame* getSpriteFrame() const { return m_spriteFrame; }
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return m_delayUnits; }
    void setDelayUnits(float units) { m_delayUnits = units; }
    Dictionary* getUserInfo() const { return m_userInfo; }
    void setUserInfo(Dictionary* userInfo);

    Object* copy() override;

private:
    SpriteFrame* m_spriteFrame = nullptr;
    float m_delayUnits = 0;
    Dictionary* m_userInfo = nullptr;
};

class Animation : public Object {
public:
    static Animation* create();
    // Sprite frames, one delay unit each.
    static Animation* createWithSpriteFrames(Array* spriteFrames, float delayPerUnit = 0);
    // Animation frames.
    static Animation* create(Array* animationFrames, float delayPerUnit, unsigned loops = 1);

    Animation() = default;
    ~Animation() override;
    bool initWithSpriteFrames(Array* spriteFrames, float delayPerUnit);
    bool initWithAnimationFrames(Array* animationFrames, float delayPerUnit, unsigned loops);

    // Appends a frame of one delay unit.
    void addSpriteFrame(SpriteFrame* frame);
    // Loads the whole file as a frame; false when it cannot be loaded.
    bool addSpriteFrameWithFileName(const std::string& filename);

    // AnimationFrame objects, in order.
    Array* getFrames() const { return m_frames; }
    void setFrames(Array* animationFrames);
    float getDelayPerUnit() const { return m_delayPerUnit; }
    void setDelayPerUnit(float delay) { m_delayPerUnit = delay; }
    float getTotalDelayUnits() const { return m_totalDelayUnits; }
    unsigned getLoops() const { return m_loops; }
    void setLoops(unsigned loops) { m_loops = loops; }
    bool getRestoreOriginalFrame() const { return m_restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { m_restoreOriginalFrame = restore; }
    // Sum of units × delay per unit × loops.
    float getDuration() const;

    Object* copy() override;

private:
    Array* m_frames = nullptr;  // never null after init
    float m_delayPerUnit = 0;
    float m_totalDelayUnits = 0;
    unsigned m_loops = 1;
    bool m_restoreOriginalFrame = false;
};

}  // namespace engine
