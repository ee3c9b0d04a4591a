// Warps on small boards: which way the copy runs from the exit, which runs are refused, and a
// copy that is dropped back on the cell its cat went in by.

#include <string>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/tilemap/TMXUtils.h"
#include "library/values/CCScore.h"
#include "stage/StageSceneTest.h"
#include "stage/TileGroup.h"
#include "support/BoardCells.h"

using namespace engine;
using stagetest::StageSceneTest;
using testsupport::boardCellPoint;

namespace {

class Warps : public StageSceneTest {
protected:
    void SetUp() override
    {
        StageSceneTest::SetUp();
        installUser(R"({"udid":"u1","life_num":5,"my_vezu":"mike","play_data":[]})");
    }

    GameScene* enterWithMoves(int n)
    {
        GameScene* stage = enterStage(n);
        if (stage && stage->remainingMoves) stage->remainingMoves->setValue(20);
        return stage;
    }

    static TileGroup* pieceAt(GameScene* stage, const Point& cell)
    {
        return dynamic_cast<TileGroup*>(
            stage->tileGroupsByTileTag->objectForKey(tavishe::tileTagAt(stage->tileMap, cell)));
    }

    size_t effects(const std::string& name) const
    {
        size_t n = 0;
        for (const RecordingSoundBackend::Call& c : sound->calls())
            n += c.op == "playEffect" && c.path.find(name) != std::string::npos;
        return n;
    }

    static void settle() { run(45); }

