/*
 * Runs one sliding cat piece, built from several map tiles that are hidden and shown as a single
 * display sprite. addTile collects the tiles, head first; initTiles then needs the frames, texture
 * key, directions and head coordinate in place to build the picture and its two looks. A drag goes
 * through moveByDrag, setPosition and flip, which keep node, tiles and sprite together. A lock
 * counts down by turn-end notifications, while update redraws the counter and applies the scale.
 * Pieces with the same key share their textures.
 */
#include "stage/TileGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Globals.h"
#include "core/boot/GameApplication.h"
#include "core/helpers/CommonHelpers.h"
#include "core/sound/SoundManager.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/ResettableState.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/data/Random.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXLayer.h"
#include "library/actions/DataUpdateActions.h"
#include "library/actions/InstantActions.h"
#include "library/render/CCMask.h"
#include "library/render/RenderTextureUtils.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"

using namespace engine;
using tavishe::CCPScaleUtil;

namespace {

// Lets bounce and stopBounce find a hop that is still running.
constexpr int kBounceActionTag = 1;
const Color3B kLockedColour(166, 166, 166);
const Color3B kFreeColour(255, 255, 255);
// Seconds that must pass before a touch on the same piece makes a sound again; update counts them
// down.
constexpr float kTouchSoundPause = 1.0f;
constexpr int kTouchesBeforeAnimation = 3;

// textureKey -> flattened picture, shared by every piece of the key for the whole process.
Dictionary* normalTextureCache = new Dictionary();
// A separate cache is needed because a piece uses the same key for both of its pictures.
Dictionary* animatedTextureCache = new Dictionary();

const ResettableState resetTextureCaches(ResettableState::kCaches, [] { TileGroup::purgeAllVezuTextureCache(); });

// A look with no turn and no mirroring. The caller owns the one reference that new gives and must
// release it.
Dictionary* orientation()
{
    Dictionary* d = new Dictionary();
    d->setObject(Float::create(0), "rotation");
    d->setObject(Bool::create(false), "flipX");
    d->setObject(Bool::create(false), "flipY");
    return d;
}

// Takes a Float, a CCScoreFloat or text. Null and other types give the fallback, for which flip
// passes the head tile's current rotation.
float rotationReading(Object* value, float fallback)
{
    if (auto* f = dynamic_cast<Float*>(value)) return f->getValue();
    if (auto* masked = dynamic_cast<tavishe::CCScoreFloat*>(value)) return masked->getValue();
    if (auto* text = dynamic_cast<String*>(value)) return text->floatValue();
    return fallback;
}

bool truthReading(Object* value, bool fallback)
{
    if (auto* b = dynamic_cast<Bool*>(value)) return b->getValue();
    if (auto* text = dynamic_cast<String*>(value)) return text->boolValue();
    return fallback;
}

Sprite* tileAt(Array* tiles, unsigned i) { return tiles ? dynamic_cast<Sprite*>(tiles->objectAtIndex(i)) : nullptr; }

}  // namespace

// Releases what the piece holds by reference. displaySprite and counterSprite are left out because
// they belong to the nodes they were added to.
TileGroup::~TileGroup()
{
    NotificationCenter::getInstance()->removeAllObservers(this);
    safeRelease(tiles);
    safeRelease(tileGids);
    safeRelease(lockTurns);
    safeRelease(normalOrientation);
    safeRelease(flippedOrientation);
    safeRelease(frameNormal);
    safeRelease(frameAnimated);
    safeRelease(textureNormal);
    safeRelease(textureAnimated);
    safeRelease(coordinateAry);
    safeRelease(warpReturnGroups);
}

bool TileGroup::init()
{
    if (!NodeRGBA::init()) return false;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    coordinateAry = PointArray::create(0);
    // The array gets a reference of its own here, which setCoordinateAry or the destructor gives
    // back.
    coordinateAry->retain();
    NotificationCenter::getInstance()->addObserver(this, sel(&TileGroup::onVezuTouchBegan),
                                                   notificationName_onVezuTouchBegan);
    return true;
}

// Changes the stored frame only. The picture on screen follows at the next createDisplayTexture,
// and only if the cache holds nothing under the key.
void TileGroup::setFrameNormal(SpriteFrame* frame)
{
    if (frame != frameNormal) assignRetained(frameNormal, frame);
}

void TileGroup::setFrameAnimated(SpriteFrame* frame)
{
    if (frame != frameAnimated) assignRetained(frameAnimated, frame);
}

// Takes over the caller's reference: the array is not retained here, yet it is released by the
// next set and by the destructor. Pass one that has a reference to give away.
void TileGroup::setCoordinateAry(PointArray* array)
{
    if (array == coordinateAry) return;
    safeRelease(coordinateAry);
    coordinateAry = array;
}

