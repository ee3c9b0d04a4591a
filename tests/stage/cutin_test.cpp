// Cut-ins over the stage: the slide in, the hold and the slide out on the popup queue while
// every action of the stage stands still, a tap that hurries a resting cut-in, the pictures the
// board items and a refused warp show, and the notice hooks.

#include <cstdio>
#include <functional>
#include <string>

#include "core/Globals.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/render/CCRenderTextureExt.h"
#include "library/tilemap/TMXUtils.h"
#include "library/values/CCScore.h"
#include "stage/CutinLayer.h"
#include "stage/StageSceneTest.h"
#include "stage/TileGroup.h"
#include "support/BoardCells.h"
#include "support/Pixels.h"
#include "support/Textures.h"

using namespace engine;
using stagetest::StageSceneTest;
using testsupport::boardCellPoint;
using testsupport::fingerTravelFor;

namespace {

constexpr float T = 80;  // the fixture maps' tile size

class Cutins : public StageSceneTest {
protected:
    void SetUp() override
    {
        StageSceneTest::SetUp();
        installUser(R"({"udid":"u1","life_num":5,"my_vezu":"mike","play_data":[]})");
    }

    static CutinLayer* cutinOf(GameScene* stage) { return dynamic_cast<CutinLayer*>(stage->getChildByTag(7878)); }

    static TileGroup* pieceAt(GameScene* stage, const Point& cell)
    {
        return dynamic_cast<TileGroup*>(
            stage->tileGroupsByTileTag->objectForKey(tavishe::tileTagAt(stage->tileMap, cell)));
    }

    static void drag(GameScene* stage, const Point& from, const Point& mapDelta, int moves)
    {
        const Point start = boardCellPoint(stage, from);
        const Point finger = mapDelta * fingerTravelFor(stage, 1);
        harness().touchBegin(1, start);
        for (int i = 1; i <= moves; ++i) harness().touchMove(1, start + finger * (float(i) / moves));
        harness().touchEnd(1, start + finger);
    }

