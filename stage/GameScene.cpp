// The stage scene's life around the board: making and entering it, the stage's life, losing,
// leaving with the saved user info sent first, the clean-up on exit and the offer-wall events.

#include "stage/GameScene.h"

#include <cstdlib>

#include "core/Globals.h"
#include "core/GameTables.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "core/SceneFlow.h"
#include "core/UserInfo.h"
#include "core/VeskTimer.h"
#include "core/boot/TitleScene.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/sound/SoundManager.h"
#include "engine/actions/ActionInstant.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "library/values/CCScore.h"
#include "stage/TileGroup.h"
#include "stage/TutorialAbstract.h"

using namespace engine;

namespace {

const char* const kStageTunes[] = {"stage_honwakapuppu", "stage_letsosannpo", "stage_yamabukidouri"};

}  // namespace

Scene* GameScene::scene() { return sceneHolding(new GameScene()); }

Scene* GameScene::sceneHolding(GameScene* fresh)
{
    Ref<GameScene> layer = adoptRef(fresh);
    Scene* scene = Scene::create();
    if (!scene || !layer->init()) return nullptr;
    scene->addChild(layer.get());
    return scene;
}

GameScene::~GameScene()
{
    // Only a scene that never ran its exit still holds anything here.
    for (VeskTimer** timer : {&timeLimitTimer, &elapsedTimer}) {
        if (!*timer) continue;
        (*timer)->end();
        safeRelease(*timer);
    }
    releaseOwnedFields();
}

bool GameScene::init()
{
    if (!FacebookScene::init()) return false;
    assignRetained(stageInfo, getStageInfo(static_cast<unsigned>(truncNonNegative(lastSelectedStageTag->getValue()))));
    isTutorialScene = dynamic_cast<TutorialAbstract*>(this) != nullptr;
    isTutorial = isTutorialScene;
    return true;
}

void GameScene::onEnterTransitionDidFinish()
{
    FacebookScene::onEnterTransitionDidFinish();
    // Entering from the map lets its pictures go; a retry keeps what is loaded.
    if (!isRetry) TextureCache::getInstance()->removeUnusedTextures();
    scheduleOnce(static_cast<SelSchedule>(&GameScene::loadOnce), 0);
}

void GameScene::loadOnce(float) { loadData(); }

unsigned GameScene::decreaseLife(bool)
{
    if (!userInfo) return 0;
    updateLifeNum(-1, false);
    return static_cast<unsigned>(truncNonNegative(numericReading(userInfo->objectForKey("life_num"))));
}

unsigned GameScene::increaseLife(bool)
{
    if (!userInfo) return 0;
    updateLifeNum(+1, false);
    return static_cast<unsigned>(truncNonNegative(numericReading(userInfo->objectForKey("life_num"))));
}

void GameScene::gameOver()
{
    if (!isGameOver) isGameOver = true;
}

void GameScene::startBgm()
{
    SoundManager::getInstance()->playBGM(kStageTunes[std::rand() % 3], true);
}

void GameScene::onBGMUnMuted(Object*) { startBgm(); }

void GameScene::retry(Object*) { replaceScene(GameScene::scene()); }

bool GameScene::leadsToStage(Scene* scene)
{
    Array* children = scene ? scene->getChildren() : nullptr;
    return children && !children->empty() && dynamic_cast<GameScene*>(children->firstObject());
}

bool GameScene::leadsToMap(Scene* scene)
{
    Array* children = scene ? scene->getChildren() : nullptr;
    if (!children || children->empty()) return false;
    Object* first = children->firstObject();
    // The stage leaves for a stage (a retry), the title or the world map.
    return !dynamic_cast<GameScene*>(first) && !dynamic_cast<TitleScene*>(first);
}

RequestQueueHook GameScene::stageQueueHook()
{
    RequestQueueHook hook;
    hook.screen = this;
    hook.failed = queueSel(&GameScene::cbHttpRequest);
    return hook;
}

void GameScene::replaceScene(Scene* next)
{
    assignRetained(nextScene, next);
    if (HttpRequest* saved = getSavedHttpRequestForTag(kUpdateUserInfoTag)) {
        enqueueHttpRequest(saved);
        saved->release();
    }
    if (!httpReqestQueue || httpReqestQueue->empty()) {
        tranToNextScene();
        return;
    }
    if (!sendHttpRequestQueueHead(stageQueueHook(), false)) return;
    // The scene changes when the indicator closes: after the last good reply, or a failed retry.
    NotificationCenter::getInstance()->postNotification(
        notificationName_showLoadingSprite, CallFunc::create(this, sel(&GameScene::tranToNextScene)));
}