// The first tile added becomes the head, which the direction, rotation and opacity are read from.
// Adding a tile twice does not store it again.
void TileGroup::addTile(Sprite* tile, unsigned int gid)
{
    if (!tile) return;
    if (!tiles) tiles = new Array();
    if (!tiles->containsObject(tile)) {
        tiles->addObject(tile);
        if (!tileGids) tileGids = new Dictionary();
        // The gid passes through a signed Integer and is cast back in gidForTile, so values with
        // the top bit set survive the trip.
        tileGids->setObject(Integer::create(static_cast<int>(gid)), static_cast<int>(tile->getID()));
    }
    // The piece stands at the lower-left corner of its tiles.
    Point corner = tile->boundingBox().origin;
    for (Object* o : *tiles) {
        const Point origin = static_cast<Sprite*>(o)->boundingBox().origin;
        corner = Point(std::min(corner.x, origin.x), std::min(corner.y, origin.y));
    }
    // The base class call is deliberate: this class's own setPosition would hold one axis still
    // and shift the tiles along.
    Node::setPosition(corner);
}

// Returns 0 for a null tile and for one that was never added or has been cut off by scaleDown.
unsigned int TileGroup::gidForTile(Sprite* tile) const
{
    Object* entry = tile ? objectForKeyAs<Object>(tileGids, static_cast<int>(tile->getID())) : nullptr;
    if (auto* text = dynamic_cast<String*>(entry)) return text->uintValue();
    if (auto* number = dynamic_cast<Integer*>(entry)) return static_cast<unsigned int>(number->getValue());
    return 0;
}

// Grows the stored rectangle to enclose the new one. Width 0 means that nothing is stored yet.
// Example: (0, 0, 10, 10) joined with (20, 5, 10, 10) becomes (0, 0, 30, 15).
void TileGroup::addTileAnimationRect(const Rect& rect)
{
    if (tileAnimationRect.size.width == 0) {
        tileAnimationRect = rect;
        return;
    }
    const float left = std::min(tileAnimationRect.getMinX(), rect.getMinX());
    const float bottom = std::min(tileAnimationRect.getMinY(), rect.getMinY());
    const float right = std::max(tileAnimationRect.getMaxX(), rect.getMaxX());
    const float top = std::max(tileAnimationRect.getMaxY(), rect.getMaxY());
    tileAnimationRect = Rect(left, bottom, right - left, top - bottom);
}

