/*
 * Exercises the debugging helpers on small node trees built by hand: the path string made from
 * class names, debug actions run on a node, and walks that look for uses of a texture or of sprite
 * frames. The path test compares exact strings. The other two tests mostly prove that nothing was
 * disturbed, so they read position, visibility, texture, rectangle and child count back after the
 * helpers have run.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Dictionary.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "library/debug/CCDebugAction.h"
#include "library/debug/Diagnostics.h"
#include "library/gamekit/LifeGauge.h"
#include "support/EngineTest.h"
#include "support/Fixtures.h"

using namespace engine;
using namespace tavishe;

namespace {

// Derived from this source file's own path. Callers append names directly, so the result has to
// end in a slash.
std::string fixtures()
{
    return testsupport::fixtureFolder(__FILE__);
}

class DebugTest : public EngineTest {};

// A node class whose name holds the engine's namespace only inside its template argument.
template <class T>
class Holder : public Node {};
template <class A, class B>
class Pair : public Node {};

TEST_F(DebugTest, ClassPathFromTheRoot)
{
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    Sprite* sprite = Sprite::create();
    scene->addChild(layer);
    layer->addChild(sprite);
    EXPECT_EQ(getClassNameWithParentsName(sprite), "Scene/Layer/Sprite");
    LifeGauge* gauge = LifeGauge::create(Sprite::create(), 0, 1, 1);
    layer->addChild(gauge);
    EXPECT_EQ(getClassNameWithParentsName(gauge), "Scene/Layer/tavishe::LifeGauge");
    EXPECT_EQ(getClassNameWithParentsName(Node::create()), "Node");
    // A null node gives an empty path, not a failure.
    EXPECT_EQ(getClassNameWithParentsName(nullptr), "");

    // Only the first engine prefix goes, wherever it stands; a second one stays.
    auto* holder = autoreleased(new Holder<Sprite>());
    auto* pair = autoreleased(new Pair<Sprite, Layer>());
    layer->addChild(holder);
    holder->addChild(pair);
    // The prefix is dropped per path segment, not once per path: Holder's segment and Pair's
    // segment each lose one.
    EXPECT_EQ(getClassNameWithParentsName(pair),
              "Scene/Layer/(anonymous namespace)::Holder<Sprite>/(anonymous namespace)::Pair<Sprite, engine::Layer>");
}

TEST_F(DebugTest, DebugActionsLeaveTheNodeAloneAndFinishAtOnce)
{
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    Node* node = Node::create();
    node->setPosition(Point(12, 34));
    scene->addChild(node);
    step();

    CCDebugRect* outline = CCDebugRect::create(true);
    EXPECT_EQ(outline->getColor().a, 0.25f);
    EXPECT_TRUE(outline->getFlag());
    // The rectangle is on the scheduler from its creation, while the label below gets its update
    // only through runAction.
    EXPECT_TRUE(director()->getScheduler()->hasUpdate(outline));
    CCDebugString* label = CCDebugString::create("hello", 1, 2);
    EXPECT_EQ(label->getColor().a, 1.f);
    EXPECT_EQ(label->getString(), "hello");
    EXPECT_FALSE(director()->getScheduler()->hasUpdate(label));

    node->runAction(outline);
    node->runAction(label);
    EXPECT_TRUE(director()->getScheduler()->hasUpdate(label));
    // Both actions have to end within these three frames, and may not have moved or hidden the
    // node or given it children.
    run(3);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(node->getPosition(), Point(12, 34));
    EXPECT_EQ(node->getChildrenCount(), 0u);
    EXPECT_TRUE(node->isVisible());

    CCDebugAction plain;
    EXPECT_EQ(plain.getColor().r, 0.f);
    EXPECT_EQ(plain.getColor().a, 0.f);
}

TEST_F(DebugTest, ReferenceChecksWalkWithoutSideEffects)
{
    FileUtils::getInstance()->setResourceRoot(fixtures() + "tmx/");
    Texture* tiles = TextureCache::getInstance()->addImage("tiles.png");
    ASSERT_NE(tiles, nullptr);
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::createWithTexture(tiles, Rect(0, 0, 64, 64));
    scene->addChild(sprite);
    scene->addChild(Sprite::create());

    checkAllTexturesReference(scene);
    checkTextureReferenceAllChildren(tiles, scene, nullptr);
    checkTextureReference(tiles, sprite, Dictionary::create());
    // No result is compared for these names; the walk only has to return for each one, a file that
    // is not there included.
    const std::string sheets[] = {"sheet2.plist", "sheet0.plist", "sheet3.plist", "broken.plist", "missing.plist"};
    for (const std::string& s : sheets) checkAllSpriteFramesReference((fixtures() + s).c_str(), scene);
    // A null path and, in the next call, a null root are accepted as well.
    checkAllSpriteFramesReference(nullptr, scene);
    checkAllSpriteFramesReference((fixtures() + "sheet2.plist").c_str(), nullptr);
    EXPECT_EQ(sprite->getTexture(), tiles);
    EXPECT_EQ(sprite->getTextureRect(), Rect(0, 0, 64, 64));
    EXPECT_EQ(scene->getChildrenCount(), 2u);
}

}  // namespace
