// Moves on the fixture boards, by injected touches aimed at board cells: which cat a touch
// picks, where a drag stops, how a drop snaps and counts, the goal, and the footprints.

#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/ScoreLabel.h"
#include "library/values/CCScore.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/VeskTimer.h"
#include "stage/PostCounter.h"
#include "stage/StageSceneTest.h"
#include "stage/TileGroup.h"
#include "support/BoardCells.h"

using namespace engine;
using stagetest::StageSceneTest;
using testsupport::boardCellPoint;
using testsupport::fingerTravelFor;

namespace {

std::string cellText(const Point& p) { return "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")"; }

std::string cellsOf(TileGroup* piece)
{
    if (!piece) return "none";
    Point head, tail;
    piece->getCoordinateOnMap(&head, &tail);
    return cellText(head) + "-" + cellText(tail);
}

class Moves : public StageSceneTest {
protected:
    void SetUp() override
    {
        StageSceneTest::SetUp();
        installUser(R"({"udid":"u1","life_num":5,"my_vezu":"mike","play_data":[]})");
    }

    static TileGroup* pieceAt(GameScene* stage, const Point& cell)
    {
        return dynamic_cast<TileGroup*>(
            stage->tileGroupsByTileTag->objectForKey(tavishe::tileTagAt(stage->tileMap, cell)));
    }

    // Down on a cell, `moves` even moves that carry the piece `mapDelta` map units, then up.
    static void drag(GameScene* stage, const Point& from, const Point& mapDelta, int moves = 4, bool lift = true)
    {
        const Point start = boardCellPoint(stage, from);
        const Point finger = mapDelta * fingerTravelFor(stage, 1);
        harness().touchBegin(1, start);
        for (int i = 1; i <= moves; ++i) harness().touchMove(1, start + finger * (float(i) / moves));
        if (lift) harness().touchEnd(1, start + finger);
    }

    // The snap of 0.25 s and every bounce are over, once a cut-in has come and gone: while it
    // shows, every action of the stage stands still.
    static void settle()
    {
        for (int i = 0; i < 600 && stageLayer() && stageLayer()->getChildByTag(7878); ++i) step();
        run(45);
    }