bool GameScene::cbHttpRequest(QueueReply&)
{
    if (!leadsToStage(nextScene)) {
        // The overlay drops the closing action and shows its popup: the stage stays.
        NotificationCenter::getInstance()->postNotification(notificationName_showNetworkErrorPopup);
        return true;
    }
    // A retry goes ahead; the request stays queued and saved for the next screen.
    NotificationCenter::getInstance()->postNotification(notificationName_dismissLoadingSprite);
    return true;
}

void GameScene::tranToNextScene() { SceneFlow::replaceWithFade(nextScene); }

void GameScene::onExit()
{
    FacebookScene::onExit();
    // The exit runs once; a later destructor finds the fields cleared.
    Ref<GameScene> self(this);
    removeAllChildrenWithCleanup(true);
    NotificationCenter::getInstance()->removeAllObservers(this);
    for (VeskTimer** timer : {&timeLimitTimer, &elapsedTimer}) {
        if (!*timer) continue;
        (*timer)->end();
        safeRelease(*timer);
    }
    SoundManager* sound = SoundManager::getInstance();
    if (leadsToMap(nextScene)) {
        sound->stopBGM();
        sound->unloadEffect("warp_idoudekinai");
        sound->unloadEffect("warp_idoudekita");
        TileGroup::purgeAllVezuTextureCache();
        NotificationCenter::getInstance()->postNotification(
            "onStageEnd", Integer::create(static_cast<int>(lastSelectedStageTag->getValue())));
    }
    sound->stopEffect("stage_clear");
    sound->stopEffect("stage_gameover");
    releaseOwnedFields();
    tileMap = nullptr;
    scrollView = nullptr;
    mapContainer = nullptr;
    headerCatSprite = nullptr;
    limitLabel = nullptr;
    goalLabel = nullptr;
    hudMenu = nullptr;
    spotLightRender = nullptr;
    lightingNode = nullptr;
    placedItemSprite = nullptr;
    footprintBatch = nullptr;
    draggedItemSprite = nullptr;
    heldTileGroup = nullptr;
    selectedItemInfo = nullptr;
}

void GameScene::releaseOwnedFields()
{
    safeRelease(nextScene);
    safeRelease(itemTargets);
    safeRelease(spotLightTargets);
    safeRelease(popupBackLayer);
    safeRelease(stageInfo);
    safeRelease(remainingMoves);
    safeRelease(usedMoves);
    safeRelease(goalTotal);
    safeRelease(goalsReached);
    safeRelease(cellCoordinates);
    safeRelease(tileGroupsByTileTag);
    safeRelease(tileGroups);
    safeRelease(playerTileGroups);
    safeRelease(playData);
    safeRelease(warpLayers);
    safeRelease(timeMinutes);
    safeRelease(timeSeconds);
    safeRelease(timeHundredths);
}

// ---- the offer wall pauses the stage's clocks -------------------------------------------------

void GameScene::tapjoyOnRequestSuccess(Object*)
{
    if (timeLimitTimer) timeLimitTimer->pause();
    if (elapsedTimer) elapsedTimer->pause();
}

void GameScene::tapjoyOnRequestFailure(Object*)
{
    if (timeLimitTimer) timeLimitTimer->resume();
    if (elapsedTimer) elapsedTimer->resume();
}

void GameScene::tapjoyOnContentDismiss(Object* sender) { tapjoyOnRequestFailure(sender); }

// ---- slots the moves, the display and the stage's end fill in ------------------------------------

void GameScene::disableAllTileGroup()
{
    if (!tileGroups) return;
    for (Object* o : *tileGroups) static_cast<TileGroup*>(o)->setIsNotMovable(true);
}


int GameScene::getSearchDirection(Sprite* tile)
{
    const float rotation = tile->getRotation();
    const bool flipX = tile->isFlipX();
    const bool flipY = tile->isFlipY();
    if (rotation == 0) return flipX ? 0 : 1;
    if (rotation == 90) return flipY ? 1 : (flipX ? 3 : 2);
    if (rotation == 270) return flipY ? 1 : (flipX ? 2 : 3);
    return 1;
}
