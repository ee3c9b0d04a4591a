#pragma once
// One cat on the board: a straight run of tiles of a piece layer that moves as one piece along
// one axis. The tiles stay in the tile map, hidden; the piece shows one picture of the whole
// cat, flattened once per texture key into textures that every piece of that key shares.

#include <cstdint>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/nodes/NodeRGBA.h"

namespace engine {
class Array;
class Dictionary;
class Sprite;
class SpriteFrame;
class TMXLayer;
class Texture;
}  // namespace engine

namespace tavishe {
class CCScoreInt;
}  // namespace tavishe

enum TileGroup_MoveDirection : int32_t {
    TileGroup_MoveDirection_Horizontal = 0,
    TileGroup_MoveDirection_Vertical = 1,
};

enum TileGroup_DefaultDirection : int32_t {
    TileGroup_DefaultDirection_Left = 0,
    TileGroup_DefaultDirection_Right = 1,
    TileGroup_DefaultDirection_Up = 2,
    TileGroup_DefaultDirection_Down = 3,
};

class TileGroup : public engine::NodeRGBA {
public:
    TileGroup() = default;
    ~TileGroup() override;

    void update(float dt) override;
    bool init() override;
    void setPosition(const engine::Point& position) override;
    uint8_t getOpacity() const override;
    void setOpacity(uint8_t opacity) override;

    virtual engine::Array* getTiles() const { return tiles; }
    virtual TileGroup_MoveDirection getMoveDirection() const { return moveDirection; }
    virtual void setMoveDirection(TileGroup_MoveDirection d) { moveDirection = d; }
    virtual TileGroup_DefaultDirection getDefaultDirection() const { return defaultDirection; }
    virtual void setDefaultDirection(TileGroup_DefaultDirection d) { defaultDirection = d; }
    virtual TileGroup_DefaultDirection getRotatedDirection() const { return rotatedDirection; }
    virtual void setRotatedDirection(TileGroup_DefaultDirection d) { rotatedDirection = d; }
    virtual bool getIsPlayer() const { return isPlayer; }
    virtual void setIsPlayer(bool v) { isPlayer = v; }
    virtual bool getIsGoal() const { return isGoal; }
    virtual void setIsGoal(bool v) { isGoal = v; }
    virtual bool getIsDisable() const { return isDisable; }
    virtual void setIsDisable(bool v) { isDisable = v; }
    virtual bool getIsNotMovable() const { return isNotMovable; }
    virtual void setIsNotMovable(bool v) { isNotMovable = v; }
    virtual bool getIsFlip() const { return isFlip; }
    virtual void setIsFlip(bool v) { isFlip = v; }
    virtual float getDefaultRotation() const { return defaultRotation; }
    virtual bool getDefaultFlipX() const { return defaultFlipX; }
    virtual void setDefaultFlipX(bool v) { defaultFlipX = v; }
    virtual bool getDefaultFlipY() const { return defaultFlipY; }
    virtual void setDefaultFlipY(bool v) { defaultFlipY = v; }
    virtual engine::Sprite* getDisplaySprite() const { return displaySprite; }
    virtual bool getIsWarpedTileGroup() const { return isWarpedTileGroup; }
    virtual void setIsWarpedTileGroup(bool v) { isWarpedTileGroup = v; }
    virtual engine::Point getPrevPosition() const { return prevPosition; }
    virtual engine::Rect getTileNormalRect() const { return tileNormalRect; }
    virtual void setTileNormalRect(const engine::Rect& r) { tileNormalRect = r; }
    virtual engine::Rect getTileAnimationRect() const { return tileAnimationRect; }
    virtual void setTileAnimationRect(const engine::Rect& r) { tileAnimationRect = r; }
    virtual engine::SpriteFrame* getFrameNormal() const { return frameNormal; }
    virtual void setFrameNormal(engine::SpriteFrame* frame);
    virtual engine::SpriteFrame* getFrameAnimated() const { return frameAnimated; }
    virtual void setFrameAnimated(engine::SpriteFrame* frame);
    virtual bool getIsScaleDown() const { return isScaleDown; }
    virtual engine::PointArray* getCoordinateAry() const { return coordinateAry; }
    // Takes over the caller's reference and releases the array held before.
    virtual void setCoordinateAry(engine::PointArray* array);