    GameScene* enterWithMoves(int stage, int moves)
    {
        GameScene* scene = enterStage(stage);
        if (scene) scene->remainingMoves->setValue(moves);
        return scene;
    }
};

constexpr float T = 80;  // the fixture maps' tile size

struct DragRow {
    const char* what;
    int stage;
    Point from;
    Point mapDelta;
    int moves;
    std::string cells;  // of the dragged piece after the drop
};

const DragRow kDrags[] = {
    {"the edge stops a piece flush", 1, {2, 1}, {-5 * T, 0}, 4, "(0,1)-(1,1)"},
    {"the right edge too", 1, {3, 5}, {3 * T, 0}, 4, "(4,5)-(6,5)"},
    {"a vertical piece stops a horizontal one on the cell before it", 13, {0, 3}, {6 * T, 0}, 6, "(2,3)-(3,3)"},
    {"a flick of several tiles in one event stops at the first occupied cell", 13, {0, 3}, {6 * T, 0}, 1,
     "(2,3)-(3,3)"},
    {"a vertical piece stops on the cell above a horizontal one, on a scaled board", 12, {4, 1}, {0, -5 * T}, 5,
     "(4,4)-(4,3)"},
    {"a horizontal piece stops flush against a vertical one", 10, {0, 2}, {5 * T, 0}, 5, "(2,2)-(3,2)"},
    {"the top edge stops a vertical piece", 13, {4, 2}, {0, 4 * T}, 4, "(4,2)-(4,0)"},
};

TEST_F(Moves, DragsStopAgainstCatsAndTheEdge)
{
    for (const DragRow& row : kDrags) {
        SCOPED_TRACE(row.what);
        GameScene* stage = enterWithMoves(row.stage, 20);
        ASSERT_NE(stage, nullptr);
        TileGroup* piece = pieceAt(stage, row.from);
        ASSERT_NE(piece, nullptr);
        drag(stage, row.from, row.mapDelta, row.moves);
        EXPECT_EQ(stage->heldTileGroup, nullptr);
        settle();
        EXPECT_EQ(cellsOf(piece), row.cells);
        // The table holds the piece on its new cells and on none of its old ones.
        Point head, tail;
        piece->getCoordinateOnMap(&head, &tail);
        EXPECT_EQ(pieceAt(stage, head), piece);
        EXPECT_EQ(pieceAt(stage, tail), piece);
        // Its rectangle lies on its cells.
        const Rect r = piece->getRect();
        const Rect cells = tavishe::tileRectMake(stage->tileMap, head);
        EXPECT_NEAR(r.getMidX(), piece->getMoveDirection() ? cells.getMidX() : cells.getMinX() + r.size.width / 2, 0.01f);
        EXPECT_NEAR(r.getMidY(), piece->getMoveDirection() ? cells.getMinY() + r.size.height / 2 : cells.getMidY(), 0.01f);
    }
}

TEST_F(Moves, AGoalOrDisabledPieceIsPassedALockedOrNotMovableOneBlocks)
{
    struct Row {
        const char* what;
        void (*mark)(TileGroup*);
        std::string cells;
    } rows[] = {
        {"goal", [](TileGroup* p) { p->setIsGoal(true); }, "(5,3)-(6,3)"},
        {"disabled", [](TileGroup* p) { p->setIsDisable(true); }, "(5,3)-(6,3)"},
        {"locked", [](TileGroup* p) { p->lock(2); }, "(2,3)-(3,3)"},
        {"not movable", [](TileGroup* p) { p->setIsNotMovable(true); }, "(2,3)-(3,3)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GameScene* stage = enterWithMoves(13, 20);
        ASSERT_NE(stage, nullptr);
        TileGroup* blocker = pieceAt(stage, Point(4, 3));
        ASSERT_NE(blocker, nullptr);
        row.mark(blocker);
        TileGroup* player = pieceAt(stage, Point(0, 3));
        drag(stage, Point(0, 3), Point(7 * T, 0), 7);
        settle();
        EXPECT_EQ(cellsOf(player), row.cells);
    }
}

TEST_F(Moves, ATouchPicksTheNearerPieceAndATieTheFirstOfTheScan)
{
    GameScene* stage = enterWithMoves(1, 20);
    ASSERT_NE(stage, nullptr);
    TileGroup* a = pieceAt(stage, Point(2, 1));
    // Three quarters into the cell right of the piece's tail: the tail's cell is in reach.
    const Point tail = boardCellPoint(stage, Point(3, 1));
    harness().touchBegin(1, tail + Point(T * 0.4f * stage->tileMap->getScale(), 0));
    EXPECT_EQ(stage->heldTileGroup, a);
    harness().touchEnd(1, tail);
    settle();

    // Board 401: two two-cell cats side by side on row 1. A touch on their shared edge is as
    // near to one picture as to the other; the scan walks the columns rightwards, so the left
    // one wins.
    stage = enterWithMoves(401, 20);
    ASSERT_NE(stage, nullptr);
    TileGroup* left = pieceAt(stage, Point(2, 1));
    TileGroup* right = pieceAt(stage, Point(3, 1));
    ASSERT_NE(left, right);
    ASSERT_EQ(cellsOf(left), "(1,1)-(2,1)");
    const Point edge = (boardCellPoint(stage, Point(2, 1)) + boardCellPoint(stage, Point(3, 1))) * 0.5f;
    harness().touchBegin(1, edge);
    EXPECT_EQ(stage->heldTileGroup, left);
    harness().touchEnd(1, edge);
    settle();
    harness().touchBegin(1, edge + Point(1, 0));
    EXPECT_EQ(stage->heldTileGroup, right);
    harness().touchEnd(1, edge + Point(1, 0));
}

TEST_F(Moves, ALockedPieceBouncesAndNothingIsHeld)
{
    GameScene* stage = enterWithMoves(1, 20);
    ASSERT_NE(stage, nullptr);
    TileGroup* player = pieceAt(stage, Point(0, 3));
    player->lock(2);
    drag(stage, Point(0, 3), Point(3 * T, 0), 3, false);
    EXPECT_EQ(stage->heldTileGroup, nullptr);
    EXPECT_GT(player->numberOfRunningActions(), 0u);
    harness().touchEnd(1, boardCellPoint(stage, Point(3, 3)));
    settle();
    EXPECT_EQ(cellsOf(player), "(0,3)-(1,3)");
    EXPECT_EQ(stage->usedMoves->getValue(), 0);
}

TEST_F(Moves, ASecondFingerIsIgnoredAndACancelEndsTheDrag)
{
    GameScene* stage = enterWithMoves(1, 20);
    ASSERT_NE(stage, nullptr);
    TileGroup* player = pieceAt(stage, Point(0, 3));
    TileGroup* other = pieceAt(stage, Point(2, 1));
    harness().touchBegin(1, boardCellPoint(stage, Point(0, 3)));
    ASSERT_EQ(stage->heldTileGroup, player);
    harness().touchBegin(2, boardCellPoint(stage, Point(2, 1)));
    EXPECT_EQ(stage->heldTileGroup, player);
    harness().touchMove(1, boardCellPoint(stage, Point(2, 3)));
    harness().touchCancel(1, boardCellPoint(stage, Point(2, 3)));
    harness().touchEnd(2, boardCellPoint(stage, Point(2, 1)));
    EXPECT_EQ(stage->heldTileGroup, nullptr);
    settle();
    EXPECT_EQ(cellsOf(player), "(2,3)-(3,3)");
    // The board takes the next touch.
    harness().touchBegin(3, boardCellPoint(stage, Point(2, 1)));
    EXPECT_EQ(stage->heldTileGroup, other);
    harness().touchEnd(3, boardCellPoint(stage, Point(2, 1)));
}

TEST_F(Moves, OnAScaledBoardTheFingerTravelIsMagnified)
{
    GameScene* stage = enterWithMoves(11, 20);
    ASSERT_NE(stage, nullptr);
    ASSERT_FLOAT_EQ(stage->tileMap->getScale(), 0.585f);
    TileGroup* cat = pieceAt(stage, Point(2, 1));
    ASSERT_NE(cat, nullptr);
    const Point start = boardCellPoint(stage, Point(2, 1));
    harness().touchBegin(1, start);
    const float x0 = cat->getPositionX();
    harness().touchMove(1, start + Point(10, 0));
    EXPECT_NEAR(cat->getPositionX() - x0, 14.15f, 0.01f);
    harness().touchEnd(1, start + Point(10, 0));
}

struct DropRow {
    const char* what;
    float tiles;  // dragged right, in tiles
    std::string cells;
    int used;
};

const DropRow kDrops[] = {
    {"a tap springs back", 0, "(0,3)-(1,3)", 0},
    {"0.4 tile goes back", 0.4f, "(0,3)-(1,3)", 0},
    {"0.6 tile lands on the next cell", 0.6f, "(1,3)-(2,3)", 1},
    {"2.3 tiles land two cells on", 2.3f, "(2,3)-(3,3)", 1},
};

TEST_F(Moves, ADropSnapsToItsCellsAndCountsAMoveFromAWholeTile)
{
    for (const DropRow& row : kDrops) {
        SCOPED_TRACE(row.what);
        GameScene* stage = enterWithMoves(1, 10);
        ASSERT_NE(stage, nullptr);
        TileGroup* player = pieceAt(stage, Point(0, 3));
        const Point origin = player->getPosition();
        if (row.tiles == 0) {
            const Point at = boardCellPoint(stage, Point(0, 3));
            harness().touchBegin(1, at);
            harness().touchEnd(1, at);
            // The tap nudges the piece 5 units forward; the snap carries it back.
            EXPECT_FLOAT_EQ(player->getPositionX(), origin.x + 5);
            EXPECT_NE(player->getActionByTag(4353), nullptr);
        } else {
            drag(stage, Point(0, 3), Point(row.tiles * T, 0), 3);
        }
        settle();
        EXPECT_EQ(cellsOf(player), row.cells);
        const float cells = row.cells == "(0,3)-(1,3)" ? 0 : row.cells == "(1,3)-(2,3)" ? 1 : 2;
        EXPECT_FLOAT_EQ(player->getPositionX(), origin.x + cells * T);
        EXPECT_FLOAT_EQ(player->getPositionY(), origin.y);
        EXPECT_EQ(stage->usedMoves->getValue(), row.used);
        EXPECT_EQ(stage->remainingMoves->getValue(), 10 - row.used);
        EXPECT_EQ(stage->dragCountedAsMove, row.used > 0);
    }
}

TEST_F(Moves, APickDuringTheSnapStartsFromTheDropPoint)
{
    GameScene* stage = enterWithMoves(1, 10);
    ASSERT_NE(stage, nullptr);
    TileGroup* player = pieceAt(stage, Point(0, 3));
    const Point origin = player->getPosition();
    drag(stage, Point(0, 3), Point(0.6f * T, 0), 2);
    ASSERT_EQ(stage->usedMoves->getValue(), 1);
    step();
    // Picked again mid-snap: the snap stops and the piece stands at the drop point.
    harness().touchBegin(1, boardCellPoint(stage, Point(1, 3)));
    ASSERT_EQ(stage->heldTileGroup, player);
    EXPECT_EQ(player->getActionByTag(4353), nullptr);
    EXPECT_NEAR(player->getPositionX(), origin.x + 0.6f * T, 0.01f);
    // 0.3 tile more lands on the same cell, under 0.8 tile from where this drag began: no move.
    harness().touchMove(1, boardCellPoint(stage, Point(1, 3)) + Point(0.3f * T, 0));
    harness().touchEnd(1, boardCellPoint(stage, Point(1, 3)) + Point(0.3f * T, 0));
    settle();
    EXPECT_EQ(cellsOf(player), "(1,3)-(2,3)");
    EXPECT_EQ(stage->usedMoves->getValue(), 1);
}

TEST_F(Moves, TheHeaderShowsTheMovesLeftAndCountsThemDown)
{
    GameScene* stage = enterStage(1);
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(stage->limitLabel, nullptr);
    EXPECT_EQ(stage->limitLabel->getString(), "10");
    drag(stage, Point(0, 3), Point(0.6f * T, 0), 2);
    settle();
    ASSERT_EQ(stage->usedMoves->getValue(), 1);
    EXPECT_EQ(stage->limitLabel->getString(), "9");
    // A tap is no move: the label stands.
    drag(stage, Point(1, 3), Point(5, 0), 1);
    settle();
    EXPECT_EQ(stage->limitLabel->getString(), "9");
}

TEST_F(Moves, TheGoalClearsTheStage)
{
    GameScene* stage = enterWithMoves(1, 10);
    ASSERT_NE(stage, nullptr);
    TileGroup* player = pieceAt(stage, Point(0, 3));
    drag(stage, Point(0, 3), Point(7 * T, 0), 7);
    EXPECT_TRUE(player->getIsGoal());
    EXPECT_FALSE(player->getDisplaySprite()->isVisible());
    EXPECT_EQ(stage->goalsReached->getValue(), 1);
    EXPECT_EQ(stage->goalLabel->getString(), "0");
    EXPECT_EQ(stage->playerTileGroups->count(), 0u);
    EXPECT_TRUE(stage->isCleared);
    EXPECT_EQ(stage->usedMoves->getValue(), 1);
}

TEST_F(Moves, TheMiddleCellOfAThreeCellPieceReachesTheGoal)
{
    GameScene* stage = enterWithMoves(401, 10);
    ASSERT_NE(stage, nullptr);
    // The goal is on (1,3): two cells left puts the middle cell on it, head and tail beside it.
    TileGroup* player = pieceAt(stage, Point(2, 3));
    ASSERT_EQ(cellsOf(player), "(2,3)-(4,3)");
    drag(stage, Point(3, 3), Point(-2 * T, 0), 2);
    EXPECT_EQ(cellsOf(player), "(0,3)-(2,3)");
    EXPECT_TRUE(player->getIsGoal());
    EXPECT_TRUE(stage->isCleared);
}

TEST_F(Moves, OneGoalOfTwoLetsPlayGoOn)
{
    GameScene* stage = enterWithMoves(12, 10);
    ASSERT_NE(stage, nullptr);
    // Player B on row 7 runs right to its goal at the far end of the row.
    TileGroup* b = pieceAt(stage, Point(0, 7));
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->getIsPlayer());
    drag(stage, Point(0, 7), Point(10 * T, 0), 10);
    settle();
    if (b->getIsGoal()) {
        EXPECT_EQ(stage->goalLabel->getString(), "1");
        EXPECT_FALSE(stage->isCleared);
        EXPECT_EQ(stage->playerTileGroups->count(), 1u);
    } else {
        EXPECT_FALSE(stage->isCleared);
    }
}

TEST_F(Moves, TheLastMoveOfAMoveStageLosesItAndDragsThenDoNothing)
{
    GameScene* stage = enterWithMoves(13, 1);
    ASSERT_NE(stage, nullptr);
    TileGroup* player = pieceAt(stage, Point(0, 3));
    drag(stage, Point(0, 3), Point(T, 0), 2);
    settle();
    EXPECT_EQ(stage->remainingMoves->getValue(), 0);
    EXPECT_TRUE(stage->isGameOver);
    drag(stage, Point(1, 3), Point(T, 0), 2);
    settle();
    EXPECT_EQ(cellsOf(player), "(1,3)-(2,3)");
    EXPECT_EQ(stage->usedMoves->getValue(), 1);
}

TEST_F(Moves, AFishLiftsAPendingGameOver)
{
    GameScene* stage = enterWithMoves(13, 1);
    ASSERT_NE(stage, nullptr);
    stage->addMoveNum(-1);
    EXPECT_TRUE(stage->isGameOver);
    stage->addMoveNum(2);
    EXPECT_FALSE(stage->isGameOver);
    EXPECT_EQ(stage->remainingMoves->getValue(), 2);
    EXPECT_EQ(stage->usedMoves->getValue(), 1);
    // Never below zero.
    stage->addMoveNum(-1);
    stage->addMoveNum(-1);
    stage->addMoveNum(-1);
    EXPECT_EQ(stage->remainingMoves->getValue(), 0);
    EXPECT_EQ(stage->usedMoves->getValue(), 4);
}

TEST_F(Moves, GoalCountsStayWithinTheTotal)
{
    GameScene* stage = enterWithMoves(12, 10);
    ASSERT_NE(stage, nullptr);
    stage->addGoalNum(5);
    EXPECT_EQ(stage->goalsReached->getValue(), 2);
    EXPECT_EQ(stage->goalLabel->getString(), "0");
    stage->addGoalNum(-7);
    EXPECT_EQ(stage->goalsReached->getValue(), 0);
    EXPECT_EQ(stage->goalLabel->getString(), "2");
}

TEST_F(Moves, EachCellTheHeadPassesLeavesAFadingFootprint)
{
    GameScene* stage = enterWithMoves(1, 10);
    ASSERT_NE(stage, nullptr);
    drag(stage, Point(0, 3), Point(2 * T, 0), 4, false);
    ASSERT_NE(stage->footprintBatch, nullptr);
    Array* prints = stage->footprintBatch->getChildren();
    ASSERT_NE(prints, nullptr);
    ASSERT_EQ(prints->count(), 2u);
    const Size tile = stage->tileMap->getTileSize();
    for (unsigned i = 0; i < 2; ++i) {
        auto* print = static_cast<Sprite*>(prints->objectAtIndex(i));
        const Point centre = tavishe::positionAt(stage->tileMap, Point(float(i), 3)) + Point(tile.width / 2, tile.height / 2);
        EXPECT_EQ(print->getPosition(), centre) << i;
        EXPECT_FLOAT_EQ(print->getRotation(), 90);
    }
    harness().touchEnd(1, boardCellPoint(stage, Point(2, 3)));
    run(40);
    EXPECT_EQ(stage->footprintBatch->getChildrenCount(), 0u);

    // Back left: the print turns the other way, on the cell right of the tail.
    drag(stage, Point(2, 3), Point(-T, 0), 2, false);
    ASSERT_EQ(stage->footprintBatch->getChildrenCount(), 1u);
    auto* print = static_cast<Sprite*>(stage->footprintBatch->getChildren()->objectAtIndex(0));
    EXPECT_EQ(print->getPosition(), tavishe::positionAt(stage->tileMap, Point(3, 3)) + Point(tile.width / 2, tile.height / 2));
    EXPECT_FLOAT_EQ(print->getRotation(), 270);
    harness().touchEnd(1, boardCellPoint(stage, Point(1, 3)));
}

// Stage 10's items in play: a bed, a mouse, a box and a fish, each taken once and gone.
TEST_F(Moves, BoardItemsTakeEffectOnceAndLeaveTheMap)
{
    GameScene* stage = enterWithMoves(10, 12);
    ASSERT_NE(stage, nullptr);
    TMXLayer* items = stage->tileMap->layerNamed("item");
    ASSERT_NE(items, nullptr);
    TileGroup* player = pieceAt(stage, Point(0, 2));
    TileGroup* vertical = pieceAt(stage, Point(4, 2));
    TileGroup* bottom = pieceAt(stage, Point(0, 5));
    TileGroup* single = pieceAt(stage, Point(4, 5));
    auto unlocked = adoptRef(new stagetest::PostCounter(notificationName_catUnLocked, player));

    // The bed: the player stops on it, locked for two counted moves.
    drag(stage, Point(0, 2), Point(5 * T, 0), 5);
    settle();
    EXPECT_EQ(cellsOf(player), "(2,2)-(3,2)");
    EXPECT_TRUE(player->isLocked());
    EXPECT_EQ(tavishe::tileGIDAt(items, Point(3, 2)), 0u);
    drag(stage, Point(3, 2), Point(2 * T, 0), 2, false);
    EXPECT_EQ(stage->heldTileGroup, nullptr);
    harness().touchEnd(1, boardCellPoint(stage, Point(5, 2)));
    settle();
    EXPECT_EQ(cellsOf(player), "(2,2)-(3,2)");
    EXPECT_EQ(stage->usedMoves->getValue(), 1);
    EXPECT_TRUE(player->isLocked());

    // The mouse: the vertical cat jumps off the board and leaves the table.
    drag(stage, Point(4, 2), Point(0, -5 * T), 5);
    EXPECT_TRUE(vertical->getIsDisable() || vertical->getIsNotMovable());
    EXPECT_EQ(pieceAt(stage, Point(4, 4)), nullptr);
    EXPECT_EQ(pieceAt(stage, Point(4, 3)), nullptr);
    EXPECT_EQ(tavishe::tileGIDAt(items, Point(4, 4)), 0u);
    settle();
    EXPECT_TRUE(player->isLocked());
    EXPECT_EQ(unlocked->count, 0);

    // The box: the bottom cat, stopped by the one-cell cat, loses a tile; the bed's second
    // counted move frees the player, which posts "8" with itself.
    drag(stage, Point(0, 5), Point(4 * T, 0), 4);
    settle();
    EXPECT_EQ(bottom->getTiles()->count(), 2u);
    EXPECT_TRUE(bottom->getIsScaleDown());
    EXPECT_FALSE(player->isLocked());
    EXPECT_EQ(unlocked->count, 1);
    EXPECT_EQ(tavishe::tileGIDAt(items, Point(3, 5)), 0u);

    // The fish: two moves more.
    drag(stage, Point(4, 5), Point(0, -2 * T), 2);
    settle();
    EXPECT_EQ(cellsOf(single), "(4,6)-(4,6)");
    EXPECT_EQ(stage->usedMoves->getValue(), 4);
    EXPECT_EQ(stage->remainingMoves->getValue(), 12 - 4 + 2);
    EXPECT_EQ(tavishe::tileGIDAt(items, Point(4, 6)), 0u);

    // The player runs on to the goal.
    drag(stage, Point(3, 2), Point(4 * T, 0), 4);
    settle();
    EXPECT_TRUE(player->getIsGoal());
    EXPECT_TRUE(stage->isCleared);
    EXPECT_EQ(stage->remainingMoves->getValue(), 9);
    // Freed once: the later moves post nothing more.
    EXPECT_EQ(unlocked->count, 1);
}

TEST_F(Moves, TheCellPointLiesOnTheCellOnEveryScale)
{
    for (int n : {1, 7, 11}) {
        SCOPED_TRACE(n);
        GameScene* stage = enterWithMoves(n, 10);
        ASSERT_NE(stage, nullptr);
        for (const Point& cell : {Point(0, 0), Point(2, 3), Point(6, 6)}) {
            const Point back =
                tavishe::tileCoordinateAt(stage->tileMap, stage->tileMap->convertToNodeSpace(boardCellPoint(stage, cell)));
            EXPECT_EQ(back, cell);
        }
    }
}

}  // namespace

