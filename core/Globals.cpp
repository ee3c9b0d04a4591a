/*
 * Defines the process-wide variables that the rest of the game reads and writes directly, with the
 * values they have at load. Start-up then runs initializeGlobalState once, which makes the masked
 * counters and fills in the version gates, text colours and server URL; until then those are null,
 * empty or at their defaults. A reset hook at the end puts part of this state back between tests,
 * so a starting value that appears in both places has to be changed in both.
 */
#include "core/Globals.h"

#include <cstdlib>

#include "core/CCDictionaryNoCheat.h"
#include "core/CurrentDate.h"
#include "core/VeskTimer.h"
#include "engine/base/Array.h"
#include "engine/base/ResettableState.h"
#include "library/values/CCScore.h"

int lifeMax = 5;
float lifeInterval = 900;
float stageLockInterval = 86400;
// All three limits lie within kStageTableSize (500), past which getStageInfo returns null; a
// higher limit needs a larger table first.
int maxStageNo = 374;
int maxStageNo_v1_4 = 374;
int maxStageNo_v1_5 = 476;
std::string myVezuAddVersion;
std::string adfurikunAddVersion;
float durationForSceneTransition = 0.25f;
int iconSizeWidth = 100;
int iconSizeHeight = 100;
float commonCatScale = 1.0f;
float cameraHeight = 35252;
float vertexZDivider = 100;
std::string friendsGraphPath = "me/friends";
std::string quilloryServerURL;
// The ".invalid" name never resolves, so a build that was not given a server reaches nobody.
const char* const kDefaultServerURL = "https://quillory.invalid/vezu";
const char* const kSupportMailAddress = "support@example.invalid";
int sdkIntAndroid = -1;
bool isPauseSoundsOnBackground = true;
bool isFriendIconIsMyVezu = true;

engine::Color3B fontColorCommon;
engine::Color3B fontColorCommonGray;
engine::Color3B fontColorCommonRed;

tavishe::CCScoreInt* lastSelectedStageTag = nullptr;
tavishe::CCScoreInt* lastCleardStageTag = nullptr;
tavishe::CCScoreInt* movieAdTiming = nullptr;
// initializeGlobalState does not set this pointer or the two after it, so they are still null
// after start-up unless other code assigns them.
VezuEffectLoadListener* vezuEffectLoadListener = nullptr;
NotificationDetector* notificationDetector = nullptr;
AppLinkReceiver* appLinkReceiver = nullptr;
std::string stageBgImgFile;
std::string appVersion;
std::string appVersionServer;

// The reset hook releases this object, so whoever assigns it must hand over a reference; the same
// goes for the queue, the date, the timer, its delegate and userPresentArray.
CCDictionaryNoCheat* userInfo = nullptr;
engine::Array* httpReqestQueue = nullptr;
CurrentDate* currentDate = nullptr;
VeskTimer* lifeTimer = nullptr;
LifeTimerDelegate* lifeTimerDelegate = nullptr;
engine::Dictionary* dictionaryFBMe = nullptr;
engine::Texture* textureFBMe = nullptr;
engine::Texture* roundedRectTexture = nullptr;
engine::Array* userPresentArray = nullptr;

int sceneBadgeNumber_notification = 0;
int sceneBadgeNumber_information = 0;
int sceneBadgeNumber = 0;
// Starts at 1, not 0. The reset hook repeats the values of this and the next three variables.
int currentStageIdx = 1;
int currentPageNo = 1;
bool isGotoCurrentStagePageAndPosition = true;
bool isMoveToNextStage = false;
bool isNewStage = false;
bool isRetry = false;
bool isRetryAfterClear = false;
bool isRetryAfterGameover = false;
bool isTutorial = false;
bool isStageTypeTimeLimit = false;
bool isShowMovieAdMouse = false;
bool isIphoneSD = false;
float debug_winsize_width = 320;
float debug_winsize_height = 480;
bool isMapSceneZoomEnable = false;
bool isDebugFrameNo = false;
bool isGameStarted = false;

