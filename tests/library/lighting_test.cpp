// The highlight node: white silhouettes of its targets, the pulse of their light, the
// two-update removal, the caches by frame, and the rebuild after a lost GL context.

#include <cmath>
#include <string>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/base/Dictionary.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "library/effects/CCLightingNode.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/Textures.h"

using namespace engine;
using namespace testsupport;

namespace {

// Records the order of the callbacks and shows each light sprite it is handed. The pointers it
// keeps are not retained, so they hold only while something else owns the objects.
class Lights : public CCLightingNodeDelegate {
public:
    void ccLightingNodePreRender(CCLightingNode*, Node*) override { log.push_back("pre"); }
    // Returning false without drawing leaves the silhouette to the highlight node, and the tests
    // rely on that.
    bool ccLightingNodeRendering(CCLightingNode*, Node*, RenderTexture*) override
    {
        log.push_back("rendering");
        return false;
    }
    void ccLightingNodePostRender(CCLightingNode*, Node*, Texture* texture) override
    {
        log.push_back("post");
        lastSilhouette = texture;
        lastSilhouetteId = texture ? texture->getID() : 0;
    }
    void ccLightingNodeSpriteCreated(CCLightingNode*, Sprite* light, Node* target) override
    {
        log.push_back("created");
        lastLight = light;
        lastTarget = target;
        // Without a layer the sprite is still recorded but gets no parent, so a test can watch a
        // light that nobody shows.
        if (!layer) return;
        layer->addChild(light);
        // Over the target, in the layer's space.
        light->setPosition(layer->convertToNodeSpace(target->getParent()->convertToWorldSpace(target->getPosition())));
        // Full opacity makes the lit pixels plain white whatever the pulse's value is. A test that
        // checks the pulse's own opacity switches this off.
        if (opaque) light->setOpacity(255);
    }

    Node* layer = nullptr;
    bool opaque = true;
    std::vector<std::string> log;
    Sprite* lastLight = nullptr;
    Node* lastTarget = nullptr;
    Texture* lastSilhouette = nullptr;
    // Ids are never reused, unlike the address of a texture freed since.
    unsigned lastSilhouetteId = 0;
};

// A black screen with the targets below and the delegate's layer of light sprites on top.
class LightingTest : public EngineTest {
protected:
    // The overlay is added after the world so that lights draw over their targets. The highlight
    // node is released only once the scene holds it, which leaves the scene as its owner. The
    // closing step gets the scene running before a test adds targets.
    void SetUp() override
    {
        EngineTest::SetUp();
        scene = Scene::create();
        world = Node::create();
        overlay = Node::create();
        scene->addChild(world);
        scene->addChild(overlay);
        lighting = new CCLightingNode();
        ASSERT_TRUE(lighting->init());
        lighting->setDelegate(&lights);
        scene->addChild(lighting);
        lighting->release();
        lighting->scheduleUpdate();
        lights.layer = overlay;
        director()->runWithScene(scene);
        step();
    }

    // 20 x 20, opaque only in its top-right quarter (picture coordinates, y down).
    static Sprite* quarterSprite(const Color4B& c = kRed)
    {
        // Only one quarter is opaque, so a silhouette that came out mirrored or upside down would
        // light the wrong corner.
        return Sprite::createWithTexture(makeTexture(20, 20, [c](int x, int y) { return x >= 10 && y < 10 ? c : kClear; }));
    }
    Sprite* addSprite(Point at)
    {
        Sprite* s = quarterSprite();
        s->setPosition(at);
        world->addChild(s);
        return s;
    }
    // White in the quarter at the top right of `centre`, black elsewhere around it.
    static void expectQuarterLit(Point centre, int half = 10)
    {
        const Pixels screen = readScreen();
        // With half = 10 the samples sit 5 pixels from the centre, in the middle of each quarter:
        // for (300, 300) these are (305, 305), (305, 295) and (295, 305). Screen rows count from
        // the bottom, so a larger y is higher up.
        const int cx = int(centre.x), cy = int(centre.y), q = half / 2;
        EXPECT_TRUE(rgbIs(screen, cx + q, cy + q, kWhite)) << "top right";
        EXPECT_TRUE(rgbIs(screen, cx + q, cy - q, kBlack)) << "bottom right";
        EXPECT_TRUE(rgbIs(screen, cx - q, cy + q, kBlack)) << "top left";
    }
    // Gives -1 for a target that has no light value, which the removal tests use to tell "gone"
    // from a pulse at 0.
    float light(Node* target) const { return lighting->getLightValue(target); }

