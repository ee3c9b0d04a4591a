/*
 * Lets the player tick Facebook friends and ask them for lives or for a stage, depending on
 * messageType. A friend list handed to onGotFriendLst is sent to the game server, and
 * cbHttpRequest turns the reply into the table's rows, replacing friendLst with them. From then on
 * the row number is the shared key of friendLst, facebookIdsByRow, checkedRows and iconSprites, so
 * these have to be rebuilt together. OK collects the ticked ids into one Facebook request, and
 * fb_requestLifeFinished reports its outcome to the game server while the receivers are still
 * held. Dismissal releases all this state, so anything that needs it must run before.
 */
#include "social/SendMessageLayer.h"

#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "core/VeskHttpClient.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "core/overlay/LoadingSprite.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/sprites/Sprite.h"
#include "library/data/HttpResponseUtils.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "social/FriendRows.h"
#include "social/GameServerRequest.h"
#include "social/PopupParts.h"

using engine::Point;
using engine::Rect;
using engine::Size;
using tavishe::CCPScaleUtil;

namespace {

float ux(float v) { return CCPScaleUtil::xWithScale(v, true); }
float uy(float v) { return CCPScaleUtil::yWithScale(v, true); }

// Anything but a string, null included, reads as empty text, so an id that arrives as a JSON
// number does not match here.
std::string textOf(engine::Object* value)
{
    auto* s = dynamic_cast<engine::String*>(value);
    return s ? s->str() : std::string();
}

// 0 stands for no stage selected yet.
int selectedStage()
{
    return lastSelectedStageTag ? lastSelectedStageTag->getValue() : 0;
}

// Every button made here shares one callback, so the tag is what tells them apart in decideButton.
// The result can be null, and the callers then leave that button out.
tavishe::CCMenuItemElasticButton* popupButton(SendMessageLayer* popup, const char* file, int tag)
{
    tavishe::CCMenuItemElasticButton* item = tavishe::createCentredElasticButton(
        engine::Sprite::create(file), popup, engine::sel(&tavishe::SimplePopup::menu));
    if (item) item->setTag(tag);
    return item;
}

}  // namespace

SendMessageLayer::~SendMessageLayer()
{
    releaseMembers();
}

// Runs on dismissal and again from the destructor, so it relies on safeRelease leaving each
// pointer null. Late callbacks test for those nulls too. m_checkAll is not released here because
// the menu holds it.
void SendMessageLayer::releaseMembers()
{
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
    engine::safeRelease(facebookIdsByRow);
    engine::safeRelease(checkedRows);
    engine::safeRelease(friendLst);
    engine::safeRelease(iconSprites);
    engine::safeRelease(friendsById);
    engine::safeRelease(friendsInfoReply);
    engine::safeRelease(receiverIds);
}