void TileGroup::initTiles(Node* tilesParentNode, Node* displayParent)
{
    Sprite* head = getFirstTile();
    // Without a head tile nothing is set up: no sprite, no looks and no update calls. The other
    // methods therefore check displaySprite before they use it.
    if (!head) return;
    if (!displayParent) displayParent = this;
    displayScaleX = displayScaleY = 1.0f;
    // Kept as the full length against which scaleDown measures what is left.
    initialTileCount = tiles->count();
    scheduleUpdate();

    safeRelease(normalOrientation);
    safeRelease(flippedOrientation);
    normalOrientation = orientation();
    flippedOrientation = orientation();

    defaultRotation = head->getRotation();
    defaultFlipX = head->isFlipX();
    defaultFlipY = head->isFlipY();

    // The tiles are taken to lie end to end, so lengths are summed along the moving axis and the
    // lowest corner is kept. Three tiles 64 wide at x = 0, 64 and 128 give origin 0 and width 192.
    Rect tilesRect = head->boundingBox();
    for (unsigned i = 0; i < tiles->count(); ++i) {
        Sprite* tile = tileAt(tiles, i);
        // The tiles stay in use for position, size and opacity; only the display sprite is seen.
        tile->setVisible(false);
        if (i == 0) continue;
        const Rect box = tile->boundingBox();
        if (moveDirection == TileGroup_MoveDirection_Horizontal)
            tilesRect.size.width += box.size.width;
        else
            tilesRect.size.height += box.size.height;
        tilesRect.origin = Point(std::min(tilesRect.origin.x, box.origin.x), std::min(tilesRect.origin.y, box.origin.y));
    }
    if (!tilesParentNode) tilesParentNode = head->getParent();

    // Has to come before the sprite, which is created from textureNormal.
    createDisplayTexture();

    displaySprite = Sprite::createWithTexture(textureNormal);
    displaySprite->setAnchorPoint(Point(0.5f, 0.5f));
    // The tiles and the sprite may have different parents, so the head's position goes through
    // world space.
    const Point world = tilesParentNode ? tilesParentNode->convertToWorldSpace(head->getPosition()) : head->getPosition();
    displaySprite->setPosition(displayParent->convertToNodeSpace(world));
    displaySprite->setRotation(head->getRotation());
    displaySprite->setFlipX(head->isFlipX());
    displaySprite->setFlipY(head->isFlipY());
    displayParent->addChild(displaySprite);
    // The picture's unscaled size, which scaleDown needs to work out its shift.
    tileNormalRect = displaySprite->getTextureRect();

    // The picture's upper-right corner on the tiles'.
    const Point tilesOrigin = tilesParentNode ? tilesParentNode->convertToWorldSpace(tilesRect.origin) : tilesRect.origin;
    const Rect box = displaySprite->boundingBox();
    const Point boxOrigin = displayParent->convertToWorldSpace(box.origin);
    // The gaps between the two right edges and the two top edges are the correction. If the tiles
    // end at x = 192 and the picture at 180, the picture moves 12 to the right.
    const float dx = (tilesOrigin.x + tilesRect.size.width) - (boxOrigin.x + box.size.width);
    const float dy = (tilesOrigin.y + tilesRect.size.height) - (boxOrigin.y + box.size.height);
    if (dx != 0) displaySprite->setPositionX(displaySprite->getPositionX() + dx);
    if (dy != 0) displaySprite->setPositionY(displaySprite->getPositionY() + dy);

    // Derives from the head, as the map turned and mirrored it, two looks and the way the cat
    // faces in the first. normalOrientation serves moves in the direction of rotatedDirection,
    // flippedOrientation moves against it; flip chooses between them.
    const float r = head->getRotation();
    const bool fx = head->isFlipX(), fy = head->isFlipY();
    const int d = defaultDirection;
    const bool sideways = d == TileGroup_DefaultDirection_Left || d == TileGroup_DefaultDirection_Right;
    if (r == 270 || r == 90) {
        normalOrientation->setObject(Float::create(r), "rotation");
        if (fx) {
            normalOrientation->setObject(Bool::create(true), "flipX");
            if (r == 270) flippedOrientation->setObject(Float::create(270), "rotation");
        } else if (sideways) {
            // The opposite quarter turn alone would turn the cat by half a circle and so mirror it
            // both ways. With flipY added, only the mirroring from head to tail remains.
            flippedOrientation->setObject(Float::create(r == 270 ? 90 : 270), "rotation");
            flippedOrientation->setObject(Bool::create(true), "flipY");
            // A quarter turn right makes a left-facing cat face up; a quarter turn left, down.
            const bool facesUp = (r == 90) == (d == TileGroup_DefaultDirection_Left);
            rotatedDirection = facesUp ? TileGroup_DefaultDirection_Up : TileGroup_DefaultDirection_Down;
        }
    } else if (fx && fy) {
        normalOrientation->setObject(Bool::create(true), "flipX");
        normalOrientation->setObject(Bool::create(true), "flipY");
    } else if (fx) {
        // A mirrored head faces the other way, so a left-facing cat now counts as facing right.
        // Its reverse look is the unmirrored default that flippedOrientation started with.
        normalOrientation->setObject(Bool::create(true), "flipX");
        if (sideways)
            rotatedDirection = d == TileGroup_DefaultDirection_Left ? TileGroup_DefaultDirection_Right
                                                                    : TileGroup_DefaultDirection_Left;
    } else if (fy) {
        normalOrientation->setObject(Bool::create(true), "flipY");
        if (sideways) rotatedDirection = defaultDirection;
    } else {
        // A head the map left alone keeps its look going forward and is mirrored going back.
        flippedOrientation->setObject(Bool::create(true), "flipX");
        rotatedDirection = defaultDirection;
    }

    // The tail lies one cell fewer than the tile count from the head, to the right or towards
    // smaller y. With three tiles and the head at (2, 5), the tail is at (4, 5) if horizontal and
    // at (2, 3) if vertical.
    const float extra = static_cast<float>(tiles->count() - 1);
    tailCoordinate = headCoordinate;
    if (moveDirection == TileGroup_MoveDirection_Horizontal)
        tailCoordinate.x += extra;
    else
        tailCoordinate.y -= extra;
    tilesParent = tilesParentNode;
}