    // The cut-in's phases in frames: until it rests at the centre, resting, and leaving until
    // it is gone; `during(frame)` runs after each frame.
    struct Phases {
        int in = 0, rest = 0, out = 0;
    };
    static Phases watch(GameScene* stage, const std::function<void(int)>& during = nullptr)
    {
        Phases p;
        const Point centre(winSize().width / 2, winSize().height / 2);
        int frame = 0;
        for (; frame < 600 && cutinOf(stage); ++frame) {
            const Point at = cutinOf(stage)->getPosition();
            int& phase = at == centre ? p.rest : (p.rest == 0 ? p.in : p.out);
            ++phase;
            step();
            if (during) during(frame);
        }
        return p;
    }
};

TEST_F(Cutins, ASlidingCutInHoldsTheStageStillUntilItHasLeft)
{
    GameScene* stage = enterStage(1);
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(stage->spotLightRender->isVisible());
    // Something of the board in motion, deep in the tree.
    Node* mover = Node::create();
    stage->tileMap->addChild(mover);
    mover->runAction(MoveBy::create(10, Point(600, 0)));
    run(2);

    Sprite* picture = Sprite::create("cut_in_item_niboshi.png");
    CutinLayer* cutin = stage->showUseItemCutin(picture);
    ASSERT_NE(cutin, nullptr);
    EXPECT_EQ(cutinOf(stage), cutin);
    EXPECT_EQ(cutin->getZOrder(), 4);
    EXPECT_EQ(cutin->getDelegate(), stage);
    EXPECT_EQ(picture->getParent(), cutin);
    EXPECT_EQ(cutin->getContentSize(), picture->getContentSize());
    EXPECT_EQ(picture->getPosition(), Point(300, 80));
    EXPECT_FLOAT_EQ(cutin->getPositionX(), winSize().width + 2 * 600);
    EXPECT_FLOAT_EQ(cutin->getPositionY(), winSize().height / 2);
    EXPECT_TRUE(director()->getActionManager()->isTargetPaused(stage));
    EXPECT_TRUE(director()->getActionManager()->isTargetPaused(mover));

    const float breath = commonCatScale;
    const Point moverAt = mover->getPosition();
    const float alpha = stage->spotLightAlpha;
    const Phases p = watch(stage, [&](int frame) {
        EXPECT_EQ(mover->getPosition(), moverAt) << frame;
        EXPECT_FLOAT_EQ(commonCatScale, breath) << frame;
        EXPECT_FLOAT_EQ(stage->spotLightAlpha, alpha) << frame;
        // The board takes no touch meanwhile (this one comes while the cut-in slides in).
        if (frame != 20) return;
        harness().touchBegin(2, boardCellPoint(stage, Point(0, 3)));
        EXPECT_EQ(stage->heldTileGroup, nullptr);
        harness().touchEnd(2, boardCellPoint(stage, Point(0, 3)));
    });
    // 0.75 s in and out on a window 1024 layout units high; this one is 1136 high.
    const int slide = int(winSize().height / 1024 * 0.75f * 60);
    EXPECT_NEAR(p.in, slide, 3);
    // The queue starts each step on the frame after the last one ended.
    EXPECT_NEAR(p.rest, 120, 5);
    EXPECT_NEAR(p.out, slide, 3);
    EXPECT_EQ(cutinOf(stage), nullptr);
    // The stage runs again and the spotlight is over.
    EXPECT_FALSE(director()->getActionManager()->isTargetPaused(mover));
    EXPECT_FALSE(stage->spotLightRender->isVisible());
    step();
    EXPECT_NE(mover->getPosition(), moverAt);
}

// A tap while the cut-in rests sends it on at once; a tap while it slides in changes nothing.
TEST_F(Cutins, ATapHurriesARestingCutInOnly)
{
    struct Row {
        const char* what;
        bool resting;  // tapped while resting, else while sliding in
        int rest;      // frames resting
    } rows[] = {{"sliding in", false, 120}, {"resting", true, 31}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GameScene* stage = enterStage(1);
        ASSERT_NE(stage, nullptr);
        stage->showUseItemCutin(Sprite::create("cut_in_item_catbed.png"));
        const Point centre(winSize().width / 2, winSize().height / 2);
        int resting = 0;
        bool tapped = false;
        const Phases p = watch(stage, [&](int frame) {
            CutinLayer* cutin = cutinOf(stage);
            if (!cutin || tapped) return;
            resting += cutin->getPosition() == centre;
            if (row.resting ? resting == 29 : frame == 10) {
                tapped = true;
                harness().tap(3, centre);
            }
        });
        EXPECT_TRUE(tapped);
        EXPECT_NEAR(p.rest, row.rest, 5);
        EXPECT_NEAR(p.out, int(winSize().height / 1024 * 0.75f * 60), 3);
    }
}

// The pictures of the board items and of a refused warp, shown as the drop takes effect.
TEST_F(Cutins, BoardItemsAndARefusedWarpShowTheirCutIns)
{
    struct Row {
        const char* what;
        int stage;
        Point from;
        Point mapDelta;
        int moves;
        const char* picture;  // null: no cut-in
        std::function<void(GameScene*)> before;
    } rows[] = {
        {"the bed", 10, {0, 2}, {5 * T, 0}, 5, "cut_in_item_catbed.png", nullptr},
        {"the mouse", 10, {4, 2}, {0, -5 * T}, 5, "cut_in_item_zenmai_nezumi.png", nullptr},
        {"the box", 10, {0, 5}, {4 * T, 0}, 4, "cut_in_item_box.png", nullptr},
        {"a box for a cat already shortened", 10, {0, 5}, {4 * T, 0}, 4, nullptr,
         [](GameScene* s) { pieceAt(s, Point(0, 5))->scaleDown(1); }},
        {"the fish on a move stage", 10, {4, 5}, {0, -2 * T}, 2, "cut_in_item_niboshi.png", nullptr},
        {"the fish on a time stage", 7, {2, 3}, {-3 * T, 0}, 3, "cut_in_item_niboshi.png", nullptr},
        {"the sharpener on a time stage", 7, {7, 6}, {0, -3 * T}, 3, "cut_in_item_tumetogi.png", nullptr},
        {"a warp whose exit a cat blocks", 11, {2, 5}, {0, 4 * T}, 4, "cut_in_warpr_failure.png", nullptr},
        {"a drop on no item", 1, {0, 3}, {2 * T, 0}, 2, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GameScene* stage = enterStage(row.stage);
        ASSERT_NE(stage, nullptr);
        stage->clearSpotLight(true);
        if (row.before) row.before(stage);
        drag(stage, row.from, row.mapDelta, row.moves);
        CutinLayer* cutin = cutinOf(stage);
        if (!row.picture) {
            EXPECT_EQ(cutin, nullptr);
            continue;
        }
        ASSERT_NE(cutin, nullptr);
        ASSERT_EQ(cutin->getChildrenCount(), 1u);
        auto* shown = dynamic_cast<Sprite*>(cutin->getChildren()->firstObject());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getTexture(), TextureCache::getInstance()->addImage(row.picture));
        const bool warp = row.stage == 11;
        // The blocker of the warp stays lit, held, until the cut-in has gone.
        EXPECT_EQ(stage->spotLightRender->isVisible(), warp);
        if (!warp) continue;
        EXPECT_TRUE(stage->spotLightTargets->containsObject(pieceAt(stage, Point(7, 7))->getDisplaySprite()));
        EXPECT_FLOAT_EQ(stage->spotLightAlpha, 0.6f);
        watch(stage);
        EXPECT_FALSE(stage->spotLightRender->isVisible());
    }
}

TEST_F(Cutins, ASlidingCutInAsAPicture)
{
    GameScene* stage = enterStage(10);
    ASSERT_NE(stage, nullptr);
    stage->clearSpotLight(true);
    drag(stage, Point(0, 5), Point(4 * T, 0), 4);
    ASSERT_NE(cutinOf(stage), nullptr);
    run(30);
    writeScreenPicture("stage10_cutin_sliding.png");
    // Part way in: the banner's left half is on the window, its right end beyond it.
    const Point at = cutinOf(stage)->getPosition();
    EXPECT_GT(at.x, winSize().width / 2);
    EXPECT_LT(at.x - 300, winSize().width);
}

// The notices show nothing: no node is made for them, and removing them is harmless.
TEST_F(Cutins, NoticesShowNothing)
{
    GameScene* stage = enterStage(1);
    ASSERT_NE(stage, nullptr);
    const unsigned children = stage->getChildrenCount();
    stage->addMessage("Well done", Color3B(255, 0, 0), Color3B(255, 255, 255), 2);
    Ref<Dictionary> message = adoptRef(new Dictionary());
    message->setObject(String::create("Two more moves"), "message");
    message->setObject(String::create("1.5"), "duration");
    stage->addMessage(message.get());
    stage->addMessage(static_cast<Dictionary*>(nullptr));
    stage->removeAllMessages();
    EXPECT_EQ(stage->getChildrenCount(), children);
    EXPECT_EQ(stage->messageContainer, nullptr);
}

}  // namespace
