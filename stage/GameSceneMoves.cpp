// Moves on the board: picking the cat under the finger, sliding it along its axis until another
// cat or the board's edge stops it, the occupancy table every collision test reads, and the
// drop that snaps it onto its cells, counts the move, tests the goal and takes a board item;
// the footprints too.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Globals.h"
#include "core/VeskTimer.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "engine/input/Touch.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "library/views/CCScrollViewPinch.h"
#include "stage/BoardTables.h"
#include "stage/CutinLayer.h"
#include "stage/GameScene.h"
#include "stage/TileGroup.h"

using namespace engine;

// Set when a piece is picked up and read when it is dropped, to tell whether the drag went far
// enough to cost a move.
extern Point dragStartPoint;

namespace {

constexpr int kItemPopupTag = 2345;
constexpr int kSettingsPopupTag = 4455;
// Lets a new touch stop a running snap without stopping the piece's other actions.
constexpr int kSnapActionTag = 4353;
constexpr float kSnapDuration = 0.25f;
// A fraction of a tile: with 64 wide tiles a piece has to end at least 51.2 away from its start
// for the drag to count as a move.
constexpr float kMoveThreshold = 0.8f;

// Keys being taken out of the occupancy table; kept between calls.
std::vector<int> removedKeys;

bool horizontal(const TileGroup* piece) { return piece->getMoveDirection() == TileGroup_MoveDirection_Horizontal; }

}  // namespace

// ---- occupancy --------------------------------------------------------------------------------

Rect GameScene::tileGroupCoordinateArray(TileGroup* piece, PointArray* points)
{
    // Shrinks the piece's rectangle to 80 percent about its centre before asking for the cells, so
    // that a piece lying a little off its cells does not take in its neighbours. A piece of 128 by
    // 64 at (64, 0) becomes 102.4 by 51.2 at (76.8, 6.4).
    const Rect r = piece->getRect();
    const double w = r.size.width, h = r.size.height;
    const Rect r80(static_cast<float>(r.origin.x + (w - 0.8 * w) * 0.5), static_cast<float>(r.origin.y + (h - 0.8 * h) * 0.5),
                   static_cast<float>(0.8 * w), static_cast<float>(0.8 * h));
    // The lookup runs with the map at scale 1, and the zoom is put back before returning, so
    // callers see no change.
    const float sx = tileMap->getScaleX(), sy = tileMap->getScaleY();
    tileMap->setScaleX(1);
    tileMap->setScaleY(1);
    tavishe::coordinateArray(tileMap, r80, points, false);
    tileMap->setScaleX(sx);
    tileMap->setScaleY(sy);
    return r80;
}

void GameScene::moveGroupCoordinateToCurrentScreenPosition(TileGroup* piece, bool remove)
{
    // Works in two halves. With remove set, each entry pointing at the piece goes, wherever it
    // lies; without it, the cells under the present position are entered. Entering does not clear
    // the old cells, so a caller that moved the piece removes first and adds after.
    if (!piece || !tileGroupsByTileTag) return;
    if (remove) {
        // The keys are collected before anything is erased, because erasing while walking the
        // table would upset the walk.
        removedKeys.clear();
        for (const Dictionary::Entry& e : *tileGroupsByTileTag)
            if (e.value == piece) removedKeys.push_back(e.intKey);
        for (int key : removedKeys) tileGroupsByTileTag->removeObjectForKey(key);
        removedKeys.clear();
        return;
    }
    if (!piece->getCoordinateAry()) piece->setCoordinateAry(new PointArray());
    PointArray* cells = piece->getCoordinateAry();
    tileGroupCoordinateArray(piece, cells);
    if (cells->count() == 0) return;
    const Point head = cells->getControlPointAtIndex(0);
    // A piece without a tile list counts as one tile long. Three tiles with the head at (2, 5) end
    // at (4, 5) when horizontal and at (2, 3) when vertical, since rows count downwards and the
    // head is then the lowest cell.
    const float length = static_cast<float>(piece->getTiles() ? piece->getTiles()->count() : 1) - 1;
    const Point tail = horizontal(piece) ? Point(head.x + length, head.y) : Point(head.x, head.y - length);
    // An entry already under the same tag is replaced, so the last piece entered owns the cell.
    for (const Point& cell : cells->points()) tileGroupsByTileTag->setObject(piece, tavishe::tileTagAt(tileMap, cell));
    piece->setCoordinateOnMap(head, tail);
}