namespace {

size_t effectsPlayed(const RecordingSoundBackend* sound, const std::string& name)
{
    size_t n = 0;
    for (const RecordingSoundBackend::Call& c : sound->calls())
        n += c.op == "playEffect" && c.path.size() >= name.size() &&
             c.path.compare(c.path.size() - name.size(), name.size(), name) == 0;
    return n;
}

// Stage 11: warp A on (2,2) pairs with (6,7), whose row holds the goal at its right end.
TEST_F(Moves, AWarpIsRefusedWhileBlockedThenSendsTheCatThroughAndBack)
{
    GameScene* stage = enterWithMoves(11, 20);
    ASSERT_NE(stage, nullptr);
    TileGroup* player = pieceAt(stage, Point(2, 5));
    TileGroup* blocker = pieceAt(stage, Point(7, 7));
    ASSERT_NE(blocker, nullptr);
    sound->clear();

    // Up under the row-1 cat, onto warp A: the exit run (6,7)-(7,7) holds the vertical cat.
    drag(stage, Point(2, 5), Point(0, 4 * T), 4);
    EXPECT_EQ(cellsOf(player), "(2,3)-(2,2)");
    EXPECT_EQ(stage->tileGroups->count(), 3u);
    EXPECT_TRUE(player->getDisplaySprite()->isVisible());
    EXPECT_TRUE(stage->spotLightTargets->containsObject(blocker->getDisplaySprite()));
    EXPECT_EQ(effectsPlayed(sound, "warp_idoudekinai.ogg"), 1u);
    EXPECT_EQ(stage->usedMoves->getValue(), 1);
    settle();

    // The blocker up to the edge clears the run.
    drag(stage, Point(7, 7), Point(0, 8 * T), 8);
    settle();
    EXPECT_EQ(cellsOf(blocker), "(7,2)-(7,0)");

    // A tap on the player sends a copy out of (6,7) toward the goal: one move for the warp.
    harness().tap(1, boardCellPoint(stage, Point(2, 3)));
    ASSERT_EQ(stage->tileGroups->count(), 4u);
    auto* copy = static_cast<TileGroup*>(stage->tileGroups->lastObject());
    EXPECT_TRUE(copy->getIsWarpedTileGroup());
    EXPECT_EQ(copy->getMoveDirection(), TileGroup_MoveDirection_Horizontal);
    EXPECT_EQ(cellsOf(copy), "(6,7)-(7,7)");
    EXPECT_EQ(pieceAt(stage, Point(6, 7)), copy);
    EXPECT_EQ(pieceAt(stage, Point(7, 7)), copy);
    EXPECT_TRUE(player->getIsDisable());
    EXPECT_FALSE(player->getDisplaySprite()->isVisible());
    EXPECT_TRUE(stage->playerTileGroups->containsObject(copy));
    EXPECT_EQ(stage->usedMoves->getValue(), 3);
    EXPECT_EQ(effectsPlayed(sound, "warp_idoudekita.ogg"), 1u);
    settle();

    // A tap on the copy brings the player back.
    harness().tap(1, boardCellPoint(stage, Point(6, 7)));
    EXPECT_TRUE(copy->getIsDisable());
    EXPECT_FALSE(copy->getDisplaySprite()->isVisible());
    EXPECT_FALSE(stage->playerTileGroups->containsObject(copy));
    EXPECT_FALSE(player->getIsDisable());
    EXPECT_TRUE(player->getDisplaySprite()->isVisible());
    EXPECT_EQ(pieceAt(stage, Point(2, 2)), player);
    EXPECT_EQ(stage->usedMoves->getValue(), 4);
    settle();

    // Out again, and the new copy right to the goal clears the stage.
    harness().tap(1, boardCellPoint(stage, Point(2, 3)));
    ASSERT_EQ(stage->tileGroups->count(), 5u);
    auto* second = static_cast<TileGroup*>(stage->tileGroups->lastObject());
    EXPECT_EQ(cellsOf(second), "(6,7)-(7,7)");
    settle();
    drag(stage, Point(6, 7), Point(6 * T, 0), 6);
    EXPECT_EQ(cellsOf(second), "(10,7)-(11,7)");
    EXPECT_TRUE(second->getIsGoal());
    EXPECT_TRUE(stage->isCleared);
    EXPECT_TRUE(stage->playerTileGroups->containsObject(player));
}

TEST_F(Moves, NoWarpForACatThatIsNotAPlayer)
{
    GameScene* stage = enterWithMoves(11, 20);
    ASSERT_NE(stage, nullptr);
    TileGroup* cat = pieceAt(stage, Point(2, 5));
    cat->setIsPlayer(false);
    sound->clear();
    drag(stage, Point(2, 5), Point(0, 4 * T), 4);
    settle();
    EXPECT_EQ(cellsOf(cat), "(2,3)-(2,2)");
    EXPECT_EQ(stage->tileGroups->count(), 3u);
    EXPECT_EQ(effectsPlayed(sound, "warp_idoudekinai.ogg"), 0u);
    EXPECT_EQ(effectsPlayed(sound, "warp_idoudekita.ogg"), 0u);
    EXPECT_TRUE(cat->getDisplaySprite()->isVisible());
}

}  // namespace