bool SendMessageLayer::init(SendMessageLayerMessageType kind)
{
    if (!tavishe::SimplePopup::init()) return false;
    messageType = kind;
    const float windowHeight = engine::Director::getInstance()->getWinSize().height;
    // Three window heights are told apart. If yWithScale returned its argument, a window of 960 or
    // less would be short, with the smaller frame and a raise of 65; one of 1000 would keep the
    // big frame but shrink to 0.95 with a raise of 35; one of 1100 would stay full size with a
    // raise of 45.
    isShortWindow = CCPScaleUtil::yWithScale(960, true) >= windowHeight;
    m_raise = uy(isShortWindow ? 65 : 45);
    if (windowHeight > CCPScaleUtil::yWithScale(960, true) && windowHeight <= CCPScaleUtil::yWithScale(1024, true)) {
        setScale(0.95f);
        m_raise -= uy(10);
    }
    engine::Sprite* frame = addPopupFrame(this, isShortWindow ? "stage_pop.png" : "big_pop.png");
    const Size size = getContentSize();
    if (frame) {
        frame->setTag(kFrameTag);
        frame->setPosition(Point(size.width / 2, size.height / 2 + m_raise));
    }
    // The close and OK buttons, the lower panel and the title are all placed from this box, so
    // without a frame picture the popup's own area, raised by the same amount, takes its place.
    const Rect f = frame ? frame->boundingBox() : Rect(Point(0, m_raise), size);

    engine::Node* panel = engine::Sprite::create("fb_btn_pop.png");
    if (!panel) panel = engine::Node::create();
    panel->setAnchorPoint(Point(0.5f, 1));
    panel->setPosition(Point(f.getMidX(), f.getMinY() - uy(10)));
    addChild(panel);
    const Rect p = panel->boundingBox();
    // Comes after the frame is tagged and moved, because showLoading finds the frame by its tag
    // and centres on its box. While logged out there is no spinner; fbStatusChanged shows it after
    // the log-in.
    if (VeskFacebookAgent::getInstance()->isLogIn()) showLoading();

    engine::Array* items = engine::Array::create();
    if (auto* close = popupButton(this, "batu_btn.png", kCloseButtonTag)) {
        close->setPosition(Point(f.getMaxX() - ux(10), f.getMaxY() - uy(10)));
        items->addObject(close);
    }
    if (auto* ok = popupButton(this, "ok_btn.png", kOkButtonTag)) {
        ok->setAnchorPoint(Point(0.5f, 0));
        ok->setPosition(Point(f.getMidX() + ux(10), f.getMinY() + uy(30)));
        items->addObject(ok);
    }
    // x is a fraction of the panel's width: on a panel 400 wide starting at 100, the button
    // centres fall at 208 and 392.
    const struct {
        const char* file;
        int tag;
        float x;
    } panelButtons[] = {{"fb_tomodachisyotai_btn.png", kInviteButtonTag, 0.27f},
                        {"fb_tomodachionegaii_btn.png", kAskAppUsersButtonTag, 0.73f}};
    for (const auto& b : panelButtons)
        if (auto* item = popupButton(this, b.file, b.tag)) {
            item->setAnchorPoint(Point(0.5f, 0));
            item->setPosition(Point(p.getMinX() + b.x * p.size.width, p.getMinY() + 0.25f * p.size.height + uy(5)));
            items->addObject(item);
        }
    m_checkAll = friendrows::addCheckAll(this, items, engine::sel(&SendMessageLayer::checkboxAll),
                                         Point(ux(60), uy(40) + m_raise));
    addPopupMenu(this, items, -130);
    if (engine::Sprite* title =
            engine::Sprite::create(kind == SendMessageLayerMessageTypeStage ? "mongon96.png" : "mongon97.png")) {
        title->setAnchorPoint(Point(0.5f, 1));
        title->setPosition(Point(f.getMidX(), f.getMaxY() - uy(50)));
        addChild(title);
    }
    return true;
}

// Removes an earlier spinner first, since init and fbStatusChanged can both call this and a single
// removeChildByTag later has to clear it.
void SendMessageLayer::showLoading()
{
    removeChildByTag(kLoadingTag);
    LoadingSprite* loading = LoadingSprite::create();
    if (!loading) return;
    engine::Node* frame = getChildByTag(kFrameTag);
    const Rect f = frame ? frame->boundingBox() : Rect(Point(), getContentSize());
    loading->setPosition(Point(f.getMidX(), f.getMidY()));
    loading->setTag(kLoadingTag);
    addChild(loading);
}

// Observing starts before the friends are asked for, so a log-in that completes in the meantime is
// noticed and starts a new fetch.
void SendMessageLayer::showFinished()
{
    tavishe::SimplePopup::showFinished();
    engine::NotificationCenter::getInstance()->addObserver(this, engine::sel(&SendMessageLayer::fbStatusChanged),
                                                           notificationName_fbStatusChanged);
    fbFriends(nullptr);
}

// Releasing here and not just in the destructor also ends the observing, so a log-in after the
// dismissal no longer starts a fetch for this popup.
void SendMessageLayer::dismissFinished()
{
    tavishe::SimplePopup::dismissFinished();
    releaseMembers();
}

// A log-out changes nothing in the popup. A log-in fetches the friends again, and the reply
// rebuilds the rows with fresh ticks.
void SendMessageLayer::fbStatusChanged(engine::Object*)
{
    if (!VeskFacebookAgent::getInstance()->isLogIn()) return;
    showLoading();
    fbFriends(nullptr);
}

// ---- friends ---------------------------------------------------------------------------------