    // Down on a cell, the finger to where it carries the piece to another cell, up there.
    static void drag(GameScene* stage, const Point& from, const Point& to)
    {
        harness().touchBegin(1, boardCellPoint(stage, from));
        harness().touchMove(1, stage->dragWorldPoint(from, to));
        harness().touchEnd(1, stage->dragWorldPoint(from, to));
    }
};

// Each board's player stands on its entrance; a tap drops it there and sends it through.
TEST_F(Warps, TheCopyRunsTowardAGoalThenAnotherWarpThenAFreeSide)
{
    struct Row {
        int stage;
        const char* what;
        Point tap;
        std::vector<Point> run;  // the copy's cells from the exit on; empty: refused
        bool horizontal;
        float rotation;  // of the copy's tile pictures
        bool flipX;
    };
    const Row rows[] = {
        {310, "a goal to the left wins over another warp to the right", {1, 4}, {{3, 1}, {2, 1}}, true, 0, true},
        {311, "another warp's tile to the right", {1, 4}, {{3, 1}, {4, 1}}, true, 0, false},
        {312, "neither: to the left, where a cell is", {1, 4}, {{3, 1}, {2, 1}}, true, 0, true},
        {313, "neither, the exit in the first column: to the right", {1, 4}, {{0, 1}, {1, 1}}, true, 0, false},
        {314, "a horizontal cat comes out vertical, up toward the goal", {1, 5}, {{3, 2}, {3, 1}}, false, 270, false},
        {315, "a run that would leave the board is refused", {4, 4}, {}, true, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GameScene* stage = enterWithMoves(row.stage);
        ASSERT_NE(stage, nullptr);
        TileGroup* player = pieceAt(stage, row.tap);
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->getIsPlayer());
        const unsigned before = stage->tileGroups->count();
        const int used = stage->usedMoves->getValue();
        // An effect just played stays quiet for a while.
        run(60);
        sound->clear();
        harness().tap(1, boardCellPoint(stage, row.tap));
        if (row.run.empty()) {
            EXPECT_EQ(stage->tileGroups->count(), before);
            EXPECT_EQ(effects("warp_idoudekinai"), 1u);
            EXPECT_EQ(effects("warp_idoudekita"), 0u);
            EXPECT_FALSE(player->getIsDisable());
            EXPECT_TRUE(player->getDisplaySprite()->isVisible());
            EXPECT_GT(player->numberOfRunningActions(), 0u) << "the cat bounces";
            EXPECT_EQ(stage->usedMoves->getValue(), used);
            continue;
        }
        ASSERT_EQ(stage->tileGroups->count(), before + 1);
        auto* copy = static_cast<TileGroup*>(stage->tileGroups->lastObject());
        ASSERT_TRUE(copy->getIsWarpedTileGroup());
        for (const Point& cell : row.run) EXPECT_EQ(pieceAt(stage, cell), copy) << cell.x << "," << cell.y;
        EXPECT_EQ(copy->getMoveDirection() == TileGroup_MoveDirection_Horizontal, row.horizontal);
        ASSERT_EQ(copy->getTiles()->count(), row.run.size());
        for (Object* o : *copy->getTiles()) {
            auto* tile = static_cast<Sprite*>(o);
            EXPECT_FLOAT_EQ(tile->getRotation(), row.rotation);
            EXPECT_EQ(tile->isFlipX(), row.flipX);
        }
        EXPECT_TRUE(player->getIsDisable());
        EXPECT_FALSE(player->getDisplaySprite()->isVisible());
        // A tap counts no move of its own; the warp counts one.
        EXPECT_EQ(stage->usedMoves->getValue(), used + 1);
        EXPECT_EQ(effects("warp_idoudekita"), 1u);
    }
}

TEST_F(Warps, APlayerOnItsGoalDoesNotWarp)
{
    GameScene* stage = enterWithMoves(312);
    ASSERT_NE(stage, nullptr);
    TileGroup* player = pieceAt(stage, Point(1, 4));
    player->setIsGoal(true);
    const unsigned before = stage->tileGroups->count();
    sound->clear();
    harness().tap(1, boardCellPoint(stage, Point(1, 4)));
    EXPECT_EQ(stage->tileGroups->count(), before);
    EXPECT_EQ(effects("warp_idoudekita"), 0u);
    EXPECT_EQ(effects("warp_idoudekinai"), 0u);
}

// A copy that goes in again, turned once more: dropped over its cat's entrance (board 316,
// the copy out on (4,4)-(3,4) dragged left over the hidden cat, which is no obstacle), or onto a
// second warp's tile (board 311, the copy out on (3,1)-(4,1) dragged onto (6,1)). The first copy
// waits hidden where it was dropped, and a tap on the second brings it back.
TEST_F(Warps, ACopyGoesInAgainAndComesBack)
{
    struct Row {
        int stage;
        const char* what;
        Point tap;
        Point firstCopy;
        Point from, to;  // the drag of the first copy
        std::vector<Point> second;
    };
    const Row rows[] = {
        {316, "over its cat's entrance", {1, 4}, {4, 4}, {3, 4}, {1, 4}, {{4, 4}, {4, 3}}},
        {311, "through a second warp", {1, 4}, {3, 1}, {4, 1}, {6, 1}, {{5, 6}, {5, 5}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GameScene* stage = enterWithMoves(row.stage);
        ASSERT_NE(stage, nullptr);
        TileGroup* player = pieceAt(stage, row.tap);
        harness().tap(1, boardCellPoint(stage, row.tap));
        auto* first = dynamic_cast<TileGroup*>(pieceAt(stage, row.firstCopy));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first, player);
        ASSERT_TRUE(first->getIsWarpedTileGroup());
        EXPECT_EQ(stage->usedMoves->getValue(), 1);
        settle();

        drag(stage, row.from, row.to);
        EXPECT_EQ(pieceAt(stage, row.to), first);
        auto* second = static_cast<TileGroup*>(stage->tileGroups->lastObject());
        ASSERT_NE(second, first);
        EXPECT_TRUE(second->getIsWarpedTileGroup());
        // A horizontal cat comes out vertical.
        for (const Point& cell : row.second) EXPECT_EQ(pieceAt(stage, cell), second) << cell.x << "," << cell.y;
        EXPECT_EQ(second->getMoveDirection(), TileGroup_MoveDirection_Vertical);
        EXPECT_TRUE(first->getIsDisable());
        EXPECT_FALSE(first->getDisplaySprite()->isVisible());
        EXPECT_TRUE(player->getIsDisable());
        // The drag counted its move; the warp on it counts none more.
        EXPECT_EQ(stage->usedMoves->getValue(), 2);
        settle();

        harness().tap(1, boardCellPoint(stage, row.second.front()));
        EXPECT_FALSE(first->getIsDisable());
        EXPECT_TRUE(first->getDisplaySprite()->isVisible());
        EXPECT_EQ(pieceAt(stage, row.to), first);
        EXPECT_FALSE(stage->playerTileGroups->containsObject(second));
        EXPECT_TRUE(player->getIsDisable());
        EXPECT_EQ(stage->usedMoves->getValue(), 3);
    }
}

}  // namespace