namespace {

// The frame flattened into a texture of its own, kept in the cache under the key; one that the
// cache already holds is used as it is.
Texture* flattenedPicture(SpriteFrame* frame, Dictionary* cache, const std::string& key)
{
    // A hit wins over the frame passed in, so a changed frame under an old key has no effect until
    // the caches are purged.
    if (auto* cached = objectForKeyAs<Texture>(cache, key)) return cached;
    if (!frame) return nullptr;
    const Rect rect = frame->getRect();
    RenderTexture* target = RenderTexture::create(static_cast<int>(rect.size.width), static_cast<int>(rect.size.height),
                                                  PixelFormat::RGBA8888);
    if (!target) return nullptr;
    Sprite* picture = Sprite::createWithSpriteFrame(frame);
    // With its lower-left corner at the target's origin, the picture fills the texture exactly.
    picture->setAnchorPoint(Point(0, 0));
    picture->setPosition(Point(0, 0));
    // The render texture keeps its rows bottom first: drawn upside down, a plain sprite of it
    // shows the cat upright.
    picture->setFlipY(true);
    target->begin();
    picture->visit();
    tavishe::renderTexture_endAndCache(target, false, false, false);
    Texture* texture = target->getTexture();
    texture->setAntiAliasTexParameters();
    // Only a finished texture is stored, so a failed attempt is tried again at the next call.
    cache->setObject(texture, key);
    return texture;
}

}  // namespace

// Fetches both pictures from the shared caches, flattening them on first use. Without an animated
// frame or a cached picture textureAnimated becomes null, and animation then does nothing.
void TileGroup::createDisplayTexture()
{
    assignRetained(textureNormal, flattenedPicture(frameNormal, normalTextureCache, textureKey));
    assignRetained(textureAnimated, flattenedPicture(frameAnimated, animatedTextureCache, textureKey));
}

// Pieces hold references to the textures they show, so these live on after the purge until
// createDisplayTexture replaces them.
void TileGroup::purgeAllVezuTextureCache()
{
    normalTextureCache->removeAllObjects();
    animatedTextureCache->removeAllObjects();
}

// Moves the piece along its axis only, until it is at the goal or disabled. A horizontal piece at
// (100, 50) sent to (130, 80) ends at (130, 50), and its tiles move by (30, 0).
void TileGroup::setPosition(const Point& position)
{
    Point target = position;
    if (!isGoal && !isDisable) {
        if (moveDirection == TileGroup_MoveDirection_Horizontal)
            target.y = getPosition().y;
        else
            target.x = getPosition().x;
    }
    const Point old = getPosition();
    Node::setPosition(target);
    // Taken from the corrected target, so the tiles never receive the part of the move that was
    // refused.
    const Point d = target - old;
    if (tiles)
        for (Object* o : *tiles) {
            auto* tile = static_cast<Sprite*>(o);
            tile->setPosition(tile->getPosition() + d);
        }
    // A sprite that is a child of this node has already moved with it; shifting it here would move
    // it twice.
    if (displaySprite && displaySprite->getParent() != this)
        displaySprite->setPosition(displaySprite->getPosition() + d);
}

void TileGroup::moveByDrag(const Point& position)
{
    if (isLocked()) return;
    // Stored before the move, because flip reads the direction from the old and the new position.
    prevPosition = getPosition();
    setPosition(position);
    flip();
}

bool TileGroup::isLocked() const { return lockTurns && lockTurns->getValue() > 0; }

// The space the piece covers, narrowed to nine tenths across its axis and kept centred, so pieces
// in neighbouring lanes do not touch. Two 64 by 64 tiles in a row at (0, 0) give (0, 3.2, 128,
// 57.6). Without tiles the size is zero.
Rect TileGroup::getRect() const
{
    const Point p = getPosition();
    float w = 0, h = 0, fx = 1, fy = 1;
    if (tiles)
        for (Object* o : *tiles) {
            const Size size = static_cast<Sprite*>(o)->getContentSize();
            if (moveDirection == TileGroup_MoveDirection_Horizontal) {
                w += size.width;
                h = size.height;
                fy = 0.9f;
            } else {
                w = size.width;
                h += size.height;
                fx = 0.9f;
            }
        }
    return Rect(p.x + (w - w * fx) / 2, p.y + (h - h * fy) / 2, w * fx, h * fy);
}

Sprite* TileGroup::getFirstTile() const { return tileAt(tiles, 0); }

// Lines up the lower-left corners of picture and tiles in world space, where initTiles lined up
// the upper-right ones. It needs the tilesParent that initTiles stored, since the tiles are
// measured through it.
void TileGroup::adjustSpritePositonIntoTilesRect()
{
    Sprite* head = getFirstTile();
    if (!displaySprite || !head) return;
    const Rect s = tavishe::getNodeWorldRect(displaySprite);
    Rect t = tavishe::getNodeWorldRect(head, tilesParent);
    for (unsigned i = 1; i < tiles->count(); ++i) {
        const Rect r = tavishe::getNodeWorldRect(tileAt(tiles, i), tilesParent);
        if (moveDirection == TileGroup_MoveDirection_Horizontal)
            t.size.width += r.size.width;
        else
            t.size.height += r.size.height;
    }
    const float dx = t.getMinX() - s.getMinX();
    const float dy = t.getMinY() - s.getMinY();
    if (dx != 0) displaySprite->setPositionX(displaySprite->getPositionX() + dx);
    if (dy != 0) displaySprite->setPositionY(displaySprite->getPositionY() + dy);
}