    // Building: the tiles with their GIDs, then the pictures and the tail cell.
    void addTile(engine::Sprite* tile, unsigned int gid);
    unsigned int gidForTile(engine::Sprite* tile) const;
    void addTileAnimationRect(const engine::Rect& rect);
    void initTiles(engine::Node* tilesParent, engine::Node* displayParent);
    void createDisplayTexture();
    void drawRect() {}
    // Empties both shared picture caches.
    static void purgeAllVezuTextureCache();

    // Geometry and movement.
    void moveByDrag(const engine::Point& position);
    engine::Rect getRect() const;
    engine::Sprite* getFirstTile() const;
    void adjustSpritePositonIntoTilesRect();
    void setSavedPoint(const engine::Point& point);
    engine::Point& getSavedPoint();
    bool isMovable() const { return !isGoal && !isDisable && !isNotMovable; }
    bool isLocked() const;

    // Orientation and pictures.
    void flip();
    void animation();
    void resetAnimation();
    void listenToForeground();

    // Reactions. lock: grey, with the turns left over the cat, until that many "7" posts have
    // passed; then the number jumps off and "8" is posted.
    void lock(unsigned int turns);
    void aTurnEnd(engine::Object* object);
    // A hop of 10 layout units along the axis that springs back to where the first hop began.
    void bounce();
    void stopBounce();
    // The picture jumps off the board (speed 2 twice as fast as 1); the piece leaves play.
    void jumpAndRemove(float speed);
    // The picture is hidden and the piece leaves play.
    void remove();
    // Drops `count` tiles from the tail end once, shrinking the picture; then posts "35".
    void scaleDown(unsigned int count);
    TileGroup* getOldTileGroupForWarpRetrun(engine::TMXLayer* layer);
    void setOldTileGroupForWarpReturn(engine::TMXLayer* layer, TileGroup* piece);
    // Every piece hears every touched piece ("28"): the touched one counts, the others reset.
    void onVezuTouchBegan(engine::Object* touched);

    // Cells on the map; a new head walks one cell at a time, posting "5" after each step.
    void setCoordinateOnMap(const engine::Point& head, const engine::Point& tail);
    void getCoordinateOnMap(engine::Point* head, engine::Point* tail) const;

    // The key of the piece's two shared pictures: the head tile's cat-group file.
    std::string textureKey;

private:
    void redrawCounter();
    // Where a jump off the board lands, in `node`'s space, mirrored for a start in the
    // window's right half; the jump's length in units of 480 layout units in *length.
    engine::Point offBoardTarget(engine::Node* node, const engine::Point& position, float* length) const;

    engine::Array* tiles = nullptr;
    engine::Dictionary* tileGids = nullptr;
    TileGroup_MoveDirection moveDirection = TileGroup_MoveDirection_Horizontal;
    TileGroup_DefaultDirection defaultDirection = TileGroup_DefaultDirection_Left;
    TileGroup_DefaultDirection rotatedDirection = TileGroup_DefaultDirection_Left;
    bool isPlayer = false;
    bool isGoal = false;
    bool isDisable = false;
    bool isNotMovable = false;
    bool isFlip = false;
    tavishe::CCScoreInt* lockTurns = nullptr;
    int32_t touchCount = 0;
    float defaultRotation = 0;
    bool defaultFlipX = false;
    bool defaultFlipY = false;
    engine::Sprite* displaySprite = nullptr;  // held by its parent
    bool isWarpedTileGroup = false;
    engine::Node* tilesParent = nullptr;  // the stage tile map
    engine::Dictionary* normalOrientation = nullptr;
    engine::Dictionary* flippedOrientation = nullptr;
    engine::Point prevPosition;
    engine::Rect tileNormalRect;
    engine::Rect tileAnimationRect;
    engine::SpriteFrame* frameNormal = nullptr;
    engine::SpriteFrame* frameAnimated = nullptr;
    engine::Texture* textureNormal = nullptr;
    engine::Texture* textureAnimated = nullptr;
    engine::Point headCoordinate;
    engine::Point tailCoordinate;
    engine::Point bounceOrigin;
    engine::Sprite* counterSprite = nullptr;  // child of the piece
    bool isCounterDirty = false;
    float displayScaleX = 0;
    float displayScaleY = 0;
    uint32_t initialTileCount = 0;
    bool isScaleDown = false;
    engine::PointArray* coordinateAry = nullptr;
    float touchCooldown = 0;
    engine::Dictionary* warpReturnGroups = nullptr;
    engine::Point savedPoint;
    bool hasSavedPoint = false;
};
