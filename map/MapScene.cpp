#include "map/MapScene.h"

#include <cstdio>

#include "core/Globals.h"
#include "engine/data/FileUtils.h"
#include "engine/nodes/Scene.h"

using namespace engine;

Scene* MapScene::scene(bool flag)
{
    Scene* scene = Scene::create();
    if (MapScene* layer = create(flag)) scene->addChild(layer);
    return scene;
}

MapScene* MapScene::create(bool flag)
{
    auto* layer = new MapScene();
    if (!layer->init(flag)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool MapScene::init(bool flag)
{
    if (!Layer::init()) return false;
    openFlag = flag;
    addChild(LayerColor::create(Color4B(168, 214, 140, 255)));
    return true;
}

void MapScene::loadPage(int page)
{
    char name[32];
    std::snprintf(name, sizeof name, "stage_room%d.png", page);
    if (FileUtils::getInstance()->isFileExist(name)) stageBgImgFile = name;
}
