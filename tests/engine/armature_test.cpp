// The minimal armature: bones as child sprites, drawn directly or inside a batch node, and an
// animation object that is handed play and stop calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/armature/Armature.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/SceneTest.h"
#include "support/Textures.h"

using namespace engine;
using namespace testsupport;

namespace {

// play and stop run the base version before logging, so the base still keeps its own state; update
// only logs and leaves the base version out.
class RecordingAnimation : public ArmatureAnimation {
public:
    static RecordingAnimation* create()
    {
        // The creation reference goes to the autorelease pool, so a recording that must outlast
        // the next drain needs another owner.
        auto* a = new RecordingAnimation();
        a->autorelease();
        return a;
    }
    void play(const std::string& name, int durationTo, int durationTween, int loop, int tweenEasing) override
    {
        ArmatureAnimation::play(name, durationTo, durationTween, loop, tweenEasing);
        // The numbers follow the name in parameter order, so play("jump", -1, 30, 0, 10000) logs
        // "play jump -1 30 0 10000".
        calls.push_back("play " + name + " " + std::to_string(durationTo) + " " + std::to_string(durationTween) +
                        " " + std::to_string(loop) + " " + std::to_string(tweenEasing));
    }
    void stop() override
    {
        ArmatureAnimation::stop();
        calls.push_back("stop");
    }
    // std::to_string prints a float with six decimals, so a dt of 0 reads "update 0.000000".
    void update(float dt) override { calls.push_back("update " + std::to_string(dt)); }
    std::vector<std::string> calls;
};

class ArmatureTest : public PendingSceneTest {
protected:
    TempDir dir;
};

}  // namespace

TEST_F(ArmatureTest, IsANodeKindWithBonesAsChildSprites)
{
    Armature* armature = Armature::create("cat");
    Node* asNode = armature;
    // The cast goes through a Node pointer so that it is decided at run time; a plain node must
    // fail it.
    EXPECT_NE(dynamic_cast<Armature*>(asNode), nullptr);
    EXPECT_EQ(dynamic_cast<Armature*>(Node::create()), nullptr);
    EXPECT_EQ(armature->getName(), "cat");

    Sprite* head = Sprite::createWithTexture(solid(dir, "red.png", 20, 20, kRed));
    // tail is read again after removeBone has detached it, so this Ref keeps it alive. head is
    // last used as the argument of removeChild and needs no Ref.
    Ref<Sprite> tail = Sprite::createWithTexture(solid(dir, "blue.png", 20, 20, kBlue));
    head->setPosition(0, 20);
    tail->setPosition(0, -20);
    armature->addBone("head", head);
    armature->addBone("tail", tail.get(), -1);
    EXPECT_EQ(armature->getBone("head"), head);
    EXPECT_EQ(head->getParent(), armature);
    EXPECT_EQ(armature->getChildrenCount(), 2u);
    EXPECT_EQ(armature->getBone("ear"), nullptr);

    armature->setPosition(300, 300);
    scene->addChild(armature);
    step();
    // Bone positions are relative to the armature: 300 + 20 puts the head at y 320, 300 - 20 the
    // tail at y 280.
    EXPECT_TRUE(rgbNear(Point(300, 320), Color3B(255, 0, 0)));
    EXPECT_TRUE(rgbNear(Point(300, 280), Color3B(0, 0, 255)));
    EXPECT_EQ(armature->getBatchNode(), nullptr);

    armature->removeBone("tail");
    EXPECT_EQ(armature->getBone("tail"), nullptr);
    // Removing by name must also detach the sprite, and removing the child, below, must also clear
    // the name.
    EXPECT_EQ(tail->getParent(), nullptr);
    armature->removeChild(head, true);
    EXPECT_EQ(armature->getBone("head"), nullptr) << "a bone removed as a child is forgotten by name";
}

TEST_F(ArmatureTest, DrawsThroughTheBatchNodeItSitsIn)
{
    ArmatureBatchNode* batch = ArmatureBatchNode::create();
    Armature* armature = Armature::create();
    armature->addBone("body", Sprite::createWithTexture(solid(dir, "green.png", 20, 20, kGreen)));
    batch->addChild(armature);
    batch->setPosition(100, 100);
    scene->addChild(batch);
    // Checked before the first frame: the link comes from being added to the batch, not from
    // drawing.
    EXPECT_EQ(armature->getBatchNode(), batch);
    step();
    EXPECT_TRUE(rgbNear(Point(100, 100), Color3B(0, 255, 0)));
}

TEST_F(ArmatureTest, AnimationGetsPlayAndStopWithTheValuesAsGiven)
{
    Armature* armature = Armature::create();
    ASSERT_NE(armature->getAnimation(), nullptr);
    EXPECT_EQ(armature->getAnimation()->getArmature(), armature);
    armature->getAnimation()->play("walk", 1, 2, 3, 4);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "walk");
    EXPECT_TRUE(armature->getAnimation()->isPlaying());

    RecordingAnimation* recording = RecordingAnimation::create();
    armature->setAnimation(recording);
    EXPECT_EQ(armature->getAnimation(), recording);
    EXPECT_EQ(recording->getArmature(), armature);
    // stop comes before play here so that the log also proves the order of the calls.
    armature->getAnimation()->stop();
    armature->getAnimation()->play("jump", -1, 30, 0, 10000);
    // Called directly, not through a frame, so the dt that reaches the animation is exactly 0.
    armature->update(0);
    ASSERT_EQ(recording->calls.size(), 3u);
    EXPECT_EQ(recording->calls[0], "stop");
    EXPECT_EQ(recording->calls[1], "play jump -1 30 0 10000");
    EXPECT_EQ(recording->calls[2], "update 0.000000");
}

TEST_F(ArmatureTest, TransformIsRecomputedFromTheCurrentValues)
{
    Armature* armature = Armature::create();
    Sprite* bone = Sprite::create();
    armature->addBone("b", bone);
    // Asks for the transform once before the values change, so a stale cached matrix would show up
    // in the checks below.
    armature->nodeToParentTransform();
    armature->setPosition(0, 50);
    armature->setScaleY(-1);
    armature->updateTransform();
    const AffineTransform t = armature->nodeToParentTransform();
    EXPECT_FLOAT_EQ(t.ty, 50);
    EXPECT_FLOAT_EQ(t.d, -1);
    // The bone sits at the armature's origin, so local y 10 is flipped by the scale of -1 and
    // moved by 50: 50 - 10 = 40.
    EXPECT_FLOAT_EQ(bone->convertToWorldSpace(Point(0, 10)).y, 40);
}
