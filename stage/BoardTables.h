#pragma once
// The board's file-scope tables, built once per process by GameScene::readCatGroup and
// GameScene::readObstacleItem from the cat-group files and the board-item catalogue, and read
// by the board loader and the move engine. Each is an engine dictionary holding one reference
// of its own (null until the first read); a tile is named by its tileset's name and its local
// index, GID - first GID + 1.

namespace engine {
class Array;
class Dictionary;
}  // namespace engine

// tileset name -> { local index -> String: the group file's relative path }
extern engine::Dictionary* tileGroupFileDict;
// tileset name -> { head tile's local index -> Array of Integer: the group's head row, head first }
extern engine::Dictionary* groupTileListDict;
// tileset name -> { local index -> String "left", "right", "up" or "down" }
extern engine::Dictionary* tileDirectionDict;
// anim tileset name -> { normal tile's local index -> Integer: the anim tile in the same cell }
extern engine::Dictionary* animTileForTileDict;
// anim tileset name -> { anim tile's local index -> CCValue<Rect>: the tile in its image }
extern engine::Dictionary* animTileRectDict;
// group file relative path -> { "normalImage", "normal", "animatedImage", "animated" }
extern engine::Dictionary* catGroupInfoDict;
// direction name -> Array of Integer: the head-row tiles of every player group of it
extern engine::Dictionary* playerTileListDict;
// "group1.tmx", "group15.tmx", "group27.tmx" -> { "image", "normal", "animated" }
extern engine::Dictionary* catGroupOverrideDict;
// catalogue tile's local index -> String: the board item's name
extern engine::Dictionary* obstacleItemDict;

// Tileset dictionaries in the form of readTilesetInfo, ascending "firstgid"; read by
// GameScene::tilesetNameForGID and spriteFrameForGID. Nothing in the game fills it.
extern engine::Array* tilesetInfoArray;

// True while any of the eight cat-group tables or obstacleItemDict is missing.
bool boardTablesMissing();