TileGroup* GameScene::occupantAt(const Point& cell)
{
    // A cell outside the map has no tag of its own (it would wrap into the next row).
    if (!tileMap || !tavishe::isValidCoordinate(tileMap, cell)) return nullptr;
    // A free cell has no entry and gives null, which callers read as nothing in the way.
    return dynamic_cast<TileGroup*>(tileGroupsByTileTag->objectForKey(tavishe::tileTagAt(tileMap, cell)));
}

// ---- touches ----------------------------------------------------------------------------------

void GameScene::ccTouchesBegan(const TouchSet& touches)
{
    if (isGameOver) return;
    if (!placedItemSprite) clearSpotLight(true);
    // A held piece blocks further fingers, so one piece at a time is dragged.
    if (heldTileGroup || !boardReady || getChildByTag(kCutInTag) || !tileMap) return;
    for (Touch* touch : touches) {
        // While an item is placed, a touch anywhere drags the item and no piece can be picked.
        if (placedItemSprite) {
            draggedItemSprite = placedItemSprite;
            itemDragStartPosition = tavishe::getNodeWorldPosition(draggedItemSprite);
            return;
        }
        dragCountedAsMove = false;
        TileGroup* piece = pieceNearest(tileMap->convertToNodeSpace(touch->getLocation()));
        // A finger that meets no movable piece leaves the turn to the next finger of the set.
        if (!piece) continue;
        if (piece->isLocked()) {
            piece->bounce();
            return;
        }
        heldTileGroup = piece;
        piece->stopBounce();
        piece->setPosition(piece->getSavedPoint());
        // A snap left running would keep pulling the piece away from the finger.
        piece->stopActionByTag(kSnapActionTag);
        // Taken after the piece was put back on its saved point, so the drag is measured from
        // there and not from a place halfway through a bounce or snap.
        dragStartPoint = piece->getPosition();
        // The piece leaves the table while it is held; dragPiece() and snapHeldPiece() enter it
        // again at its new cells.
        moveGroupCoordinateToCurrentScreenPosition(piece, true);
        onVezuTouchBegan(piece);
        NotificationCenter::getInstance()->postNotification(notificationName_onVezuTouchBegan, piece);
        return;
    }
}

TileGroup* GameScene::pieceNearest(const Point& p)
{
    const Size tile = tileMap->getTileSize();
    // Searches a tile-sized area around the finger rather than the single cell below it, so a near
    // miss still picks a piece. With 64 tiles, a touch at (100, 100) spans 68 to 132 both ways and
    // reaches four cells.
    tavishe::coordinateArray(tileMap, Rect(p.x - tile.width / 2, p.y - tile.height / 2, tile.width, tile.height),
                             cellCoordinates, false);
    TileGroup* best = nullptr;
    float bestDistance = 9999;
    for (const Point& cell : cellCoordinates->points()) {
        TileGroup* occupant = occupantAt(cell);
        if (!occupant || !occupant->isMovable()) continue;
        // The distance goes to the sprite the player sees, if there is one, and is taken in the
        // map's space, where the touch already is. A long piece may come up for several cells;
        // that changes nothing, as its distance is the same.
        Node* shown = occupant->getDisplaySprite() ? static_cast<Node*>(occupant->getDisplaySprite()) : occupant;
        const float distance = p.distance(tileMap->convertToNodeSpace(tavishe::getNodeWorldPosition(shown)));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = occupant;
        }
    }
    return best;
}