    Scene* scene = nullptr;
    Node* world = nullptr;
    Node* overlay = nullptr;
    CCLightingNode* lighting = nullptr;
    Lights lights;
};

TEST_F(LightingTest, WithoutTargetsNothingIsMade)
{
    step();
    // The caches are made on demand: an update without targets leaves them null, not empty.
    EXPECT_EQ(lighting->getRenderTextureCache(), nullptr);
    EXPECT_EQ(lighting->getLightSprites(), nullptr);
    EXPECT_EQ(lighting->numberOfRunningActions(), 0u);
    EXPECT_TRUE(lights.log.empty());
}

TEST_F(LightingTest, ASpriteGetsAWhiteSilhouetteWhereItIsOpaque)
{
    Sprite* target = addSprite(Point(300, 300));
    lighting->addTarget(target);
    EXPECT_TRUE(lighting->isTarget(target));
    step();
    // One update's full sequence for a new frame. "created" comes last because the light sprite
    // needs the finished silhouette.
    EXPECT_EQ(lights.log, (std::vector<std::string>{"pre", "rendering", "post", "created"}));
    EXPECT_EQ(lights.lastTarget, target);
    // The target itself is red, so white here can only come from the light drawn over it.
    expectQuarterLit(Point(300, 300));
    // The target is as it was.
    EXPECT_EQ(target->getPosition(), Point(300, 300));
    EXPECT_FALSE(target->isFlipY());
    EXPECT_EQ(target->getParent(), world);
}

TEST_F(LightingTest, OtherNodesAreRenderedUpsideDownAndComeOutUpright)
{
    Node* target = Node::create();
    target->setContentSize(Size(20, 20));
    target->setAnchorPoint(Point(0.5f, 0.5f));
    target->setPosition(Point(400, 300));
    LayerColor* quarter = LayerColor::create(kGreen, 10, 10);
    // In node coordinates, where y points up, (10, 10) is the top-right quarter, the same shape
    // the sprite has in its picture.
    quarter->setPosition(Point(10, 10));
    target->addChild(quarter);
    world->addChild(target);
    lighting->addTarget(target);
    step();
    expectQuarterLit(Point(400, 300));
    // A flip left behind by the rendering would show here as a negative scale.
    EXPECT_FLOAT_EQ(target->getScaleY(), 1);
    EXPECT_EQ(target->getPosition(), Point(400, 300));
}

TEST_F(LightingTest, AStoredSizeReplacesTheContentSize)
{
    Node* target = Node::create();
    target->setContentSize(Size(20, 20));
    target->setPosition(Point(400, 300));
    world->addChild(target);
    // The silhouette becomes 40 x 30 although the node's content size is 20 x 20.
    lighting->addTargetWithSize(target, 40, 30);
    step();
    ASSERT_NE(lights.lastSilhouette, nullptr);
    EXPECT_EQ(lights.lastSilhouette->getPixelsWide(), 40);
    EXPECT_EQ(lights.lastSilhouette->getPixelsHigh(), 30);
    // Made once per target: a later size does not resize it.
    lighting->addTargetWithSize(target, 60, 60);
    step();
    EXPECT_EQ(lights.lastSilhouette->getPixelsWide(), 40);
}

TEST_F(LightingTest, TheLightPulsesFromTheTopToZeroAndBack)
{
    Sprite* target = addSprite(Point(300, 300));
    lighting->addTarget(target);
    step();  // the pulse starts; it first moves in the next frame
    // The value reads 0 until the pulse has moved for the first time; the fall from 200 begins
    // with the next frame.
    EXPECT_FLOAT_EQ(light(target), 0);
    run(30);
    // The fall from 200 to 0 takes 60 frames, so after 30 of them 200 * (1 - 30 / 60) = 100 is
    // left. After 60 it is at 0 and after 120 back at 200. One frame is worth about 3.3, so the
    // tolerance is below one frame.
    EXPECT_NEAR(light(target), 100, 3);
    run(30);
    EXPECT_NEAR(light(target), 0, 3);
    run(60);
    EXPECT_NEAR(light(target), 200, 3);
    lights.opaque = false;
    step();
    // The opacity is the light value cut to a whole number and kept to its low eight bits.
    EXPECT_EQ(lights.lastLight->getOpacity(), uint8_t(int(light(target)) & 0xff));
}

struct TimeScaleCase {
    float timeScale;
    float expectedAfterHalfASecond;
};

class LightingTimeScaleTest : public LightingTest, public ::testing::WithParamInterface<TimeScaleCase> {};

// At 0.5 the pulse runs twice as fast, so half a second covers the whole fall and ends at 0. A
// scale of 0 cannot be divided by and behaves like 1, giving 100.
TEST_P(LightingTimeScaleTest, PulseSpeedIsOneOverTheTimeScale)
{
    Sprite* target = addSprite(Point(300, 300));
    lighting->setTimeScale(GetParam().timeScale);
    lighting->addTarget(target);
    step();
    run(30);
    EXPECT_NEAR(light(target), GetParam().expectedAfterHalfASecond, 3);
}

INSTANTIATE_TEST_SUITE_P(Scales, LightingTimeScaleTest,
                         ::testing::Values(TimeScaleCase{1, 100}, TimeScaleCase{0.5f, 0}, TimeScaleCase{0, 100}));

// The first step has already built the early pulse with a top of 200, so the lower top set after
// it reaches just the target added later.
TEST_F(LightingTest, ANewTopOfThePulseAffectsOnlyLaterTargets)
{
    Sprite* early = addSprite(Point(200, 300));
    lighting->addTarget(early);
    step();
    lighting->setLightOpacity(100);
    Sprite* late = addSprite(Point(400, 300));
    lighting->addTarget(late);
    step();
    // The early pulse has now moved 60 frames and the late one 59. After the next 60 the early one
    // is back at 200 and the late one at about 98, within the tolerance of 100.
    run(59);  // the early pulse is at 0 and coming back, the late one too
    run(60);
    EXPECT_NEAR(light(early), 200, 3);
    EXPECT_NEAR(light(late), 100, 3);
}

// isTarget turns false at once, but the node works the removal off in stages: the first update
// lights the target a last time and drops it from the list, the second clears its light value and
// stops its pulse.
TEST_F(LightingTest, RemovingTakesTwoUpdates)
{
    Sprite* target = addSprite(Point(300, 300));
    lighting->addTarget(target);
    step();
    lighting->removeTarget(target);
    EXPECT_FALSE(lighting->isTarget(target));
    lights.log.clear();
    step();  // lit once more, then dropped
    EXPECT_EQ(lights.log.back(), "created");
    EXPECT_FALSE(lighting->getTargets()->containsObject(target));
    EXPECT_GE(light(target), 0) << "the light value stays until the next update";
    // The pulse runs on the highlight node, not on the target, and is tagged with the target's id.
    EXPECT_NE(lighting->getActionByTag(int(target->getID())), nullptr);
    lights.log.clear();
    step();
    EXPECT_TRUE(lights.log.empty());
    EXPECT_EQ(light(target), -1);
    EXPECT_EQ(lighting->getActionByTag(int(target->getID())), nullptr);
}

TEST_F(LightingTest, ATargetRemovedAndAddedAgainBeforeTheNextUpdateKeepsItsPulse)
{
    Sprite* target = addSprite(Point(300, 300));
    lighting->addTarget(target);
    step();
    run(20);
    // Comparing this pointer later shows that adding the target again did not start a new action.
    Action* pulse = lighting->getActionByTag(int(target->getID()));
    const float before = light(target);
    lighting->removeTarget(target);
    lighting->addTarget(target);
    run(3);
    EXPECT_TRUE(lighting->isTarget(target));
    EXPECT_EQ(lighting->getActionByTag(int(target->getID())), pulse);
    // After 20 frames the value is about 133, and three more frames take off about 10. A pulse
    // begun afresh would be near 200 and fail this check.
    EXPECT_LT(light(target), before) << "still on its way down";
    EXPECT_GT(light(target), before - 20);
}

TEST_F(LightingTest, RemovingPromptlyStopsAtOnce)
{
    Sprite* target = addSprite(Point(300, 300));
    lighting->addTarget(target);
    step();
    // No step follows this call: the list, the light value and the action must all be cleared by
    // the time it returns.
    lighting->removeTargetPromptly(target);
    EXPECT_FALSE(lighting->getTargets()->containsObject(target));
    EXPECT_EQ(light(target), -1);
    EXPECT_EQ(lighting->getActionByTag(int(target->getID())), nullptr);
}

TEST_F(LightingTest, FramesHaveTheirOwnCachesWhichComeBackWithTheFrame)
{
    // Two 20 x 20 frames side by side, so moving the texture rectangle changes the frame without
    // changing the texture or the target.
    Texture* sheet = makeTexture(40, 20, [](int x, int) { return x < 20 ? kRed : kGreen; });
    Sprite* target = Sprite::createWithTexture(sheet, Rect(0, 0, 20, 20));
    target->setPosition(Point(300, 300));
    world->addChild(target);
    lighting->addTarget(target);
    step();
    Texture* first = lights.lastSilhouette;
    Sprite* firstLight = lights.lastLight;
    target->setTextureRect(Rect(20, 0, 20, 20));
    step();
    Texture* second = lights.lastSilhouette;
    EXPECT_NE(second, first);
    EXPECT_NE(lights.lastLight, firstLight);
    target->setTextureRect(Rect(0, 0, 20, 20));
    lights.log.clear();
    step();
    EXPECT_EQ(lights.lastLight, firstLight) << "the frame's light sprite again";
    // The silhouette is taken from the cache, so the three render callbacks stay away. "created"
    // still comes, because the light is handed out again on each update.
    EXPECT_EQ(lights.log, (std::vector<std::string>{"created"})) << "a known frame is not rendered again";

    // Silhouettes are grouped by the sheet's texture id and then by frame, light sprites by the
    // target's id and then by frame. Two frames were shown, so both inner dictionaries hold two
    // entries.
    auto* bySheet = objectForKeyAs<Dictionary>(lighting->getTextureCache(), int(sheet->getID()));
    ASSERT_NE(bySheet, nullptr);
    EXPECT_EQ(bySheet->count(), 2u);
    auto* lightsOfTarget = objectForKeyAs<Dictionary>(lighting->getLightSprites(), int(target->getID()));
    EXPECT_EQ(lightsOfTarget->count(), 2u);
}

// With the cache off the whole render sequence repeats on each update, yet the texture made the
// first time is drawn into again and not replaced.
TEST_F(LightingTest, WithoutTheCacheEveryUpdateRendersAgainIntoTheSameTexture)
{
    lighting->setCacheEnable(false);
    Sprite* target = addSprite(Point(300, 300));
    lighting->addTarget(target);
    step();
    Texture* first = lights.lastSilhouette;
    lights.log.clear();
    step();
    EXPECT_EQ(lights.log, (std::vector<std::string>{"pre", "rendering", "post", "created"}));
    EXPECT_EQ(lights.lastSilhouette, first);
    expectQuarterLit(Point(300, 300));
}

TEST_F(LightingTest, CacheKeysOfDifferentFramesNeverMeet)
{
    Texture* sheet = solidTexture(64, 64, kRed);
    // These rectangles share their digits on purpose: 1,23,4,5 and 12,3,4,5 and 1,2,34,5 all read
    // 12345 once the separators are gone, so a key that merely joined the numbers would mix them
    // up.
    Sprite* a = Sprite::createWithTexture(sheet, Rect(1, 23, 4, 5));
    Sprite* b = Sprite::createWithTexture(sheet, Rect(12, 3, 4, 5));
    EXPECT_NE(CCLightingNode::textureKeyOf(a), CCLightingNode::textureKeyOf(b));
    Sprite* c = Sprite::createWithTexture(sheet, Rect(1, 2, 34, 5));
    Sprite* d = Sprite::createWithTexture(sheet, Rect(1, 23, 4, 5));
    // Same rectangle as the first sprite; the flip alone has to change the key, since a mirrored
    // frame needs its own silhouette.
    d->setFlipX(true);
    EXPECT_NE(CCLightingNode::textureKeyOf(c), CCLightingNode::textureKeyOf(a));
    EXPECT_NE(CCLightingNode::textureKeyOf(d), CCLightingNode::textureKeyOf(a));
}

TEST_F(LightingTest, ALightSpriteNobodyShowsIsTheSameNextTime)
{
    lights.layer = nullptr;
    Sprite* target = addSprite(Point(300, 300));
    lighting->addTarget(target);
    step();
    Sprite* light = lights.lastLight;
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->getParent(), nullptr);
    // A light that was never given a parent must not be left with a running action, and the next
    // update has to hand out the same sprite.
    EXPECT_EQ(light->numberOfRunningActions(), 0u);
    step();
    EXPECT_EQ(lights.lastLight, light);
}

