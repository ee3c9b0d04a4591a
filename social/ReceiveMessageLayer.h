#pragma once
// The inbox: the presents and requests the player's Facebook friends sent, one ticked row each.
// Once the friends are known it asks the server for the notifications and keeps those from
// listed friends; OK takes the ticked presents up to the lives cap, answers the ticked life
// requests with one Facebook game request and reports every answered row to the server.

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

class ReceiveMessageLayer : public FriendLstPopup,
                            public engine::TableViewDataSource,
                            public engine::TableViewDelegate {
public:
    static constexpr int kFrameTag = 1;
    static constexpr int kLoadingTag = 2;
    static constexpr int kTableTag = 2222;
    static constexpr int kCloseButtonTag = 0;
    static constexpr int kOkButtonTag = 1;
    static constexpr int kNameTag = 123;
    static constexpr int kTextImageTag = 121;
    static constexpr int kKindIconTag = 120;
    static constexpr int kCellMenuTag = 3333;
    static constexpr int kCatIconTag = 124;
    static constexpr int kFriendPictureTag = 111;
    static constexpr unsigned kFriendsLimit = 50;

    ReceiveMessageLayer() = default;
    ~ReceiveMessageLayer() override;

    bool init() override;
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

    void checkboxAll(engine::Object* sender);
    void checkbox(engine::Object* sender);
    void addIconToCell(engine::Node* cell, engine::Node* icon);

    void cbHttpRequest(engine::HttpClient* client, engine::HttpResponse* response);
    // OK: answers the ticked rows.
    void sendResponseToFriendRequest();
    void executeSending();
    void fb_sendLifeFinished(VeskFacebookResponse* response);

    // What a "request_type" reads as: a number or a numeric text, the fraction dropped, negative
    // or unreadable 0.
    static int64_t requestTypeReading(engine::Object* value);

    engine::Array* getNotificationRows() const { return notificationRows; }
    engine::Dictionary* getCheckedRows() const { return checkedRows; }
    engine::Array* getResponseRows() const { return responseRows; }
    engine::Array* getLifeRequestRows() const { return lifeRequestRows; }
    engine::Dictionary* getIconSprites() const { return iconSprites; }
    int getPresentLivesTaken() const { return presentLivesTaken; }
    engine::MenuItemToggle* getCheckAllToggle() const { return m_checkAll; }

private:
    void releaseMembers();
    void readNotifications(const std::string& body);
    void buildTable();
    engine::TableView* table() const;

    engine::Array* friendLst = nullptr;            // owned
    engine::Dictionary* friendsById = nullptr;     // owned; id -> friend record
    engine::Dictionary* iconSprites = nullptr;     // owned; row -> icon
    engine::Dictionary* checkedRows = nullptr;     // owned; row -> true, in set order
    bool isTopRowBuilt = false;
    engine::Array* notificationRows = nullptr;     // owned
    engine::Array* responseRows = nullptr;         // owned
    engine::Array* lifeRequestRows = nullptr;      // owned
    int presentLivesTaken = 0;
    engine::MenuItemToggle* m_checkAll = nullptr;  // in the menu
};
