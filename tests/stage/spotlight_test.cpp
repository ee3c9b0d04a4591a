// The stage's spotlight read back in pixels: the stage start's timed dim round the header, the
// goal and warp tiles and the player's cats, its end on a touch, the held form, targets drawn at
// their on-screen size and place (scaled parents, a turned cat, a batched sprite), the lighting
// node's highlight sprites, and the rebuild after a lost GL context.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/effects/CCLightingNode.h"
#include "library/render/CCRenderTextureExt.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "stage/StageSceneTest.h"
#include "stage/TileGroup.h"
#include "support/BoardCells.h"
#include "support/Pixels.h"
#include "support/Textures.h"

using namespace engine;
using stagetest::StageSceneTest;
using testsupport::boardCellPoint;

namespace {

constexpr Color4B kDim(0, 0, 0, 153);  // 0.6 of black, as the texture holds it

// The colour under 0.6 of black: 0.4 of it.
Color4B dimmed(const Color4B& c)
{
    auto part = [](uint8_t v) { return static_cast<uint8_t>(v * 0.4f + 0.5f); };
    return Color4B(part(c.r), part(c.g), part(c.b), c.a);
}

Color4B screenAt(const testsupport::Pixels& screen, const Point& p) { return screen.at(int(p.x), int(p.y)); }

class SpotLight : public StageSceneTest {
protected:
    void SetUp() override
    {
        StageSceneTest::SetUp();
        installUser(R"({"udid":"u1","life_num":5,"my_vezu":"mike","play_data":[]})");
    }

    // A stage with its cats holding still, so that only the spotlight changes the picture.
    GameScene* enterStill(int stage)
    {
        GameScene* scene = enterStage(stage);
        if (!scene) return nullptr;
        scene->stopAllActions();
        commonCatScale = 1.0f;
        return scene;
    }

    // How far the timed sequence has run; -1 when none runs.
    static float sequenceTime(GameScene* stage)
    {
        auto* sequence = stage->spotLightRender
                             ? dynamic_cast<ActionInterval*>(stage->spotLightRender->getActionByTag(1))
                             : nullptr;
        return sequence ? sequence->getElapsed() : -1;
    }

    // Frames until the timed sequence has run `t` seconds (or has ended).
    static void runUntil(GameScene* stage, float t)
    {
        for (int i = 0; i < 600 && sequenceTime(stage) >= 0 && sequenceTime(stage) < t; ++i) step();
    }

    // The cells of a layer that hold a tile, as their sprites.
    static std::vector<Sprite*> tilesOf(GameScene* stage, const char* layerName)
    {
        std::vector<Sprite*> tiles;
        TMXLayer* layer = stage->tileMap->layerNamed(layerName);
        if (!layer) return tiles;
        const Size size = layer->getLayerSize();
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                if (Sprite* tile = tavishe::tileAt(layer, Point(x, y), false)) tiles.push_back(tile);
        return tiles;
    }

    static Point worldCentre(Node* node)
    {
        const Rect r = tavishe::getNodeWorldRect(node);
        return Point(r.getMidX(), r.getMidY());
    }