void TileGroup::setSavedPoint(const Point& point)
{
    savedPoint = point;
    hasSavedPoint = true;
}

// A saved point is handed out once; the next call without a new save gives the current position.
// The result refers to the member itself, so copy it if it must outlast another call.
Point& TileGroup::getSavedPoint()
{
    if (!hasSavedPoint) savedPoint = getPosition();
    hasSavedPoint = false;
    return savedPoint;
}

// Compares the last move with the way the cat faces and picks the matching look. A right-facing
// piece dragged from x = 100 to 60 gets the flipped one. The comparisons are strict, so no
// movement along the axis means the normal look.
void TileGroup::flip()
{
    const Point p = prevPosition, q = getPosition();
    switch (rotatedDirection) {
        case TileGroup_DefaultDirection_Left: isFlip = p.x < q.x; break;
        case TileGroup_DefaultDirection_Right: isFlip = p.x > q.x; break;
        case TileGroup_DefaultDirection_Up: isFlip = p.y > q.y; break;
        case TileGroup_DefaultDirection_Down: isFlip = p.y < q.y; break;
    }
    Sprite* head = getFirstTile();
    float rotation = head ? head->getRotation() : 0;
    bool flipX = head && head->isFlipX();
    bool flipY = head && head->isFlipY();
    // Before initTiles there are no looks, and the head's present rotation and mirroring are kept.
    if (Dictionary* chosen = isFlip ? flippedOrientation : normalOrientation) {
        rotation = rotationReading(chosen->objectForKey("rotation"), rotation);
        flipX = truthReading(chosen->objectForKey("flipX"), flipX);
        flipY = truthReading(chosen->objectForKey("flipY"), flipY);
    }
    if (tiles)
        for (Object* o : *tiles) {
            auto* tile = static_cast<Sprite*>(o);
            tile->setRotation(rotation);
            tile->setFlipX(flipX);
            tile->setFlipY(flipY);
        }
    if (!displaySprite) return;
    displaySprite->setRotation(rotation);
    // Mirrored heads too: the picture takes the look the tiles take, so it shows as the map
    // painted it while the cat moves the way it faces.
    displaySprite->setFlipX(flipX);
    displaySprite->setFlipY(flipY);
}

// Does nothing when there is no animated picture or it is already shown, so it can be called on
// every touch.
void TileGroup::animation()
{
    if (displaySprite && textureAnimated && displaySprite->getTexture() != textureAnimated)
        displaySprite->setTexture(textureAnimated);
}

void TileGroup::resetAnimation()
{
    if (displaySprite && textureNormal && displaySprite->getTexture() != textureNormal)
        displaySprite->setTexture(textureNormal);
}

void TileGroup::listenToForeground()
{
    // Has to be noted before createDisplayTexture, which may replace both texture pointers and
    // leave the old picture matching neither.
    const bool animated = displaySprite && textureAnimated && displaySprite->getTexture() == textureAnimated;
    createDisplayTexture();
    if (animated)
        animation();
    else
        resetAnimation();
}

// Walks the piece to its new head cell one step at a time and posts catWasMoved for each, so
// listeners see the cells in between. A horizontal head going from x = 2 to 5 posts at 3, 4 and 5.
// The passed tail counts only when it equals the head, in which case both are stored silently;
// otherwise the tail walks along with the head.
void TileGroup::setCoordinateOnMap(const Point& head, const Point& tail)
{
    if (head == tail) {
        headCoordinate = head;
        tailCoordinate = tail;
        return;
    }
    const bool horizontal = moveDirection == TileGroup_MoveDirection_Horizontal;
    // Only the axis coordinate walks, so a target off the piece's line ends the walk there.
    const float s = horizontal ? (head.x < headCoordinate.x ? -1.f : 1.f) : (head.y > headCoordinate.y ? -1.f : 1.f);
    // The comparison is exact, so the start and target must lie a whole number of cells apart for
    // the walk to end.
    while (horizontal ? headCoordinate.x != head.x : headCoordinate.y != head.y) {
        if (horizontal) {
            headCoordinate.x += s;
            tailCoordinate.x += s;
        } else {
            headCoordinate.y -= s;
            tailCoordinate.y -= s;
        }
        // Posted after both ends have moved, so a listener calling getCoordinateOnMap gets a
        // matching pair.
        NotificationCenter::getInstance()->postNotification(notificationName_catWasMoved, this);
    }
    // Off the line: the target is stored without further posts.
    if (headCoordinate != head) headCoordinate = head;
}

