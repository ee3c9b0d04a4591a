// The cat piece: its cells, its axis, its area, its look while dragged, and its pictures
// flattened once per key into textures that survive a lost GL context.

#include "core/Globals.h"
#include "engine/base/Array.h"
#include "engine/events/NotificationCenter.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/tilemap/TMXUtils.h"
#include "stage/TileGroupFixture.h"
#include "stage/TileGroup.h"
#include "support/TempDir.h"
#include "support/Textures.h"

using namespace engine;

namespace {

using stagetest::TileGroupTest;

// Builds pieces from lists of cells given head first, and checks that the tail is the last cell
// for either axis. In the vertical case the tail lies above the head, from (2,3) to (2,1), because
// map rows count downwards. With a single cell, head and tail coincide.
TEST_F(TileGroupTest, TailCellAndGIDsFromTheTiles)
{
    // The cells are listed row by row, so (x, y) is entry y * 6 + x: the shared head (2, 3) is
    // entry 20. The 3s at (5, 3) and (2, 6) adjoin pieces without belonging to them, so a tail
    // found by following filled cells would come out wrong.
    TMXTiledMap* map = makeMap(6, 7, "0,0,0,0,0,0,0,0,1,0,0,0,0,0,2,0,0,0,0,0,1,1,2,3,0,0,0,0,0,0,0,0,1,0,0,0,0,0,3,0,0,0");
    ASSERT_TRUE(map);
    const struct {
        std::vector<Point> cells;
        TileGroup_MoveDirection axis;
        Point tail;
    } cases[] = {
        {{Point(2, 3), Point(3, 3), Point(4, 3)}, TileGroup_MoveDirection_Horizontal, Point(4, 3)},
        {{Point(2, 3), Point(2, 2), Point(2, 1)}, TileGroup_MoveDirection_Vertical, Point(2, 1)},
        {{Point(2, 5)}, TileGroup_MoveDirection_Horizontal, Point(2, 5)},
    };
    for (const auto& c : cases) {
        TileGroup* piece = makePiece(map, c.cells, c.axis, TileGroup_DefaultDirection_Left);
        Point head, tail;
        piece->getCoordinateOnMap(&head, &tail);
        EXPECT_EQ(head, c.cells[0]);
        EXPECT_EQ(tail, c.tail);
        EXPECT_EQ(piece->getTiles()->count(), c.cells.size());
        for (const Point& cell : c.cells) {
            Sprite* tile = tavishe::tileAt(map->layerNamed("cats"), cell, false);
            EXPECT_EQ(piece->gidForTile(tile), tavishe::tileGIDAt(map->layerNamed("cats"), cell));
            // The tiles stay in the layer as data only; what shows on screen is the piece's
            // flattened picture, so a visible tile would be drawn twice.
            EXPECT_FALSE(tile->isVisible());
        }
    }
}

// The rows run in order on one piece, each starting where the one before left it, so they cannot
// be reordered or run alone.
TEST_F(TileGroupTest, HeadWalksOneCellAtATimePostingEachStep)
{
    TMXTiledMap* map = makeMap(2, 1, "1,2");
    ASSERT_TRUE(map);
    TileGroup* piece = makePiece(map, {Point(0, 0), Point(1, 0)}, TileGroup_MoveDirection_Horizontal,
                                 TileGroup_DefaultDirection_Left);
    std::vector<Point> heads;
    struct Listener : Object {
        std::vector<Point>* heads;
        void moved(Object* o)
        {
            Point head;
            // The head is read while the notification is being delivered, so the list holds the
            // intermediate cells and not just the final one. Either output pointer may be null.
            static_cast<TileGroup*>(o)->getCoordinateOnMap(&head, nullptr);
            heads->push_back(head);
        }
    };
    auto listener = adoptRef(new Listener());
    listener->heads = &heads;
    NotificationCenter::getInstance()->addObserver(listener.get(), sel(&Listener::moved), notificationName_catWasMoved);

    // Only the head decides the walk: in the second row it is already at (3, 0), so the tail (9,
    // 9) is ignored. Equal head and tail place the piece directly. In the last row the walk goes
    // along x from (6, 6), posting (5, 6) and (4, 6); the head then takes row 2 without a post,
    // while the tail stays at (4, 6).
    const struct {
        Point head, tail;
        std::vector<Point> passed;
        Point endHead, endTail;
    } cases[] = {
        {Point(3, 0), Point(4, 0), {Point(1, 0), Point(2, 0), Point(3, 0)}, Point(3, 0), Point(4, 0)},
        {Point(3, 0), Point(9, 9), {}, Point(3, 0), Point(4, 0)},                     // already there
        {Point(1, 0), Point(2, 0), {Point(2, 0), Point(1, 0)}, Point(1, 0), Point(2, 0)},
        {Point(6, 6), Point(6, 6), {}, Point(6, 6), Point(6, 6)},                     // placed: no posts
        {Point(4, 2), Point(5, 2), {Point(5, 6), Point(4, 6)}, Point(4, 2), Point(4, 6)},  // off the line
    };
    for (const auto& c : cases) {
        heads.clear();
        piece->setCoordinateOnMap(c.head, c.tail);
        EXPECT_EQ(heads, c.passed) << c.head.x << "," << c.head.y;
        Point head, tail;
        piece->getCoordinateOnMap(&head, &tail);
        EXPECT_EQ(head, c.endHead);
        EXPECT_EQ(tail, c.endTail);
    }
    // The listener holds the address of the local vector, so it must be unregistered before the
    // test returns, or a later post would write into a dead object.
    NotificationCenter::getInstance()->removeAllObservers(listener.get());
}

TEST_F(TileGroupTest, MovesAlongItsAxisWithItsTilesAndPicture)
{
    TMXTiledMap* map = makeMap(3, 3, "1,2,0,0,0,0,1,0,0");
    ASSERT_TRUE(map);
    TileGroup* across = makePiece(map, {Point(0, 0), Point(1, 0)}, TileGroup_MoveDirection_Horizontal,
                                  TileGroup_DefaultDirection_Left);
    TileGroup* upright = makePiece(map, {Point(0, 2)}, TileGroup_MoveDirection_Vertical, TileGroup_DefaultDirection_Up);
    // Three rows of 80 make the map 240 high, and row 0 is the top one, so its lower edge is at
    // 240 - 80 = 160.
    EXPECT_EQ(across->getPosition(), Point(0, 160));  // the tiles' lower-left corner
    Sprite* tile = across->getFirstTile();
    const Point tileStart = tile->getPosition();
    const Point pictureStart = across->getDisplaySprite()->getPosition();

    // A horizontal piece takes only the x of the new position; 999 is dropped and y stays 160.
    across->setPosition(Point(50, 999));
    EXPECT_EQ(across->getPosition(), Point(50, 160));
    // The tiles are not children of the piece, so they have to be shifted by the same distance the
    // piece really moved, here 50 and 0.
    EXPECT_EQ(tile->getPosition(), tileStart + Point(50, 0));
    // The picture is the piece's child: it moves with the piece, not again by itself.
    EXPECT_EQ(across->getDisplaySprite()->getPosition(), pictureStart);
    upright->setPosition(Point(999, 40));
    EXPECT_EQ(upright->getPosition(), Point(0, 40));

    // Reaching the goal lifts the axis lock, so both coordinates are taken. Disabling a piece does
    // the same for the upright one below.
    across->setIsGoal(true);
    across->setPosition(Point(10, 20));
    EXPECT_EQ(across->getPosition(), Point(10, 20));
    upright->setIsDisable(true);
    upright->setPosition(Point(30, 40));
    EXPECT_EQ(upright->getPosition(), Point(30, 40));

    // Full length along the axis, 90 % across, centred.
    across->setPosition(Point(100, 200));
    // Two cells give a length of 160. Across, 90 % of 80 is 72, and the remaining 8 is split
    // evenly, which moves the lower edge from 200 to 204.
    EXPECT_EQ(across->getRect(), Rect(100, 204, 160, 72));
    upright->setPosition(Point(100, 200));
    EXPECT_EQ(upright->getRect(), Rect(104, 200, 72, 80));

    // With nothing saved, the current position is returned.
    EXPECT_EQ(across->getSavedPoint(), Point(100, 200));
    across->setSavedPoint(Point(7, 8));
    across->setPosition(Point(1, 2));
    EXPECT_EQ(across->getSavedPoint(), Point(7, 8));
    // The first read used up the saved point, so the second falls back to the current position. A
    // caller that needs the value twice must keep it.
    EXPECT_EQ(across->getSavedPoint(), Point(1, 2));
}

TEST_F(TileGroupTest, TurnsToFaceTheDrag)
{
    TMXTiledMap* map = makeMap(4, 1, "0,1,2,0");
    ASSERT_TRUE(map);
    TileGroup* piece = makePiece(map, {Point(1, 0), Point(2, 0)}, TileGroup_MoveDirection_Horizontal,
                                 TileGroup_DefaultDirection_Left);
    EXPECT_EQ(piece->getRotatedDirection(), TileGroup_DefaultDirection_Left);
    Sprite* picture = piece->getDisplaySprite();
    // The steps add up, each measured from the position the last one left. Only a move to the
    // right mirrors this left-facing cat; a step of 0 turns it back to its default even straight
    // after a mirrored one.
    const struct {
        float dx;
        bool mirrored;
    } steps[] = {{-10, false}, {+10, true}, {+5, true}, {0, false}, {-3, false}};
    for (const auto& s : steps) {
        piece->moveByDrag(piece->getPosition() + Point(s.dx, 0));
        EXPECT_EQ(piece->getIsFlip(), s.mirrored) << s.dx;
        EXPECT_EQ(picture->isFlipX(), s.mirrored) << s.dx;
        EXPECT_EQ(piece->getFirstTile()->isFlipX(), s.mirrored) << s.dx;
    }
    // The previous position is the one before the last step: x goes 80, 70, 80, 85, 85, 82, so it
    // is 85, three to the right of the current 82.
    EXPECT_EQ(piece->getPrevPosition(), piece->getPosition() + Point(3, 0));
}

TEST_F(TileGroupTest, OrientationTableSetsTheBoardFacing)
{
    // Head tile's rotation and mirroring, default direction -> rotated direction (kept: -1).
    const struct {
        // The top three bits of a cell are H (0x80000000), V (0x40000000) and D (0x20000000).
        // Rotation counts clockwise, so a cat facing right and turned 270 ends up facing up, and
        // turned 90 faces down.
        uint32_t flags;
        TileGroup_DefaultDirection facing;
        int rotated;
        float rotation;
    } cases[] = {
        {0x60000000u, TileGroup_DefaultDirection_Right, TileGroup_DefaultDirection_Up, 270},   // D+V: 270
        {0x60000000u, TileGroup_DefaultDirection_Left, TileGroup_DefaultDirection_Down, 270},
        {0xA0000000u, TileGroup_DefaultDirection_Left, TileGroup_DefaultDirection_Up, 90},     // D+H: 90
        {0xA0000000u, TileGroup_DefaultDirection_Right, TileGroup_DefaultDirection_Down, 90},
        {0x80000000u, TileGroup_DefaultDirection_Right, TileGroup_DefaultDirection_Left, 0},   // H
        {0x40000000u, TileGroup_DefaultDirection_Right, TileGroup_DefaultDirection_Right, 0},  // V
        {0, TileGroup_DefaultDirection_Up, TileGroup_DefaultDirection_Up, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // The map data is decimal text, so the flags travel inside the number: GID 1 with H is
        // written as 2147483649.
        TMXTiledMap* map = makeMap(1, 1, std::to_string(1u | c.flags));
        ASSERT_TRUE(map);
        Sprite* head = tavishe::tileAtRotated(map->layerNamed("cats"), Point(0, 0), false);
        ASSERT_TRUE(head);
        // The axis is horizontal in every row, even where the cat ends up facing up or down: the
        // facing follows from the flags and the default direction.
        TileGroup* piece = makePiece(map, {Point(0, 0)}, TileGroup_MoveDirection_Horizontal, c.facing);
        EXPECT_EQ(piece->getRotatedDirection(), c.rotated);
        EXPECT_EQ(piece->getDefaultRotation(), c.rotation);
        EXPECT_EQ(piece->getDisplaySprite()->getRotation(), c.rotation);
    }
}

TEST_F(TileGroupTest, PicturesAreFlattenedOncePerKeyAndSurviveALostContext)
{
    TMXTiledMap* map = makeMap(4, 2, "1,2,1,2,0,0,0,0");
    ASSERT_TRUE(map);
    TileGroup* first = makePiece(map, {Point(0, 0), Point(1, 0)}, TileGroup_MoveDirection_Horizontal,
                                 TileGroup_DefaultDirection_Left);
    // The second piece's own frame is never flattened: the key's first picture stands.
    TileGroup* second = makePiece(map, {Point(2, 0), Point(3, 0)}, TileGroup_MoveDirection_Horizontal,
                                  TileGroup_DefaultDirection_Left, "group_left/group1.tmx", Rect(160, 0, 80, 80));
    Texture* shared = first->getDisplaySprite()->getTexture();
    EXPECT_EQ(second->getDisplaySprite()->getTexture(), shared);
    // The size tells whose frame was flattened: 160 by 80 is the first piece's, while the second
    // passed one of 80 by 80.
    EXPECT_EQ(shared->getContentSize(), Size(160, 80));

    // Upright, and in the cat's own colours, on the tiles' cells (row 0 lies at y 80..160).
    const auto check = [&](float x0) {
        // Each sample lies in the upper or lower half of one cell. The four colours differ, so an
        // upside-down picture would swap red with yellow and a mirrored one red with green.
        EXPECT_TRUE(pixelNear(Point(x0 + 40, 140), Color4B(255, 0, 0, 255)));
        EXPECT_TRUE(pixelNear(Point(x0 + 40, 100), Color4B(255, 255, 0, 255)));
        EXPECT_TRUE(pixelNear(Point(x0 + 120, 140), Color4B(0, 255, 0, 255)));
        EXPECT_TRUE(pixelNear(Point(x0 + 120, 100), Color4B(0, 255, 255, 255)));
    };
    step();
    check(0);
    check(160);
    // Texture contents go with the context, so the same colours afterwards show that the flattened
    // pictures were drawn again.
    ASSERT_TRUE(harness().loseContext());
    step();
    check(0);
    check(160);

    // The animated picture is the key's too; the normal one comes back.
    first->animation();
    EXPECT_NE(first->getDisplaySprite()->getTexture(), shared);
    first->resetAnimation();
    EXPECT_EQ(first->getDisplaySprite()->getTexture(), shared);

    // With the cache emptied, the next piece of the key flattens its own frame. The third passes
    // the same 80 by 80 frame that was ignored for the second, and now gets a texture of that
    // size.
    TileGroup::purgeAllVezuTextureCache();
    TileGroup* third = makePiece(map, {Point(0, 0), Point(1, 0)}, TileGroup_MoveDirection_Horizontal,
                                 TileGroup_DefaultDirection_Left, "group_left/group1.tmx", Rect(160, 0, 80, 80));
    EXPECT_NE(third->getDisplaySprite()->getTexture(), shared);
    EXPECT_EQ(third->getDisplaySprite()->getTexture()->getContentSize(), Size(80, 80));
}

TEST_F(TileGroupTest, BreathingScaleAndOpacityReachThePicture)
{
    TMXTiledMap* map = makeMap(2, 1, "1,2");
    ASSERT_TRUE(map);
    TileGroup* piece = makePiece(map, {Point(0, 0), Point(1, 0)}, TileGroup_MoveDirection_Horizontal,
                                 TileGroup_DefaultDirection_Left);
    commonCatScale = 1.025f;
    // Setting the global tells the piece nothing; it picks the scale up while the scene runs.
    run(2);
    EXPECT_FLOAT_EQ(piece->getDisplaySprite()->getScaleX(), 1.025f);
    EXPECT_FLOAT_EQ(piece->getDisplaySprite()->getScaleY(), 1.025f);
    // The scale is shared by all cats and outlives the test, so it is put back to 1. The checks
    // above do not stop the test, so this line is reached even if they fail.
    commonCatScale = 1.0f;
    piece->setOpacity(100);
    EXPECT_EQ(piece->getOpacity(), 100);
    EXPECT_EQ(piece->getDisplaySprite()->getOpacity(), 100);
    // Opacity is passed on to the hidden tiles as well, keeping them in step with the picture.
    EXPECT_EQ(piece->getFirstTile()->getOpacity(), 100);
}

}  // namespace
