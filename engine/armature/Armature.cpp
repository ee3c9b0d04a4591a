/*
 * Keeps a node's bone sprites findable by name and passes frame time to an attached animation.
 * Bones are ordinary children with a name list beside them, so the removal methods here drop the
 * name entry before the child goes. Armature and animation point at each other, and the armature
 * clears the animation's pointer when it swaps the animation or is destroyed.
 */
#include "engine/armature/Armature.h"

#include "engine/base/Array.h"
#include "engine/sprites/Sprite.h"

namespace engine {

// ---- ArmatureAnimation -------------------------------------------------------------------

ArmatureAnimation* ArmatureAnimation::create(Armature* armature)
{
    return createAutoreleased<ArmatureAnimation>(&ArmatureAnimation::init, armature);
}

bool ArmatureAnimation::init(Armature* armature)
{
    m_armature = armature;
    return true;
}

void ArmatureAnimation::play(const std::string& name, int, int, int, int)
{
    m_movement = name;
    m_playing = true;
}

void ArmatureAnimation::stop() { m_playing = false; }

void ArmatureAnimation::update(float) {}

// ---- ArmatureBatchNode -------------------------------------------------------------------

ArmatureBatchNode* ArmatureBatchNode::create()
{
    return createAutoreleased<ArmatureBatchNode>(&ArmatureBatchNode::init);
}

// ---- Armature ----------------------------------------------------------------------------

Armature* Armature::create() { return create(std::string()); }

Armature* Armature::create(const std::string& name)
{
    return createAutoreleased<Armature>([&](Armature* a) { return a->init(name); });
}

Armature::~Armature()
{
    if (m_animation) m_animation->setArmature(nullptr);  // it may outlive us when someone else holds it
}

bool Armature::init() { return init(std::string()); }

bool Armature::init(const std::string& name)
{
    if (!NodeRGBA::init()) return false;
    m_name = name;
    // A repeated init keeps the animation already attached.
    if (!m_animation) {
        m_animation = adoptRef(new ArmatureAnimation());
        m_animation->setArmature(this);
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void Armature::addBone(const std::string& name, Sprite* bone, int zOrder)
{
    if (!bone) return;
    // A name stands for one bone: an earlier holder is removed, with cleanup, before the new
    // sprite goes in.
    removeBone(name);
    addChild(bone, zOrder);
    // Recorded only if the sprite really ended up under this node, so a sprite that was not taken
    // in never gets a name.
    if (bone->getParent() == this) m_boneNames.emplace_back(name, bone);
}

Sprite* Armature::getBone(const std::string& name) const
{
    for (const auto& b : m_boneNames)
        if (b.first == name) return b.second;
    return nullptr;
}

void Armature::removeBone(const std::string& name)
{
    for (auto it = m_boneNames.begin(); it != m_boneNames.end(); ++it) {
        if (it->first != name) continue;
        // Copied out first, since the erase invalidates the iterator; for the same reason the loop
        // ends here.
        Sprite* bone = it->second;
        m_boneNames.erase(it);
        removeChild(bone, true);
        return;
    }
}

void Armature::removeChild(Node* child, bool cleanup)
{
    // A bone removed as a plain child must lose its name too, or getBone() would go on returning
    // it. Children without a name go straight to the base call.
    for (auto it = m_boneNames.begin(); it != m_boneNames.end(); ++it)
        if (it->second == child) {
            m_boneNames.erase(it);
            break;
        }
    NodeRGBA::removeChild(child, cleanup);
}

void Armature::removeAllChildrenWithCleanup(bool cleanup)
{
    m_boneNames.clear();
    NodeRGBA::removeAllChildrenWithCleanup(cleanup);
}

void Armature::setAnimation(ArmatureAnimation* animation)
{
    // Null is ignored, so this call cannot leave an armature without the animation it had.
    if (!animation || m_animation == animation) return;
    // Unlinked before the assignment below, which may drop the last reference to the old
    // animation.
    if (m_animation) m_animation->setArmature(nullptr);
    m_animation = animation;
    m_animation->setArmature(this);
}

// Null without a parent as well as under a parent of another type.
ArmatureBatchNode* Armature::getBatchNode() const { return dynamic_cast<ArmatureBatchNode*>(m_parent); }

void Armature::update(float dt)
{
    if (m_animation) m_animation->update(dt);
}

void Armature::updateTransform()
{
    // The returned transforms are unused: the calls are made for their effect on each node, this
    // one first, then its direct children.
    markTransformDirty();
    nodeToParentTransform();
    if (!m_children) return;
    for (Object* o : *m_children) {
        auto* bone = static_cast<Node*>(o);
        bone->nodeToParentTransform();
    }
}

}  // namespace engine