void TileGroup::getCoordinateOnMap(Point* head, Point* tail) const
{
    if (head) *head = headCoordinate;
    if (tail) *tail = tailCoordinate;
}

void TileGroup::update(float dt)
{
    // Counted before the sprite check, so the sound pause also runs out for a piece without a
    // picture.
    touchCooldown = std::max(0.f, touchCooldown - dt);
    if (!displaySprite) return;
    // Each scale counts as its distance from 1 and the distances are added. A piece shrunk to 0.5
    // while the common scale is 1.1 shows at 0.6.
    const float sx = displayScaleX + commonCatScale - 1;
    const float sy = displayScaleY + commonCatScale - 1;
    if (displaySprite->getScaleX() != sx) displaySprite->setScaleX(sx);
    if (displaySprite->getScaleY() != sy) displaySprite->setScaleY(sy);
    // Drawing here rather than at each change means that several changes within one frame cost a
    // single redraw.
    if (lockTurns && counterSprite && isCounterDirty) redrawCounter();
}

// The head tile speaks for the piece, because setOpacity writes to the tiles and the sprite and
// not to this node.
uint8_t TileGroup::getOpacity() const
{
    Sprite* head = getFirstTile();
    return head ? head->getOpacity() : NodeRGBA::getOpacity();
}

void TileGroup::setOpacity(uint8_t opacity)
{
    if (tiles)
        for (Object* o : *tiles) static_cast<Sprite*>(o)->setOpacity(opacity);
    if (displaySprite && displaySprite->getOpacity() != opacity) displaySprite->setOpacity(opacity);
}

// Starts the countdown, or restarts it with the new number on a piece already locked, reusing the
// counter sprite. Zero turns is ignored and does not unlock. The number and the grey tint appear
// with the next redrawCounter.
void TileGroup::lock(unsigned int turns)
{
    if (turns == 0) return;
    if (!lockTurns) lockTurns = new tavishe::CCScoreInt(0);
    lockTurns->setValue(static_cast<int32_t>(turns));
    isCounterDirty = true;
    if (!counterSprite) {
        counterSprite = Sprite::create();
        const Size size = displaySprite ? displaySprite->getContentSize() : Size();
        counterSprite->setPosition(Point(size.width / 2, size.height / 2));
        addChild(counterSprite);
    }
    counterSprite->setVisible(false);
    if (displaySprite && displaySprite->getColor() != kFreeColour) displaySprite->setColor(kFreeColour);
    // Removed first so that locking again does not register twice, which would take two turns off
    // at every turn end.
    NotificationCenter::getInstance()->removeObserver(this, notificationName_aTurnEnd);
    NotificationCenter::getInstance()->addObserver(this, sel(&TileGroup::aTurnEnd), notificationName_aTurnEnd);
}

// Stops at zero, so later turn ends no longer mark the counter dirty and the unlocking is
// announced once per lock. lock(2) goes to 1, then 0.
void TileGroup::aTurnEnd(Object*)
{
    if (!lockTurns || lockTurns->getValue() == 0) return;
    lockTurns->setValue(lockTurns->getValue() - 1);
    isCounterDirty = true;
}

// Gives the point below the screen that a thrown-off sprite jumps to, in the node's own space as
// JumpTo needs it. The length is the distance in units of yWithScale(480), and callers multiply it
// into a duration: a length of 2 makes the counter's jump last 0.5 seconds.
Point TileGroup::offBoardTarget(Node* node, const Point& position, float* length) const
{
    const Point target(-CCPScaleUtil::xWithScale(640) / 2, -CCPScaleUtil::yWithScale(960) / 2);
    const Point start = node->convertToWorldSpace(position);
    *length = start.distance(target) / CCPScaleUtil::yWithScale(480);
    Point local = node->convertToNodeSpace(target);
    // A start in the right half of the window gets the x of the target negated, so it leaves to
    // the other side. The length is not computed again.
    if (start.x > Director::getInstance()->getWinSize().width / 2) local.x = -local.x;
    return local;
}

