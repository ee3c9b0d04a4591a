#pragma once
// The game's shared state: tuning values, version gates, text colours, the process-wide
// objects, the flags that carry a choice from one scene to the next and the notification names.
// All of it belongs to the GL thread; it is read and written directly.

#include <string>

#include "engine/base/Geometry.h"

namespace engine {
class Array;
class Dictionary;
class Texture;
}  // namespace engine

namespace tavishe {
class CCScoreInt;
}  // namespace tavishe

class AppLinkReceiver;
class CCDictionaryNoCheat;
class CurrentDate;
class LifeTimerDelegate;
class NotificationDetector;
class VeskTimer;
class VezuEffectLoadListener;

// ---- tuning values ------------------------------------------------------------------------

extern int lifeMax;
extern float lifeInterval;
extern float stageLockInterval;
extern int maxStageNo;
extern int maxStageNo_v1_4;
extern int maxStageNo_v1_5;
extern std::string myVezuAddVersion;
extern std::string adfurikunAddVersion;
extern float durationForSceneTransition;
extern int iconSizeWidth;
extern int iconSizeHeight;
extern float commonCatScale;
extern float cameraHeight;
extern float vertexZDivider;
extern std::string friendsGraphPath;
// Base URL every game-server request goes to as "%s/%s" with the endpoint's file name. It is a
// setting: the environment variable NEKO_SERVER_URL (else NEKO_DEVSERVER_URL, which the local
// server's scripts set) replaces the built-in HTTPS default at load; tests point it at the local
// server.
extern std::string quilloryServerURL;
extern const char* const kDefaultServerURL;
// The environment variable the server base URL comes from, or null for the built-in default.
const char* serverURLSetting();
// Where the help screen's contact mail goes.
extern const char* const kSupportMailAddress;
extern int sdkIntAndroid;
extern bool isPauseSoundsOnBackground;
extern bool isFriendIconIsMyVezu;

// ---- text colours -------------------------------------------------------------------------

extern engine::Color3B fontColorCommon;
extern engine::Color3B fontColorCommonGray;
extern engine::Color3B fontColorCommonRed;

// ---- shared objects and text made by the initialiser ----------------------------------------

extern tavishe::CCScoreInt* lastSelectedStageTag;
extern tavishe::CCScoreInt* lastCleardStageTag;
extern tavishe::CCScoreInt* movieAdTiming;
extern VezuEffectLoadListener* vezuEffectLoadListener;
extern NotificationDetector* notificationDetector;
extern AppLinkReceiver* appLinkReceiver;
extern std::string stageBgImgFile;
extern std::string appVersion;
extern std::string appVersionServer;

// ---- shared objects other parts create (null at load) ---------------------------------------

extern CCDictionaryNoCheat* userInfo;
extern engine::Array* httpReqestQueue;
extern CurrentDate* currentDate;
extern VeskTimer* lifeTimer;
extern LifeTimerDelegate* lifeTimerDelegate;
extern engine::Dictionary* dictionaryFBMe;
extern engine::Texture* textureFBMe;
extern engine::Texture* roundedRectTexture;
extern engine::Array* userPresentArray;

// ---- counters and flags -------------------------------------------------------------------

extern int sceneBadgeNumber_notification;
extern int sceneBadgeNumber_information;
extern int sceneBadgeNumber;
extern int currentStageIdx;
extern int currentPageNo;
extern bool isGotoCurrentStagePageAndPosition;
extern bool isMoveToNextStage;
extern bool isNewStage;
extern bool isRetry;
extern bool isRetryAfterClear;
extern bool isRetryAfterGameover;
extern bool isTutorial;
extern bool isStageTypeTimeLimit;
extern bool isShowMovieAdMouse;
extern bool isIphoneSD;
extern float debug_winsize_width;
extern float debug_winsize_height;
extern bool isMapSceneZoomEnable;
extern bool isDebugFrameNo;
extern bool isGameStarted;

// ---- developer switches: fixed off at build time --------------------------------------------

constexpr bool debug_fbTestMode = false;
constexpr bool debug_drawnode = false;
constexpr bool debug_sound_off = false;
constexpr bool debug_no_ad = false;
constexpr bool debug_winsize_controll = false;
constexpr int debug_show_fps = 0;
constexpr bool debug_tmx_info = false;
constexpr bool debug_unlock_mode = false;
constexpr bool debug_ccdirector_pause = false;
constexpr bool debug_adfurikun_loading_status = false;
constexpr bool debug_catcatcher_available_vezu = false;
constexpr bool debug_unlock_all_my_vezu = false;
constexpr bool debug_show_next_stage_button = false;
constexpr bool debug_ios_uptime = false;
constexpr bool debug_show_last_played_stage = false;
constexpr bool debug_show_test_page = false;
constexpr bool debug_removeEnemyVezu = false;
constexpr bool debug_warpHoleExists = false;
constexpr bool debug_allStageUnLockMode = false;
constexpr bool debug_pseudo3d_setting = false;

// ---- notification names -------------------------------------------------------------------
// Posters pass these pointers and observers register with the same pointers.

extern const char* notificationName_appComeToBackground;            // "2"
extern const char* notificationName_appComeToForeground;            // "3"
extern const char* notificationName_fbStatusChanged;                // "4"
extern const char* notificationName_catWasMoved;                    // "5"
extern const char* notificationName_veskTimer;                      // "6"
extern const char* notificationName_aTurnEnd;                       // "7"
extern const char* notificationName_catUnLocked;                    // "8"
extern const char* notificationName_myVezuUpdated;                  // "9"
extern const char* notificationName_showNetworkErrorPopup;          // "11"
extern const char* notificationName_showServerMaintenancePopup;     // "13"
extern const char* notificationName_showAppForceUpdatePopup;        // "14"
extern const char* notificationName_showLoadingSprite;              // "16"
extern const char* notificationName_dismissLoadingSprite;           // "17"
extern const char* notificationName_dismissLoadingSprite_Soon;      // "18"
extern const char* notificationName_itemPurchased;                  // "19"
extern const char* notificationName_matatabiNumUpdated;             // "20"
extern const char* notificationName_itemNumUpdated;                 // "21"
extern const char* notificationName_meet9NumUpdated;                // "22"
extern const char* notificationName_lifeNumUpdated;                 // "23"
extern const char* notificationName_ticketNumUpdated;               // "24"
extern const char* notificationName_stageUpdated_forTest;           // "25"
extern const char* notificationName_stageUnlocked;                  // "26"
extern const char* notificationName_isNotificationNodePopupShowing; // "27"
extern const char* notificationName_onVezuTouchBegan;               // "28"
extern const char* notificationName_onVezuTouchEnded;               // "29"
extern const char* notificationName_onBGMMuted;                     // "30"
extern const char* notificationName_onBGMUnMuted;                   // "31"
extern const char* notificationName_onEffectMuted;                  // "32"
extern const char* notificationName_onEffectUnMuted;                // "33"
extern const char* notificationName_forceReplaceSceneToTitleScene;  // "34"
extern const char* notificationName_vezuScaleDownActionEnded;       // "35"

// Runs once, first thing in initializeGame (the hosts' main, JNI_OnLoad); later calls do nothing.
// Makes the masked stage tags and the rewarded-video timing, sets the version texts, the
// colours, the server URL and the empty texts.
void initializeGlobalState();