void GameScene::ccTouchesMoved(const TouchSet& touches)
{
    if (isGameOver || !tileMap) return;
    for (Touch* touch : touches) {
        Point delta = touch->getLocation() - touch->getPreviousLocation();
        // A zoom away from 1 enlarges the movement by the size of the difference, first for the
        // scroll view and then for the map. A delta of 10 becomes 12 at a zoom of 0.8, and then 18
        // at a map scale of 0.5.
        const float zoom = scrollView ? scrollView->getZoomScale() : 1;
        delta = delta + delta * std::fabs(zoom - 1);
        delta = delta + delta * std::fabs(tileMap->getScale() - 1);
        if (draggedItemSprite) {
            // Despite its name this position runs along with the drag: the deltas add up here in
            // world space, and the item itself is shown on the cell below the sum.
            itemDragStartPosition = itemDragStartPosition + delta * (std::fabs(tileMap->getScale()) * 1.5f);
            Point cell = tavishe::tileCoordinateAt(tileMap, tileMap->convertToNodeSpace(itemDragStartPosition));
            const Size size = tileMap->getMapSize();
            // Keeps the item on the board: on a map 10 cells wide the column stays between 0 and
            // 9, however far the finger goes.
            cell.x = std::min(std::max(cell.x, 0.f), size.width - 1);
            cell.y = std::min(std::max(cell.y, 0.f), size.height - 1);
            moveInToThisCoord(draggedItemSprite, cell);
            // Once the item no longer meets a piece, the marked targets lose their tint and light
            // before the list is emptied. The empty list is also what keeps ccTouchesEnded() from
            // using the item.
            if (!itemMeetsTileGroup(draggedItemSprite, occupantAt(cell)) && itemTargets) {
                for (Object* o : *itemTargets) {
                    auto* target = static_cast<TileGroup*>(o);
                    target->setColor(Color3B(255, 255, 255));
                    if (lightingNode) lightingNode->removeTarget(target->getDisplaySprite());
                }
                itemTargets->removeAllObjects();
            }
            return;
        }
        if (heldTileGroup) dragPiece(heldTileGroup, delta);
    }
}

void GameScene::dragPiece(TileGroup* piece, const Point& delta)
{
    // The piece's own entries go first, so that they cannot stand in the way of the probes below.
    moveGroupCoordinateToCurrentScreenPosition(piece, true);
    const Size tile = tileMap->getTileSize();
    const bool alongX = horizontal(piece);
    const double step = (alongX ? tile.width : tile.height) * 0.25;
    const double mapLimit = alongX ? tavishe::mapWidth(tileMap) : tavishe::mapHeight(tileMap);
    Point cur = piece->getPosition();
    const Point target = cur + delta;
    // The movement along the other axis is dropped here; just the coordinate on the piece's own
    // axis changes.
    double c = alongX ? cur.x : cur.y;
    const double t = alongX ? target.x : target.y;
    const bool forward = c < t;
    // Quarter-tile steps with a probe at the leading edge's middle: no finger is fast enough to
    // carry a piece over another.
    while (forward ? c < t : c > t) {
        // The last step is cut to land on the target: with 64 tiles and a drag of 40 from 0 the
        // stops are 16, 32 and 40.
        c = forward ? std::min(c + step, t) : std::max(c - step, t);
        (alongX ? cur.x : cur.y) = static_cast<float>(c);
        piece->moveByDrag(cur);
        Rect r = piece->getRect();
        const Point probe = alongX ? Point(forward ? r.getMaxX() : r.getMinX(), r.getMidY())
                                   : Point(r.getMidX(), forward ? r.getMaxY() : r.getMinY());
        TileGroup* o = occupantAt(tavishe::tileCoordinateAt(tileMap, probe));
        // Pieces that reached the goal or are disabled do not block, so others slide through them.
        if (o && o != piece && !o->getIsGoal() && !o->getIsDisable()) {
            const Point v = tavishe::getRectsIntersection(r, o->getRect(), true, true);
            // A zero overlap means the two do not cut into each other, and the slide goes on.
            // Otherwise the overlap vector pushes the piece back out and the drag ends there.
            if (v.x != 0 || v.y != 0) {
                piece->setPosition(piece->getPosition() + v);
                break;
            }
        }
        // The rectangle is still current here, because a push by another piece has already left
        // the loop.
        const double lead = alongX ? (forward ? r.getMaxX() : r.getMinX()) : (forward ? r.getMaxY() : r.getMinY());
        if (forward && lead > mapLimit) {
            // Gives back just the part beyond the edge: a leading edge at 650 on a map 640 wide
            // moves the piece back by 10.
            const float back = static_cast<float>(lead - mapLimit);
            piece->setPosition(piece->getPosition() - (alongX ? Point(back, 0) : Point(0, back)));
            break;
        }
        if (!forward && lead < 0) {
            const float on = static_cast<float>(-lead);
            piece->setPosition(piece->getPosition() + (alongX ? Point(on, 0) : Point(0, on)));
            break;
        }
        // Reads the position back, so the next step starts where the piece really ended up.
        cur = piece->getPosition();
        c = alongX ? cur.x : cur.y;
    }
    moveGroupCoordinateToCurrentScreenPosition(piece, true);
    moveGroupCoordinateToCurrentScreenPosition(piece, false);
}