void SendMessageLayer::onGotFriendLst(engine::Array* friends)
{
    // With no friends there is nothing to ask the server, so the spinner ends here, as no reply
    // will come to remove it.
    if (!friends || friends->count() == 0) {
        removeChildByTag(kLoadingTag);
        return;
    }
    // Until the server replies, friendLst holds Facebook's own records, which cbHttpRequest
    // matches against and then replaces. friendsById outlives that swap, because the picture
    // requests still need Facebook's records.
    engine::safeRelease(friendLst);
    friendLst = friends;
    friendLst->retain();
    engine::safeRelease(friendsById);
    // Not retained here yet released later, so indexFriendsById has to hand over a reference of
    // its own.
    friendsById = friendrows::indexFriendsById(friends);
    engine::Array* ids = engine::Array::create();
    for (engine::Object* o : *friends)
        if (auto* id = engine::objectForKeyAs<engine::String>(dynamic_cast<engine::Dictionary*>(o), "id")) ids->addObject(id);
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(engine::String::create(engine::UserDefault::getInstance()->getStringForKey("udid", "")), "udid");
    body->setObject(ids, "friend_list");
    // 2 asks about a stage and 1 about lives; fb_requestLifeFinished sends the same codes, so the
    // two must stay in step.
    body->setObject(engine::Integer::create(messageType == SendMessageLayerMessageTypeStage ? 2 : 1), "request_type");
    body->setObject(engine::Integer::create(selectedStage()), "stage_no");
    VeskHttpClient::getInstance()->send(createGameServerRequest("get_fb_friends_info.php",
                                                                "json=" + tavishe2::CCJson::outputJsonFromDictionary(body),
                                                                this, engine::sel(&SendMessageLayer::cbHttpRequest)));
}

void SendMessageLayer::cbHttpRequest(engine::HttpClient*, engine::HttpResponse* response)
{
    std::string tag;
    if (!acceptGameServerReply(this, response, tag)) return;
    // Both server requests report to this method and the tag separates them. For send_request the
    // body is not read: the reply just takes down the loading sprite that sendMessageToServer put
    // up.
    if (tag == "send_request") {
        engine::NotificationCenter::getInstance()->postNotification(notificationName_dismissLoadingSprite, nullptr);
        return;
    }
    if (tag != "get_fb_friends_info") return;

    const std::string body = tavishe::getResponseDataString(response);
    engine::Array* rows = nullptr;
    if (!body.empty()) {
        engine::safeRelease(friendsInfoReply);
        friendsInfoReply = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(body));
        // Kept for the popup's lifetime. A body that is not a JSON array leaves this null, which
        // gives no rows and so no table.
        if (friendsInfoReply) friendsInfoReply->retain();
        const std::string own = textOf(dictionaryFBMe ? dictionaryFBMe->objectForKey("id") : nullptr);
        rows = engine::Array::create();
        if (friendsInfoReply)
            for (engine::Object* o : *friendsInfoReply) {
                // Only an object is a friend's record.
                auto* record = dynamic_cast<CCDictionaryNoCheat*>(o);
                if (!record) continue;
                const std::string id = textOf(record->objectForKey("facebook_id"));
                // The player's own record is left out, so nobody can ask themselves.
                if (id == own) continue;
                engine::Dictionary* person = nullptr;
                if (friendLst)
                    for (engine::Object* f : *friendLst) {
                        auto* candidate = dynamic_cast<engine::Dictionary*>(f);
                        // In test mode the id is not compared, so the first Facebook record
                        // matches any server record and the name shown comes from
                        // "test_facebook_name" instead.
                        if (candidate && (debug_fbTestMode || textOf(candidate->objectForKey("id")) == id)) {
                            person = candidate;
                            break;
                        }
                    }
                // A server record without a counterpart in the Facebook list gets no row. The rows
                // keep the server's order, not Facebook's.
                if (!person) continue;
                if (debug_fbTestMode)
                    record->setObject(engine::String::create(textOf(record->objectForKey("test_facebook_name"))),
                                      "first_name");
                else if (auto* first = engine::objectForKeyAs<engine::String>(person, "first_name"))
                    record->setObject(first, "first_name");
                rows->addObject(record);
            }
        // The old list may go only now, since the matching loop above borrows its records. With no
        // rows friendLst stays null, and the block below is skipped.
        engine::safeRelease(friendLst);
        if (rows->count() > 0) {
            friendLst = rows;
            friendLst->retain();
        }
    }
    // The size test matters: an empty body leaves Facebook's raw list in friendLst, and those
    // records must not become table rows.
    if (friendLst && body.size() && friendLst->count() > 0) {
        engine::safeRelease(facebookIdsByRow);
        facebookIdsByRow = new engine::Dictionary();
        engine::safeRelease(iconSprites);
        iconSprites = new engine::Dictionary();
        engine::safeRelease(checkedRows);
        checkedRows = new engine::Dictionary();
        for (unsigned i = 0; i < friendLst->count(); ++i) {
            // Every row starts ticked: three friends give the keys 0, 1 and 2, all true.
            checkedRows->setObject(engine::Bool::create(true), static_cast<int>(i));
            auto* row = dynamic_cast<engine::Dictionary*>(friendLst->objectAtIndex(i));
            // A row without a text id gets no entry here; it is still listed, but
            // sendMessageToServer passes over it.
            if (auto* id = dynamic_cast<engine::String*>(lookupValue(row, "facebook_id")))
                facebookIdsByRow->setObject(id, static_cast<int>(i));
        }
        // Last, because the table is filled from the ticks and icons set up above.
        buildTable();
    }
    // Reached with or without rows, so the spinner does not outlast an accepted friends reply.
    removeChildByTag(kLoadingTag);
}

