// The friends' ranking of the stage detail: the friend list, the "get_ranking" request and its
// cells, and the hearts that send a friend a life.

#include <cstring>
#include <ctime>
#include <string>

#include "core/GameServerRequest.h"
#include "core/ui/PopupBuilding.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "core/VeskHttpClient.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "core/helpers/CommonHelpers.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/data/Time.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/labels/LabelTTF.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "engine/views/ScrollView.h"
#include "library/actions/StickyActions.h"
#include "library/data/HttpResponseUtils.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "popups/PopupParts.h"
#include "popups/StageDetailLayer.h"

using namespace engine;
using popupparts::xs;
using popupparts::ys;

namespace {

// cbHttpRequest receives the replies of both requests and tells them apart only by the request's
// tag, so these texts have to match the tags the requests carry.
const char* const kRankingTag = "get_ranking";
const char* const kPresentTag = "send_present";
constexpr float kCellWidth = 180;

std::string text(Dictionary* d, const char* key) { return popupparts::textOf(d, key); }

// Numbers may be stored as number objects, as text or as a CCScoreFloat; a missing key, a value of
// another type or a null dictionary gives the fallback.
double number(Dictionary* d, const char* key, double fallback)
{
    Object* value = d ? lookupValue(d, key) : nullptr;
    return value && (isNumberObject(value) || dynamic_cast<String*>(value) ||
                     dynamic_cast<tavishe::CCScoreFloat*>(value))
               ? numericReading(value)
               : fallback;
}

std::string myFacebookId() { return text(dictionaryFBMe, "id"); }

// A null stage, a stage without info and an info without a text type all count as "move", so
// callers need no check of their own.
std::string stageType(tavishe::CCScoreInt* stage)
{
    Dictionary* info = stage ? getStageInfo(static_cast<unsigned>(stage->getValue())) : nullptr;
    auto* type = info ? dynamic_cast<String*>(info->objectForKey("type")) : nullptr;
    return type ? type->str() : std::string("move");
}

// Seconds of a "%Y-%m-%d %H:%M:%S" text read in the local zone, or nothing.
bool localSeconds(const std::string& textValue, double* out)
{
    struct tm tm;
    // Cleared first so that fields the parser leaves alone hold zero instead of stack garbage.
    std::memset(&tm, 0, sizeof tm);
    if (!timeutil::parseDateTime(textValue.c_str(), &tm)) return false;
    // A negative value leaves it to the conversion to work out whether daylight saving applies on
    // that day.
    tm.tm_isdst = -1;
    *out = static_cast<double>(timeutil::makeLocalTime(&tm));
    return true;
}

// The cat picture of a row as a cached frame under its file name.
SpriteFrame* catFrame(const std::string& cat)
{
    // An unknown cat, or one without a picture, is shown as the default cat; if that has no
    // picture either, the lookup runs with an empty file name.
    Dictionary* d = getVezuDictForVezuID(cat.c_str());
    auto* image = d ? dynamic_cast<String*>(d->objectForKey("image")) : nullptr;
    if (!image) {
        Dictionary* fallback = getDefaultVezuDict();
        image = fallback ? dynamic_cast<String*>(fallback->objectForKey("image")) : nullptr;
    }
    return spriteFrameForFile(image ? image->str() : std::string());
}

HttpRequest* gameRequest(const char* file, Dictionary* body)
{
    // The dictionary is turned into text here, so the caller may drop the body as soon as it has
    // the request.
    return createGameServerRequest(file, "json=" + tavishe2::CCJson::outputJsonFromDictionary(body));
}

}  // namespace