void GameScene::ccTouchesCancelled(const TouchSet& touches)
{
    // A lost touch ends the drag like a lifted finger; else the piece stayed held for good.
    ccTouchesEnded(touches);
}

void GameScene::ccTouchesEnded(const TouchSet& touches)
{
    if (isGameOver) return;
    if (draggedItemSprite) {
        if (itemTargets && itemTargets->count() > 0) useItem(draggedItemSprite, itemTargets);
        draggedItemSprite = nullptr;
        return;
    }
    if (!heldTileGroup || touches.empty() || !tileMap) return;
    TileGroup* piece = heldTileGroup;
    // The goal, the warp, the items and the observers all get the piece before this method is done
    // with it; the reference keeps it alive until then.
    Ref<TileGroup> hold(piece);
    const Point target = snapHeldPiece(piece);
    // Read after the snap was prepared, since snapHeldPiece() may shift the piece a little. From
    // here on target is where it will rest and drop where it is seen now.
    const Point drop = piece->getPosition();
    const Size tile = tileMap->getTileSize();

    // Compares the resting place, not the finger's path, so a piece dragged away and brought back
    // to its cell costs no move.
    if (std::fabs(static_cast<double>(target.x) - dragStartPoint.x) >= kMoveThreshold * tile.width ||
        std::fabs(static_cast<double>(target.y) - dragStartPoint.y) >= kMoveThreshold * tile.height) {
        addMoveNum(-1);
        dragCountedAsMove = true;
        NotificationCenter::getInstance()->postNotification(notificationName_aTurnEnd, piece);
    }

    if (piece->getIsPlayer()) {
        // Walks from the head along the piece, as its cells were entered by the snap: x grows for
        // a horizontal piece, y falls for a vertical one. The first goal tile ends the walk, so a
        // piece over two of them scores once.
        Point head, tail;
        piece->getCoordinateOnMap(&head, &tail);
        auto* goalLayer = tileMap->layerNamed("goal");
        const int cells = static_cast<int>(piece->getTiles() ? piece->getTiles()->count() : 1);
        Point cell = head;
        for (int i = 0; i < cells && goalLayer; ++i) {
            if (tavishe::tileGIDAt(goalLayer, cell) != 0) {
                goal(piece);
                break;
            }
            if (horizontal(piece))
                cell.x += 1;
            else
                cell.y -= 1;
        }
    }
    const bool warped = warpHeldPiece(piece, target, drop);
    // A piece that has reached the goal takes no item from the board.
    if (piece->getIsGoal())
        piece->bounce();
    else
        takeBoardItem(piece, target, drop);

    onVezuTouchEnded(piece);
    NotificationCenter::getInstance()->postNotification(notificationName_onVezuTouchEnded, piece);
    // Let go after the calls above, because catWasMoved() reads the direction from the held piece
    // while there is one.
    heldTileGroup = nullptr;
    if (!warped) return;
    // The cat that went in waits, hidden, where it was dropped until its copy comes back.
    piece->stopAllActions();
    // Stopping all actions stopped the snap too, so the piece is put on its resting place
    // directly.
    piece->setPosition(target);
    piece->setIsDisable(true);
    if (Sprite* shown = piece->getDisplaySprite()) shown->setVisible(false);
}

