/*
 * Lists the life presents, life requests and stage-unlock requests from friends, and answers the
 * ticked ones. Once the popup is shown, it fetches the friends, then the notifications, and makes
 * one dictionary per row, from which the table is built with every row ticked. Answering splits
 * the ticked rows: life requests go through Facebook first and then join the other answers, which
 * go to the game server in one request. A row's index in notificationRows is also its key in
 * checkedRows and iconSprites, so these three belong together.
 */
#include "social/ReceiveMessageLayer.h"

#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "core/VeskHttpClient.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "core/helpers/CommonHelpers.h"
#include "core/overlay/LoadingSprite.h"
#include "core/social/NotificationDetector.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/labels/LabelTTF.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "library/data/HttpResponseUtils.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "social/GameServerRequest.h"
#include "social/FriendRows.h"
#include "social/PopupParts.h"

using engine::Point;
using engine::Rect;
using engine::Size;
using tavishe::CCPScaleUtil;

namespace {

float ux(float v) { return CCPScaleUtil::xWithScale(v, true); }
float uy(float v) { return CCPScaleUtil::yWithScale(v, true); }

// These words pick a row's pictures and its way of being answered. They also go back to the server
// inside the answered rows, so changing one changes the request.
constexpr const char* kLifePresent = "life_present";
constexpr const char* kLifeRequest = "life_request";
constexpr const char* kStageUnlockRequest = "stage_unlock_request";

struct Kind {
    const char* type;
    const char* icon;
    const char* text;
};
const Kind kKinds[] = {
    {kLifePresent, "tuchi_icon2.png", "mongon101.png"},
    {kLifeRequest, "tuchi_icon3.png", "mongon100.png"},
    {kStageUnlockRequest, "tuchi_icon1.png", "mongon102.png"},
};

// Null for an unknown type; the row is then built with empty sprites in place of its pictures.
const Kind* kindOf(const std::string& type)
{
    for (const Kind& k : kKinds)
        if (type == k.type) return &k;
    return nullptr;
}

std::string textOf(engine::Object* value)
{
    auto* s = dynamic_cast<engine::String*>(value);
    return s ? s->str() : std::string();
}

// The callers count on a null field afterwards: executeSending tests lifeRequestRows right after
// its release, and releaseMembers can run twice.
template <class T>
void releaseField(T*& field)
{
    engine::safeRelease(field);
}

// The player's own Facebook id, never listed.
std::string ownFacebookId()
{
    // Empty until the player's Facebook record is there.
    return textOf(dictionaryFBMe ? dictionaryFBMe->objectForKey("id") : nullptr);
}

engine::Sprite* spriteOfFrame(engine::SpriteFrame* frame)
{
    // An empty sprite keeps the child and its tag in the cell, so a recycled cell can still be
    // given a frame.
    return frame ? engine::Sprite::createWithSpriteFrame(frame) : engine::Sprite::create();
}

}  // namespace

ReceiveMessageLayer::~ReceiveMessageLayer()
{
    releaseMembers();
}

// Runs at the end of the dismissal and again in the destructor, so it has to cope with fields
// already released.
void ReceiveMessageLayer::releaseMembers()
{
    releaseField(responseRows);
    releaseField(checkedRows);
    releaseField(friendLst);
    releaseField(iconSprites);
    releaseField(notificationRows);
    releaseField(friendsById);
    releaseField(lifeRequestRows);
}

