#pragma once
// Fixture of the friend lists: the map stand-in, which opens the inbox and the ask-friends popup
// the way the world map's main menu and life counter do and handles their buttons as the map
// does; the scriptable Facebook stand-in logged in as "1000" with four friends; the local
// server seeded with those players.

#include <string>
#include <vector>

#include "SocialTest.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "core/helpers/CommonHelpers.h"
#include "core/overlay/NotificationNode.h"
#include "engine/actions/ActionEase.h"
#include "core/social/NotificationDetector.h"
#include "engine/director/Director.h"
#include "library/util/Utils.h"
#include "platform/desktop/FacebookStandIn.h"
#include "core/facebook/FacebookScene.h"
#include "social/ReceiveMessageLayer.h"
#include "social/SendMessageLayer.h"

namespace socialtest {

// What the world map does with the friend-list popups it opens (main menu item 0, the life
// counter, the stage-lock popup); the Facebook popups go to the scene base as on the map.
class MapStandIn : public FacebookScene {
public:
    static MapStandIn* create() { return engine::createAutoreleased<MapStandIn>(&MapStandIn::init); }

    ReceiveMessageLayer* openInbox()
    {
        auto* popup = new ReceiveMessageLayer();
        popup->init();
        place(popup);
        return popup;
    }
    SendMessageLayer* openAskFriends(SendMessageLayerMessageType kind)
    {
        auto* popup = new SendMessageLayer();
        popup->init(kind);
        place(popup);
        return popup;
    }

    void onSimplePopupMenuTouched(tavishe::SimplePopup* popup, engine::MenuItem* item) override
    {
        // A press without an item becomes tag -1, which matches no branch of the two friend lists.
        const int tag = item ? item->getTag() : -1;
        if (auto* inbox = dynamic_cast<ReceiveMessageLayer*>(popup)) {
            if (tag == 0) onSimplePopupKeyBackClicked(popup);
            if (tag == 1) {
                onSimplePopupKeyBackClicked(popup);
                inbox->sendResponseToFriendRequest();
                onSimplePopupKeyBackClicked(popup);
            }
            return;
        }
        if (auto* ask = dynamic_cast<SendMessageLayer*>(popup)) {
            if (tag == 0) onSimplePopupKeyBackClicked(popup);
            if (tag == 1) {
                // Sending comes before the dismissal, since the popup gives up its receiver list
                // when the dismissal finishes.
                ask->sendMessageToServer();
                onSimplePopupKeyBackClicked(popup);
            }
            if (tag == 2 || tag == 3) {
                if (VeskFacebookAgent::getInstance()->isLogIn()) {
                    tag == 2 ? fbAppInvite(nullptr) : fbSendRequestToAppUser(nullptr);
                } else {
                    // Logged out, the press only starts the login; the flag keeps the choice until
                    // onSimplePopupDismissFinished, where tag 2 ends in fbAppInvite and tag 3 in
                    // fbSendRequestToAppUser.
                    fbLogin(nullptr);
                    (tag == 2 ? pendingInvite : pendingRequest) = true;
                }
            }
            return;
        }
        FacebookScene::onSimplePopupMenuTouched(popup, item);
    }
    void onSimplePopupShow(tavishe::SimplePopup* popup, float duration) override
    {
        if (!isFriendList(popup)) FacebookScene::onSimplePopupShow(popup, duration);
    }
    void onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup) override
    {
        if (!isFriendList(popup)) return FacebookScene::onSimplePopupKeyBackClicked(popup);
        if (isRootPopup(popup)) popup->dismiss(createPopupDismissActionMB(popup), true);
    }
    void onSimplePopupDismissFinished(tavishe::SimplePopup* popup) override
    {
        if (!isFriendList(popup)) FacebookScene::onSimplePopupDismissFinished(popup);
        else popup->removeFromParent();
        // Both flags are copied and cleared at each dismissal, even without a login, so an
        // abandoned choice can't fire after a later popup. Clearing before the calls also keeps a
        // flag that is set during them.
        const bool invite = pendingInvite, request = pendingRequest;
        pendingInvite = pendingRequest = false;
        if (VeskFacebookAgent::getInstance()->isLogIn()) {
            if (invite) fbAppInvite(nullptr);
            if (request) fbSendRequestToAppUser(nullptr);
        }
    }