TEST_F(LightingTest, TheLightCarriesTheAncestorsScale)
{
    Node* parent = Node::create();
    parent->setScale(2);
    world->addChild(parent);
    Sprite* target = quarterSprite();
    target->setScale(1.5f);
    parent->addChild(target);
    lighting->addTarget(target);
    step();
    // 2 from the parent times 1.5 from the target gives 3. The light sits in the overlay, outside
    // the scaled parent, so it has to carry the whole product itself.
    EXPECT_NEAR(lights.lastLight->getScaleX(), 3, 1e-4f);
    EXPECT_NEAR(lights.lastLight->getScaleY(), 3, 1e-4f);
}

TEST_F(LightingTest, ShownForAboutOneFrameAndShownAgainByTheNextUpdate)
{
    Sprite* target = addSprite(Point(300, 300));
    lighting->addTarget(target);
    step();
    EXPECT_EQ(lights.lastLight->getParent(), overlay);
    // With updates stopped nobody hands the light out again, so its own removal after about a
    // frame becomes visible. A lit target therefore depends on the node being updated each frame.
    lighting->unscheduleUpdate();
    step();
    EXPECT_EQ(lights.lastLight->getParent(), nullptr) << "removed itself";
    lighting->scheduleUpdate();
    step();
    EXPECT_EQ(lights.lastLight->getParent(), overlay);
}