bool ReceiveMessageLayer::init()
{
    if (!tavishe::SimplePopup::init()) return false;
    engine::Sprite* frame = addPopupFrame(this, "big_pop.png");
    if (frame) frame->setTag(kFrameTag);
    const Size size = getContentSize();
    // The loading sprite stays until the notifications have been read or the friend list turns out
    // empty.
    if (VeskFacebookAgent::getInstance()->isLogIn()) {
        if (LoadingSprite* loading = LoadingSprite::create()) {
            loading->setPosition(Point(size.width / 2, size.height / 2));
            loading->setTag(kLoadingTag);
            addChild(loading);
        }
    }
    tavishe::CCMenuItemElasticButton* close = tavishe::createCentredElasticButton(
        engine::Sprite::create("batu_btn.png"), this, engine::sel(&tavishe::SimplePopup::menu));
    tavishe::CCMenuItemElasticButton* ok = tavishe::createCentredElasticButton(
        engine::Sprite::create("ok_btn.png"), this, engine::sel(&tavishe::SimplePopup::menu));
    // Close, OK and check-all share this one menu, so the close button is made here and not by
    // addPopupCloseButton, which builds a menu of its own.
    engine::Array* items = engine::Array::create();
    if (close) {
        close->setTag(kCloseButtonTag);
        close->setPosition(Point(size.width - ux(10), size.height - uy(10)));
        items->addObject(close);
    }
    if (ok) {
        ok->setTag(kOkButtonTag);
        ok->setAnchorPoint(Point(0.5f, 0));
        ok->setPosition(Point(size.width / 2 + ux(10), uy(30)));
        items->addObject(ok);
    }
    // The toggle starts ticked, which fits the rows: cbHttpRequest ticks all of them when they
    // arrive.
    m_checkAll = friendrows::addCheckAll(this, items, engine::sel(&ReceiveMessageLayer::checkboxAll),
                                         Point(ux(60), uy(40)));
    addPopupMenu(this, items, -130);
    if (engine::Sprite* title = engine::Sprite::create("mongon103.png")) {
        title->setAnchorPoint(Point(0.5f, 1));
        title->setPosition(Point(size.width / 2, size.height - uy(50)));
        addChild(title);
    }
    return true;
}

void ReceiveMessageLayer::showFinished()
{
    tavishe::SimplePopup::showFinished();
    // Starts the chain that fills the popup: the friends, then the notifications, then the table.
    fbFriends(nullptr);
}

void ReceiveMessageLayer::dismissFinished()
{
    tavishe::SimplePopup::dismissFinished();
    // The lists go now and not only in the destructor, since a reply may still reach the dismissed
    // popup; fb_sendLifeFinished takes the missing lifeRequestRows as its sign to stop.
    releaseMembers();
}

// ---- friends and notifications ---------------------------------------------------------------

void ReceiveMessageLayer::onGotFriendLst(engine::Array* friends)
{
    // Without friends no notifications are asked for, and the popup stays without a table.
    if (!friends || friends->count() == 0) {
        removeChildByTag(kLoadingTag);
        return;
    }
    releaseField(friendLst);
    friendLst = friends;
    // The list belongs to the caller, so the popup takes a reference of its own, which
    // releaseMembers gives back.
    friendLst->retain();
    releaseField(friendsById);
    friendsById = friendrows::indexFriendsById(friends);
    // Sent only now that friendsById is ready, because readNotifications filters the reply with
    // it.
    VeskHttpClient::getInstance()->send(createGameServerRequest(
        "get_notification.php", udidBody(), this, engine::sel(&ReceiveMessageLayer::cbHttpRequest)));
}

int64_t ReceiveMessageLayer::requestTypeReading(engine::Object* value)
{
    // Anything but a number or a text reads as 0, which readNotifications does not take for a life
    // request.
    if (!value || !(isNumberObject(value) || dynamic_cast<engine::String*>(value))) return 0;
    return truncNonNegative(numericReading(value));
}

