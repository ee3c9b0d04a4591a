/*
 * Creates the map layer and carries it through entry, per-frame upkeep, departure and outside
 * notifications. scene() wraps a map from create(), and the end of the entry transition schedules
 * loadData to build the content, so update tests its pointers for null. To leave, a retained scene
 * is put in nextScene or nextScenePush, and the matching tranToNext method hands it to SceneFlow
 * and drops that reference. registerObservers ties notifications to the map's handlers, and the
 * destructor unties them before releasing what the map owns.
 */
#include "map/MapScene.h"

#include <cstdio>
#include <string>

#include "core/Globals.h"
#include "core/SceneFlow.h"
#include "core/VeskTimer.h"
#include "core/social/NotificationDetector.h"
#include "core/sound/SoundManager.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/render/CCRenderTextureExt.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"

using namespace engine;

namespace {

constexpr const char* kMapMusic = "top_sannpobiyori";

}  // namespace

// ---- construction -------------------------------------------------------------------------

Scene* MapScene::scene(bool showSpotlight)
{
    Scene* scene = Scene::create();
    MapScene* layer = create(showSpotlight);
    // When the map cannot be made, the caller still gets the scene, just without a layer.
    if (scene && layer) scene->addChild(layer);
    return scene;
}

MapScene* MapScene::create(bool showSpotlight)
{
    return engine::initAutoreleased(new MapScene(), [showSpotlight](MapScene* map) { return map->init(showSpotlight); });
}

bool MapScene::init(bool flag)
{
    if (!Layer::init()) return false;
    showSpotlight = flag;
    return true;
}

MapScene::~MapScene()
{
    // The centre does not retain its observers, so a later post would reach a destroyed map
    // without this.
    NotificationCenter::getInstance()->removeAllObservers(this);
    unscheduleAllSelectors();
    // Only members the map holds a reference to are released from here on; pageMap, the labels and
    // spotlightTexture are plain pointers, and releasing them would drop a reference held
    // elsewhere.
    safeRelease(roadSpriteFrames);
    safeRelease(highlightHoleSprite);
    safeRelease(dimLayer);
    safeRelease(stageMarkSprites);
    safeRelease(comingSoonSprite);
    safeRelease(popupQueue);
    safeRelease(unlockRequest);
    safeRelease(unlockTimerName);
    safeRelease(catnipUnlockRequest);
    safeRelease(nextScene);
    safeRelease(nextScenePush);
}

// ---- scene changes ------------------------------------------------------------------------

void MapScene::tranToNextScene()
{
    // The field is cleared before the change, so neither a second call nor the destructor can
    // release the same scene again.
    Scene* next = nextScene;
    nextScene = nullptr;
    SceneFlow::replaceWithFade(next);
    safeRelease(next);
}

void MapScene::tranToNextScenePush()
{
    Scene* next = nextScenePush;
    nextScenePush = nullptr;
    SceneFlow::pushWithFade(next);
    safeRelease(next);
}

void MapScene::stageUpdated_forTest(Object*)
{
    Node* parent = getParent();
    MapScene* fresh = create(false);
    if (!parent || !fresh) return;
    // The replacement is attached first, and the removal stays last because it may destroy this
    // map. If either pointer is null, the old map remains.
    parent->addChild(fresh);
    removeFromParentAndCleanup(true);
}

// ---- engine events -------------------------------------------------------------------------

void MapScene::onEnterTransitionDidFinish()
{
    FacebookScene::onEnterTransitionDidFinish();
    if (isMouseRunning) removeChildByTag(kMapTagMouse, true);
    SoundManager* sound = SoundManager::getInstance();
    // Music already playing is left alone, so coming back to the map does not restart it.
    if (!sound->isBGMPlaying()) sound->playBGM(kMapMusic, true);
    TextureCache::getInstance()->removeUnusedTextures();
    scheduleOnce(sel(&MapScene::loadData), 0);
}