// A row without a send date is open at once. Otherwise the limit must have passed and the
// "del_flag" must be non-zero. With a limit of 60 and a life sent at 10:00:00, a server time of
// 10:59:59 gives 3599 seconds, below 3600, so the heart is closed; at 11:00:00 the flag decides.
bool isHeartAvailable(Dictionary* row)
{
    const std::string sent = text(row, "send_date");
    if (sent.empty()) return true;
    const double limitMinutes = static_cast<double>(truncToInt(number(row, "limit_minutes", 60)));
    const double deleted = number(row, "del_flag", 0);
    double sentAt = 0, serverAt = 0;
    // Unreadable dates lean towards a closed heart. A bad send date makes both times 0, so no time
    // has passed; a bad server time leaves 0 minus the send time, which is negative for a
    // present-day date.
    if (!localSeconds(sent, &sentAt)) {
        sentAt = 0;
        serverAt = 0;
    } else if (!localSeconds(text(row, "server_time"), &serverAt)) {
        serverAt = 0;
    }
    // Both texts are read in the same local zone, so its offset cancels out in the difference,
    // unless a clock change lies between them.
    const double passed = serverAt - sentAt;
    if (passed < limitMinutes * 60) return false;
    return deleted != 0;
}

void StageDetailLayer::removeLoadingIndicator()
{
    // Several paths end the wait, so a call after the indicator has gone simply does nothing.
    if (Node* loading = getChildByTag(kLoadingTag)) loading->removeFromParent();
}

// Keeps the friends and asks the server for their results on the stage. The list has to outlive
// this call, because cbHttpRequest later matches the ranking rows against it to find names and
// pictures.
void StageDetailLayer::onGotFriendLst(Array* friends)
{
    if (!friends || friends->empty()) {
        removeLoadingIndicator();
        return;
    }
    // The new list is retained before the old one is released; if both are the same array, the
    // other order could free it in between.
    safeRetain(friends);
    safeRelease(friendList);
    friendList = friends;

    Array* ids = Array::create();
    for (Object* o : *friends) {
        auto* record = dynamic_cast<Dictionary*>(o);
        if (record) ids->addObject(String::create(text(record, "id")));
    }
    if (ids->empty()) return;

    // The reference made by new passes to the holder without another retain, so the body goes away
    // when the method returns.
    Ref<Dictionary> body = adoptRef(new Dictionary());
    body->setObject(String::create(UserDefault::getInstance()->getStringForKey("udid", "")), "udid");
    body->setObject(Integer::create(lastSelectedStageTag ? lastSelectedStageTag->getValue() : 0), "stage_no");
    body->setObject(String::create(stageType(lastSelectedStageTag)), "type");
    body->setObject(ids, "friend_list");
    HttpRequest* request = gameRequest("get_ranking.php", body.get());
    request->setResponseCallback(this, sel(&StageDetailLayer::cbHttpRequest));
    VeskHttpClient::getInstance()->send(request);
}

