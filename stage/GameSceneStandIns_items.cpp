// Least forms of the stage members that the stage menu and the cut-ins bring: the heads-up
// menu's two buttons, the item help opened from it, and a cut-in that shows nothing.

#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "stage/GameScene.h"
#include "stage/ItemHelpLayer.h"

using namespace engine;
using tavishe::CCPScaleUtil;

// Both buttons call menu, which tells them apart by tag and acts on 2 alone. They are anchored at
// the top left, so the positions set here are those of their top left corners.
void GameScene::drawMenu(const Rect& headerBox, float headerTop)
{
    const Size win = Director::getInstance()->getWinSize();
    auto button = [this](const char* file, int tag) {
        Sprite* face = Sprite::create(file);
        // A missing picture still gives a button, so the positions and the menu below need no null
        // checks.
        auto* item = tavishe::createCentredElasticButton(face ? face : Sprite::create(), this, sel(&GameScene::menu));
        item->setTag(tag);
        item->setAnchorPoint(Point(0, 1));
        return item;
    };
    auto* settings = button("stage_setting_btn.png", 0);
    settings->setPosition(Point(headerBox.getMinX() - CCPScaleUtil::xWithScale(12),
                                win.height * 0.5f - CCPScaleUtil::yWithScale(350)));
    auto* help = button("question mark_btn.png", 2);
    help->setPosition(Point(headerBox.getMaxX() - CCPScaleUtil::xWithScale(55), headerTop));
    help->setVisible(false);
    // The help button starts out both unseen and untouchable; whoever shows it must enable it too.
    help->setEnabled(false);
    hudMenu = CCMenuExt::create(settings, help, nullptr);
    hudMenu->setAnchorPoint(Point(0, 0));
    hudMenu->setPosition(Point(0, 0));
    addChild(hudMenu);
    shineASpotLightToNode(hudMenu, 3.0f, 0.5f);
}

void GameScene::keepMenuAboveBottom()
{
    Array* buttons = hudMenu ? hudMenu->getChildren() : nullptr;
    auto* first = buttons && !buttons->empty() ? dynamic_cast<Node*>(buttons->firstObject()) : nullptr;
    if (!first) return;
    // A lower edge at -15 with a scaled margin of 10 gives 25, and the menu rises by 25. The edge
    // is measured inside the menu and takes no account of an earlier lift, so a second call would
    // raise it again.
    const float below = CCPScaleUtil::yWithScale(10) - first->boundingBox().getMinY();
    if (below > 0) hudMenu->setPositionY(hudMenu->getPositionY() + below);
}

void GameScene::menu(Object* sender)
{
    auto* button = dynamic_cast<Node*>(sender);
    if (!button || button->getTag() != 2) return;
    // A null selectedItemInfo is allowed: the popup then comes with empty pictures.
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

// Callers have to accept null, meaning that no cut-in is running.
CutinLayer* GameScene::showUseItemCutin(Sprite*) { return nullptr; }
