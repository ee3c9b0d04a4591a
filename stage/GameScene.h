#pragma once
// The layer that plays one stage. So far its board-building members: the cat-group and
// board-item tables (BoardTables.h), the tile lookups, the grouping rules of the player layer,
// the background, the grid and the placing of the map.

#include <cstdint>

#include "core/facebook/FacebookScene.h"
#include "engine/base/Geometry.h"

namespace engine {
class Array;
class Node;
class Sprite;
class SpriteFrame;
class TMXLayer;
class TMXTiledMap;
}  // namespace engine

namespace tavishe {
class CCScrollViewPinch;
}  // namespace tavishe

// Tags of the board's background and grid sprites.
constexpr int kStageBackgroundTag = 1111;
constexpr int kStageGridTag = 888;

class GameScene : public FacebookScene {
public:
    GameScene() = default;

    // Rebuilds the eight cat-group tables from every "group_<dir>/group<n>.tmx" found.
    void readCatGroup();
    // Rebuilds obstacleItemDict from "stage_item.tmx"; empty when the catalogue is unreadable.
    void readObstacleItem();

    // The name of the tilesetInfoArray entry whose range holds the GID, or null.
    const char* tilesetNameForGID(uint32_t gid);
    // A frame cut from that entry's image, one reference owned by the caller; null when none.
    engine::SpriteFrame* spriteFrameForGID(uint32_t gid);

    // Same parent, rotation and flips.
    bool isSameProperty(engine::Sprite* spriteA, engine::Sprite* spriteB);
    // Same parent layer and both indices in one group file of that layer's tileset.
    bool isSameGroup(engine::Sprite* spriteA, int indexA, const engine::Point& positionA, engine::Sprite* spriteB,
                     int indexB, const engine::Point& positionB);
    // Grouping recolours no tile.
    void updateTileColorIfSameGroup(engine::Sprite*, engine::Sprite*) {}

    // The background of stageBgImgFile into mapContainer, sizing and offsetting scrollView.
    void drawBG();
    // "stage_masu<width>.png" centred under the map's layers.
    void drawGrid(engine::TMXTiledMap* map);
    // The map's lower-left corner 105 by 290 layout units from the background's.
    void updateMapPosition(engine::TMXTiledMap* map);
    // The first non-zero GID at the cell in a warp layer other than `layer`, else 0.
    uint32_t tileGIDAtForWarpLayer(engine::TMXLayer* layer, engine::Array* warpLayers, const engine::Point& coord);

    tavishe::CCScrollViewPinch* scrollView = nullptr;  // the board's scroll view, a child of the scene
    engine::Node* mapContainer = nullptr;              // scrollView's container
};
