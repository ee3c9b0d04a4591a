#pragma once
// The overlay drawn above every scene as the director's notification node. Components reach it
// only through notifications; it turns them into the loading indicator and the system popups
// (network error, maintenance, forced update, the blocking return to the title), one at a
// time, and keeps the running scene frozen while any of them shows. GL thread only.

#include <string>

#include "engine/nodes/Node.h"
#include "library/popup/SimplePopup.h"
#include "library/ui/CCMenuItemButtons.h"

namespace engine {
class Array;
class CallFunc;
}  // namespace engine

// Posted without an object after every drawn frame of the overlay; the stage scene observes it.
constexpr const char* kNotificationFrameDrawn = "frameDrawn";

class NotificationNode : public engine::Node,
                         public tavishe::SimplePopupDelegate,
                         public tavishe::CCMenuItemSpriteStatusListenerDelegate {
public:
    static constexpr int kSystemPopupTouchPriority = -228;
    static constexpr int kMenuTag = 1;
    // Seconds of capped frame time the indicator stays up at least.
    static constexpr float kLoadingMinimumSeconds = 1.5f;
    static constexpr float kLoadingFrameCap = 0.04f;

    // What the launch and the title's entry do: when the director has no notification node,
    // make one, install it and run its enter step; then reset it. Returns the director's node.
    static NotificationNode* installIntoDirector();

    NotificationNode() = default;
    ~NotificationNode() override;

    bool init() override;
    // Draws the overlay, then posts kNotificationFrameDrawn.
    void visit() override;

    // ---- notification handlers ----
    void showNetworkErrorPopup(engine::Object* messageImage);
    void forceReplaceSceneToTitleScene(engine::Object* unused = nullptr);
    void showLoadingSprite(engine::Object* callback);
    void dissmissLoadingSprite(engine::Object* callback);
    void dissmissLoadingSpriteSoon(engine::Object* callback);
    void isNotificationNodePopupShowing(engine::Object* flag);
    void showServerMaintenancePopup(engine::Object* unused = nullptr);
    void showAppForceUpdatePopup(engine::Object* unused = nullptr);
    void updateDebugInfo(engine::Object* unused = nullptr);
    void gotSystemUptimeIOS(engine::Object* text);
    void cb_sendGameRequestToAppUserFinished(engine::Object* recipients);
    void cb_sendGameRequestToAppNonUserFinished(engine::Object* recipients);
    void onStageStart(engine::Object* unused = nullptr);
    void onStageEnd(engine::Object* unused = nullptr);

    // Closes everything the overlay shows, without resuming the scene.
    void reset();
    // Drops the user info and replaces the running scene with a new title scene at once.
    void tranToTitleScene();
    void showMarket();
    // The freeze step, every frame while anything of the overlay shows.
    void allKeyBackDisable(float dt);
    // The indicator's clock.
    void updateTimer(float dt);

    // ---- tavishe::SimplePopupDelegate: the overlay's popups need no reports ----
    void onSimplePopupMenuTouched(tavishe::SimplePopup*, engine::MenuItem*) override {}
    void onSimplePopupShow(tavishe::SimplePopup*, float) override {}
    void onSimplePopupShowFinished(tavishe::SimplePopup*) override {}
    void onSimplePopupDismiss(tavishe::SimplePopup*, float) override {}
    void onSimplePopupDismissFinished(tavishe::SimplePopup*) override {}
    void onSimplePopupKeyBackClicked(tavishe::SimplePopup*) override {}
    void onSimplePopupTouchBegan(tavishe::SimplePopup*, engine::Touch*) override {}

    // ---- button feedback ----
    void onCCMenuItemSpriteStatusListener_Selected(tavishe::CCMenuItemSpriteStatusListener* item) override;
    void onCCMenuItemSpriteStatusListener_UnSelected(tavishe::CCMenuItemSpriteStatusListener* item) override;

    // ---- state, for the screens and tests ----
    tavishe::SimplePopup* getNetworkErrorPopup() const { return networkErrorPopup; }
    tavishe::SimplePopup* getTitleReturnPopup() const { return titleReturnPopup; }
    tavishe::SimplePopup* getForceUpdatePopup() const { return forceUpdatePopup; }
    tavishe::SimplePopup* getLoadingPopup() const { return loadingPopup; }
    tavishe::SimplePopup* getMaintenancePopup() const { return maintenancePopup; }
    float getLoadingElapsed() const { return loadingElapsed; }
    bool getIsDismissRequested() const { return isDismissRequested; }
    bool isIdle() const;

private:
    // The button handlers.
    void okToTitle(engine::Object* sender);
    void okToMarket(engine::Object* sender);

    // Steps 1, 2 and 5 of a system popup; `replay` runs the show action again unpaused.
    tavishe::SimplePopup* buildPopup(tavishe::SimplePopup*& field, bool replay);
    // Step 3: the background picture (null: none) over the darkening layer.
    void addBackground(tavishe::SimplePopup* popup, const char* image);
    // Step 4: the menu with one OK button at `position` (popup space).
    void addButton(tavishe::SimplePopup* popup, const engine::Point& position, engine::SelMenu handler);
    void keepCallback(engine::Object* object);
    void sendGameRequestLog(const char* file, engine::Object* recipients);
    void resumeScene();

    tavishe::SimplePopup* networkErrorPopup = nullptr;
    tavishe::SimplePopup* titleReturnPopup = nullptr;
    tavishe::SimplePopup* forceUpdatePopup = nullptr;
    tavishe::SimplePopup* loadingPopup = nullptr;
    tavishe::SimplePopup* maintenancePopup = nullptr;
    engine::Array* nodeScratch = nullptr;           // owned
    engine::Array* keypadDisabledLayers = nullptr;  // owned
    engine::Array* debugUptimeLines = nullptr;      // owned
    float loadingElapsed = 0;
    bool isDismissRequested = false;
    engine::Ref<engine::CallFunc> onLoadingClosed;

    // The network-error popup's OK retries: the indicator that comes up next shows its minimum
    // time before a new network error may replace it, so a server that is still down does not
    // look as if the popup came straight back. Kept across the title's reset.
    bool retryAfterNetworkError = false;
    bool holdErrorsForRetry = false;  // the indicator up now is the retry's
    bool errorWaitsForRetry = false;  // a network error arrived during the hold
    std::string waitingErrorImage;
};