void ReceiveMessageLayer::readNotifications(const std::string& body)
{
    releaseField(notificationRows);
    // Made before the early return below, so cbHttpRequest can count the rows even after an empty
    // or unreadable reply.
    notificationRows = new engine::Array();
    engine::Object* parsed = body.empty() ? nullptr : tavishe2::CCJson::JSONObjectWithString(body);
    // The reply is an array whose first element holds the lists "present" and "request".
    auto* rows = dynamic_cast<engine::Array*>(parsed);
    auto* root = dynamic_cast<CCDictionaryNoCheat*>(rows && rows->count() ? rows->objectAtIndex(0) : nullptr);
    if (!root || root->count() == 0) return;

    const std::string own = ownFacebookId();
    const auto listedFriend = [&](engine::Dictionary* entry) {
        auto* id = engine::objectForKeyAs<engine::String>(entry, "facebook_id");
        if (!id) return false;
        // The own id is refused before the test mode is looked at, so the player is not listed
        // even there; the test mode lets through only people who are not in the friend list.
        if (id->str() == own) return false;
        if (debug_fbTestMode) return true;
        return friendsById && friendsById->objectForKey(id->str()) != nullptr;
    };
    // Takes over just the fields that the table and the answer need, because the whole row is sent
    // back later. It may be called only for an entry that passed listedFriend, which made sure of
    // the "facebook_id".
    const auto makeRow = [](engine::Dictionary* entry, const char* type) {
        CCDictionaryNoCheat* row = CCDictionaryNoCheat::create();
        row->setObject(entry->objectForKey("facebook_id"), "facebook_id");
        row->setObject(engine::String::create(type), "notification_type");
        if (engine::Object* cat = entry->objectForKey("my_vezu")) row->setObject(cat, "my_vezu");
        auto* testName = engine::objectForKeyAs<engine::String>(entry, "test_facebook_name");
        row->setObject(testName ? static_cast<engine::Object*>(testName) : engine::String::create(""),
                       "test_facebook_name");
        return row;
    };
    // Presents are added before requests, so they stand at the top of the table.
    if (auto* presents = engine::objectForKeyAs<engine::Array>(root, "present"))
        for (engine::Object* o : *presents) {
            auto* entry = dynamic_cast<engine::Dictionary*>(o);
            if (entry && listedFriend(entry)) notificationRows->addObject(makeRow(entry, kLifePresent));
        }
    if (auto* requests = engine::objectForKeyAs<engine::Array>(root, "request"))
        for (engine::Object* o : *requests) {
            auto* entry = dynamic_cast<engine::Dictionary*>(o);
            if (!entry || !listedFriend(entry)) continue;
            // Only type 1 is a life request; any other number, or none, makes the row a
            // stage-unlock request.
            const bool life = requestTypeReading(entry->objectForKey("request_type")) == 1;
            CCDictionaryNoCheat* row = makeRow(entry, life ? kLifeRequest : kStageUnlockRequest);
            // Not used by the table; it travels back to the server with the answered row.
            if (auto* extra = engine::objectForKeyAs<engine::String>(entry, "extra")) row->setObject(extra, "extra");
            notificationRows->addObject(row);
        }
}

void ReceiveMessageLayer::cbHttpRequest(engine::HttpClient*, engine::HttpResponse* response)
{
    std::string tag;
    // Past this point the popup is in the running scene and the reply is not an error.
    if (!acceptGameServerReply(this, response, tag)) return;
    if (tag == "get_notification") {
        // The old table goes before its rows are replaced, so it cannot ask for an index the new
        // list lacks.
        removeChildByTag(kTableTag);
        readNotifications(tavishe::getResponseDataString(response));
        const unsigned count = notificationRows->count();
        // The total badge is the sum of two parts; only the notification part is renewed here.
        sceneBadgeNumber_notification = static_cast<int>(count);
        sceneBadgeNumber = sceneBadgeNumber_notification + sceneBadgeNumber_information;
        if (count > 0) {
            // Pictures and ticks are keyed by row index, so those of an earlier list would land on
            // the wrong rows.
            releaseField(iconSprites);
            iconSprites = new engine::Dictionary();
            releaseField(checkedRows);
            checkedRows = new engine::Dictionary();
            // The value is stored as a Bool because sendResponseToFriendRequest reads it as one.
            // Three rows give the keys 0, 1 and 2.
            for (unsigned i = 0; i < count; ++i) checkedRows->setObject(engine::Bool::create(true), static_cast<int>(i));
            // Comes after the ticks are set, since building the table reads them for each cell.
            buildTable();
        }
        removeChildByTag(kLoadingTag);
    } else if (tag == "send_response") {
        // responseRows holds the same objects as notificationRows, so the answered rows are
        // removed by identity and the others stay listed.
        if (notificationRows && responseRows)
            for (engine::Object* row : *responseRows) notificationRows->removeObject(row);
        // The number of rows has changed, so the table must count and build them anew.
        if (engine::TableView* t = table()) t->reloadData();
        // Lives counted while sorting are credited only now; after an error reply this point is
        // not reached and the player gets none.
        if (presentLivesTaken > 0) {
            updateLifeNum(presentLivesTaken, false);
            if (engine::HttpRequest* saved = getSavedHttpRequestForTag("update_user_info")) {
                enqueueHttpRequest(saved);
                // The request was handed over with a reference, which is given up once the queue
                // has been given it.
                saved->release();
            }
        }
        engine::NotificationCenter::getInstance()->postNotification(notificationName_dismissLoadingSprite, nullptr);
        sceneBadgeNumber_notification = 0;
        sceneBadgeNumber = sceneBadgeNumber_information;
        if (notificationDetector) notificationDetector->execute();
    }
}