// ---- the friend table ------------------------------------------------------------------------

engine::TableView* SendMessageLayer::table() const
{
    // Null until the first reply with rows has built the table, so callers have to allow for that.
    return dynamic_cast<engine::TableView*>(getChildByTag(kTableTag));
}

void SendMessageLayer::buildTable()
{
    // A second reply replaces the table, so two never stack.
    removeChildByTag(kTableTag);
    engine::Node* frame = getChildByTag(kFrameTag);
    const Rect f = frame ? frame->boundingBox() : Rect(Point(), getContentSize());
    const Size size = getContentSize();
    // In a popup of 640 by 960 at scale 1 the table is 576 by 624, or 574 high in a short window,
    // whose frame is smaller. It hangs from its top edge, 115 below the frame's top.
    Size view(0.9f * size.width, 0.65f * size.height);
    if (isShortWindow) view.height -= uy(50);
    engine::TableView* t = engine::TableView::create(this, view);
    t->setDirection(engine::ScrollViewDirection::kVertical);
    t->setVerticalFillOrder(engine::TableViewFillOrder::kTopDown);
    t->setDelegate(this);
    t->ignoreAnchorPointForPosition(false);
    t->setAnchorPoint(Point(0.5f, 1));
    t->setPosition(Point(f.getMidX(), f.getMaxY() - uy(115)));
    t->setTag(kTableTag);
    addChild(t);
    t->reloadData();
    t->setTouchPriority(getTouchPriority() - 1);
}

Size SendMessageLayer::cellSizeForTable(engine::TableView* t)
{
    return Size(t->getViewSize().width, friendrows::rowHeight());
}

unsigned SendMessageLayer::numberOfCellsInTableView(engine::TableView*)
{
    return friendLst ? friendLst->count() : 0;
}