TEST_F(LightingTest, DroppingTheCachedDataDetachesTheLights)
{
    Sprite* target = addSprite(Point(300, 300));
    lighting->addTarget(target);
    step();
    Sprite* light = lights.lastLight;
    // Dropping the caches may free the sprite, so the test holds it to be able to ask for its
    // parent afterwards.
    light->retain();
    lighting->removeAllCachedDatas();
    EXPECT_EQ(light->getParent(), nullptr);
    // The dictionaries stay and are merely emptied here, unlike after a lost context, where they
    // are null.
    EXPECT_EQ(lighting->getRenderTextureCache()->count(), 0u);
    EXPECT_EQ(lighting->getTextureCache()->count(), 0u);
    EXPECT_EQ(lighting->getLightSprites()->count(), 0u);
    light->release();
    // The target is still registered, so one update is enough to fill the caches and light it
    // again.
    step();
    expectQuarterLit(Point(300, 300));
}

TEST_F(LightingTest, AHighlightNodeThatGoesTakesItsLightsAlong)
{
    Sprite* target = addSprite(Point(300, 300));
    lighting->addTarget(target);
    step();
    // Keeps the light alive past the highlight node, so its missing parent can be checked after
    // the node is gone.
    Ref<Sprite> light(lights.lastLight);
    ASSERT_EQ(light->getParent(), overlay);
    scene->removeChild(lighting, true);  // its last holder
    // Removing the node destroyed it, so the fixture's pointer must not be used any more.
    lighting = nullptr;
    EXPECT_EQ(light->getParent(), nullptr);
    step();
    EXPECT_TRUE(rgbIs(readScreen(), 305, 305, kRed)) << "the target without its glow";
}