// ---- the rows table --------------------------------------------------------------------------

engine::TableView* ReceiveMessageLayer::table() const
{
    // Null until notifications have arrived, and also when there were none, so the callers have to
    // check.
    return dynamic_cast<engine::TableView*>(getChildByTag(kTableTag));
}

void ReceiveMessageLayer::buildTable()
{
    const Size size = getContentSize();
    engine::TableView* view = engine::TableView::create(this, Size(0.9f * size.width, 0.65f * size.height));
    view->setDirection(engine::ScrollViewDirection::kVertical);
    view->setVerticalFillOrder(engine::TableViewFillOrder::kTopDown);
    view->setDelegate(this);
    view->ignoreAnchorPointForPosition(false);
    view->setAnchorPoint(Point(0.5f, 1));
    view->setPosition(Point(size.width / 2, size.height - uy(115)));
    // The touch order goes inwards: with the popup at p, the table has p - 1 and the check box
    // menus p - 2. Otherwise the popup or the table would take a tap before the check box.
    view->setTouchPriority(getTouchPriority() - 1);
    view->setTag(kTableTag);
    addChild(view);
    // Comes last, because the cells read the view's size and touch priority while they are built.
    view->reloadData();
}

Size ReceiveMessageLayer::cellSizeForTable(engine::TableView* t)
{
    return Size(t->getViewSize().width, 1.1f * iconSizeHeight);
}

unsigned ReceiveMessageLayer::numberOfCellsInTableView(engine::TableView*)
{
    // The rows are gone after the dismissal; the table is then told that it is empty.
    return notificationRows ? notificationRows->count() : 0;
}

engine::TableViewCell* ReceiveMessageLayer::tableCellAtIndex(engine::TableView* t, unsigned idx)
{
    // Turns true when row 0 is first built and stays so. Until then no pictures are asked for; a
    // row built earlier asks when it is built again.
    if (!isTopRowBuilt) isTopRowBuilt = idx == 0;
    auto* row = dynamic_cast<engine::Dictionary*>(notificationRows ? notificationRows->objectAtIndex(idx) : nullptr);
    const std::string facebookId = textOf(lookupValue(row, "facebook_id"));
    const Kind* kind = kindOf(textOf(lookupValue(row, "notification_type")));
    const std::string catId = textOf(lookupValue(row, "my_vezu"));
    engine::SpriteFrame* iconFrame = kind ? spriteFrameForFile(kind->icon) : nullptr;
    engine::SpriteFrame* textFrame = kind ? spriteFrameForFile(kind->text) : nullptr;

    auto* person = dynamic_cast<engine::Dictionary*>(friendsById ? friendsById->objectForKey(facebookId) : nullptr);
    std::string name = friendrows::firstName(person);
    // The name sent for testing replaces only the placeholder, not a real first name.
    if (debug_fbTestMode && name == "???") name = textOf(lookupValue(row, "test_facebook_name"));

    engine::SpriteFrame* catFrame = nullptr;
    engine::Node* picture = nullptr;
    // The flag decides for the whole table between the friend's cat and the friend's Facebook
    // picture; the unused one stays null.
    if (isFriendIconIsMyVezu) {
        catFrame = friendrows::catFrameFor(catId);
    } else {
        // A picture that arrived earlier is used again, so scrolling back does not load it a
        // second time.
        picture = iconSprites ? dynamic_cast<engine::Node*>(iconSprites->objectForKey(static_cast<int>(idx))) : nullptr;
        if (!picture && isTopRowBuilt) friendrows::requestPicture(this, idx, person);
    }

    const Size size = cellSizeForTable(t);
    const float w = size.width;
    const float h = size.height;
    engine::TableViewCell* cell = t->dequeueCell();
    // A recycled cell already has all its children, so only their contents change; position and
    // tags were set when it was built.
    if (cell) {
        friendrows::refill(cell, name, catFrame);
        if (auto* text = dynamic_cast<engine::Sprite*>(cell->getChildByTag(kTextImageTag)); text && textFrame)
            text->setDisplayFrame(textFrame);
        if (auto* icon = dynamic_cast<engine::Sprite*>(cell->getChildByTag(kKindIconTag)); icon && iconFrame)
            icon->setDisplayFrame(iconFrame);
    } else {
        cell = engine::TableViewCell::create();
        friendrows::addSeparator(cell, w, h);
        friendrows::addName(cell, name, h);
        // addName must have run before this, because the text picture is placed from the label's
        // box, just under the name.
        engine::Node* label = cell->getChildByTag(kNameTag);
        engine::Sprite* text = spriteOfFrame(textFrame);
        text->setTag(kTextImageTag);
        text->setAnchorPoint(Point(0, 1));
        text->setPosition(Point(label->boundingBox().getMinX() - ux(5), label->boundingBox().getMinY() - uy(5)));
        cell->addChild(text);
        engine::Sprite* icon = spriteOfFrame(iconFrame);
        icon->setTag(kKindIconTag);
        icon->setPosition(Point(0.9f * w, 0.65f * h));
        cell->addChild(icon);
        friendrows::addCheckBox(cell, h, this, engine::sel(&ReceiveMessageLayer::checkbox));
        friendrows::addCatIcon(cell, catFrame, w, h);
    }
    // A key in checkedRows is enough to tick the box, as cleared rows are removed from it.
    friendrows::finish(cell, idx, checkedRows && checkedRows->objectForKey(static_cast<int>(idx)), catFrame, h);
    // Has to follow finish, which clears away the former row's picture; with no picture yet, the
    // call does nothing.
    if (!isFriendIconIsMyVezu) addIconToCell(cell, picture);
    // One step before the table, so a tap on the box reaches it and is not taken as the start of a
    // scroll.
    if (auto* menu = dynamic_cast<engine::Layer*>(cell->getChildByTag(kCellMenuTag)))
        menu->setTouchPriority(t->getTouchPriority() - 1);
    return cell;
}