engine::TableViewCell* SendMessageLayer::tableCellAtIndex(engine::TableView* t, unsigned idx)
{
    // Stays set once row 0 has been asked for. Until then no pictures are requested: if the rows
    // were asked for as 2, 1, 0, only row 0 would start a request in that pass.
    if (!isTopRowBuilt) isTopRowBuilt = idx == 0;
    auto* row = dynamic_cast<engine::Dictionary*>(friendLst ? friendLst->objectAtIndex(idx) : nullptr);
    const std::string name = friendrows::firstName(row);
    engine::SpriteFrame* catFrame = nullptr;
    engine::Node* picture = nullptr;
    if (isFriendIconIsMyVezu) {
        catFrame = friendrows::catFrameFor(textOf(lookupValue(row, "my_vezu")));
    } else {
        picture = iconSprites ? dynamic_cast<engine::Node*>(iconSprites->objectForKey(static_cast<int>(idx))) : nullptr;
        // The picture request takes Facebook's record, not the server's row, so the row's
        // facebook_id is looked up in friendsById.
        auto* person = dynamic_cast<engine::Dictionary*>(
            friendsById ? friendsById->objectForKey(textOf(lookupValue(row, "facebook_id"))) : nullptr);
        // Only a row without a stored picture asks for one.
        if (!picture && isTopRowBuilt) friendrows::requestPicture(this, idx, person);
    }
    const Size size = cellSizeForTable(t);
    engine::TableViewCell* cell = t->dequeueCell();
    // A reused cell still shows another row's content. The name and cat are replaced here, and the
    // number and tick are set below for new and reused cells alike.
    if (cell) {
        friendrows::refill(cell, name, catFrame);
    } else {
        cell = engine::TableViewCell::create();
        friendrows::addSeparator(cell, size.width, size.height);
        friendrows::addName(cell, name, size.height);
        friendrows::addCheckBox(cell, size.height, this, engine::sel(&SendMessageLayer::checkbox));
        if (auto* menu = dynamic_cast<engine::Layer*>(cell->getChildByTag(friendrows::kCellMenuTag)))
            menu->setTouchPriority(getTouchPriority() - 1);
        friendrows::addCatIcon(cell, catFrame, size.width, size.height);
    }
    // Any entry in checkedRows makes the row show as ticked, even one holding false, so an untick
    // has to remove the entry.
    friendrows::finish(cell, idx, checkedRows && checkedRows->objectForKey(static_cast<int>(idx)), catFrame,
                       size.height);
    // The picture is null until it has arrived, and it is passed on even so.
    if (!isFriendIconIsMyVezu) addIconToCell(cell, picture);
    return cell;
}

// ---- ticking ---------------------------------------------------------------------------------

void SendMessageLayer::checkbox(engine::Object* sender)
{
    auto* toggle = dynamic_cast<engine::MenuItemToggle*>(sender);
    if (!toggle) return;
    // A box scrolled wholly out of the table's visible area is not drawn: its tap is not taken.
    if (engine::TableView* t = table()) {
        if (!tavishe::getNodeWorldRect(toggle).intersectsRect(tavishe::getNodeWorldRect(t))) {
            // The toggle has already switched when this runs, so it is switched back, from 1 to 0
            // or from 0 to 1, and checkedRows is left alone.
            toggle->setSelectedIndex(toggle->getSelectedIndex() == 0 ? 1 : 0);
            return;
        }
    }
    friendrows::recordTick(checkedRows, toggle);
}

// The row count goes along because the table has cells only for part of a long list, while the
// tick applies to all the rows.
void SendMessageLayer::checkboxAll(engine::Object* sender)
{
    friendrows::recordTickAll(checkedRows, table(), dynamic_cast<engine::MenuItemToggle*>(sender),
                              friendLst ? friendLst->count() : 0);
}

// ---- friend pictures -------------------------------------------------------------------------

void SendMessageLayer::onIconTextureCreated(const char* tag, engine::Texture* texture, engine::Dictionary*)
{
    friendrows::pictureArrived(iconSprites, table(), tag, texture);
}

void SendMessageLayer::addIconToCell(engine::Node* cell, engine::Node* icon)
{
    friendrows::attachIcon(cell, icon);
}

// ---- asking ----------------------------------------------------------------------------------

bool SendMessageLayer::decideButton(tavishe::SimplePopup* popup, int tag, FacebookScene* scene, bool& pendingInvite,
                                    bool& pendingRequest)
{
    // False means the popup is of another kind or there is no scene, and nothing was done. For
    // this popup the result is true even when the tag is unknown.
    auto* ask = dynamic_cast<SendMessageLayer*>(popup);
    if (!ask || !scene) return false;
    switch (tag) {
    case kCloseButtonTag:
        scene->onSimplePopupKeyBackClicked(popup);
        break;
    case kOkButtonTag:
        // The sending comes before the dismissal, which releases the ticks and ids it reads.
        ask->sendMessageToServer();
        scene->onSimplePopupKeyBackClicked(popup);
        break;
    case kInviteButtonTag:
    case kAskAppUsersButtonTag:
        // Logged out, the log-in goes first and a later dismissal runs the rest.
        scene->inviteOrRequestAfterLogIn(tag == kInviteButtonTag, pendingInvite, pendingRequest);
        break;
    default:
        break;
    }
    return true;
}

