// Least forms of the stage's popup handlers, as far as a cut-in goes through them: the back key
// leaves the stage and the board dims while a popup is up, a cut-in's steps run, a dismissed
// popup is removed. The stage's own popup handling takes their place.

#include "core/helpers/CommonHelpers.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Layer.h"
#include "library/render/CCRenderTextureExt.h"
#include "stage/GameScene.h"

using namespace engine;

void GameScene::onSimplePopupShow(tavishe::SimplePopup*, float duration)
{
    setKeypadEnabled(false);
    if (!popupBackLayer || popupBackLayer->getParent()) return;
    if (spotLightRender && spotLightRender->isVisible()) return;
    popupBackLayer->setOpacity(0);
    popupBackLayer->stopAllActions();
    popupBackLayer->runAction(FadeTo::create(duration, 127));
    addChild(popupBackLayer, 3);
}

void GameScene::onSimplePopupDismiss(tavishe::SimplePopup*, float duration)
{
    if (getAddedPopupCount(this) != 1 || !popupBackLayer || !popupBackLayer->getParent()) return;
    popupBackLayer->stopAllActions();
    popupBackLayer->runAction(FadeTo::create(duration, 0));
}

void GameScene::onSimplePopupDismissFinished(tavishe::SimplePopup* popup)
{
    resumeAfterCutin(popup);
    popup->removeFromParentAndCleanup(true);
    if (getAddedPopupCount(this) != 0) return;
    if (popupBackLayer) popupBackLayer->removeFromParentAndCleanup(true);
    setKeypadEnabled(true);
}

void GameScene::onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup)
{
    FacebookScene::onSimplePopupKeyBackClicked(popup);
}

void GameScene::onSimplePopupTouchBegan(tavishe::SimplePopup* popup, Touch*) { hurryCutinOnTouch(popup); }