    static Node* header(GameScene* stage) { return stage->limitLabel->getParent(); }
};

TEST_F(SpotLight, TheStageStartLightsTheHeaderTheTilesAndThePlayerWhileTheRestDims)
{
    for (int number : {1, 11}) {
        SCOPED_TRACE(number);
        GameScene* stage = enterStill(number);
        ASSERT_NE(stage, nullptr);
        ASSERT_NE(stage->spotLightRender, nullptr);
        EXPECT_EQ(stage->spotLightRender->getTag(), 2424);
        EXPECT_EQ(stage->spotLightRender->getZOrder(), 1);
        EXPECT_EQ(stage->spotLightRender->getParent(), stage);

        std::vector<Node*> lit = {header(stage)};
        if (stage->hudMenu) lit.push_back(reinterpret_cast<Node*>(stage->hudMenu));
        for (const char* layer : {"goal", "warp1", "warp2"})
            for (Sprite* tile : tilesOf(stage, layer)) lit.push_back(tile);
        for (Object* o : *stage->playerTileGroups) lit.push_back(static_cast<TileGroup*>(o)->getDisplaySprite());
        ASSERT_GE(lit.size(), 3u);
        EXPECT_EQ(stage->spotLightTargets->count(), lit.size());
        for (Node* node : lit) EXPECT_TRUE(stage->spotLightTargets->containsObject(node));

        // Half way into the fade, 0.3; dark after 0.5 s.
        runUntil(stage, 0.25f);
        EXPECT_NEAR(stage->spotLightAlpha, 0.3f, 0.02f);
        runUntil(stage, 2.0f);
        EXPECT_FLOAT_EQ(stage->spotLightAlpha, 0.6f);
        const Point empty = boardCellPoint(stage, number == 1 ? Point(5, 1) : Point(10, 1));
        const testsupport::Pixels during = testsupport::readScreen();
        if (number == 1) writeScreenPicture("stage1_start_spotlight.png");

        // Held until 3.5 s, light again by 4 s.
        runUntil(stage, 3.45f);
        EXPECT_FLOAT_EQ(stage->spotLightAlpha, 0.6f);
        runUntil(stage, 3.75f);
        EXPECT_NEAR(stage->spotLightAlpha, 0.3f, 0.02f);
        runUntil(stage, 10);
        step();
        EXPECT_EQ(sequenceTime(stage), -1);
        EXPECT_FALSE(stage->spotLightRender->isVisible());
        EXPECT_EQ(stage->spotLightTargets->count(), 0u);
        for (Node* node : lit) EXPECT_TRUE(node->isVisible());

        const testsupport::Pixels after = testsupport::readScreen();
        EXPECT_TRUE(testsupport::nearRgb(screenAt(during, empty), dimmed(screenAt(after, empty))));
        for (Node* node : lit) {
            // The menu draws only its buttons: its settings button stands for it.
            if (node == reinterpret_cast<Node*>(stage->hudMenu)) node = node->getChildByTag(0);
            const Point p = worldCentre(node);
            EXPECT_TRUE(testsupport::nearRgb(screenAt(during, p), screenAt(after, p))) << p.x << ", " << p.y;
        }
    }
}

TEST_F(SpotLight, ATouchOnTheBoardEndsItAtOnce)
{
    GameScene* stage = enterStill(1);
    ASSERT_NE(stage, nullptr);
    runUntil(stage, 1.0f);
    ASSERT_TRUE(stage->spotLightRender->isVisible());
    Node* lit = header(stage);
    const Point empty = boardCellPoint(stage, Point(5, 1));
    const Color4B dark = harness().pixelAtDesign(empty);

    harness().tap(1, empty);
    EXPECT_FALSE(stage->spotLightRender->isVisible());
    EXPECT_EQ(sequenceTime(stage), -1);
    EXPECT_EQ(stage->spotLightTargets->count(), 0u);
    EXPECT_TRUE(lit->isVisible());
    step();
    EXPECT_TRUE(testsupport::nearRgb(dark, dimmed(harness().pixelAtDesign(empty))));
}

TEST_F(SpotLight, AHeldSpotlightIsDarkInItsFirstFrameAndStaysUntilCleared)
{
    GameScene* stage = enterStill(1);
    ASSERT_NE(stage, nullptr);
    stage->clearSpotLight(true);
    step();
    const Point empty = boardCellPoint(stage, Point(5, 1));
    const Color4B light = harness().pixelAtDesign(empty);
    Sprite* player = static_cast<TileGroup*>(stage->playerTileGroups->firstObject())->getDisplaySprite();

    stage->shineASpotLightToNode(player, -1, 0);
    // Drawn at once: the texture already holds the dim and the cat.
    EXPECT_FLOAT_EQ(stage->spotLightAlpha, 0.6f);
    const testsupport::Pixels mask = testsupport::readTarget(stage->spotLightRender);
    EXPECT_TRUE(testsupport::pixelIs(mask, int(empty.x), int(empty.y), kDim));
    EXPECT_EQ(mask.at(int(worldCentre(player).x), int(worldCentre(player).y)).a, 255);
    step();
    EXPECT_TRUE(testsupport::nearRgb(harness().pixelAtDesign(empty), dimmed(light)));

    run(10, 1.0f);
    EXPECT_TRUE(stage->spotLightRender->isVisible());
    EXPECT_FLOAT_EQ(stage->spotLightAlpha, 0.6f);
    EXPECT_TRUE(testsupport::nearRgb(harness().pixelAtDesign(empty), dimmed(light)));
    // A second shine of the same node changes nothing.
    stage->shineASpotLightToNode(player, 3, 0.5f);
    EXPECT_EQ(sequenceTime(stage), -1);
    EXPECT_FLOAT_EQ(stage->spotLightAlpha, 0.6f);

    stage->clearSpotLight(true);
    EXPECT_FALSE(stage->spotLightRender->isVisible());
    step();
    EXPECT_TRUE(testsupport::nearRgb(harness().pixelAtDesign(empty), light));
    // Nothing to clear: nothing happens.
    stage->clearSpotLight(true);
    stage->clearSpotLight(false);
    EXPECT_FALSE(stage->spotLightRender->isVisible());
}

TEST_F(SpotLight, ANewTargetRestartsTheFadeWithEveryTarget)
{
    GameScene* stage = enterStill(1);
    ASSERT_NE(stage, nullptr);
    runUntil(stage, 1.0f);
    const unsigned before = stage->spotLightTargets->count();
    // The same node again: the sequence goes on.
    stage->shineASpotLightToNode(header(stage), 3, 0.5f);
    EXPECT_GE(sequenceTime(stage), 1.0f);
    EXPECT_FLOAT_EQ(stage->spotLightAlpha, 0.6f);

    Node* extra = Node::create();
    stage->addChild(extra);
    stage->shineASpotLightToNode(extra, 3, 0.5f);
    EXPECT_EQ(stage->spotLightTargets->count(), before + 1);
    EXPECT_FLOAT_EQ(stage->spotLightAlpha, 0);
    EXPECT_NEAR(sequenceTime(stage), 0, 0.001f);
    step();
    EXPECT_GT(stage->spotLightAlpha, 0);
    EXPECT_LT(stage->spotLightAlpha, 0.1f);
}

// Targets are drawn at their place and size on the screen, whatever their parents do.
TEST_F(SpotLight, TargetsAreDrawnAtTheirOnScreenSizeAndPlace)
{
    GameScene* stage = enterStill(1);
    ASSERT_NE(stage, nullptr);
    stage->clearSpotLight(true);
    const Color4B red(255, 0, 0, 255);

    struct Row {
        const char* what;
        float parentScale;
        float rotation;
        Point size;  // on the screen
    } rows[] = {
        {"a parent scaled 2", 2, 0, {40, 80}},
        {"a parent scaled 0.5, turned a quarter", 0.5f, 270, {20, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Node* parent = Node::create();
        parent->setScale(row.parentScale);
        parent->setPosition(Point(100, 300));
        stage->addChild(parent);
        Sprite* target = Sprite::createWithTexture(testsupport::solidTexture(20, 40, red));
        target->setPosition(Point(60, 70));
        target->setRotation(row.rotation);
        parent->addChild(target);
        stage->shineASpotLightToNode(target, -1, 0);

        const Point centre = parent->convertToWorldSpace(target->getPosition());
        const testsupport::Pixels mask = testsupport::readTarget(stage->spotLightRender);
        const float hw = row.size.x / 2, hh = row.size.y / 2;
        EXPECT_TRUE(testsupport::pixelIs(mask, int(centre.x), int(centre.y), red));
        EXPECT_TRUE(testsupport::pixelIs(mask, int(centre.x - hw + 1), int(centre.y - hh + 1), red));
        EXPECT_TRUE(testsupport::pixelIs(mask, int(centre.x + hw - 2), int(centre.y + hh - 2), red));
        EXPECT_TRUE(testsupport::pixelIs(mask, int(centre.x - hw - 2), int(centre.y), kDim));
        EXPECT_TRUE(testsupport::pixelIs(mask, int(centre.x + hw + 1), int(centre.y), kDim));
        EXPECT_TRUE(testsupport::pixelIs(mask, int(centre.x), int(centre.y + hh + 1), kDim));
        EXPECT_TRUE(testsupport::pixelIs(mask, int(centre.x), int(centre.y - hh - 2), kDim));
        // Put back as it was.
        EXPECT_EQ(target->getPosition(), Point(60, 70));
        EXPECT_FLOAT_EQ(target->getScaleX(), 1);
        EXPECT_FLOAT_EQ(target->getScaleY(), 1);
        stage->clearSpotLight(true);
        parent->removeFromParent();
    }
}

// The vertical player piece of a scaled board: its picture is turned a quarter; lit, it keeps
// its proportions and lies where it is shown.
TEST_F(SpotLight, TheTurnedPlayerPieceKeepsItsProportions)
{
    for (int number : {7, 11}) {
        SCOPED_TRACE(number);
        GameScene* stage = enterStill(number);
        ASSERT_NE(stage, nullptr);
        auto* piece = static_cast<TileGroup*>(stage->playerTileGroups->firstObject());
        ASSERT_EQ(piece->getMoveDirection(), TileGroup_MoveDirection_Vertical);
        Sprite* shown = piece->getDisplaySprite();
        ASSERT_NE(std::fmod(shown->getRotation(), 180.f), 0.f);
        stage->clearSpotLight(true);
        stage->shineASpotLightToNode(shown, -1, 0);

        const testsupport::Pixels mask = testsupport::readTarget(stage->spotLightRender);
        int minX = mask.w, minY = mask.h, maxX = -1, maxY = -1;
        for (int y = 0; y < mask.h; ++y)
            for (int x = 0; x < mask.w; ++x)
                if (!testsupport::near(mask.at(x, y), kDim, 2)) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        const Rect world = tavishe::getNodeWorldRect(shown);
        EXPECT_NEAR(minX, world.getMinX(), 2);
        EXPECT_NEAR(maxX + 1, world.getMaxX(), 2);
        EXPECT_NEAR(minY, world.getMinY(), 2);
        EXPECT_NEAR(maxY + 1, world.getMaxY(), 2);
        EXPECT_GT(world.size.height, world.size.width);
        director()->replaceScene(Scene::create());
        run(2);
    }
}

// A sprite drawn through a batch leaves it for the spotlight's draw only.
TEST_F(SpotLight, ABatchedTargetIsBackInItsBatchAtItsPlace)
{
    GameScene* stage = enterStill(1);
    ASSERT_NE(stage, nullptr);
    stage->clearSpotLight(true);
    const Color4B blue(0, 0, 255, 255);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(testsupport::solidTexture(16, 16, blue));
    stage->addChild(batch);
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::createWithTexture(batch->getTexture());
        s->setPosition(Point(200 + 40 * i, 400));
        batch->addChild(s);
        s->setAtlasIndex(unsigned(i));
        sprites.push_back(s);
    }
    Sprite* goalTile = tilesOf(stage, "goal").front();
    struct Row {
        const char* what;
        Sprite* target;
    } rows[] = {{"a sprite batch's middle sprite", sprites[1]}, {"a goal tile of its layer", goalTile}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Sprite* target = row.target;
        Node* parent = target->getParent();
        const unsigned place = parent->getChildren()->indexOfObject(target);
        SpriteBatchNode* before = target->getBatchNode();
        ASSERT_NE(before, nullptr);
        TextureAtlas* atlas = target->getTextureAtlas();
        const unsigned index = target->getAtlasIndex();

        stage->shineASpotLightToNode(target, -1, 0);
        step();
        const testsupport::Pixels mask = testsupport::readTarget(stage->spotLightRender);
        const Point centre = worldCentre(target);
        EXPECT_EQ(mask.at(int(centre.x), int(centre.y)).a, 255);
        EXPECT_EQ(target->getBatchNode(), before);
        EXPECT_EQ(target->getTextureAtlas(), atlas);
        EXPECT_EQ(target->getAtlasIndex(), index);
        EXPECT_EQ(target->getParent(), parent);
        EXPECT_EQ(parent->getChildren()->indexOfObject(target), place);
        stage->clearSpotLight(true);
    }
    // And the batch draws it again.
    step();
    EXPECT_TRUE(testsupport::nearRgb(harness().pixelAtDesign(Point(240, 400)), blue));
}

// Hidden while the scene draws, so they show only through the mask; visible between frames.
TEST_F(SpotLight, TargetsAreVisibleBetweenFrames)
{
    GameScene* stage = enterStill(1);
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(stage->spotLightRender->isVisible());
    std::vector<Node*> targets;
    for (Object* o : *stage->spotLightTargets) targets.push_back(static_cast<Node*>(o));
    for (int frame = 0; frame < 3; ++frame) {
        step();
        for (Node* node : targets) EXPECT_TRUE(node->isVisible());
    }
    stage->updateSpotLight(0);
    for (Node* node : targets) EXPECT_FALSE(node->isVisible());
    step();
    for (Node* node : targets) EXPECT_TRUE(node->isVisible());
}

// The lighting node's silhouettes, laid over their targets just above the spotlight; 5 % larger
// on the small boards.
TEST_F(SpotLight, HighlightSpritesAreLargerOnTheSmallBoards)
{
    struct Row {
        int stage;
        float scale;
    };
    for (const Row& row : {Row{1, 2.0f}, Row{7, 2.1f}, Row{11, 2.1f}}) {
        SCOPED_TRACE(row.stage);
        GameScene* stage = enterStill(row.stage);
        ASSERT_NE(stage, nullptr);
        auto* piece = static_cast<TileGroup*>(stage->tileGroups->firstObject());
        Sprite* target = piece->getDisplaySprite();

        Sprite* light = Sprite::create();
        light->setScale(2);
        stage->ccLightingNodeSpriteCreated(stage->lightingNode, light, target);
        EXPECT_EQ(light->getParent(), stage);
        EXPECT_EQ(light->getZOrder(), 2);
        EXPECT_FLOAT_EQ(light->getScaleX(), row.scale);
        EXPECT_FLOAT_EQ(light->getScaleY(), row.scale);
        EXPECT_EQ(light->getPosition(), tavishe::getNodeWorldPosition(target));
        light->removeFromParent();

        // A target out of the tree shows nothing.
        Sprite* orphan = Sprite::create();
        Sprite* unshown = Sprite::create();
        stage->ccLightingNodeSpriteCreated(stage->lightingNode, unshown, orphan);
        EXPECT_EQ(unshown->getParent(), nullptr);

        // Through the lighting node itself, every frame.
        stage->lightingNode->addTarget(target);
        step();
        unsigned found = 0;
        for (Object* o : *stage->getChildren()) found += static_cast<Node*>(o)->getZOrder() == 2;
        EXPECT_EQ(found, 1u);
        director()->replaceScene(Scene::create());
        run(2);
    }
}

// A lost GL context: a new texture in the old one's place, the running sequence replayed from
// the darkness it had reached, and the music started again unless the stage is over.
TEST_F(SpotLight, ALostContextRebuildsTheTextureAndReplaysTheSequence)
{
    struct Row {
        const char* what;
        float at;   // seconds into the timed sequence; -1: half way through the clearing fade
        bool over;  // the stage is lost
    } rows[] = {
        {"fading in", 0.25f, false},
        {"holding", 2.0f, false},
        {"fading out", 3.75f, false},
        {"while the stage is lost", 2.0f, true},
        {"during the clearing fade", -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GameScene* stage = enterStill(1);
        ASSERT_NE(stage, nullptr);
        if (row.at >= 0) {
            runUntil(stage, row.at);
        } else {
            runUntil(stage, 1.0f);
            stage->clearSpotLight(false);
            run(8);  // half of the 0.25 s fade
        }
        stage->isGameOver = row.over;
        CCRenderTextureExt* old = stage->spotLightRender;
        const float alpha = stage->spotLightAlpha;
        const unsigned targets = stage->spotLightTargets->count();
        sound->clear();

        ASSERT_TRUE(harness().loseContext());
        CCRenderTextureExt* fresh = stage->spotLightRender;
        ASSERT_NE(fresh, old);
        EXPECT_EQ(fresh->getParent(), stage);
        EXPECT_EQ(stage->getChildByTag(2424), fresh);
        EXPECT_EQ(fresh->getZOrder(), 1);
        EXPECT_TRUE(fresh->isVisible());
        EXPECT_EQ(stage->spotLightTargets->count(), targets);
        EXPECT_EQ(sound->count("stopMusic"), 1u);
        EXPECT_EQ(sound->count("playMusic"), row.over ? 0u : 1u);
        EXPECT_FLOAT_EQ(stage->spotLightAlpha, alpha);
        // A lost stage goes on to its game over, which takes the spotlight away.
        if (row.over) continue;

        // The darkness goes on from where it was, the full life again.
        step();
        if (row.at < 0) {
            EXPECT_LT(stage->spotLightAlpha, alpha);
            run(16);
            EXPECT_FALSE(stage->spotLightRender->isVisible());
            EXPECT_EQ(stage->spotLightTargets->count(), 0u);
            continue;
        }
        EXPECT_GE(stage->spotLightAlpha, alpha);
        EXPECT_NEAR(sequenceTime(stage), 1.f / 60, 0.001f);
        // Drawn again into the new texture: the board dims as before.
        runUntil(stage, 1.0f);
        const Point empty = boardCellPoint(stage, Point(5, 1));
        const Color4B dark = harness().pixelAtDesign(empty);
        stage->clearSpotLight(true);
        step();
        EXPECT_TRUE(testsupport::nearRgb(dark, dimmed(harness().pixelAtDesign(empty))));
    }
}

// The timed form's whole length after a loss: the fade from the darkness reached, then the full
// three seconds.
TEST_F(SpotLight, ALostContextGivesTheTimedSpotlightItsFullLifeAgain)
{
    GameScene* stage = enterStill(1);
    ASSERT_NE(stage, nullptr);
    runUntil(stage, 2.0f);
    ASSERT_TRUE(harness().loseContext());
    int frames = 0;
    while (stage->spotLightRender->isVisible() && frames < 600) {
        step();
        ++frames;
    }
    // 0.5 s of fade in (already dark), 3 s held, 0.5 s of fade out.
    EXPECT_NEAR(frames, 240, 2);
}

}  // namespace
