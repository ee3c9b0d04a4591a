#pragma once
// The stage detail popup the map opens on an open stage: the stage's number, kind and limit,
// the player's best record with its paws, the chosen cat, and three buttons (close, play, cat)
// whose presses go to the opener. Built while logged in to Facebook, a second panel below holds
// the friends' ranking for the stage, from which a friend can be sent a life.

#include <string>

#include "core/facebook/FriendLstPopup.h"

namespace engine {
class Array;
class HttpClient;
class HttpResponse;
class MenuItemToggle;
class Node;
class ScrollView;
}  // namespace engine
namespace tavishe {
class CCScoreInt;
}
class CCDictionaryNoCheat;
class VeskFacebookResponse;

class StageDetailLayer : public FriendLstPopup {
public:
    // Children of the popup and of its menu.
    enum { kStageFrameTag = 1, kFriendsPanelTag = 2, kLoadingTag = 3 };
    enum { kCloseTag = 0, kPlayTag = 1, kCatTag = 2 };
    // The icon of a ranking cell.
    static constexpr int kIconTag = 9999;

    StageDetailLayer() = default;
    ~StageDetailLayer() override;

    void onExit() override;
    engine::Rect boundingBox() override;
    void showFinished() override;
    void onGotFriendLst(engine::Array* friends) override;
    void onIconTextureCreated(const char* name, engine::Texture* texture, engine::Dictionary* friendRecord) override;

    using FriendLstPopup::init;
    bool init(unsigned int stageNo);
    // The cat picker's "9": the object is the new cat's id.
    void myVezuUpdated(engine::Object* catId);

    void heartButton(engine::Object* sender);
    engine::Node* createCellToScrollView(CCDictionaryNoCheat* row);
    void addIconToCell(engine::Node* icon, engine::Node* cell);
    void cbHttpRequest(engine::HttpClient* client, engine::HttpResponse* response);
    unsigned getScrollViewCellNum();
    void gotOneUserInfo(engine::Object* response);
    void fb_sendLifeFinished(VeskFacebookResponse* response);

    engine::ScrollView* rankingScrollView = nullptr;
    engine::Node* rankingContainer = nullptr;
    engine::MenuItemToggle* pressedHeartButton = nullptr;
    unsigned rankingCellCount = 0;
    engine::Node* myRankingCell = nullptr;
    tavishe::CCScoreInt* stageNumber = nullptr;      // owned
    engine::HttpResponse* rankingResponse = nullptr;  // owned
    engine::Array* friendList = nullptr;              // owned
    bool isFacebookLogIn = false;

private:
    void removeLoadingIndicator();
    void sendPresent(CCDictionaryNoCheat* row, const std::string& requestId);
};

// Whether a friend's heart may be tapped, by the row's "send_date", "server_time",
// "limit_minutes" and "del_flag".
bool isHeartAvailable(engine::Dictionary* row);
