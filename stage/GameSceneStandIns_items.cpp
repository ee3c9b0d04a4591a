// Least forms of the stage members that other parts of the stage build: the heads-up menu's
// popups and the sliding cut-in. Only the item help is opened here.

#include "engine/director/Director.h"
#include "engine/sprites/Sprite.h"
#include "stage/GameScene.h"
#include "stage/ItemHelpLayer.h"

using namespace engine;

void GameScene::menu(Object* sender)
{
    auto* button = dynamic_cast<Node*>(sender);
    if (!button || button->getTag() != 2) return;
    ItemHelpLayer* popup = ItemHelpLayer::createForItem(selectedItemInfo);
    if (!popup) return;
    const Size win = Director::getInstance()->getWinSize();
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setPosition(Point(win.width * 0.5f, win.height * 0.5f));
    popup->ignoreAnchorPointForPosition(false);
    popup->setDelegate(this);
    popup->setTag(2345);
    addChild(popup, 4);
    popup->show(nullptr, true);
}

CutinLayer* GameScene::showUseItemCutin(Sprite*) { return nullptr; }
