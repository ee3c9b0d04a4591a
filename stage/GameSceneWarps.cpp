// The warp step of a drop: a player cat dropped on a tile of a warp layer comes out of the other
// tile of that layer as a copy turned across, laid toward a goal in line; a copy dropped back on
// the pair brings the cat that went in back. A movable cat in the way refuses either.

#include <vector>

#include "core/sound/SoundManager.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/tilemap/TMXUtils.h"
#include "library/values/CCValue.h"
#include "stage/GameScene.h"
#include "stage/TileGroup.h"

using namespace engine;
using BoxedPoint = tavishe::CCValue<Point>;

namespace {

// k = 1 right, 2 left, 3 down on screen (+y in cell index), 4 up.
Point unitCell(int k)
{
    switch (k) {
    case 1: return Point(1, 0);
    case 2: return Point(-1, 0);
    case 3: return Point(0, 1);
    // Every k other than 1 to 3 ends up here.
    default: return Point(0, -1);
    }
}

}  // namespace

bool GameScene::refuseWarpIfBlocked(TileGroup* piece, const std::vector<Point>& cells, bool bouncePiece)
{
    TileGroup* blocker = nullptr;
    bool offBoard = false;
    for (const Point& cell : cells) {
        // The board is checked before occupantAt is asked, and the first bad cell ends the search.
        // The piece's own cells count as free, and so does a cell whose occupant cannot move.
        if (!tavishe::isValidCoordinate(tileMap, cell)) {
            offBoard = true;
            break;
        }
        TileGroup* o = occupantAt(cell);
        if (o && o->isMovable() && o != piece) {
            blocker = o;
            break;
        }
    }
    if (!blocker && !offBoard) return false;
    // Leaving the board has no cat to point at, so only a blocker bounces and is lit. The life of
    // -1 keeps the light on until clearSpotLight.
    if (blocker) {
        blocker->bounce();
        shineASpotLightToNode(blocker->getDisplaySprite(), -1, 0);
    }
    showUseItemCutin(Sprite::create("cut_in_warpr_failure.png"));
    SoundManager::getInstance()->playEffect("warp_idoudekinai", false);
    // enterWarp asks for this bounce; returnThroughWarp does not.
    if (bouncePiece) piece->bounce();
    return true;
}

bool GameScene::warpHeldPiece(TileGroup* piece, const Point& target, const Point& drop)
{
    // The result is true only when a copy was made. A return through the warp, a refusal and a
    // drop off the warp tiles all give false.
    if (!piece->getIsPlayer() || !warpLayers || warpLayers->count() == 0 || piece->getIsGoal()) return false;
    // The piece is put at the target just to learn which cells it would cover there; it goes to
    // the drop position before the method ends. The points are copied because cellCoordinates is a
    // shared member that later calls may refill.
    piece->setPosition(target);
    tileGroupCoordinateArray(piece, cellCoordinates);
    const std::vector<Point> cells = cellCoordinates->points();
    TMXLayer* layer = nullptr;
    Point entrance;
    for (Object* o : *warpLayers) {
        auto* candidate = static_cast<TMXLayer*>(o);
        for (const Point& cell : cells) {
            if (tavishe::tileGIDAt(candidate, cell) == 0) continue;
            layer = candidate;
            entrance = cell;
            break;
        }
        // The inner break leaves only the loop over the cells. The first layer with a tile under
        // the piece wins, and its first such cell is the entrance.
        if (layer) break;
    }
    bool copied = false;
    if (layer) {
        TileGroup* source = piece->getIsWarpedTileGroup() ? piece->getOldTileGroupForWarpRetrun(layer) : nullptr;
        auto* kept = source ? dynamic_cast<BoxedPoint*>(source->getUserObject()) : nullptr;
        // enterWarp left on the source the cell it went in by. If that was (2, 3) and the copy
        // came out at (7, 3), a drop on (7, 3) brings the source back, while one on (2, 3) makes a
        // new copy.
        if (source && !(kept && kept->getValue() == entrance))
            returnThroughWarp(piece, source);
        else
            copied = enterWarp(piece, layer, entrance);
    }
    piece->setPosition(drop);
    return copied;
}