void GameScene::takeBoardItem(TileGroup* piece, const Point& target, const Point& drop)
{
    TMXLayer* items = tileMap->layerNamed("item");
    if (!items || !items->getTileSet()) return;
    // The piece goes to its resting place for the time of the search, so that items are looked for
    // under its final cells. It is put back at the end, so that the snap still plays from the
    // drop.
    piece->setPosition(target);
    tileGroupCoordinateArray(piece, cellCoordinates);
    const long firstGid = static_cast<long>(items->getTileSet()->getFirstGid());
    for (const Point& cell : cellCoordinates->points()) {
        // Turns the map-wide tile number into one counted from 1 within the item tile set: with a
        // first number of 50, tile 52 gives 3. An empty cell is 0, comes out below 1 and is
        // skipped.
        const long index = static_cast<long>(tavishe::tileGIDAt(items, cell)) - firstGid + 1;
        if (index <= 0) continue;
        const String* named = objectForKeyAs<const String>(obstacleItemDict, static_cast<int>(index));
        const std::string item = named ? named->str() : std::string();
        const char* cutIn = nullptr;
        if (item == "bed") {
            piece->lock(2);
            cutIn = "cut_in_item_catbed.png";
        } else if (item == "mouse") {
            piece->jumpAndRemove(1.0f);
            // The number of siblings serves as the z order, to lift the piece over the others
            // while it jumps.
            if (Node* parent = piece->getParent())
                parent->reorderChild(piece, static_cast<int>(parent->getChildrenCount()));
            // The cells are freed at once, without waiting for the jump to end.
            moveGroupCoordinateToCurrentScreenPosition(piece, true);
            cutIn = "cut_in_item_zenmai_nezumi.png";
        } else if (item == "box") {
            if (!piece->getIsScaleDown()) {
                // The old cells go before the piece shrinks and the new ones are entered after,
                // because its rectangle is different then. A piece already small gets no effect,
                // though the box is used up.
                moveGroupCoordinateToCurrentScreenPosition(piece, true);
                piece->scaleDown(1);
                moveGroupCoordinateToCurrentScreenPosition(piece, false);
                cutIn = "cut_in_item_box.png";
            }
        } else if (item == "fish") {
            // In addMoveNum() a positive count also clears isGameOver, so this can undo a game
            // over brought on by the move just counted. A stage with a time limit gains no moves
            // from it.
            addMoveNum(2);
            cutIn = "cut_in_item_niboshi.png";
        } else if (item == "sharpener" && isStageTypeTimeLimit) {
            // The countdown is started afresh with ten seconds more, so 25 left become 35. The
            // bonus is added up separately, with or without a running timer.
            if (timeLimitTimer) replaceCountdown(timeLimitTimer->getRemaining() + 10);
            bonusSeconds += 10;
            cutIn = "cut_in_item_tumetogi.png";
        }
        if (cutIn) showUseItemCutin(Sprite::create(cutIn));
        // The tile goes even when its item had no effect, and the search stops there: one drop
        // takes one item.
        tavishe::removeTileAt(items, cell);
        break;
    }
    piece->setPosition(drop);
}

Point GameScene::snapHeldPiece(TileGroup* piece)
{
    const Size tile = tileMap->getTileSize();
    const float sx = std::max(tileMap->getScaleX(), 0.f), sy = std::max(tileMap->getScaleY(), 0.f);
    const bool alongX = horizontal(piece);
    // Finds the cells the piece mostly covers, joins them into one run and takes the shift from
    // the piece's corner to the run's corner. The table is updated for the resting place at once,
    // while the piece itself slides there by an action.
    const Rect r = piece->getRect();
    const Rect scaled(r.origin.x, r.origin.y, r.size.width * sx, r.size.height * sy);
    tavishe::coordinateArray(tileMap, scaled, cellCoordinates, false);
    Rect s;
    bool taken = false;
    for (const Point& cell : cellCoordinates->points()) {
        const Rect c = tavishe::tileRectMake(tileMap, cell);
        const Point v = tavishe::getRectsIntersection(c, scaled, true, true);
        // Along the piece's axis more than half a tile of overlap takes the cell, and so does half
        // a tile or less across it. For a horizontal piece on 64 tiles, 40 along takes it; 20
        // along with 50 across does not.
        const bool takes = alongX ? (std::fabs(v.x) > tile.width / 2 || std::fabs(v.y) <= tile.height / 2)
                                  : (std::fabs(v.y) > tile.height / 2 || std::fabs(v.x) <= tile.width / 2);
        if (!takes) continue;
        if (!taken) {
            s = c;
            taken = true;
        } else if (alongX) {
            // Cells at 64 and 128, each 64 wide, join to a run from 64 that is 128 wide. The shift
            // needs the run's origin; its size serves the clamping to the map further down.
            s.origin.x = std::min(s.origin.x, c.origin.x);
            s.size.width += c.size.width;
            s.size.height = 0.9f * c.size.height;
        } else {
            s.size.width = 0.9f * c.size.width;
            s.origin.y = std::min(s.origin.y, c.origin.y);
            s.size.height += c.size.height;
        }
    }
    if (!taken) s = nearestRun(piece, r);
    const float width = tavishe::mapWidth(tileMap), height = tavishe::mapHeight(tileMap);
    // The far edge pulls the whole run back: on a map 640 wide, a run of 128 starting at 576 would
    // end at 704 and is moved to 512.
    if (s.origin.x < 0) s.origin.x = 0;
    if (s.origin.y < 0) s.origin.y = 0;
    if (s.getMaxX() > width) s.origin.x -= s.getMaxX() - width;
    if (s.getMaxY() > height) s.origin.y -= s.getMaxY() - height;

    const Point d = s.origin - r.origin;
    Point target;
    // A piece already almost in place is first pushed 5 scaled units along its axis, so the
    // elastic snap has a way to go. The target is reckoned from the position before the push: from
    // 100 with a shift of 2 and a push of 5 it drops at 105 and rests at 102.
    if (std::fabs(d.x) + std::fabs(d.y) < tavishe::CCPScaleUtil::xWithScale(5)) {
        const Point before = piece->getPosition();
        const float nudge = tavishe::CCPScaleUtil::xWithScale(5);
        piece->setPosition(before + (alongX ? Point(nudge, 0) : Point(0, nudge)));
        target = before + d;
    } else {
        target = piece->getPosition() + d;
    }
    const Point drop = piece->getPosition();
    // The table reads the piece's current rectangle, so the piece stands on the target while its
    // cells are entered and then returns. Collision tests thus see the final cells before the snap
    // has ended.
    piece->setPosition(target);
    moveGroupCoordinateToCurrentScreenPosition(piece, true);
    moveGroupCoordinateToCurrentScreenPosition(piece, false);
    piece->setPosition(drop);
    piece->setSavedPoint(drop);
    Action* snap = EaseElasticOut::create(MoveTo::create(kSnapDuration, target));
    // ccTouchesBegan() stops the snap by this tag when the piece is picked up again.
    snap->setTag(kSnapActionTag);
    piece->runAction(snap);
    return target;
}