// Called by update, which has already checked lockTurns and counterSprite, so both are used here
// without a test.
void TileGroup::redrawCounter()
{
    isCounterDirty = false;
    counterSprite->setVisible(true);
    const Rect box = displaySprite ? displaySprite->boundingBox() : Rect();
    const int turns = lockTurns->getValue();
    // At zero no picture is loaded, so the number shown last is the one that flies away.
    if (turns != 0) {
        // The moving axis picks the picture set: 3 turns on a horizontal piece loads
        // turn_count_number3_yoko.png.
        const char* format = moveDirection == TileGroup_MoveDirection_Horizontal ? "turn_count_number%d_yoko.png"
                                                                                 : "turn_count_number%d_tate.png";
        char name[64];
        std::snprintf(name, sizeof name, format, turns);
        // A missing picture keeps the number shown before.
        if (Texture* number = TextureCache::getInstance()->addImage(name)) {
            counterSprite->setTexture(number);
            // The sprite was created empty and the pictures may differ in size, so its rectangle
            // has to follow the new texture.
            counterSprite->setTextureRect(
                Rect(0, 0, static_cast<float>(number->getPixelsWide()), static_cast<float>(number->getPixelsHigh())));
        } else {
            devLog("no counter picture %s", name);
        }
    }
    counterSprite->setPosition(Point(box.getMidX(), box.getMidY()));
    // The outline belongs to the previous number and has to go before one is made for the current
    // number.
    counterSprite->removeAllChildren();
    if (Node* outline = createOutLineNode(counterSprite, CCPScaleUtil::xWithScale(5), kFreeColour)) {
        outline->setAnchorPoint(Point(0.5f, 0.5f));
        outline->setPosition(Point(counterSprite->getContentSize().width / 2, counterSprite->getContentSize().height / 2));
        counterSprite->addChild(outline, -1);
    }
    // Still locked: the piece turns grey and the number springs from one and a half times its size
    // back to normal.
    if (turns > 0) {
        if (displaySprite && displaySprite->getColor() != kLockedColour) displaySprite->setColor(kLockedColour);
        counterSprite->setScale(1.5f);
        counterSprite->runAction(EaseElasticOut::create(ScaleTo::create(1.0f, 1.0f), 0.3f));
        return;
    }
    if (displaySprite && displaySprite->getColor() != kFreeColour) displaySprite->setColor(kFreeColour);
    float length = 0;
    const Point target = offBoardTarget(counterSprite->getParent(), counterSprite->getPosition(), &length);
    counterSprite->runAction(
        Sequence::create(JumpTo::create(length * 0.25f, target, CCPScaleUtil::yWithScale(400), 1), Hide::create()));
    // Sent as the number starts its jump, not when it lands; isLocked already returns false by
    // now.
    NotificationCenter::getInstance()->postNotification(notificationName_catUnLocked, this);
}

// Displaces the piece by 10 scaled units along its axis and lets it spring back. A call during a
// running hop first returns to the stored origin, so quick repeats cannot make the piece drift.
void TileGroup::bounce()
{
    Point p = getPosition();
    if (Action* running = getActionByTag(kBounceActionTag)) {
        setPosition(bounceOrigin);
        stopAction(running);
    } else {
        bounceOrigin = p;
    }
    if (moveDirection == TileGroup_MoveDirection_Horizontal)
        p.x += CCPScaleUtil::xWithScale(10);
    else
        p.y += CCPScaleUtil::yWithScale(10);
    // The way back has to be measured before the piece is displaced, while it still stands at the
    // origin. With the origin at x = 100 and p at 110 the move is -10; measured afterwards it
    // would be zero. Place then sets the exact origin whatever the easing left over.
    Action* hop = Sequence::create(EaseElasticOut::create(MoveBy::create(0.5f, getPosition() - p), 0.06f),
                                   Place::create(bounceOrigin));
    hop->setTag(kBounceActionTag);
    runAction(hop);
    setPosition(p);
}

void TileGroup::stopBounce()
{
    if (Action* running = getActionByTag(kBounceActionTag)) {
        // A stopped hop never reaches its closing Place, so the origin is restored by hand.
        setPosition(bounceOrigin);
        stopAction(running);
    }
}

// Throws the picture off the board. Pieces at the goal, already disabled or marked not movable are
// left alone. A speed of zero or less counts as 1, which also keeps the division below valid: a
// length of 2 at speed 2 takes half a second.
void TileGroup::jumpAndRemove(float speed)
{
    if (isGoal || isDisable || isNotMovable) return;
    if (speed <= 0) speed = 1.0f;
    if (displaySprite && displaySprite->getParent()) {
        float length = 0;
        const Point target = offBoardTarget(displaySprite->getParent(), displaySprite->getPosition(), &length);
        displaySprite->runAction(
            Sequence::create(JumpTo::create(length * 0.5f / speed, target, CCPScaleUtil::yWithScale(400), 1),
                             TargetedAction::create(this, Hide::create())));
    }
    // Set at once rather than after the jump, so a second call during the flight is refused.
    isDisable = true;
}

