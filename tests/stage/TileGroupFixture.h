#pragma once
// A running scene over a scratch folder with a 240x80 tile sheet (tile 1 red over yellow, tile 2
// green over cyan, tile 3 blue: the halves show which way is up), small maps of it, and pieces
// built as the board builds them.

#include <string>
#include <vector>

#include "engine/base/Array.h"
#include "engine/data/FileUtils.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/tilemap/TMXUtils.h"
#include "stage/TileGroup.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"
#include "support/Textures.h"

namespace stagetest {

// Tile 1 red over yellow, tile 2 green over cyan, tile 3 blue: halves show which way is up.
inline engine::Color4B sheetPixel(int x, int y)
{
    const bool top = y % 80 < 40;
    if (x < 80) return top ? engine::Color4B(255, 0, 0, 255) : engine::Color4B(255, 255, 0, 255);
    if (x < 160) return top ? engine::Color4B(0, 255, 0, 255) : engine::Color4B(0, 255, 255, 255);
    return engine::Color4B(0, 0, 255, 255);
}

class TileGroupTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(testsupport::writePNG(dir.file("sheet.png"), 240, 80, sheetPixel));
        engine::FileUtils::getInstance()->setResourceRoot(dir.path());
        engine::FileUtils::getInstance()->setSearchPaths({});
        scene = engine::Scene::create();
        director()->runWithScene(scene);
    }

    // A width x height map whose layer "cats" holds the CSV cells, added to the scene at (0, 0).
    engine::TMXTiledMap* makeMap(int width, int height, const std::string& cells)
    {
        engine::TMXTiledMap* map = engine::TMXTiledMap::createWithXML(
            "<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + std::to_string(width) + "\" height=\"" +
                std::to_string(height) +
                "\" tilewidth=\"80\" tileheight=\"80\"><tileset firstgid=\"1\" name=\"vezu\" tilewidth=\"80\" "
                "tileheight=\"80\"><image source=\"sheet.png\" width=\"240\" height=\"80\"/></tileset><layer "
                "name=\"cats\" width=\"" +
                std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"><data encoding=\"csv\">" + cells +
                "</data></layer></map>",
            dir.path());
        if (map) scene->addChild(map);
        return map;
    }

    // A piece as the builder makes it: head cell first, tiles in order, key, frames, pictures.
    TileGroup* makePiece(engine::TMXTiledMap* map, const std::vector<engine::Point>& cells, TileGroup_MoveDirection axis,
                         TileGroup_DefaultDirection facing, const std::string& key = "group_left/group1.tmx",
                         const engine::Rect& picture = engine::Rect(0, 0, 160, 80))
    {
        TileGroup* piece = engine::createAutoreleased<TileGroup>(&TileGroup::init);
        piece->setMoveDirection(axis);
        piece->setDefaultDirection(facing);
        piece->setCoordinateOnMap(cells[0], cells[0]);
        engine::TMXLayer* layer = map->layerNamed("cats");
        for (const engine::Point& cell : cells) piece->addTile(tavishe::tileAt(layer, cell, false), tavishe::tileGIDAt(layer, cell));
        piece->textureKey = key;
        engine::Texture* sheet = engine::TextureCache::getInstance()->addImage(dir.file("sheet.png"));
        piece->setFrameNormal(engine::SpriteFrame::createWithTexture(sheet, picture));
        piece->setFrameAnimated(engine::SpriteFrame::createWithTexture(sheet, engine::Rect(160, 0, 80, 80)));
        piece->initTiles(map, nullptr);
        map->addChild(piece);
        return piece;
    }

    testsupport::TempDir dir;
    engine::Scene* scene = nullptr;
};

}  // namespace stagetest
