#pragma once
// The world map: the scrolling page of stage buttons, the player's icon on its stage, the
// heads-up display with lives, catnip and paw pads, and the popups shown over it. The map is
// built on entry (loadData), one frame after the entry transition, and refreshed after every
// pop back to it. Split by concern: MapScene.cpp (the class, its events and observers),
// MapLoading.cpp (loadData), MapHud.cpp, MapPages.cpp, MapTouches.cpp, MapIcon.cpp (icon, walk,
// spotlight), MapUnlock.cpp (unlock timers and lock marks), MapFlow.cpp (popups, stage
// selection and replies as far as the map itself needs them).

#include <string>

#include "core/RequestQueue.h"
#include "core/facebook/FacebookScene.h"
#include "core/platform/VeskAdfurikunMovieReward.h"
#include "engine/base/Array.h"
#include "engine/base/Object.h"
#include "engine/views/ScrollView.h"
#include "library/effects/CCLightingNode.h"
#include "library/pools/Pausable.h"
#include "library/ui/CCMenuItemButtons.h"
#include "popups/ShopLayerDelegate.h"

namespace engine {
class Array;
class Dictionary;
class HttpRequest;
class LayerColor;
class Menu;
class Scene;
class Sprite;
class String;
class TMXObjectGroup;
class TMXTiledMap;
class Texture;
}  // namespace engine
namespace tavishe {
class CCScrollViewPinch;
class ScoreLabel;
}  // namespace tavishe
class CCMenuExt;
class CCRenderTextureExt;
class DataTransferInputLayer;
class VeskTimer;

// Tags the map gives its nodes.
constexpr int kMapTagSpotlight = 2424;
constexpr int kMapTagMouse = 3333;
constexpr int kMapTagPlayerIcon = 5454;
constexpr int kMapTagCatnipBanner = 123;
constexpr int kMapTagPawPadBanner = 124;
constexpr int kMapTagStageLockPopup = 345;
constexpr int kMapTagMarks = 9999;
constexpr int kMapTagOfferWallMenu = 3232;
constexpr int kMapTagTestButton = 3;
// The stage menu's tag under the marks node: above every stage number and the marks' own tags.
constexpr int kMapTagStageMenu = 1 << 30;
// Key of a cat spot in stageMarkSprites: the stage it leads to plus this.
constexpr int kMapCatSpotKeyOffset = 10000;