Rect GameScene::nearestRun(TileGroup* piece, const Rect& r)
{
    // No cell more than half covered: the run of the piece's length on its own line that lies
    // nearest, clamped into the map by the caller.
    const Size tile = tileMap->getTileSize();
    const float n = static_cast<float>(piece->getTiles() ? piece->getTiles()->count() : 1);
    // Rounds along the axis to the nearest cell border and takes the row or column under the
    // piece's middle across it. On 64 tiles, a horizontal piece at x 100 with its middle at y 90
    // starts at (128, 64).
    if (horizontal(piece))
        return Rect(std::round(r.origin.x / tile.width) * tile.width, std::floor(r.getMidY() / tile.height) * tile.height,
                    n * tile.width, 0.9f * tile.height);
    return Rect(std::floor(r.getMidX() / tile.width) * tile.width, std::round(r.origin.y / tile.height) * tile.height,
                0.9f * tile.width, n * tile.height);
}

// ---- counters ---------------------------------------------------------------------------------

void GameScene::addMoveNum(int n)
{
    // Counts a used move for exactly -1, in timed stages too, as this comes before their early
    // return.
    if (n == -1) usedMoves->setValue(usedMoves->getValue() + 1);
    if (n > 0) isGameOver = false;
    if (isStageTypeTimeLimit) return;
    // The count stops at 0, and gameOver() is called from here unless the stage is already over.
    remainingMoves->setValue(std::max(remainingMoves->getValue() + n, 0));
    if (limitLabel) limitLabel->setString(std::to_string(remainingMoves->getValue()));
    if (remainingMoves->getValue() == 0 && !isGameOver) gameOver();
}

void GameScene::addGoalNum(int n)
{
    const int total = goalTotal->getValue();
    // Held between 0 and the total, so the number left on the label can neither go negative nor
    // pass the total: 3 goals with 1 reached and 1 more leave 1.
    goalsReached->setValue(std::min(std::max(goalsReached->getValue() + n, 0), total));
    const int left = total - goalsReached->getValue();
    if (!goalLabel) return;
    goalLabel->setString(std::to_string(left));
    // Two digits are squeezed to 0.6 of their width.
    goalLabel->setScaleX(left > 9 ? 0.6f : 1.0f);
}

// ---- footprints -------------------------------------------------------------------------------

