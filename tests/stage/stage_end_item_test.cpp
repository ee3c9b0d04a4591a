// A game over while an item lies on the board: the item goes back to its button whether it was
// only picked, dropped where it acts on nothing, or held over its target by a finger still down;
// its count and badge stay, and after a continue the item is placed afresh and acts only on what
// it is dragged onto; leaving sends the continue's record with the item's count unspent.

#include <string>

#include "core/Globals.h"
#include "core/SceneFlow.h"
#include "engine/base/Array.h"
#include "library/effects/CCLightingNode.h"
#include "stage/EndOfPlayTest.h"
#include "stage/GameOverLayer.h"
#include "stage/ItemsTest.h"

using namespace engine;
using stagetest::EndOfPlayServerTest;
using stagetest::StandInMap;

namespace {

constexpr int kGameOverTag = 123;
constexpr int kHelpButtonTag = 2;

class GameOverWithAnItem : public EndOfPlayServerTest, protected stagetest::ItemBoard {
protected:
    // Quarter seconds until the countdown has run out.
    static bool runOutOfTime(GameScene* stage)
    {
        for (int i = 0; i < 400 && !stage->isGameOver; ++i) step(0.25f);
        return stage->isGameOver;
    }
    GameOverLayer* shownGameOver(GameScene* stage)
    {
        auto* popup = dynamic_cast<GameOverLayer*>(stage->getChildByTag(kGameOverTag));
        return waitShown(popup) ? popup : nullptr;
    }
    int serverCount(const char* id)
    {
        devserver::json::Doc record;
        if (!serverRecord(record)) return -1;
        const devserver::json::Value* items = devserver::json::member(record, "item_data");
        return items ? static_cast<int>(devserver::json::integer(*items, id).value_or(-1)) : -1;
    }
    int serverCatnip()
    {
        devserver::json::Doc record;
        if (!serverRecord(record)) return -1;
        return static_cast<int>(devserver::json::integer(record, "matatabi_num").value_or(-1));
    }
};

TEST_F(GameOverWithAnItem, TakesTheItemBackUnspent)
{
    // Stage 7, the time stage: the player stands at (4,6)-(4,7), a three-cell cat on row 3.
    enum class Placed { Picked, DroppedOnNothing, HeldOverItsTarget };
    struct Row {
        const char* what;
        const char* id;
        int tag;
        const char* picture;
        Placed placed;
        Point cell;  // where the item is carried
    } rows[] = {
        {"picked from its button", "ball", 10000, "item_ball.png", Placed::Picked, {}},
        {"dropped where it acts on nothing", "osakana", 10005, "item_sakana.png", Placed::DroppedOnNothing, {1, 1}},
        {"held over its target", "nekojarashi", 10003, "item_nekojarashi.png", Placed::HeldOverItsTarget, {3, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        seed(std::string(R"({"life_num":5,"matatabi_num":9,"play_data":[],"item_data":{")") + row.id + R"(":2}})");
        GameScene* stage = enterStage(7);
        ASSERT_NE(stage, nullptr);
        ASSERT_TRUE(isStageTypeTimeLimit);
        press(stage, row.tag);
        ASSERT_NE(stage->placedItemSprite, nullptr);
        Point finger;
        if (row.placed == Placed::DroppedOnNothing) dragItemTo(stage, row.cell);
        if (row.placed == Placed::HeldOverItsTarget) {
            finger = carryItemTo(stage, row.cell);
            ASSERT_EQ(stage->itemTargets->count(), 1u) << "the cat under the item is its target";
        }
        ASSERT_NE(stage->placedItemSprite, nullptr) << "the item waits on the board";
        const std::string saved = savedBody();
        sound->clear();

        ASSERT_TRUE(runOutOfTime(stage));
        run(2);
        EXPECT_EQ(stage->placedItemSprite, nullptr);
        EXPECT_EQ(stage->draggedItemSprite, nullptr);
        EXPECT_EQ(stage->selectedItemTag, 0);
        EXPECT_EQ(picturesOf(stage->tileMap, row.picture), 0) << "no item left on the board";
        EXPECT_EQ(stage->lightingNode->getTargets()->count(), 0u);
        EXPECT_FALSE(stage->hudMenu->getChildByTag(kHelpButtonTag)->isVisible());
        EXPECT_EQ(ownedCount(row.id), 2);
        EXPECT_EQ(badgeText(stage, row.tag), "2");
        EXPECT_EQ(savedBody(), saved) << "taking the item back saves nothing";
        if (row.placed == Placed::HeldOverItsTarget) {
            // The finger lifted on the lost stage uses nothing.
            harness().touchEnd(1, finger);
            run(2);
            EXPECT_EQ(plays("item_siyouji"), 0u);
            EXPECT_EQ(ownedCount(row.id), 2);
        }

        // A continue; the item placed again and tapped where it lies acts on nothing.
        GameOverLayer* lost = shownGameOver(stage);
        ASSERT_NE(lost, nullptr);
        tapButton(lost, GameOverLayer::kContinue);
        ASSERT_FALSE(stage->isGameOver);
        run(120);
        press(stage, row.tag);
        ASSERT_NE(stage->placedItemSprite, nullptr);
        tap(stage->placedItemSprite);
        run(2);
        EXPECT_NE(stage->placedItemSprite, nullptr) << "the item still waits";
        EXPECT_EQ(plays("item_siyouji"), 0u);
        EXPECT_EQ(ownedCount(row.id), 2);
        for (Object* o : *stage->tileGroups) EXPECT_FALSE(static_cast<TileGroup*>(o)->getIsDisable());

        // Leaving for the map with the item placed: the continue's catnip reaches the server,
        // the item's count stays as it was.
        const int updatesBefore = updatesReceived();
        stage->replaceScene(SceneFlow::map(false));
        ASSERT_TRUE(pump([] { return runningLayer<StandInMap>() != nullptr && settled(); }));
        EXPECT_EQ(updatesReceived(), updatesBefore + 1);
        EXPECT_EQ(serverCatnip(), 0);
        EXPECT_EQ(serverCount(row.id), 2);
    }
}

}  // namespace
