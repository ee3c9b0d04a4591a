#pragma once
// The title scene: the title picture with the start and Facebook buttons, and behind them the
// boot requests sent one at a time (server time, then the player's record: an existing account
// by its udid or a new one), the Facebook session check, the life and stage-unlock timers
// restored, and any queued update sent. GL thread only.

#include "core/facebook/FacebookScene.h"

namespace engine {
class Array;
class HttpRequest;
class Menu;
class Scene;
class Sprite;
}  // namespace engine

class TitleScene : public FacebookScene {
public:
    static constexpr int kStartButtonTag = 0;
    static constexpr int kFacebookButtonTag = 1;
    static constexpr int kMenuTag = 4;

    static TitleScene* create();
    static engine::Scene* scene();

    ~TitleScene() override;

    void onEnter() override;
    void onExit() override;
    void onEnterTransitionDidFinish() override;
    void keyBackClicked() override;

    void onSimplePopupMenuTouched(tavishe::SimplePopup* popup, engine::MenuItem* item) override;
    void onLogInFinished(VeskFacebookAgent_UserActionResultCode code) override;
    void onLogOutFinished() override;

    // Sends the next waiting request: the boot queue's head, else the global queue's. Null when
    // nothing waits.
    engine::HttpRequest* postQueueRequest();
    // The title's steps in the reply path, for the boot requests' tags and "update_user_info":
    // the check fails a reply without its value, cbHttpRequest acts on the reply, bootFinished
    // opens the controls once nothing is left to send.
    QueueReplyCheck checkHttpRequest(QueueReply& reply);
    void cbHttpRequest(QueueReply& reply);
    void bootFinished();
    // Restores the life timer and the stage-unlock timers.
    void updateTimer();
    void veskTimer(engine::Object* timer);
    void menu(engine::Object* sender);
    void map();

    engine::Menu* getMenu() const { return menuNode; }
    engine::Array* getBootQueue() const { return bootQueue; }

    // A boot request of that tag and body, with the URL of its file.
    static engine::HttpRequest* createBootRequest(const char* tag, const std::string& body);

private:
    TitleScene() = default;
    RequestQueueHook bootQueueHook();
    // "create_new_user", with the app-link target URL as referer when one is known.
    static engine::HttpRequest* createNewUserRequest();

    engine::Menu* menuNode = nullptr;              // a child
    engine::Sprite* facebookButtonImage = nullptr;  // inside the Facebook button
    engine::Array* bootQueue = nullptr;            // owned
    unsigned lifeTimerFireCount = 0;
};

// Turns pending present entries into a queued update of the record, once per frame.
class UserPresentReseter : public engine::Object {
public:
    UserPresentReseter();
    ~UserPresentReseter() override;
    void update(float dt) override;
};