void SendMessageLayer::sendMessageToServer()
{
    engine::TableView* t = table();
    // No table means no rows were ever shown, so there is nobody to ask.
    if (!checkedRows || checkedRows->count() == 0 || !t || !t->getContainer()) return;
    engine::Array* receivers = engine::Array::create();
    for (const engine::Dictionary::Entry& entry : *checkedRows) {
        auto* ticked = dynamic_cast<engine::Bool*>(entry.value);
        auto* id = dynamic_cast<engine::String*>(facebookIdsByRow ? facebookIdsByRow->objectForKey(entry.intKey) : nullptr);
        // A receiver needs both a true tick and a known id. With rows 0, 1 and 2 ticked and no id
        // for row 1, the ids of rows 0 and 2 are taken.
        if (ticked && ticked->getValue() && id) receivers->addObject(id);
    }
    if (receivers->count() == 0) return;
    // The checks come before the loading sprite is shown, so leaving early does not strand it on
    // the screen.
    if (!VeskFacebookAgent::getInstance()->isLogIn()) return;
    std::string joined;
    // The comma goes before each id but the first: 11, 22 and 33 become "11,22,33".
    for (unsigned i = 0; i < receivers->count(); ++i)
        joined += (i ? "," : "") + textOf(receivers->objectAtIndex(i));
    engine::safeRelease(receiverIds);
    // Facebook answers later, and the array from create is not owned, so it is retained for
    // fb_requestLifeFinished to report.
    receiverIds = receivers;
    receiverIds->retain();
    engine::NotificationCenter::getInstance()->postNotification(notificationName_showLoadingSprite, nullptr);
    const bool stage = messageType == SendMessageLayerMessageTypeStage;
    VeskFacebookAgent::getInstance()->sendRequest(VeskFacebookSendRequest::create(
        stage ? "ステージ解放をお願い" : "ライフ回復をお願い", stage ? "ステージ" : "ライフ", joined.c_str(), this,
        veskfb_selector(&SendMessageLayer::fb_requestLifeFinished)));
}

void SendMessageLayer::fb_requestLifeFinished(VeskFacebookResponse* response)
{
    // The receivers went with the popup's dismissal: the request is not built without them.
    if (!response || !receiverIds) return;
    const auto code = response->getResultCode();
    // A cancelled request is not reported to the game server, so no send_request reply will come
    // and the loading sprite has to be dismissed here.
    if (code == VeskFacebookAgent_UserActionResultCode_SendRequestCancelled) {
        engine::NotificationCenter::getInstance()->postNotification(notificationName_dismissLoadingSprite_Soon, nullptr);
    } else {
        const bool stage = messageType == SendMessageLayerMessageTypeStage;
        engine::Dictionary* body = engine::Dictionary::create();
        body->setObject(engine::String::create(engine::UserDefault::getInstance()->getStringForKey("udid", "")), "udid");
        body->setObject(receiverIds, "receiver_fb_id_list");
        // The stage number goes along only when a stage is asked for; a request for lives has no
        // "extra".
        if (stage) body->setObject(engine::Integer::create(selectedStage()), "extra");
        body->setObject(engine::Integer::create(stage ? 2 : 1), "request_type");
        // Any outcome but a cancel is reported, yet only a successful one carries Facebook's
        // request id.
        if (code == VeskFacebookAgent_UserActionResultCode_SendRequestSucceed)
            body->setObject(engine::String::create(response->getResultData()), "facebook_game_request_id");
        VeskHttpClient::getInstance()->send(
            createGameServerRequest("send_request.php", "json=" + tavishe2::CCJson::outputJsonFromDictionary(body), this,
                                    engine::sel(&SendMessageLayer::cbHttpRequest)));
    }
    // The body is already turned into text, so the list can go. A second answer then stops at the
    // check at the top.
    engine::safeRelease(receiverIds);
}
