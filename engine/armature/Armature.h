#pragma once
// A minimal skeletal armature: named bones that are child sprites, and an animation object
// that is told to play or stop named animations. There is no file format; whoever builds the
// armature adds the bones and may install its own animation object.

#include <string>
#include <utility>
#include <vector>

#include "engine/base/Object.h"
#include "engine/nodes/NodeRGBA.h"

namespace engine {

class Armature;
class Sprite;

class ArmatureAnimation : public Object {
public:
    static ArmatureAnimation* create(Armature* armature = nullptr);
    ArmatureAnimation() = default;
    virtual bool init(Armature* armature);

    // The values are handed on as given; this base only records what plays.
    virtual void play(const std::string& name, int durationTo = -1, int durationTween = -1, int loop = -1,
                      int tweenEasing = 10000);
    virtual void stop();
    // Advanced by the armature's update.
    void update(float dt) override;

    const std::string& getCurrentMovementID() const { return m_movement; }
    bool isPlaying() const { return m_playing; }
    Armature* getArmature() const { return m_armature; }
    // The armature sets itself when the animation is installed, and null when it goes.
    void setArmature(Armature* armature) { m_armature = armature; }

protected:
    Armature* m_armature = nullptr;  // not retained: the armature owns this object
    std::string m_movement;
    bool m_playing = false;
};

// Bones draw directly, or through the batch node the armature sits in.
class ArmatureBatchNode : public Node {
public:
    static ArmatureBatchNode* create();
};

class Armature : public NodeRGBA {
public:
    static Armature* create();
    static Armature* create(const std::string& name);
    Armature() = default;
    ~Armature() override;
    bool init() override;
    virtual bool init(const std::string& name);

    const std::string& getName() const { return m_name; }

    // The bone is added as a child sprite under that name (a second bone of one name replaces
    // the first).
    void addBone(const std::string& name, Sprite* bone, int zOrder = 0);
    Sprite* getBone(const std::string& name) const;
    void removeBone(const std::string& name);

    using NodeRGBA::addChild;
    // A removed bone is forgotten by name too.
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    ArmatureAnimation* getAnimation() const { return m_animation.get(); }
    // Retained; replaces the default one (tests install a recording animation).
    void setAnimation(ArmatureAnimation* animation);

    // Null, or the batch node it is a child of.
    ArmatureBatchNode* getBatchNode() const;

    // Steps the animation; a zero step refreshes the pose.
    void update(float dt) override;
    // Recomputes its own and its bones' transforms now, from the current values.
    void updateTransform();

protected:
    std::string m_name;
    Ref<ArmatureAnimation> m_animation;
    // Name → bone (a child, held by the child list).
    std::vector<std::pair<std::string, Sprite*>> m_boneNames;
};

}  // namespace engine
