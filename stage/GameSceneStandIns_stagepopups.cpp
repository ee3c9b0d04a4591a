// Least forms of what the stage's end of play, its items and its cut-ins bring, so the menu and
// the popup handling can be built and tested before they land.

#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/UserInfo.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/helpers/CommonHelpers.h"
#include "engine/actions/ActionEase.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/Menu.h"
#include "popups/LifeLimiterLayer.h"
#include "stage/ClearLayer.h"
#include "stage/CutinLayer.h"
#include "stage/GameOverLayer.h"
#include "stage/GameScene.h"
#include "stage/ItemHelpLayer.h"
#include "stage/ItemLayer.h"

using namespace engine;

ClearLayer::~ClearLayer() = default;
GameOverLayer::~GameOverLayer() = default;
ItemLayer::~ItemLayer() = default;
ItemHelpLayer::~ItemHelpLayer() = default;
CutinLayer::~CutinLayer() = default;

void GameScene::retryWithMatatabi(int price)
{
    if (userInfo) {
        // With 12 held and a price of 9, 3 are left.
        const int64_t left = truncNonNegative(numericReading(userInfo->objectForKey("matatabi_num")) - price);
        userInfo->setObject(Float::create(static_cast<float>(left)), "matatabi_num");
    }
    // Posted after the new count is stored, so that observers reading it find the lowered number.
    NotificationCenter::getInstance()->postNotification(notificationName_matatabiNumUpdated);
    isGameOver = false;
    isGameOverLayerShown = false;
}

bool GameScene::ifLifeZeroShowAlert()
{
    // A missing userInfo or entry counts as no lives. True means the alert is up, and the caller
    // then drops what it was about to do.
    Object* lives = userInfo ? userInfo->objectForKey("life_num") : nullptr;
    if (lives && numericReading(lives) > 0) return false;
    auto* popup = new LifeLimiterLayer();
    popup->init();
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    if (tavishe::SimplePopup* top = getRootPopup()) {
        // Lower numbers get touches first. With the top popup at -200 this one takes -201 and its
        // buttons -202, so neither is covered by what lies below.
        popup->setTouchPriority(top->getTouchPriority() - 1);
        if (popup->getMenu()) popup->getMenu()->setTouchPriority(popup->getTouchPriority() - 1);
    }
    popup->setDelegate(this);
    addChild(popup, 4);
    // The scene holds the popup as its child now, so the reference from new can go.
    popup->release();
    const Size win = Director::getInstance()->getWinSize();
    // It starts out of sight below the screen: a height of 300 puts its centre at -600.
    popup->setPosition(Point(win.width * 0.5f, -2 * popup->getContentSize().height));
    popup->show(createPopupShowActionBM(popup), true);
    return true;
}