    bool pendingInvite = false;
    bool pendingRequest = false;

private:
    static bool isFriendList(tavishe::SimplePopup* popup)
    {
        return dynamic_cast<ReceiveMessageLayer*>(popup) || dynamic_cast<SendMessageLayer*>(popup);
    }
    void place(tavishe::SimplePopup* popup)
    {
        popup->ignoreAnchorPointForPosition(false);
        popup->setAnchorPoint(engine::Point(0.5f, 0.5f));
        popup->setDelegate(this);
        addChild(popup, 1);
        // The creation left one reference and addChild took its own; dropping the first leaves the
        // scene as owner, so a caller that needs the popup past its removal must retain it.
        popup->release();
        const engine::Size win = engine::Director::getInstance()->getWinSize();
        // With the anchor in the middle, a centre at minus the full height hides the popup below
        // the window: at height 1000, unscaled, its top edge lies at -500.
        popup->setPosition(engine::Point(win.width / 2, -popup->getContentSize().height));
        popup->show(createPopupShowActionBM(popup), true);
    }
};

template <class Base>
class FriendListFixture : public SocialFixture<Base> {
protected:
    using SocialFixture<Base>::seedPlayer;
    void SetUp() override
    {
        SocialFixture<Base>::SetUp();
        NotificationNode::installIntoDirector();
        fb().setLoggedIn(true);
        fb().setMe({"1000", "じぶん", "Self"});
        fb().setFriends({{"1001", "たろう", "Sato"}, {"1002", "はなこ", "Suzuki"}, {"1003", "けん", "Ito"},
                         {"1004", "ゆき", "Kato"}});
        auto* me = CCDictionaryNoCheat::create();
        me->setObject(engine::String::create("1000"), "id");
        // The global holds its own reference, which TearDown releases.
        me->retain();
        engine::safeRelease(dictionaryFBMe);
        dictionaryFBMe = me;
        if (!notificationDetector) notificationDetector = new NotificationDetector();
        engine::Scene* scene = engine::Scene::create();
        map = MapStandIn::create();
        scene->addChild(map);
        Base::director()->runWithScene(scene);
        Base::step();
        players["1000"] = seedPlayer(R"({"facebook_id":"1000","life_num":4,"my_vezu":"mike"})");
        const char* cats[] = {"syam", "mike", "kuro", "tya", "debu"};
        // Ids 1001 to 1005 get the cats in array order, so 1002 has "mike". 1005 is a server
        // player but not one of the four Facebook friends set above.
        for (int i = 1; i <= 5; ++i) {
            const std::string id = std::to_string(1000 + i);
            players[id] = seedPlayer(R"({"facebook_id":")" + id + R"(","my_vezu":")" + cats[i - 1] + R"("})");
        }
    }
    void TearDown() override
    {
        VeskFacebookAgent::purgeInstance();
        engine::safeRelease(dictionaryFBMe);
        SocialFixture<Base>::TearDown();
    }
    static platform::desktop::FacebookStandIn& fb() { return SocialFixture<Base>::java().facebook(); }

    void seedPresent(const std::string& from, const std::string& to = "1000")
    {
        // Looking up an unknown id in players inserts an empty udid, so both ids must have been
        // seeded first.
        this->adminPost("seed_present", R"({"from_udid":")" + players[from] + R"(","to_udid":")" + players[to] + R"("})");
    }
    void seedRequest(const std::string& from, int type, int extra = 0, const std::string& to = "1000")
    {
        std::string body = R"({"from_udid":")" + players[from] + R"(","to_udid":")" + players[to] +
                           R"(","request_type":)" + std::to_string(type);
        // Zero means no extra and leaves the key out; type 2 with extra 37 ends in
        // "request_type":2,"extra":37}.
        if (extra) body += R"(,"extra":)" + std::to_string(extra);
        this->adminPost("seed_request", body + "}");
    }

    MapStandIn* map = nullptr;
    std::map<std::string, std::string> players;  // Facebook id -> udid
};

}  // namespace socialtest