void GameScene::returnThroughWarp(TileGroup* copy, TileGroup* source)
{
    std::vector<Point> back;
    if (PointArray* cells = source->getCoordinateAry()) back = cells->points();
    // Checked before anything is changed, so a refusal leaves the copy in play. A source without
    // coordinates gives an empty list, which nothing can block.
    if (refuseWarpIfBlocked(copy, back, false)) return;
    // The copy is taken out before the source is put back on the board.
    copy->remove();
    moveGroupCoordinateToCurrentScreenPosition(copy, true);
    playerTileGroups->removeObject(copy);
    source->setIsDisable(false);
    if (Sprite* shown = source->getDisplaySprite()) shown->setVisible(true);
    moveGroupCoordinateToCurrentScreenPosition(source, true);
    moveGroupCoordinateToCurrentScreenPosition(source, false);
    source->bounce();
    // A drag already counted as a move is not charged again for the warp.
    if (!dragCountedAsMove) addMoveNum(-1);
    SoundManager::getInstance()->playEffect("warp_idoudekita", false);
}

// Looks both ways across the cat's old direction and returns a k for unitCell. A goal on either
// ray beats a warp tile on either, and within a pass the first ray wins. For a horizontal cat with
// a goal above and a warp tile below, the answer is 4, up.
int GameScene::warpRunDirection(TileGroup* piece, TMXLayer* layer, const Point& exit)
{
    const bool alongX = piece->getMoveDirection() == TileGroup_MoveDirection_Horizontal;
    // A horizontal cat comes out vertical and the other way round.
    const int rays[2] = {alongX ? 3 : 1, alongX ? 4 : 2};
    TMXLayer* goals = tileMap->layerNamed("goal");
    auto rayHas = [&](int k, bool goalPass) {
        // The walk starts on the exit itself and ends at the board's edge. Without a goal layer
        // the goal pass finds nothing.
        for (Point cell = exit; tavishe::isValidCoordinate(tileMap, cell); cell = cell + unitCell(k)) {
            if (goalPass ? (goals && tavishe::tileGIDAt(goals, cell) != 0)
                         : tileGIDAtForWarpLayer(layer, warpLayers, cell) != 0)
                return true;
        }
        return false;
    };
    for (bool goalPass : {true, false})
        for (int k : rays)
            if (rayHas(k, goalPass)) return k;
    // With nothing in line, up or left is taken if its first cell is on the board. An exit in row
    // 0 has no cell above, so the copy goes down.
    if (alongX) return tavishe::isValidCoordinate(layer, exit + unitCell(4)) ? 4 : 3;
    return tavishe::isValidCoordinate(layer, exit + unitCell(2)) ? 2 : 1;
}