class MapScene : public FacebookScene,
                 public engine::ScrollViewDelegate,
                 public tavishe::CCMenuItemSpriteStatusListenerDelegate,
                 public CCLightingNodeDelegate,
                 public ShopLayerDelegate,
                 public tavishe::Pausable {
public:
    // A new scene holding a new map; showSpotlight lets the map shine the spotlight on the
    // next stage once it is built.
    static engine::Scene* scene(bool showSpotlight);
    static MapScene* create(bool showSpotlight);
    ~MapScene() override;

    virtual bool init(bool showSpotlight);
    void tranToNextScene();
    void tranToNextScenePush();
    void stageUpdated_forTest(engine::Object* sender = nullptr);

    // ---- engine events ---------------------------------------------------------------------
    void update(float dt) override;
    void onEnterTransitionDidFinish() override;
    void keyBackClicked() override;
    void ccTouchesBegan(const engine::TouchSet& touches) override;
    void ccTouchesMoved(const engine::TouchSet& touches) override;
    void ccTouchesEnded(const engine::TouchSet& touches) override;

    // ---- observers -------------------------------------------------------------------------
    void listenToAndroidNativeReInit(engine::Object* sender = nullptr);
    void listenToForeground(engine::Object* sender = nullptr);
    void appOnStop(engine::Object* sender = nullptr);
    void onBGMUnMuted(engine::Object* sender = nullptr);
    void fbStatusChanged(engine::Object* sender = nullptr);

    // ---- loading ---------------------------------------------------------------------------
    void loadData(float dt = 0);

    // ---- heads-up display ------------------------------------------------------------------
    void createHud();
    void menu(engine::Object* sender);
    void lifeNumUpdated(engine::Object* sender = nullptr);
    void matatabiNumUpdated(engine::Object* sender = nullptr);
    void meet9NumUpdated(engine::Object* sender = nullptr);

    // ---- pages -----------------------------------------------------------------------------
    void loadPage(int page);
    // The page number from an integer object (a call-with-object action).
    void loadPage(engine::Object* pageNumber);

    // ---- touches ---------------------------------------------------------------------------
    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView*) override {}
    void onCCMenuItemSpriteStatusListener_Selected(tavishe::CCMenuItemSpriteStatusListener* item) override;
    void onCCMenuItemSpriteStatusListener_UnSelected(tavishe::CCMenuItemSpriteStatusListener*) override {}
    void createTestRoomButton();

    // ---- icon, walk and spotlight ----------------------------------------------------------
    void createUserIconOnMap();
    void moveToNextStage(bool openStage);
    void iconMoveActionFinished();
    void myVezuUpdated(engine::Object* catId);
    void iconTextureChanged(engine::Object* texture);
    void updateSpotLight(float dt);
    void setHighlightRect(const engine::Rect& hole, CCRenderTextureExt* target, float alpha);
    void ccLightingNodeSpriteCreated(CCLightingNode* node, engine::Sprite* sprite, engine::Node* target) override;

    // ---- unlock timers ---------------------------------------------------------------------
    void veskTimer(engine::Object* timer);
    void stageUnlocked(engine::Object* stage);
    void updateLockSpritesByUnlockInfo(unsigned stage);
    void updateLockSpritesByUnlockInfo(engine::Object* stage);

    // ---- popups, stage selection, replies (their full flow is the map's popup dispatcher) --
    void onSimplePopupMenuTouched(tavishe::SimplePopup* popup, engine::MenuItem* item) override;
    void onSimplePopupShow(tavishe::SimplePopup* popup, float duration) override;
    void onSimplePopupShowFinished(tavishe::SimplePopup* popup) override;
    void onSimplePopupDismiss(tavishe::SimplePopup* popup, float duration) override;
    void onSimplePopupDismissFinished(tavishe::SimplePopup* popup) override;
    void onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup) override;
    void onSimplePopupTouchBegan(tavishe::SimplePopup* popup, engine::Touch* touch) override;
    void onLogInFinished(VeskFacebookAgent_UserActionResultCode) override {}
    void onLogOutFinished() override {}
    void stage(engine::Object* button);
    void cbHttpRequest(QueueReply& reply);
    void showMovieAdMouse();
    void listenToForegroundAfterReview();
    void tapjoyOnRequestSuccess(engine::Object* sender = nullptr);
    void tapjoyOnRequestFailure(engine::Object* sender = nullptr);
    void tapjoyOnContentReady(engine::Object* sender = nullptr);
    void tapjoyOnContentShow(engine::Object* sender = nullptr);
    void tapjoyOnContentDismiss(engine::Object* sender = nullptr);
    // Adds the popup over the map below the window and shows it from below through the
    // shared popup queue, after `delay` seconds (the queue head's show and every HUD popup).
    void presentPopup(tavishe::SimplePopup* popup, float delay);
    // The hook the map's requests run in the reply path.
    RequestQueueHook mapQueueHook();

    // ---- the map's server requests and their reply steps (MapSceneRequests.cpp) ------------
    // The reply steps of the map's tags: the transfer code's reply before anything changes,
    // then the update's, the fetched record's and the catnip unlock's after the record is in.
    QueueReplyCheck checkMapReply(QueueReply& reply);
    bool mapReplyFailed(QueueReply& reply);
    void cbStageUnlockRequest(QueueReply& reply);
    void cbGetUserInfo(QueueReply& reply);
    void callStore();
    void gotReviewTokuten();
    // The answer of the review request's button, once the popup is closing.
    void answerReview(int tag);
    // Nine catnip for the stage in lastSelectedStageTag, or for the lives.
    void spendCatnipOnStage();
    void spendCatnipOnLives();
    // The code of the entry popup to the server.
    void sendTransferCode(DataTransferInputLayer* entry);
    // The player's record fetched for a locked stage, after the queue.
    void fetchUserInfo();
    bool getIsStoreOpenedForReview() const { return isStoreOpenedForReview; }
    bool getIsAppStoppedInStore() const { return isAppStoppedInStore; }
    bool getIsUserInfoRefreshed() const { return isUserInfoRefreshed; }
    engine::Scene* getNextScene() const { return nextScene; }

    // ---- read access (tests and neighbours) -------------------------------------------------
    bool getShowSpotlight() const { return showSpotlight; }
    bool getIsDataLoaded() const { return isDataLoaded; }
    engine::TMXTiledMap* getPageMap() const { return pageMap; }
    tavishe::CCScrollViewPinch* getScrollView() const { return scrollView; }
    CCMenuExt* getStageMenu() const { return stageMenu; }
    engine::Node* getMarksNode() const;
    int getStageNumberCursor() const { return stageNumberCursor; }
    void setStageNumberCursor(int cursor) { stageNumberCursor = cursor; }
    int getPageLastStage() const { return pageLastStage; }
    int getPageFirstObjectIndex() const { return pageFirstObjectIndex; }
    bool getHasNextPage() const { return hasNextPage; }
    bool getHasPrevPage() const { return hasPrevPage; }
    bool getIsAtTopEdge() const { return isAtTopEdge; }
    bool getIsAtBottomEdge() const { return isAtBottomEdge; }
    bool getIsNextBannerPulled() const { return isNextBannerPulled; }
    bool getIsPrevBannerPulled() const { return isPrevBannerPulled; }
    bool getIsPageTurning() const { return isPageTurning; }
    float getBannerPullDistance() const { return bannerPullDistance; }
    engine::Sprite* getNextPageBanner() const { return nextPageBanner; }
    engine::Sprite* getPrevPageBanner() const { return prevPageBanner; }
    engine::Sprite* getComingSoonSprite() const { return comingSoonSprite; }
    engine::Dictionary* getStageMarkSprites() const { return stageMarkSprites; }
    engine::Dictionary* getRoadSpriteFrames() const { return roadSpriteFrames; }
    CCMenuExt* getHudMenu() const { return hudMenu; }
    tavishe::ScoreLabel* getLifeNumLabel() const { return lifeNumLabel; }
    tavishe::ScoreLabel* getLifeTimerLabel() const { return lifeTimerLabel; }
    tavishe::ScoreLabel* getMatatabiNumLabel() const { return matatabiNumLabel; }
    tavishe::ScoreLabel* getMeet9NumLabel() const { return meet9NumLabel; }
    engine::Sprite* getPlayerCatSprite() const { return playerCatSprite; }
    engine::Sprite* getPlayerIconSprite() const { return playerIconSprite; }
    int getPlayerIconZOrder() const { return playerIconZOrder; }
    int getIconStage() const { return iconStage; }
    bool getIsIconMoving() const { return isIconMoving; }
    CCLightingNode* getLightingNode() const { return lightingNode; }
    CCLightingNode* getLightingNode2() const { return lightingNode2; }
    CCRenderTextureExt* getSpotlightTexture() const { return spotlightTexture; }
    float getSpotlightHoleScale() const { return spotlightHoleScale; }
    float getSpotlightAlpha() const { return spotlightAlpha; }
    void setSpotlightAlpha(float alpha) { spotlightAlpha = alpha; }
    engine::LayerColor* getDimLayer() const { return dimLayer; }
    engine::Array* getPopupQueue() const { return popupQueue; }
    tavishe::CCMenuItemSpriteStatusListener* getPressedStageButton() const { return pressedStageButton; }
    engine::HttpRequest* getUnlockRequest() const { return unlockRequest; }
    engine::String* getUnlockTimerName() const { return unlockTimerName; }
    bool getIsMovieAdMouseDue() const { return isMovieAdMouseDue; }
    void setIsMovieAdMouseDue(bool due) { isMovieAdMouseDue = due; }
    bool getOpenStageAfterMove() const { return openStageAfterMove; }

    // ---- the rewarded-video mouse (MapSceneMouse.cpp) ----------------------------------------
    // delay: a float object of seconds before the first run.
    void mouseRunStart(engine::Object* delay);
    void mouseRunStartDelay();
    void updateMouse(float dt);
    void movieAdMouseFinished();
    void pauseMouseKyorokyoro(float dt = 0);
    void resumeMouseKyorokyoro(float dt = 0);
    void adfurikun_response(VeskAdfurikunMovieReward_Status status);
    // The step of the reward's "update_user_info" reply: the cut-in.
    void cbMovieAdRewardRequest(QueueReply& reply);
    // Whether the reply is the one the reward waits for.
    bool isMovieAdRewardReply(QueueReply& reply) const;
    // The map's touches on the mouse: whether one that begins at p may tap it, and its end.
    bool isMouseTouchable(const engine::Point& p);
    void mouseTouchEnded(const engine::Point& p);
    // The introduction's end (its popup's dismissal): the mouse starts roaming.
    void movieAdMouseLayerDismissed();
    // The mouse on the map or on the page, else null.
    engine::Node* findMovieAdMouse();
    bool getIsMouseRunning() const { return isMouseRunning; }
    int getMouseRunAngle() const { return int(mouseRunAngle); }
    void setMouseRunAngle(int angle) { mouseRunAngle = float(angle); }
    float getMouseDirX() const { return mouseDirX; }
    float getMouseDirY() const { return mouseDirY; }
    engine::Point getMouseLastPosition() const { return mouseLastPosition; }

