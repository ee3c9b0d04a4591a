#pragma once
// The screen for codes and presents, pushed over the world map: the player types a friend's
// invitation code or a serial code and sends it, sees and copies the own invitation code, and
// opens the bonus list. It is the delegate of every popup over it: it darkens itself under
// them, keeps one popup of a class, closes a popup on any of its buttons or the back key, and
// sends the saved user record when the reward list starts closing.

#include <string>

#include "core/RequestQueue.h"
#include "engine/nodes/Layer.h"
#include "engine/ui/EditBox.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Dictionary;
class HttpClient;
class HttpResponse;
class LayerColor;
class Scene;
class Sprite;
}  // namespace engine

class FriendPresentScene : public engine::Layer,
                           public engine::EditBoxDelegate,
                           public tavishe::SimplePopupDelegate {
public:
    static constexpr int kCodeMaxLength = 30;
    // Blanks trimmed from both ends of a typed code.
    static constexpr const char* kTrimmed = " \t\v\r\n";

    // A new scene holding one screen.
    static engine::Scene* scene();
    // The screen, autoreleased; its picture is built once the push transition has ended.
    static FriendPresentScene* create();
    FriendPresentScene() = default;
    ~FriendPresentScene() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    // Pops the scene: the map shows again.
    void keyBackClicked() override;

    void editBoxEditingDidBegin(engine::EditBox*) override {}
    void editBoxEditingDidEnd(engine::EditBox*) override {}
    void editBoxTextChanged(engine::EditBox*, const std::string&) override {}
    // Trims the box's text.
    void editBoxReturn(engine::EditBox* box) override;

    // Button actions.
    void tokutenList(engine::Object* sender = nullptr);
    void codecopy(engine::Object* sender = nullptr);
    void editBoxEnter(engine::Object* sender = nullptr);
    void backButton(engine::Object* sender = nullptr);
    // Shows the failure popup with the message under its heading; the popup, for further nodes.
    tavishe::SimplePopup* showFailerLayer(engine::Sprite* message);
    // The replies of the code requests.
    void cbHttpRequest(engine::HttpClient* client, engine::HttpResponse* response);

    void onSimplePopupMenuTouched(tavishe::SimplePopup* popup, engine::MenuItem* item) override;
    void onSimplePopupShow(tavishe::SimplePopup* popup, float duration) override;
    void onSimplePopupShowFinished(tavishe::SimplePopup*) override {}
    void onSimplePopupDismiss(tavishe::SimplePopup* popup, float duration) override;
    void onSimplePopupDismissFinished(tavishe::SimplePopup* popup) override;
    void onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup) override;
    void onSimplePopupTouchBegan(tavishe::SimplePopup*, engine::Touch*) override {}

    engine::EditBox* getFriendCodeBox() const { return friendCodeBox; }
    engine::EditBox* getMyCodeBox() const { return myCodeBox; }
    engine::EditBox* getSerialCodeBox() const { return serialCodeBox; }
    engine::LayerColor* getDimLayer() const { return dimLayer; }
    bool isBuilt() const { return m_built; }

private:
    void build();
    engine::EditBox* createCodeBox(const char* background);
    // A plain popup with the small frame at the window's centre, shown through the queue.
    tavishe::SimplePopup* showSmallPopup();
    void grantPresents(engine::Dictionary* record);
    void refuseCode(const std::string& result);
    // After a handled reply: the queue's next head, or the loading indicator closes.
    void sendQueueOrDismissLoading();
    // The reward list started closing: the saved user record goes out through the queue.
    void sendSavedUserRecord();
    RequestQueueHook hook();
    void fadeDim(uint8_t opacity, float duration);

    engine::EditBox* friendCodeBox = nullptr;  // children
    engine::EditBox* myCodeBox = nullptr;
    engine::EditBox* serialCodeBox = nullptr;
    engine::LayerColor* dimLayer = nullptr;  // owned; a child only while a popup is up
    bool m_built = false;
};