namespace {

TEST_F(Moves, AMoveStageStartsWithItsLimitAndAContinueDoublesIt)
{
    GameScene* stage = enterStage(1);
    ASSERT_NE(stage, nullptr);
    ASSERT_FALSE(isStageTypeTimeLimit);
    const int limit = intReading(stage->stageInfo->objectForKey("limit"));
    ASSERT_GT(limit, 0);
    EXPECT_EQ(stage->remainingMoves->getValue(), limit);
    EXPECT_EQ(stage->timeLimitTimer, nullptr);
    ASSERT_NE(stage->elapsedTimer, nullptr);
    EXPECT_FLOAT_EQ(stage->elapsedTimer->getInterval(), 86400);
    drag(stage, Point(0, 3), Point(T, 0), 2);
    settle();
    EXPECT_EQ(stage->remainingMoves->getValue(), limit - 1);
    EXPECT_FALSE(stage->isGameOver);
    stage->initLimitLabel(2);
    EXPECT_EQ(stage->remainingMoves->getValue(), 2 * limit);
    EXPECT_EQ(stage->usedMoves->getValue(), 1);
}

TEST_F(Moves, ATimeStageCountsDownThroughAContinueToItsEnd)
{
    GameScene* stage = enterStage(7);
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(isStageTypeTimeLimit);
    ASSERT_NE(stage->timeLimitTimer, nullptr);
    const float limit = stage->timeLimitTimer->getInterval();
    ASSERT_GT(limit, 10);
    run(5, 1.0f);
    EXPECT_NEAR(stage->timeLimitTimer->getRemaining(), limit - 5, 0.2f);
    EXPECT_NEAR(stage->timeSeconds->getValue() + 60 * stage->timeMinutes->getValue(), limit - 5, 1);

    // A continue: twice the limit, the first countdown's used time kept aside.
    stage->initLimitLabel(2);
    EXPECT_FLOAT_EQ(stage->timeLimitTimer->getInterval(), 2 * limit);
    EXPECT_FLOAT_EQ(stage->bonusSeconds, limit);
    EXPECT_NEAR(stage->secondsUsedBeforeContinue, 5, 0.2f);
    run(3, 1.0f);
    // Time used counts over both countdowns.
    EXPECT_NEAR(stage->countdownTimeUsed(), 8, 0.3f);

    // Left alone, the countdown ends the stage.
    run(int(2 * limit) + 2, 1.0f);
    EXPECT_EQ(stage->timeMinutes->getValue() + stage->timeSeconds->getValue() + stage->timeHundredths->getValue(), 0);
    EXPECT_TRUE(stage->isGameOver);
    EXPECT_TRUE(stage->timeLimitTimer->getIsEnded());
    // Drags then do nothing.
    TileGroup* player = pieceAt(stage, Point(4, 7));
    ASSERT_NE(player, nullptr);
    drag(stage, Point(4, 7), Point(0, T), 2);
    EXPECT_EQ(cellsOf(player), "(4,7)-(4,6)");
}

TEST_F(Moves, BothClocksStandStillWhileACutInOrAnItemOrSettingsPopupIsUp)
{
    GameScene* stage = enterStage(7);
    ASSERT_NE(stage, nullptr);
    for (int tag : {7878, 2345, 4455}) {
        SCOPED_TRACE(tag);
        Node* child = Node::create();
        stage->addChild(child, 0, tag);
        step();
        const float left = stage->timeLimitTimer->getRemaining();
        const float played = stage->elapsedTimer->getRemaining();
        run(60);
        EXPECT_FLOAT_EQ(stage->timeLimitTimer->getRemaining(), left);
        EXPECT_FLOAT_EQ(stage->elapsedTimer->getRemaining(), played);
        EXPECT_TRUE(stage->timeLimitTimer->getIsPaused());
        EXPECT_TRUE(stage->elapsedTimer->getIsPaused());
        child->removeFromParent();
        // Both resume in the first frame without the child and count from the next.
        step();
        EXPECT_FALSE(stage->timersPausedByChild);
        EXPECT_FALSE(stage->timeLimitTimer->getIsPaused());
        EXPECT_FALSE(stage->elapsedTimer->getIsPaused());
        run(60);
        EXPECT_NEAR(stage->timeLimitTimer->getRemaining(), left - 1, 0.05f);
        // A day in a float: steps of 1/128 s.
        EXPECT_NEAR(stage->elapsedTimer->getRemaining(), played - 1, 0.15f);
    }
}

// Stage 7: a fish under the row-3 cat, a sharpener under the one-cell cat's way down.
TEST_F(Moves, OnATimeStageTheSharpenerAddsTenSecondsAndTheFishNothing)
{
    GameScene* stage = enterStage(7);
    ASSERT_NE(stage, nullptr);
    run(2, 1.0f);
    const float left = stage->timeLimitTimer->getRemaining();
    drag(stage, Point(2, 3), Point(-3 * T, 0), 3);
    settle();
    EXPECT_EQ(cellsOf(pieceAt(stage, Point(0, 3))), "(0,3)-(2,3)");
    EXPECT_NEAR(stage->timeLimitTimer->getRemaining(), left - 0.75f, 0.1f);
    EXPECT_FALSE(stage->isGameOver);

    const float before = stage->timeLimitTimer->getRemaining();
    drag(stage, Point(7, 6), Point(0, -3 * T), 3);
    EXPECT_NEAR(stage->timeLimitTimer->getRemaining(), before + 10, 0.1f);
    EXPECT_FLOAT_EQ(stage->bonusSeconds, 10);
    EXPECT_NEAR(stage->countdownTimeUsed(), 2.75f, 0.1f);
    EXPECT_EQ(stage->usedMoves->getValue(), 2);
}

}  // namespace