// ---- ticking ---------------------------------------------------------------------------------

void ReceiveMessageLayer::checkboxAll(engine::Object* sender)
{
    engine::devLog("ReceiveMessageLayer::checkboxAll");
    // The count comes from the rows and not from the cells, so rows scrolled out of view are
    // ticked or cleared too.
    friendrows::recordTickAll(checkedRows, table(), dynamic_cast<engine::MenuItemToggle*>(sender),
                              notificationRows ? notificationRows->count() : 0);
}

void ReceiveMessageLayer::checkbox(engine::Object* sender)
{
    engine::devLog("ReceiveMessageLayer::checkbox");
    friendrows::recordTick(checkedRows, dynamic_cast<engine::MenuItemToggle*>(sender));
}

// ---- friend pictures -------------------------------------------------------------------------

void ReceiveMessageLayer::onIconTextureCreated(const char* tag, engine::Texture* texture, engine::Dictionary*)
{
    friendrows::pictureArrived(iconSprites, table(), tag, texture);
}

void ReceiveMessageLayer::addIconToCell(engine::Node* cell, engine::Node* icon)
{
    friendrows::attachIcon(cell, icon);
}

// ---- answering -------------------------------------------------------------------------------

void ReceiveMessageLayer::sendResponseToFriendRequest()
{
    // Nothing is sent unless the table is up and at least one row is ticked.
    if (!notificationRows || notificationRows->count() == 0 || !checkedRows || checkedRows->count() == 0 || !table())
        return;
    releaseField(responseRows);
    responseRows = new engine::Array();
    // Starts from the stored lives and counts up with each present taken, so that the limit holds
    // across the whole batch.
    int64_t lives = userInfo ? static_cast<int64_t>(numericReading(lookupValue(userInfo, "life_num"))) : 0;
    // The walk follows the order of the ticks, which decides which presents are taken when lives
    // run out of room.
    for (const engine::Dictionary::Entry& entry : *checkedRows) {
        auto* ticked = dynamic_cast<engine::Bool*>(entry.value);
        if (!ticked || !ticked->getValue() || entry.intKey < 0) continue;
        auto* row = dynamic_cast<engine::Dictionary*>(notificationRows->objectAtIndex(static_cast<unsigned>(entry.intKey)));
        if (!row) continue;
        const std::string type = textOf(lookupValue(row, "notification_type"));
        if (type == kLifePresent) {
            // With lifeMax 5, 3 lives and three ticked presents, two are taken and lives reaches
            // 5; the third is not answered and stays in the list.
            if (lives < lifeMax) {
                responseRows->addObject(row);
                ++lives;
                // Kept in a field for cbHttpRequest, which credits the lives when the server has
                // replied.
                ++presentLivesTaken;
            }
        } else if (type == kLifeRequest) {
            // Held apart from the other answers, because these friends must first be sent a life
            // through Facebook.
            if (!lifeRequestRows) lifeRequestRows = new engine::Array();
            lifeRequestRows->addObject(row);
        } else if (type == kStageUnlockRequest) {
            responseRows->addObject(row);
        }
    }
    executeSending();
}