// The immediate form of jumpAndRemove. The object and its tiles remain, and only the picture is
// hidden.
void TileGroup::remove()
{
    if (displaySprite) displaySprite->setVisible(false);
    isDisable = true;
}

// Cuts tiles off the tail and shrinks the picture to match. At least one tile stays, so the head
// survives, and once isScaleDown is set further calls are refused.
void TileGroup::scaleDown(unsigned int count)
{
    // A count past the tile count is refused like an equal one.
    if (!tiles || count >= tiles->count() || isScaleDown) return;
    isScaleDown = true;
    for (unsigned i = 0; i < count; ++i) {
        auto* last = static_cast<Sprite*>(tiles->lastObject());
        // The gid entry goes first, because its key is read from the tile, which may not outlive
        // its removal from the array.
        if (tileGids) tileGids->removeObjectForKey(static_cast<int>(last->getID()));
        tiles->removeLastObject();
    }
    // The sprite shrinks about its anchor, so it is moved to keep one end in place. Cutting one of
    // four tiles from a horizontal picture 256 wide gives r = 0.75 and, with the anchor at 0.5, a
    // shift of 256 * 0.25 * 0.5 = 32; the left end then stays where it was.
    const float r = static_cast<float>(tiles->count()) / static_cast<float>(initialTileCount);
    const float shift = tileNormalRect.size.width * (1 - r) * (displaySprite ? displaySprite->getAnchorPoint().x : 0);
    if (displaySprite && shift != 0) {
        if (moveDirection == TileGroup_MoveDirection_Horizontal)
            displaySprite->setPositionX(displaySprite->getPositionX() - shift);
        else
            displaySprite->setPositionY(displaySprite->getPositionY() - shift);
    }
    // Only the number displayScaleX is animated; update carries it to the sprite. The notification
    // comes after the animation, when the final length is reached.
    runAction(Sequence::create(
        EaseElasticOut::create(tavishe::CCUpdateDataFloatInterval::create(0.25f, this, &displayScaleX, displayScaleX, r),
                               0.6f),
        tavishe::CCPostNotification::create(notificationName_vezuScaleDownActionEnded, this)));
}

// Returns the piece stored for this layer, or null if there is none. Only layers with "warp" in
// their name take part, and they are told apart by their ID.
TileGroup* TileGroup::getOldTileGroupForWarpRetrun(TMXLayer* layer)
{
    if (!layer || layer->getLayerName().find("warp") == std::string::npos) return nullptr;
    if (!warpReturnGroups) warpReturnGroups = new Dictionary();
    return objectForKeyAs<TileGroup>(warpReturnGroups, static_cast<int>(layer->getID()));
}

// One piece is kept per warp layer, so a later call for the same layer replaces it.
void TileGroup::setOldTileGroupForWarpReturn(TMXLayer* layer, TileGroup* piece)
{
    if (!layer || !piece || layer->getLayerName().find("warp") == std::string::npos) return;
    if (!warpReturnGroups) warpReturnGroups = new Dictionary();
    warpReturnGroups->setObject(piece, static_cast<int>(layer->getID()));
}

// Every piece hears every touch. A touch on another piece ends this one's animation and its touch
// count, while an object that is no piece changes nothing. The third touch in a row on this piece
// starts the animation.
void TileGroup::onVezuTouchBegan(Object* touched)
{
    if (touched != this) {
        if (dynamic_cast<TileGroup*>(touched)) {
            resetAnimation();
            touchCount = 0;
        }
        return;
    }
    if (++touchCount >= kTouchesBeforeAnimation) animation();
    // The pause holds back the sound only; the touch has been counted and may have started the
    // animation.
    if (touchCooldown > 0) return;
    touchCooldown = kTouchSoundPause;
    Array* keys = vezuEffectLoadListener ? vezuEffectLoadListener->getLoadedEffects() : nullptr;
    // Effects already loaded are preferred, and the full target list serves when none are loaded.
    if ((!keys || keys->count() == 0) && vezuEffectLoadListener) keys = vezuEffectLoadListener->getTargetEffects();
    if (!keys || keys->count() == 0) return;
    // The check above rules out a division by zero, and the unsigned cast keeps the index from
    // going negative.
    auto* key = dynamic_cast<String*>(keys->objectAtIndex(static_cast<unsigned>(random::rand()) % keys->count()));
    if (key) SoundManager::getInstance()->playEffect(key->getCString(), false);
}
