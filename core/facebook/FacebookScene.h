#pragma once
// The base of the scenes that offer Facebook (title, world map, stage): log-in with its result
// popups, the "me" record, log-out with its confirmation, telling the game server through the
// pending "update_user_info" (whose reply may hand the device another player's account), and
// the two game-request buttons. It is the delegate of its own popups: a second popup of exactly
// the same class under the same parent is dropped as its show starts, and Facebook message
// popups switch the scene's back key off while they are up. GL thread only.

#include <string>

#include "core/RequestQueue.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "engine/base/Dictionary.h"
#include "engine/nodes/Layer.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Dictionary;
class HttpClient;
class HttpResponse;
}  // namespace engine

// Tags of the Facebook message popups.
constexpr int kFacebookPopupTagLogOutConfirm = 3001;
constexpr int kFacebookPopupTagLoggingIn = 3002;
constexpr int kFacebookPopupTagLogInCompleted = 3003;
constexpr int kFacebookPopupTagLogInCancelled = 3004;
constexpr int kFacebookPopupTagLogInFailed = 3005;

// Seconds the log-in waits for the "me" answer before it gives up with the failure message.
constexpr float kFacebookMeTimeout = 15.0f;

class FacebookMsgPopup : public tavishe::SimplePopup {
public:
    static FacebookMsgPopup* create(const engine::Size& size);
    using tavishe::SimplePopup::init;
    // The frame "fb_pop.png" gives the content size; the argument is not used.
    virtual bool init(const engine::Size& size);
    // The empty button menu (a CCMenuExt) the caller adds its buttons to.
    virtual void createCloseButton();
    // Closing by button takes the back key's road through the delegate.
    void close(engine::Object* sender);
};

// Shown while the log-in completes: neither the back key nor a button closes it.
class FacebookMsgPopupUnclosable : public FacebookMsgPopup {
public:
    static FacebookMsgPopupUnclosable* create(const engine::Size& size);
    void keyBackClicked() override {}
    void createCloseButton() override {}
};

class FacebookScene : public engine::Layer, public tavishe::SimplePopupDelegate {
public:

    void onSimplePopupMenuTouched(tavishe::SimplePopup* popup, engine::MenuItem* item) override;
    void onSimplePopupShow(tavishe::SimplePopup* popup, float duration) override;
    void onSimplePopupShowFinished(tavishe::SimplePopup*) override {}
    void onSimplePopupDismiss(tavishe::SimplePopup*, float) override {}
    void onSimplePopupDismissFinished(tavishe::SimplePopup* popup) override;
    void onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup) override;
    void onSimplePopupTouchBegan(tavishe::SimplePopup*, engine::Touch*) override {}
    virtual void onLogInFinished(VeskFacebookAgent_UserActionResultCode) {}
    virtual void onLogOutFinished() {}

    // The Facebook button.
    void fbLogin(engine::Object* sender);
    void logInFinished(VeskFacebookResponse* response);
    // Scheduled once, 3 s after a successful log-in.
    void fbMe(float dt);
    void meFinished(VeskFacebookResponse* response);
    void gotImage(engine::HttpClient* client, engine::HttpResponse* response);
    void notifyLogInCompleted();
    void userLogOut(engine::Object* sender);
    // The scene's step in the reply path for the "update_user_info" it sends: a record that
    // names another existing account moves the device to it (the title then boots with it).
    QueueReplyCheck cbHttpReq(QueueReply& reply);
    // Nothing is left to send: the hooks hear of the log-in or log-out once more.
    void facebookStatusSent();
    void fbAppInvite(engine::Object* sender);
    void appInviteFinished(VeskFacebookResponse* response);
    void fbSendRequestToAppUser(engine::Object* sender);
    void sendToAppUserFinished(VeskFacebookResponse* response);

    engine::Dictionary* getMeDictionary() const { return meDictionary.get(); }
    VeskFacebookAgent_UserActionResultCode getLogInResultCode() const { return logInResultCode; }

    static std::string fbMePlistPath();
    static std::string fbMeImagePath();

    // An invite (or, with `invite` false, a request to the app's users) sent now when logged
    // in; logged out, the log-in starts and the wish waits in its flag for
    // carryOutPendingFacebookAction.
    void inviteOrRequestAfterLogIn(bool invite, bool& pendingInvite, bool& pendingRequest);

protected:
    FacebookScene() = default;

    // Builds, places and shows the popup of the tag; null for an unknown tag.
    FacebookMsgPopup* showFacebookMsgPopup(int tag);
    // The invite or the request wished for while logged out, at most one, sent when the log-in
    // has completed by now; each flag is cleared either way, so a wish whose log-in is still
    // under way is dropped.
    void carryOutPendingFacebookAction(bool& invite, bool& request);

private:
    // The "me" step failed, was cancelled or never answered: the log-in ends with the failure
    // message instead of leaving the unclosable popup up.
    void meFailed();
    void meTimedOut(float dt);
    RequestQueueHook facebookQueueHook();
    // Steps shared by log-in and log-out: save the record as the pending update, queue it and
    // send the queue's head with this scene's hook. True when a request went out.
    bool queueAndSendUserInfo();

    engine::Ref<engine::Dictionary> meDictionary;
    VeskFacebookAgent_UserActionResultCode logInResultCode = VeskFacebookAgent_UserActionResultCode_LogInSucceed;
    std::string m_pendingMeRequestID;  // the "me" request waited for; empty when none
};