void ReceiveMessageLayer::executeSending()
{
    engine::NotificationCenter* nc = engine::NotificationCenter::getInstance();
    // The first pass stops here and waits for Facebook. fb_sendLifeFinished empties this list and
    // calls the method again, and only then are the answers sent.
    if (lifeRequestRows && lifeRequestRows->count() > 0) {
        // All receivers go into one request as a comma-separated list, for example "12,34" for two
        // rows.
        std::string receivers;
        for (unsigned i = 0; i < lifeRequestRows->count(); ++i) {
            if (i) receivers += ",";
            receivers += textOf(lookupValue(dynamic_cast<engine::Dictionary*>(lifeRequestRows->objectAtIndex(i)),
                                            "facebook_id"));
        }
        VeskFacebookAgent::getInstance()->sendRequest(VeskFacebookSendRequest::create(
            "ライフをプレゼント", "ライフ", receivers.c_str(), this, veskfb_selector(&ReceiveMessageLayer::fb_sendLifeFinished)));
        nc->postNotification(notificationName_showLoadingSprite, nullptr);
        return;
    }
    // With no answers, as when only life requests were ticked and the player cancelled, no request
    // goes out.
    if (responseRows && responseRows->count() > 0) {
        engine::Dictionary* body = engine::Dictionary::create();
        body->setObject(engine::String::create(engine::UserDefault::getInstance()->getStringForKey("udid", "")), "udid");
        // The rows are sent whole, with all that makeRow and fb_sendLifeFinished put into them.
        body->setObject(responseRows, "response");
        VeskHttpClient::getInstance()->send(
            createGameServerRequest("send_response.php", "json=" + tavishe2::CCJson::outputJsonFromDictionary(body), this,
                                    engine::sel(&ReceiveMessageLayer::cbHttpRequest)));
        // Taken down by the "send_response" branch of cbHttpRequest.
        nc->postNotification(notificationName_showLoadingSprite, nullptr);
    }
}

void ReceiveMessageLayer::fb_sendLifeFinished(VeskFacebookResponse* response)
{
    // The rows went with the popup's dismissal: nothing is left to answer.
    if (!response || !lifeRequestRows) return;
    // After a cancel the life requests are not answered and stay in the list, while the other
    // ticked rows are still sent.
    if (response->getResultCode() == VeskFacebookAgent_UserActionResultCode_SendRequestCancelled) {
        engine::NotificationCenter::getInstance()->postNotification(notificationName_dismissLoadingSprite_Soon, nullptr);
    } else {
        if (!responseRows) responseRows = new engine::Array();
        for (engine::Object* o : *lifeRequestRows) {
            // makeRow builds each row as this type, so the cast holds for the rows collected from
            // the list.
            auto* row = dynamic_cast<CCDictionaryNoCheat*>(o);
            if (row && response->getResultCode() == VeskFacebookAgent_UserActionResultCode_SendRequestSucceed)
                row->setObject(engine::String::create(response->getResultData()), "facebook_game_request_id");
            responseRows->addObject(o);
        }
    }
    // Must come before the next call, or executeSending would find the list again and send the
    // same Facebook request once more.
    releaseField(lifeRequestRows);
    executeSending();
}