// Turns a ranking reply into cells, in the order of its rows. The player's own row takes name and
// picture from the local Facebook data, the other rows take them from the matching friend record.
void StageDetailLayer::cbHttpRequest(HttpClient*, HttpResponse* response)
{
    // A reply that comes after the popup has left the screen is dropped, as there is nothing left
    // to fill.
    if (!response || !isRunning()) return;
    HttpRequest* request = response->getHttpRequest();
    const std::string tag = request ? request->getTag() : std::string();
    if (isHttpResponseIsError(response, false)) {
        // A failed present stays silent, while a failure of another request brings up the network
        // error popup.
        if (tag != kPresentTag) NotificationCenter::getInstance()->postNotification(notificationName_showNetworkErrorPopup);
        return;
    }
    // A present that went through needs no more work here: fb_sendLifeFinished has already
    // switched its heart off.
    if (tag != kRankingTag) return;

    safeRetain(response);
    safeRelease(rankingResponse);
    rankingResponse = response;

    Object* parsed = tavishe2::CCJson::JSONObjectWithString(tavishe::getResponseDataString(response));
    Ref<Array> rows;
    if (auto* list = dynamic_cast<Array*>(parsed)) {
        rows = Ref<Array>(list);
    } else if (auto* one = dynamic_cast<Dictionary*>(parsed)) {
        // A lone object in place of a list is wrapped into a list of one, so the loop below
        // handles both shapes.
        rows = adoptRef(new Array());
        rows->addObject(one);
    }
    const std::string me = myFacebookId();
    if (rows) {
        for (Object* o : *rows) {
            // Rows of the wrong type are skipped.
            auto* row = dynamic_cast<CCDictionaryNoCheat*>(o);
            if (!row) continue;
            const std::string id = text(row, "facebook_id");
            SpriteFrame* frame = isFriendIconIsMyVezu ? catFrame(text(row, "my_vezu")) : nullptr;
            // Without the test for an empty id, a row lacking "facebook_id" would pass as the
            // player's own while the player's id is unknown.
            if (!me.empty() && id == me) {
                Sprite* picture = frame ? Sprite::createWithSpriteFrame(frame)
                                        : (textureFBMe ? Sprite::createWithTexture(textureFBMe) : nullptr);
                // The name has to be in the row before the cell is made, because
                // createCellToScrollView reads it from there.
                row->setObject(String::create(text(dictionaryFBMe, "first_name")), "first_name");
                Node* cell = createCellToScrollView(row);
                if (picture) {
                    Sprite* icon = createIconSprite(picture);
                    addIconToCell(icon, cell);
                    // The icon comes with a reference of its own; it is given back here, after the
                    // cell has taken the icon as a child.
                    safeRelease(icon);
                }
                myRankingCell = cell;
                continue;
            }
            Dictionary* friendRecord = nullptr;
            if (friendList) {
                for (Object* f : *friendList) {
                    auto* record = dynamic_cast<Dictionary*>(f);
                    if (record && text(record, "id") == id) {
                        friendRecord = record;
                        break;
                    }
                }
            }
            // A row of someone outside the friend list gets no cell and uses up no rank. For the
            // rows friend, stranger, friend, the second friend is shown as number 2.
            if (!friendRecord) continue;
            row->setObject(String::create(text(friendRecord, "first_name")), "first_name");
            Node* cell = createCellToScrollView(row);
            if (!cell) continue;
            // The cell is noted in the friend record before the picture is asked for, so that
            // onIconTextureCreated can find it however soon the texture arrives.
            friendRecord->setObject(cell, "cell");
            if (frame) {
                Sprite* icon = createIconSprite(Sprite::createWithSpriteFrame(frame));
                addIconToCell(icon, cell);
                safeRelease(icon);
            } else {
                auto* picture = objectForKeyAs<Dictionary>(friendRecord, "picture");
                auto* data = picture ? objectForKeyAs<Dictionary>(picture, "data") : nullptr;
                if (data) {
                    const std::string url = text(data, "url");
                    getFriendImage(url.c_str(), url.c_str());
                }
            }
        }
    }
    removeLoadingIndicator();
}