void MapScene::update(float dt)
{
    // A popup that dims the map ends the spotlight.
    if (dimLayer && dimLayer->getParent() && getChildByTag(kMapTagSpotlight) && spotlightTexture &&
        spotlightTexture->getParent()) {
        spotlightTexture->removeFromParentAndCleanup(true);
        // The map holds no reference to the texture, so the pointer must go with the node or later
        // checks would read freed memory.
        spotlightTexture = nullptr;
    }
    if (lifeTimerLabel) {
        // "0:00" stands while there is no life timer. With one, 2 minutes and 5 seconds give
        // "2:05", and the hundredths are dropped.
        char text[32] = "0:00";
        if (lifeTimer) {
            int min = 0, sec = 0, hundredths = 0;
            tavishe::minsecdecFromFloatTime(lifeTimer->getRemaining(), &min, &sec, &hundredths);
            std::snprintf(text, sizeof text, "%d:%02d", min, sec);
        }
        // Comparing first limits label updates to when the text changes, not every frame.
        if (lifeTimerLabel->getString() != text) lifeTimerLabel->setString(text);
    }
    if (lightingNode) lightingNode->update(dt);
    if (lightingNode2) lightingNode2->update(dt);
    // One character such as "5" shows at full size, while "12" shrinks to 0.8.
    if (lifeNumLabel) lifeNumLabel->setScale(lifeNumLabel->getString().size() <= 1 ? 1.0f : 0.8f);
}

void MapScene::keyBackClicked()
{
    // A scene still waiting is released before being overwritten; the new one is retained because
    // tranToNextScene releases one reference.
    safeRelease(nextScene);
    nextScene = SceneFlow::title();
    if (nextScene) nextScene->retain();
    tranToNextScene();
}

// ---- observers -----------------------------------------------------------------------------

void MapScene::registerObservers()
{
    NotificationCenter* centre = NotificationCenter::getInstance();
    // A further notification needs only a row here, since the destructor removes all of the map's
    // observers at once.
    const struct {
        const std::string name;
        SelCallO handler;
    } observers[] = {
        {notificationName_myVezuUpdated, sel(&MapScene::myVezuUpdated)},
        {notificationName_veskTimer, sel(&MapScene::veskTimer)},
        {notificationName_lifeNumUpdated, sel(&MapScene::lifeNumUpdated)},
        {notificationName_meet9NumUpdated, sel(&MapScene::meet9NumUpdated)},
        {notificationName_matatabiNumUpdated, sel(&MapScene::matatabiNumUpdated)},
        {notificationName_stageUpdated_forTest, sel(&MapScene::stageUpdated_forTest)},
        {kEventComeToForeground, sel(&MapScene::listenToAndroidNativeReInit)},
        {notificationName_appComeToForeground, sel(&MapScene::listenToForeground)},
        {notificationName_stageUnlocked, sel(&MapScene::stageUnlocked)},
        {"appOnStop", sel(&MapScene::appOnStop)},
        {notificationName_onBGMUnMuted, sel(&MapScene::onBGMUnMuted)},
        {notificationName_fbStatusChanged, sel(&MapScene::fbStatusChanged)},
    };
    // The centre ignores a second add of the same pair, so a pop back never doubles one.
    for (const auto& o : observers) centre->addObserver(this, o.handler, o.name);
}

void MapScene::listenToForeground(Object*)
{
    if (notificationDetector) notificationDetector->execute();
    listenToForegroundAfterReview();
}

void MapScene::listenToAndroidNativeReInit(Object*)
{
    if (!spotlightTexture) return;
    // The reset comes before the removal, which may free the texture.
    spotlightTexture->reset();
    if (spotlightTexture->getParent()) {
        spotlightTexture->removeFromParentAndCleanup(true);
        spotlightTexture = nullptr;
    }
}

void MapScene::appOnStop(Object*)
{
    // A stop counts only while the store is open for the review; any other stop leaves the flag as
    // it was.
    if (isStoreOpenedForReview) isAppStoppedInStore = true;
}

void MapScene::onBGMUnMuted(Object*) { SoundManager::getInstance()->playBGM(kMapMusic, true); }

void MapScene::fbStatusChanged(Object*)
{
    if (!VeskFacebookAgent::getInstance()->isLogIn()) {
        // Logged out, the notification share is zero and the total falls back to the information
        // share: with 3 of those, the badge number becomes 3.
        sceneBadgeNumber_notification = 0;
        sceneBadgeNumber = sceneBadgeNumber_information;
    }
    // Visibility is read before the icon is rebuilt and then put back. A missing icon counts as
    // hidden, so one first created here stays hidden.
    const bool visible = playerIconSprite && playerIconSprite->isVisible();
    createUserIconOnMap();
    if (playerIconSprite) playerIconSprite->setVisible(visible);
}

// Null until there is a page map, so callers must check the result.
Node* MapScene::getMarksNode() const { return pageMap ? pageMap->getChildByTag(kMapTagMarks) : nullptr; }