const char* notificationName_appComeToBackground = "2";
const char* notificationName_appComeToForeground = "3";
const char* notificationName_fbStatusChanged = "4";
const char* notificationName_catWasMoved = "5";
const char* notificationName_veskTimer = "6";
const char* notificationName_aTurnEnd = "7";
const char* notificationName_catUnLocked = "8";
const char* notificationName_myVezuUpdated = "9";
const char* notificationName_showNetworkErrorPopup = "11";
const char* notificationName_showServerMaintenancePopup = "13";
const char* notificationName_showAppForceUpdatePopup = "14";
const char* notificationName_showLoadingSprite = "16";
const char* notificationName_dismissLoadingSprite = "17";
const char* notificationName_dismissLoadingSprite_Soon = "18";
const char* notificationName_itemPurchased = "19";
const char* notificationName_matatabiNumUpdated = "20";
const char* notificationName_itemNumUpdated = "21";
const char* notificationName_meet9NumUpdated = "22";
const char* notificationName_lifeNumUpdated = "23";
const char* notificationName_ticketNumUpdated = "24";
const char* notificationName_stageUpdated_forTest = "25";
const char* notificationName_stageUnlocked = "26";
const char* notificationName_isNotificationNodePopupShowing = "27";
const char* notificationName_onVezuTouchBegan = "28";
const char* notificationName_onVezuTouchEnded = "29";
const char* notificationName_onBGMMuted = "30";
const char* notificationName_onBGMUnMuted = "31";
const char* notificationName_onEffectMuted = "32";
const char* notificationName_onEffectUnMuted = "33";
const char* notificationName_forceReplaceSceneToTitleScene = "34";
const char* notificationName_vezuScaleDownActionEnded = "35";

// Returns the variable's name, not its value. A variable that is set but empty counts as unset:
// with NEKO_SERVER_URL empty and NEKO_DEVSERVER_URL filled, the second name comes back.
const char* serverURLSetting()
{
    // NEKO_DEVSERVER_URL is what the local server's scripts hand on.
    for (const char* name : {"NEKO_SERVER_URL", "NEKO_DEVSERVER_URL"})
        if (const char* url = std::getenv(name); url && *url) return name;
    return nullptr;
}

void initializeGlobalState()
{
    // The flag is set before the work and without a lock, so calls have to come from one thread.
    static bool done = false;
    if (done) return;
    done = true;

    // Never freed: they live for the process.
    lastSelectedStageTag = new tavishe::CCScoreInt(0);
    lastCleardStageTag = new tavishe::CCScoreInt(0);

    myVezuAddVersion = "1.5";
    adfurikunAddVersion = "1.6";

    fontColorCommon = engine::Color3B(245, 143, 11);
    fontColorCommonGray = engine::Color3B(126, 102, 96);
    fontColorCommonRed = engine::Color3B(226, 92, 91);

    stageBgImgFile.clear();
    const char* setting = serverURLSetting();
    // The name is looked up a second time for its value, which serverURLSetting has just found
    // non-empty. The string keeps a copy, so later changes to the environment have no effect.
    quilloryServerURL = setting ? std::getenv(setting) : kDefaultServerURL;
    appVersion.clear();
    appVersionServer.clear();

    movieAdTiming = new tavishe::CCScoreInt(3);
}

namespace {
// The objects and values a test may have changed, back to their state after the start-up.
const engine::ResettableState resetBetweenTests(engine::ResettableState::kClients, [] {
    // The timer is ended first because a release only drops this reference, and another holder
    // could keep it alive.
    if (lifeTimer) lifeTimer->end();
    engine::safeRelease(lifeTimer);
    engine::safeRelease(lifeTimerDelegate);
    engine::safeRelease(userInfo);
    engine::safeRelease(httpReqestQueue);
    engine::safeRelease(currentDate);
    engine::safeRelease(userPresentArray);
    appVersion.clear();
    appVersionServer.clear();
    // Rewritten in place, since the done flag stops initializeGlobalState from making another one;
    // the 3 must match the value given there. The pointer is still null if start-up has not run.
    if (movieAdTiming) movieAdTiming->setValue(3);
    // Where the world map opens.
    currentStageIdx = 1;
    currentPageNo = 1;
    isGotoCurrentStagePageAndPosition = true;
    isMoveToNextStage = false;
    // The stage's cats breathe through it.
    commonCatScale = 1.0f;
});
}  // namespace