// Appends one cell at the right end of the ranking, so the order of calls is the order of ranks.
// Both the scroll view and its container must exist by then. A null or empty row gives null and
// changes nothing.
Node* StageDetailLayer::createCellToScrollView(CCDictionaryNoCheat* row)
{
    if (!row || row->count() == 0) return nullptr;
    const std::string id = text(row, "facebook_id");
    const std::string me = myFacebookId();
    removeLoadingIndicator();
    // Counted only after the row has been accepted, so the ranks have no gaps. The third cell gets
    // rank 3 and starts at twice the cell width.
    const unsigned rank = ++rankingCellCount;
    const bool isTime = stageType(stageNumber) == "time";

    Node* cell = Node::create();
    cell->setContentSize(Size(xs(kCellWidth), ys(static_cast<float>(iconSizeHeight) + 40)));
    cell->setAnchorPoint(Point(0, 0));
    cell->setPosition(Point(static_cast<float>(rank - 1) * xs(kCellWidth), 0));
    rankingContainer->addChild(cell);
    const Size content = rankingScrollView->getContainer()->getContentSize();
    // Each cell widens the content by its own width; without this the later cells could not be
    // scrolled to.
    rankingScrollView->setContentSize(Size(content.width + xs(kCellWidth), content.height));
    rankingScrollView->setVisible(true);

    Sprite* mark = Sprite::create("tomodachi_nikukyuu_number" + std::to_string(rank) + ".png");
    // Ranks without a picture of their own share the one for 5, and an empty sprite stands in if
    // that is missing too, so the mark is never null below.
    if (!mark) mark = Sprite::create("tomodachi_nikukyuu_number5.png");
    if (!mark) mark = Sprite::create();
    // Puts the mark's left edge on the cell's left edge whatever its anchor: a width of 40 with an
    // anchor of 0.5 gives x 20, and the picture spans 0 to 40.
    mark->setPosition(Point(mark->getContentSize().width * mark->getAnchorPoint().x, ys(170)));
    cell->addChild(mark);
    const Rect m = mark->boundingBox();

    const std::string name = text(row, "first_name");
    LabelTTF* nameLabel = LabelTTF::create(name.empty() ? "???" : name, "Arial", 20);
    nameLabel->setColor(fontColorCommonRed);
    nameLabel->setAnchorPoint(Point(0, 0));
    nameLabel->setPosition(Point(m.getMaxX() + xs(5), m.getMinY()));
    cell->addChild(nameLabel);

    Sprite* caption = popupparts::spriteOrEmpty(isTime ? "mongon79.png" : "mongon225.png");
    caption->setAnchorPoint(Point(0, 1));
    caption->setPosition(Point(nameLabel->getPositionX() - xs(20), nameLabel->getPositionY()));
    cell->addChild(caption);
    const Rect c = caption->boundingBox();

    const std::string scoreText = isTime ? popupparts::recordTimeText(truncToInt(number(row, "score_time", 0)))
                                         : std::to_string(truncToInt(number(row, "score_move", 0)));
    Node* score = popupparts::digitLabel("tomodachi_score_number.png", scoreText);
    score->setAnchorPoint(Point(0, 0.5f));
    score->setPosition(Point(c.getMaxX() + xs(5), c.getMidY()));
    cell->addChild(score);

    // One menu, made with the first cell, holds the hearts of all cells. It is tagged with the
    // popup's own id so that later calls find it and getScrollViewCellNum can leave it out of its
    // count.
    const int menuTag = static_cast<int>(getID());
    auto* hearts = dynamic_cast<Menu*>(rankingContainer->getChildByTag(menuTag));
    if (!hearts) {
        hearts = CCMenuExt::create(nullptr);
        popupparts::placeAtOrigin(hearts, -130);
        rankingContainer->addChild(hearts, 0, menuTag);
    }
    auto state = [](const char* image) {
        // Two sprites of the same image are needed, since a node can have only one parent.
        Sprite* normal = popupparts::spriteOrEmpty(image);
        Sprite* pressed = popupparts::spriteOrEmpty(image);
        return MenuItemSprite::create(normal, pressed);
    };
    // Index 0 shows a heart that can be sent, index 1 a used one. The other methods set the index
    // by these numbers.
    MenuItemToggle* heart = MenuItemToggle::createWithTarget(this, sel(&StageDetailLayer::heartButton),
                                                            state("tomodachi_life_on.png"),
                                                            state("tomodachi_life_off.png"), nullptr);
    heart->setAnchorPoint(Point(0.5f, 0.5f));
    // The row travels with the heart; heartButton and fb_sendLifeFinished read the receiver's id
    // from it.
    heart->setUserObject(row);
    const bool enabled = id != me && isHeartAvailable(row);
    heart->setEnabled(enabled);
    if (!enabled) heart->setSelectedIndex(1);
    hearts->addChild(heart);
    // The heart sits in the shared menu and not in its cell, so an action ties it to the cell's
    // mark to keep the two together while the list scrolls.
    heart->runAction(tavishe::CCStickyWithSpace::create(mark, Point(xs(135), ys(-100)), 0, false, 2147483647));
    return cell;
}

void StageDetailLayer::addIconToCell(Node* icon, Node* cell)
{
    if (!icon || !cell) return;
    icon->setTag(kIconTag);
    // The new icon is not yet a child, so the search can only find the previous one, and a cell
    // never shows two.
    if (Node* old = cell->getChildByTag(kIconTag)) old->removeFromParent();
    cell->addChild(icon);
    // Read before the scale drops to 0, as this is the size the pop-in has to end at.
    const float scale = icon->getScale();
    icon->setPosition(Point(xs(65), ys(75)));
    icon->setScale(0);
    icon->runAction(EaseElasticOut::create(ScaleTo::create(0.75f, scale), 0.6f));
}