void GameScene::catWasMoved(Object* object)
{
    auto* moved = dynamic_cast<TileGroup*>(object);
    if (!moved || !tileMap) return;
    Point head, tail;
    moved->getCoordinateOnMap(&head, &tail);
    Sprite* print = Sprite::create("fp.png");
    if (!print) return;
    if (!footprintBatch) {
        const Size size = tileMap->getMapSize();
        // Made once, with the first print's texture, and with a capacity of the longer map side:
        // 10 for a board of 10 by 8.
        footprintBatch = SpriteBatchNode::createWithTexture(
            print->getTexture(), static_cast<unsigned>(std::max(size.width, size.height)));
        tileMap->addChild(footprintBatch);
    }
    // The held piece tells the way it went; a piece moved otherwise tells it itself.
    TileGroup* mover = heldTileGroup ? heldTileGroup : moved;
    const Point before = mover->getPrevPosition(), now = mover->getPosition();
    Point cell;
    float rotation;
    if (horizontal(moved)) {
        const bool right = before.x < now.x;
        // The print goes on the cell the cat has just left, behind its trailing end. A piece on
        // columns 3 to 5 leaves it on column 2 when it went right and on 6 when it went left.
        cell = right ? Point(head.x - 1, head.y) : Point(tail.x + 1, tail.y);
        rotation = right ? 90 : 270;
    } else {
        const bool up = before.y < now.y;
        // Screen y grows upwards but tile rows count downwards, so a piece going up leaves its
        // print one row number past the head, its lowest cell.
        cell = up ? Point(head.x, head.y + 1) : Point(tail.x, tail.y - 1);
        rotation = up ? 0 : 180;
    }
    const Size tile = tileMap->getTileSize();
    const Point centre = tavishe::positionAt(tileMap, cell) + Point(tile.width / 2, tile.height / 2);
    // Goes through world space, because the centre was worked out in the map's space and the print
    // belongs to the batch.
    print->setPosition(footprintBatch->convertToNodeSpace(tileMap->convertToWorldSpace(centre)));
    print->setRotation(rotation);
    footprintBatch->addChild(print);
    // The print fades for half a second and then removes itself, so prints do not pile up in the
    // batch.
    print->runAction(Sequence::create(EaseIn::create(FadeOut::create(0.5f), 2), RemoveSelf::create()));
}

// ---- the frame --------------------------------------------------------------------------------

void GameScene::update(float dt)
{
    if (timeLimitTimer && showCountdown()) {
        // The timer is ended before gameOver() is called, and a stage already over is not ended
        // twice.
        timeLimitTimer->end();
        if (!isGameOver) gameOver();
    }
    if (heldTileGroup && tileMap) {
        const Rect r = heldTileGroup->getRect();
        const float width = tavishe::mapWidth(tileMap), height = tavishe::mapHeight(tileMap);
        Point p = heldTileGroup->getPosition();
        // Pushes a held piece back inside the map on every frame, whatever moved it: a left edge
        // at -6 adds 6 to x.
        if (r.getMinX() < 0) p.x -= r.getMinX();
        if (r.getMinY() < 0) p.y -= r.getMinY();
        if (r.getMaxX() > width) p.x -= r.getMaxX() - width;
        if (r.getMaxY() > height) p.y -= r.getMaxY() - height;
        if (p != heldTileGroup->getPosition()) heldTileGroup->setPosition(p);
    }
    if (mapContainer) boardContainerPosition = mapContainer->getPosition();
    updateLightingNodeWithTargetsShown(dt);
    // Runs on each frame for as long as the flag stands, so showGameOverLayer() has to bear
    // repeated calls.
    if (isGameOver) showGameOverLayer();
    // A cut-in, the item popups and the settings stop the clocks; other popups do not.
    if (getChildByTag(kCutInTag) || getChildByTag(kItemPopupTag) || getChildByTag(kSettingsPopupTag)) {
        // Remembers that the clocks were stopped from here. They are resumed once, when the last
        // of these children is gone, and a pause made elsewhere is not lifted by frames without a
        // popup.
        timersPausedByChild = true;
        if (timeLimitTimer) timeLimitTimer->pause();
        if (elapsedTimer) elapsedTimer->pause();
    } else if (timersPausedByChild) {
        timersPausedByChild = false;
        if (timeLimitTimer) timeLimitTimer->resume();
        if (elapsedTimer) elapsedTimer->resume();
    }
}