bool GameScene::enterWarp(TileGroup* piece, TMXLayer* layer, const Point& entrance)
{
    // The exit: the layer's first other tile, rows from the top, each from the left.
    const Size size = layer->getLayerSize();
    bool found = false;
    Point exit;
    for (int y = 0; y < size.height && !found; ++y)
        for (int x = 0; x < size.width && !found; ++x) {
            const Point cell(static_cast<float>(x), static_cast<float>(y));
            if (cell == entrance || tavishe::tileGIDAt(layer, cell) == 0) continue;
            exit = cell;
            found = true;
        }
    // A layer with no tile but the entrance leads nowhere, and the piece just stays a normal drop.
    if (!found) return false;

    const int k = warpRunDirection(piece, layer, exit);
    Array* tiles = piece->getTiles();
    const unsigned n = tiles ? tiles->count() : 0;
    std::vector<Point> run;
    // The exit is the first cell: from (4, 2) with k = 3 and three tiles the run is (4, 2), (4,
    // 3), (4, 4).
    for (unsigned i = 0; i < n; ++i) run.push_back(exit + unitCell(k) * static_cast<float>(i));
    // A run that leaves the board is refused like a blocked one.
    if (refuseWarpIfBlocked(piece, run, true)) return false;

    Ref<TileGroup> copy = adoptRef(new TileGroup());
    if (!copy->init()) return false;
    copy->setIsPlayer(piece->getIsPlayer());
    copy->setIsWarpedTileGroup(true);
    copy->setAnchorPoint(piece->getAnchorPoint());
    copy->textureKey = piece->textureKey;
    copy->setCoordinateOnMap(exit, exit);
    tileMap->addChild(copy.get(), piece->getZOrder());
    tileGroupsByTileTag->setObject(copy.get(), tavishe::tileTagAt(tileMap, exit));
    tileGroups->addObject(copy.get());
    playerTileGroups->addObject(copy.get());
    SoundManager::getInstance()->playEffect("warp_idoudekita", false);
    copy->setDefaultDirection(piece->getDefaultDirection());
    copy->setMoveDirection(k <= 2 ? TileGroup_MoveDirection_Horizontal : TileGroup_MoveDirection_Vertical);
    copy->addTileAnimationRect(piece->getTileAnimationRect());
    copy->setFrameNormal(piece->getFrameNormal());
    copy->setFrameAnimated(piece->getFrameAnimated());

    // Starting from the first cell keeps the union from taking in an empty rectangle at the
    // origin.
    Rect block = tavishe::tileRectMake(tileMap, run.front());
    for (const Point& cell : run) block = block.unionWithRect(tavishe::tileRectMake(tileMap, cell));
    const Size tile = tileMap->getTileSize();
    for (unsigned i = 0; i < n; ++i) {
        auto* original = static_cast<Sprite*>(tiles->objectAtIndex(i));
        Sprite* sprite = Sprite::createWithSpriteFrame(original->displayFrame());
        if (!sprite) continue;
        sprite->setPosition(tavishe::positionAt(tileMap, run[i]));
        sprite->setAnchorPoint(original->getAnchorPoint());
        // Tiles of an upright run are turned; a run to the left is mirrored instead.
        if (k >= 3) sprite->setRotation(270);
        if (k == 2) sprite->setFlipX(true);
        // Counting the tiles already held, not i, leaves no gap when a sprite could not be made.
        // With tiles 64 wide the third goes 128 from the block's origin. Laying starts at that
        // origin whichever way the run points.
        const float held = static_cast<float>(copy->getTiles() ? copy->getTiles()->count() : 0);
        const Point wanted = block.size.width > block.size.height ? Point(block.origin.x + held * tile.width, block.origin.y)
                                                                  : Point(block.origin.x, block.origin.y + held * tile.height);
        const Rect box = sprite->boundingBox();
        // Turning and anchor shift the sprite's box, so the sprite moves by the box's error: a box
        // at (100, 40) wanted at (128, 64) moves it by (28, 24).
        sprite->setPosition(sprite->getPosition() + (wanted - box.origin));
        copy->addTile(sprite, piece->gidForTile(original));
        // Each cell of the run leads to the same copy, so the order of the tiles does not matter
        // here.
        tileGroupsByTileTag->setObject(copy.get(), tavishe::tileTagAt(tileMap, run[i]));
    }
    copy->initTiles(tileMap, nullptr);
    copy->setDefaultFlipX(piece->getDefaultFlipX());
    copy->setDefaultFlipY(piece->getDefaultFlipY());
    if (Sprite* shown = copy->getDisplaySprite(); shown && piece->getDisplaySprite()) {
        shown->setFlipX(piece->getDisplaySprite()->isFlipX());
        shown->setFlipY(piece->getDisplaySprite()->isFlipY());
    }
    copy->adjustSpritePositonIntoTilesRect();
    copy->bounce();
    // Indexed by k - 1. Positions grow upward while cell rows grow downward, so down, k = 3, is
    // (0, -1) here but (0, 1) in unitCell.
    const Point nudge[] = {Point(1, 0), Point(-1, 0), Point(0, -1), Point(0, 1)};
    copy->moveByDrag(copy->getPosition() + nudge[k - 1]);

    // These two lines are what warpHeldPiece reads when the copy is dropped on this layer again:
    // the cell of entry and the cat to bring back.
    piece->setUserObject(BoxedPoint::createWithValue(entrance));
    copy->setOldTileGroupForWarpReturn(layer, piece);
    if (!dragCountedAsMove) addMoveNum(-1);
    return true;
}
