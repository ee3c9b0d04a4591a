#pragma once
// The ask-friends popup: the player's Facebook friends who play, one ticked row each, asked for
// a life or for the unlocking of the last selected stage with one Facebook game request, which
// is then reported to the server for their inboxes.

#include "core/facebook/FacebookScene.h"
#include "core/facebook/FriendLstPopup.h"
#include "engine/views/TableView.h"

namespace engine {
class Array;
class Dictionary;
class HttpClient;
class HttpResponse;
class MenuItemToggle;
class Texture;
}  // namespace engine

class VeskFacebookResponse;

enum SendMessageLayerMessageType {
    SendMessageLayerMessageTypeLife = 0,
    SendMessageLayerMessageTypeStage = 1,
};

class SendMessageLayer : public FriendLstPopup,
                         public engine::TableViewDataSource,
                         public engine::TableViewDelegate {
public:
    static constexpr int kFrameTag = 1;
    static constexpr int kLoadingTag = 2;
    static constexpr int kTableTag = 2222;
    static constexpr int kCloseButtonTag = 0;
    static constexpr int kOkButtonTag = 1;
    static constexpr int kInviteButtonTag = 2;
    static constexpr int kAskAppUsersButtonTag = 3;
    static constexpr unsigned kFriendsLimit = 50;

    SendMessageLayer() = default;
    ~SendMessageLayer() override;

    using FriendLstPopup::init;
    bool init(SendMessageLayerMessageType kind);
    void showFinished() override;
    void dismissFinished() override;
    void onGotFriendLst(engine::Array* friends) override;
    void onIconTextureCreated(const char* tag, engine::Texture* texture, engine::Dictionary* record) override;
    unsigned getFriendsLimit() override { return kFriendsLimit; }

    void scrollViewDidScroll(engine::ScrollView*) override {}
    void scrollViewDidZoom(engine::ScrollView*) override {}
    void tableCellTouched(engine::TableView*, engine::TableViewCell*) override {}
    engine::Size cellSizeForTable(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override;

    void fbStatusChanged(engine::Object* unused = nullptr);
    void checkboxAll(engine::Object* sender);
    void checkbox(engine::Object* sender);
    void addIconToCell(engine::Node* cell, engine::Node* icon);

    void cbHttpRequest(engine::HttpClient* client, engine::HttpResponse* response);
    // OK: one game request to the ticked friends.
    void sendMessageToServer();
    // A scene's answer to a button of this popup: close it, send and close, or an invite or a
    // request (after the log-in when logged out, the wish kept in the scene's flags). False when
    // the popup is not one of these.
    static bool decideButton(tavishe::SimplePopup* popup, int tag, FacebookScene* scene, bool& pendingInvite,
                             bool& pendingRequest);
    void fb_requestLifeFinished(VeskFacebookResponse* response);

    SendMessageLayerMessageType getMessageType() const { return messageType; }
    bool getIsShortWindow() const { return isShortWindow; }
    engine::Array* getFriendLst() const { return friendLst; }
    engine::Dictionary* getCheckedRows() const { return checkedRows; }
    engine::Array* getReceiverIds() const { return receiverIds; }
    engine::MenuItemToggle* getCheckAllToggle() const { return m_checkAll; }
    // How far the frame stands above the popup's centre.
    float getRaise() const { return m_raise; }

private:
    void releaseMembers();
    engine::TableView* table() const;
    void buildTable();
    void showLoading();

    engine::Array* friendLst = nullptr;          // owned
    engine::Dictionary* friendsById = nullptr;   // owned
    engine::Dictionary* facebookIdsByRow = nullptr;
    engine::Dictionary* iconSprites = nullptr;
    engine::Dictionary* checkedRows = nullptr;
    bool isTopRowBuilt = false;
    engine::Array* friendsInfoReply = nullptr;   // owned
    SendMessageLayerMessageType messageType = SendMessageLayerMessageTypeLife;
    engine::Array* receiverIds = nullptr;        // owned
    bool isShortWindow = false;
    float m_raise = 0;
    engine::MenuItemToggle* m_checkAll = nullptr;  // in the menu
};