private:
    MapScene() = default;
    using FacebookScene::init;

    // loadData's steps by concern.
    void catchUpEndedUnlockTimers();
    void queueDailyBonusOrReview();
    void decideMovieAdMouse();
    // Shows the queue's first popup, 1 s from now, and takes it out; false when none waits.
    bool showFirstQueuedPopup();
    unsigned chooseIconStage();
    void choosePage(unsigned s, bool* atPageStart);
    void fallBackToPlayableStage(unsigned s, bool atPageStart);
    void scrollToStage();
    void startSpotlight();
    void createPageBanners();
    void registerObservers();
    // The page build's steps.
    void buildPageObjects(engine::TMXObjectGroup* touch);
    void addStageNumber(engine::Node* onto, int stage);
    void addLockGroup(engine::Node* marks, int stage, const engine::Point& base);
    void placeOfferWallButton(engine::TMXObjectGroup* tapjoy);
    void showComingSoon();
    void releasePageImages(int page);
    void centrePageAndOpenEdge(bool goingBack);
    // The catnip or paw-pad banner with its counter, its top left corner at (x(10), top).
    engine::Sprite* addCounterBanner(const char* file, int tag, float top, tavishe::ScoreLabel** label,
                                     const char* userInfoKey);
    // One visit counted towards the rewarded-video mouse ("mapSceneDispCount", the wait for a
    // ready video); true when the mouse is due now.
    bool countMovieAdMouseVisit();
    // A touch pull of the page banners.
    void pullBanners(float d);
    void turnPageOnRelease();
    // The stage-lock popup closed as if its close button had been pressed.
    void closeStageLockPopup();
    // The dispatcher's decisions by popup family; true when the family is the popup's.
    bool decideMainMenu(tavishe::SimplePopup* popup, int tag);
    bool decideStageDetail(tavishe::SimplePopup* popup, int tag);
    bool decideLimiters(tavishe::SimplePopup* popup, int tag);
    bool decideSettings(tavishe::SimplePopup* popup, int tag);
    bool decideDataTransfer(tavishe::SimplePopup* popup, int tag);
    bool decideAskFriends(tavishe::SimplePopup* popup, int tag);
    // Opens the popup (autoreleased, initialised) in the standard presentation.
    void openPopup(tavishe::SimplePopup* popup);
    // The notice over the own-code popup that the code went to the clipboard.
    void showCodeCopiedNotice(tavishe::SimplePopup* over);
    // The stage start: the scene of the stage in lastSelectedStageTag (or its lesson) is kept
    // for the end of the dismissal, and "onStageStart" is posted.
    void startStage();
    // The stage detail of stage d, in from the left and shrunk to fit under the top edge.
    void openStageDetail(unsigned d);
    // The map's requests: the user info saved and sent with the queue, the loading indicator
    // shown with `onClosed` run when it closes.
    void sendUserInfo(engine::Object* onClosed);
    // The plain notice over the map: "small_pop.png", and with `closable` the close button.
    tavishe::SimplePopup* newNotice(tavishe::SimplePopup* popup, bool closable);
    void showNoticeAtCentre(tavishe::SimplePopup* notice, int z);
    void showTransferSucceeded();
    void showTransferFailed();
    // The scene changes a popup's dismiss leaves for 0.25 s later.
    void tranToNextSceneLater(float dt);
    void tranToNextScenePushLater(float dt);

    // 5.101's fields, zero at construction.
    bool showSpotlight = false;
    bool isDataLoaded = false;
    engine::TMXTiledMap* pageMap = nullptr;
    tavishe::CCScrollViewPinch* scrollView = nullptr;
    CCMenuExt* stageMenu = nullptr;
    int stageNumberCursor = 0;
    int pageLastStage = 0;
    int pageFirstObjectIndex = 0;
    bool hasNextPage = false;
    bool hasPrevPage = false;
    bool isAtTopEdge = false;
    bool isAtBottomEdge = false;
    bool isNextBannerPulled = false;
    bool isPrevBannerPulled = false;
    bool isPageTurning = false;
    float bannerPullDistance = 0;
    bool isScrollTouchActive = false;
    engine::Sprite* nextPageBanner = nullptr;
    engine::Sprite* prevPageBanner = nullptr;
    engine::Sprite* comingSoonSprite = nullptr;      // owned
    engine::Dictionary* stageMarkSprites = nullptr;  // owned
    engine::Dictionary* roadSpriteFrames = nullptr;  // owned
    CCMenuExt* hudMenu = nullptr;
    tavishe::ScoreLabel* lifeNumLabel = nullptr;
    tavishe::ScoreLabel* lifeTimerLabel = nullptr;
    tavishe::ScoreLabel* matatabiNumLabel = nullptr;
    tavishe::ScoreLabel* meet9NumLabel = nullptr;
    engine::Sprite* playerCatSprite = nullptr;
    engine::Sprite* playerIconSprite = nullptr;
    int playerIconZOrder = 0;
    int iconStage = 0;
    bool isIconMoving = false;
    bool openStageAfterMove = false;
    CCLightingNode* lightingNode = nullptr;
    CCLightingNode* lightingNode2 = nullptr;
    CCRenderTextureExt* spotlightTexture = nullptr;
    float spotlightHoleScale = 0;
    float spotlightAlpha = 0;
    engine::Sprite* highlightHoleSprite = nullptr;  // owned
    engine::LayerColor* dimLayer = nullptr;         // owned
    engine::Array* popupQueue = nullptr;            // owned
    tavishe::CCMenuItemSpriteStatusListener* pressedStageButton = nullptr;
    bool isUserInfoRefreshed = false;
    engine::Scene* nextScene = nullptr;      // retained until used
    engine::Scene* nextScenePush = nullptr;  // retained until used
    bool inviteAfterLogIn = false;
    bool requestAfterLogIn = false;
    bool isStoreOpenedForReview = false;
    bool isAppStoppedInStore = false;
    engine::HttpRequest* unlockRequest = nullptr;  // owned
    engine::String* unlockTimerName = nullptr;     // owned
    // The update that carries stages opened with catnip, until its reply installs.
    engine::HttpRequest* catnipUnlockRequest = nullptr;  // owned
    bool isMovieAdMouseDue = false;
    bool isMouseRunning = false;
    bool isMouseTouched = false;
    float mouseRunAngle = 0;
    float mouseDirX = 0;
    float mouseDirY = 0;
    engine::Point mouseLastPosition;
    // The requests queued ahead of the reward's update while its reply is awaited.
    engine::Ref<engine::Array> movieAdRewardAhead;
};