void StageDetailLayer::onIconTextureCreated(const char*, Texture* texture, Dictionary* friendRecord)
{
    if (!texture) return;
    Node* cell = friendRecord ? dynamic_cast<Node*>(friendRecord->objectForKey("cell")) : nullptr;
    if (!cell) return;
    Sprite* icon = createIconSprite(Sprite::createWithTexture(texture));
    addIconToCell(icon, cell);
    safeRelease(icon);
    // With the entry gone, a second texture for the same friend finds no cell and does not replay
    // the pop-in.
    friendRecord->removeObjectForKey("cell");
}

// Starts the sending of a life. The heart settles only in fb_sendLifeFinished; each early return
// puts it back to index 0, because the tap itself has already flipped the toggle.
void StageDetailLayer::heartButton(Object* sender)
{
    auto* heart = dynamic_cast<MenuItemToggle*>(sender);
    if (!heart) return;
    const Rect shown = tavishe::getNodeWorldRect(heart);
    const Rect view = tavishe::getNodeWorldRect(rankingScrollView);
    // A heart scrolled out of the visible area can still be hit, so taps outside the view are
    // ignored.
    if (!shown.intersectsRect(view)) {
        heart->setSelectedIndex(0);
        return;
    }
    // The answer comes later and does not name its heart, so the heart is remembered here.
    pressedHeartButton = heart;
    const std::string friendId = text(dynamic_cast<Dictionary*>(heart->getUserObject()), "facebook_id");
    if (!VeskFacebookAgent::getInstance()->isLogIn()) {
        heart->setSelectedIndex(0);
        return;
    }
    VeskFacebookSendRequest* request = VeskFacebookSendRequest::create(
        "ライフをプレゼント", "ライフ", friendId.c_str(), this, veskfb_selector(&StageDetailLayer::fb_sendLifeFinished));
    VeskFacebookAgent::getInstance()->sendRequest(request);
    NotificationCenter::getInstance()->postNotification(notificationName_showLoadingSprite);
}

// A cancel gives the heart back. Any other result uses it up and reports the present to the game
// server, with the Facebook request's id only when the sending succeeded.
void StageDetailLayer::fb_sendLifeFinished(VeskFacebookResponse* response)
{
    NotificationCenter::getInstance()->postNotification(notificationName_dismissLoadingSprite_Soon);
    if (!response || !pressedHeartButton) return;
    if (response->getResultCode() == VeskFacebookAgent_UserActionResultCode_SendRequestCancelled) {
        pressedHeartButton->setSelectedIndex(0);
        pressedHeartButton->setEnabled(true);
        return;
    }
    pressedHeartButton->setEnabled(false);
    pressedHeartButton->setSelectedIndex(1);
    const bool sent = response->getResultCode() == VeskFacebookAgent_UserActionResultCode_SendRequestSucceed;
    sendPresent(dynamic_cast<CCDictionaryNoCheat*>(pressedHeartButton->getUserObject()),
                sent ? response->getResultData() : std::string());
}

void StageDetailLayer::sendPresent(CCDictionaryNoCheat* row, const std::string& requestId)
{
    Ref<Dictionary> body = adoptRef(new Dictionary());
    body->setObject(String::create(UserDefault::getInstance()->getStringForKey("udid", "")), "udid");
    body->setObject(String::create(text(row, "facebook_id")), "receiver_fb_id");
    // The key is left out altogether when there is no id, instead of being sent as empty text.
    if (!requestId.empty()) body->setObject(String::create(requestId), "facebook_game_request_id");
    body->setObject(Integer::create(1), "present_type");
    HttpRequest* request = gameRequest("send_present.php", body.get());
    request->setResponseCallback(this, sel(&StageDetailLayer::cbHttpRequest));
    VeskHttpClient::getInstance()->send(request);
}

// The hearts' menu is a child of the same container and is taken off: three cells and the menu are
// 4 children, giving 3. Before the first cell there is no menu and nothing to subtract.
unsigned StageDetailLayer::getScrollViewCellNum()
{
    if (!rankingContainer) return 0;
    const unsigned all = rankingContainer->getChildrenCount();
    return rankingContainer->getChildByTag(static_cast<int>(getID())) ? all - 1 : all;
}

void StageDetailLayer::gotOneUserInfo(Object*) {}