// One sprite and one plain node are lit, since the two are rendered in different ways and both
// have to recover.
TEST_F(LightingTest, AfterAContextLossTheCachesAreBuiltAgain)
{
    Sprite* sprite = addSprite(Point(200, 300));
    Node* node = Node::create();
    node->setContentSize(Size(20, 20));
    node->setAnchorPoint(Point(0.5f, 0.5f));
    node->setPosition(Point(400, 300));
    LayerColor* quarter = LayerColor::create(kGreen, 10, 10);
    quarter->setPosition(Point(10, 10));
    node->addChild(quarter);
    world->addChild(node);
    lighting->addTarget(sprite);
    lighting->addTarget(node);
    step();
    // The id is compared and not the pointer, because a new texture could be given the address of
    // the old one.
    const unsigned before = lights.lastSilhouetteId;

    ASSERT_TRUE(harness().loseContext());
    // The caches are dropped during the loss itself, before any update, so no texture of the dead
    // context can be drawn.
    EXPECT_EQ(lighting->getRenderTextureCache(), nullptr);
    EXPECT_EQ(lighting->getTextureCache(), nullptr);
    EXPECT_EQ(lighting->getLightSprites(), nullptr);
    // The shared white texture has to be there already, before the next step renders silhouettes
    // again.
    ASSERT_NE(CCLightingNode::getWhiteTexture(), nullptr);

    step();
    EXPECT_NE(lighting->getRenderTextureCache(), nullptr);
    EXPECT_NE(lights.lastSilhouetteId, before);
    expectQuarterLit(Point(200, 300));
    expectQuarterLit(Point(400, 300));
}

}  // namespace
