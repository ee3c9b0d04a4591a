#include "map/MapScene.h"

#include <cstdio>

#include "core/Globals.h"
#include "core/boot/TitleScene.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/labels/LabelTTF.h"
#include "engine/nodes/Scene.h"
#include "library/ui/CCPScaleUtil.h"

using namespace engine;
using tavishe::CCPScaleUtil;

Scene* MapScene::scene(bool flag)
{
    Scene* scene = Scene::create();
    if (MapScene* layer = create(flag)) scene->addChild(layer);
    return scene;
}

MapScene* MapScene::create(bool flag)
{
    return engine::initAutoreleased(new MapScene(), [flag](MapScene* layer) { return layer->init(flag); });
}

bool MapScene::init(bool flag)
{
    if (!Layer::init()) return false;
    openFlag = flag;
    addChild(LayerColor::create(Color4B(168, 214, 140, 255)));
    addNotice();
    setKeypadEnabled(true);
    return true;
}

void MapScene::addNotice()
{
    // Until the map is built, the screen says what it is and how to leave it.
    const Size win = Director::getInstance()->getWinSize();
    const struct {
        const char* text;
        float size, y;
    } lines[] = {{"World map", 56, 0.78f}, {"The map is not built yet.", 30, 0.70f},
                 {"Press back (Escape) to return to the title.", 26, 0.65f}};
    for (const auto& line : lines) {
        LabelTTF* label = LabelTTF::create(line.text, "", CCPScaleUtil::yWithScale(line.size, true));
        if (!label) continue;
        label->setColor(Color3B(40, 70, 30));
        label->setPosition(Point(win.width * 0.5f, win.height * line.y));
        addChild(label);
    }
}

void MapScene::keyBackClicked()
{
    Scene* title = TitleScene::scene();
    Scene* fade = TransitionFade::create(durationForSceneTransition, title);
    Director::getInstance()->replaceScene(fade ? fade : title);
}

void MapScene::loadPage(int page)
{
    char name[32];
    std::snprintf(name, sizeof name, "stage_room%d.png", page);
    if (FileUtils::getInstance()->isFileExist(name)) stageBgImgFile = name;
}
