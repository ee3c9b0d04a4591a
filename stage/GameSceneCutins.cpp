// Cut-ins: a picture slides across the stage while every action of the stage stands still, and
// a tap on it while it rests sends it on at once. And the hooks for short notices, which show
// nothing.

#include "core/Numbers.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "stage/CutinLayer.h"
#include "stage/GameScene.h"

using namespace engine;

namespace {

// Slides a picture over the stage and holds the stage's own actions until it has left.
// showUseItemCutin pauses the nodes of the scene, then gives a CutinLayer three steps in order:
// slide in, hold, slide out. hurryCutinOnTouch shortens the hold, and resumeAfterCutin undoes the
// pause, so each pause relies on that later call. The notice functions end in an addMessage with
// an empty body.
constexpr int kCutInZ = 4;
constexpr int kLessonArrowTag = 9090;
constexpr int kLessonFingerTag = 9091;
constexpr float kCutInHold = 2.0f;
constexpr float kHurriedSpeed = 100;

}  // namespace

// Walks the scene's tree as it stands at the call, so a resume reaches the nodes present then, not
// a list remembered from the pause. A node added after the pause is not held.
void GameScene::pauseOrResumeStageActions(bool pause)
{
    if (!cutinFrozenNodes) cutinFrozenNodes = adoptRef(new Array());
    tavishe::getAllNodesFromRoot(this, cutinFrozenNodes.get());
    for (Object* o : *cutinFrozenNodes) {
        auto* node = static_cast<Node*>(o);
        if (pause)
            node->getActionManager()->pauseTarget(node);
        else
            node->getActionManager()->resumeTarget(node);
    }
    // The array outlives the call. Emptied, it holds no nodes between cut-ins.
    cutinFrozenNodes->removeAllObjects();
}

// The layer takes the size of the picture and centres it, so callers can place the picture by
// moving the layer. Returns null if the layer can't be created.
CutinLayer* GameScene::createAndAddCutInLayer(Sprite* picture)
{
    CutinLayer* cutin = CutinLayer::create();
    if (!cutin) return nullptr;
    const Size win = Director::getInstance()->getWinSize();
    cutin->setAnchorPoint(Point(0.5f, 0.5f));
    cutin->setPosition(Point(win.width / 2, win.height / 2));
    cutin->ignoreAnchorPointForPosition(false);
    cutin->setDelegate(this);
    addChild(cutin, kCutInZ, kCutInTag);
    if (picture) {
        cutin->addChild(picture);
        const Size size = picture->getContentSize();
        cutin->setContentSize(size);
        picture->setAnchorPoint(Point(0.5f, 0.5f));
        picture->setPosition(Point(size.width / 2, size.height / 2));
    }
    return cutin;
}

CutinLayer* GameScene::showUseItemCutin(Sprite* picture)
{
    // Runs before the cut-in is added, so the walk doesn't reach the layer and its slide can play.
    pauseOrResumeStageActions(true);
    if (tileMap) {
        tileMap->removeChildByTag(kLessonArrowTag, true);
        tileMap->removeChildByTag(kLessonFingerTag, true);
    }
    CutinLayer* cutin = createAndAddCutInLayer(picture);
    if (!cutin) return nullptr;
    const Size win = Director::getInstance()->getWinSize();
    const float width = cutin->getContentSize().width;
    // Fully outside on the right: a width of 200 in a window of 640 gives 1040, with the left edge
    // at 940.
    cutin->setPositionX(win.width + 2 * width);
    // Three quarters of a second on a window of the base height.
    const float slide = win.height / tavishe::CCPScaleUtil::yWithScale(1024) * 0.75f;
    cutin->show(EaseOut::create(MoveTo::create(slide, Point(win.width / 2, win.height / 2)), 2), true);
    // The hold is wrapped in a speed action, so that a tap can hurry it.
    tavishe::SimplePopupActionManager::getInstance()->addAction(Speed::create(DelayTime::create(kCutInHold), 1),
                                                                 cutin);
    // With the anchor at 0.5, a width of 200 gives x = -200 and a right edge at -100.
    const Point away(-(2 * width * cutin->getAnchorPoint().x), win.height / 2);
    cutin->dismiss(EaseIn::create(MoveTo::create(slide, away), 2), true);
    return cutin;
}

// True for a cut-in even if nothing was hurried, false for another popup. At speed 100 a full hold
// of 2 seconds takes 0.02.
bool GameScene::hurryCutinOnTouch(tavishe::SimplePopup* popup)
{
    if (!dynamic_cast<CutinLayer*>(popup)) return false;
    tavishe::SimplePopupActionManager* queue = popup->getSimplePopupActionManager();
    // Only the hold is a speed action: a tap during either slide changes nothing.
    if (auto* hold = queue ? dynamic_cast<Speed*>(queue->getCurrentAction()) : nullptr) hold->setSpeed(kHurriedSpeed);
    return true;
}

bool GameScene::resumeAfterCutin(tavishe::SimplePopup* popup)
{
    if (!dynamic_cast<CutinLayer*>(popup)) return false;
    pauseOrResumeStageActions(false);
    clearSpotLight(true);
    return true;
}

// ---- notices ----------------------------------------------------------------------------------

void GameScene::addMessage(const std::string&, const Color3B&, const Color3B&, float) {}

// Missing text is passed on as an empty string, a missing duration as 2 seconds.
void GameScene::addMessage(Dictionary* message)
{
    const String* text = objectForKeyAs<const String>(message, "message");
    Object* duration = message ? message->objectForKey("duration") : nullptr;
    addMessage(text ? text->str() : std::string(), Color3B(255, 0, 0), Color3B(255, 255, 255),
               duration ? static_cast<float>(numericReading(duration)) : 2.0f);
}

void GameScene::removeAllMessages()
{
    if (messageContainer) messageContainer->removeAllChildrenWithCleanup(true);
}
