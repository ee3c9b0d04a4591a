/*
 * Fetches the purchase list and shows it as a table whose buttons live in one menu beside the
 * cells. showStart sends the request and starts update; cbHttpRequest only keeps the reply, and
 * update turns it into the table on a later frame, then hands out the final touch priorities and
 * stops itself. Each button points to its cell, which is how filling, scrolling and pressing find
 * each other. A press on the row without a purchase id opens the offer wall, and the reply to the
 * update sent after it comes back through the same cbHttpRequest.
 */
#include "popups/ShopLayer.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/GameServerRequest.h"
#include "core/ui/PopupBuilding.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/OfferWallSteps.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "core/VeskHttpClient.h"
#include "core/helpers/CommonHelpers.h"
#include "core/overlay/LoadingSprite.h"
#include "core/platform/NativeCodeAD.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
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
#include "library/actions/StickyActions.h"
#include "library/data/HttpResponseUtils.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "popups/PopupParts.h"
#include "popups/ShopLayerDelegate.h"

using namespace engine;
using popupparts::spriteOrEmpty;
using popupparts::xs;
using popupparts::ys;

namespace {

const char* const kListTag = "get_purchase_item_list";
const char* const kUpdateTag = "update_user_info";
const char* const kDefaultArt = "item_kakin_matatabi1.png";
const char* const kClawGameId = "jp.co.brinmoor.vezu_catcatcher";

// Art names come from the server: only plain names found through the search paths.
bool isSearchPathName(const std::string& name)
{
    // The two dots are refused anywhere, so a harmless name such as a..b.png gets no frame either.
    return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos;
}

// Server names only through the search paths: a path of its own gets no frame.
SpriteFrame* frameNamed(const std::string& name)
{
    return isSearchPathName(name) ? spriteFrameForFile(name) : nullptr;
}

SpriteFrame* artFrame(Dictionary* row)
{
    auto* image = row ? dynamic_cast<String*>(lookupValue(row, "image")) : nullptr;
    // A row without an image name asks for the default art. A name that leads to no frame falls
    // through to the frame cache, which may have nothing, so the result can be null.
    if (SpriteFrame* f = frameNamed(image ? image->str() : kDefaultArt)) return f;
    return SpriteFrameCache::getInstance()->spriteFrameByName(kDefaultArt);
}

Sprite* artSprite(SpriteFrame* frame)
{
    if (frame) return Sprite::createWithSpriteFrame(frame);
    // Neither the art nor the default frame: the default's file, else nothing to show.
    if (SpriteFrame* fallback = frameNamed(kDefaultArt)) return Sprite::createWithSpriteFrame(fallback);
    return Sprite::create();
}

}  // namespace

long long shownShopPrice(double serverPrice)
{
    const long long whole = static_cast<long long>(truncNonNegative(serverPrice));
    // Adds 8 percent and rounds up in whole numbers: 100 gives 10899 / 100 = 108, and 120 gives
    // 13059 / 100 = 130 where the exact value is 129.6. Zero stays zero, which the rows show as
    // free.
    return (whole * 108 + 99) / 100;
}

ShopLayer::~ShopLayer() = default;

Rect ShopLayer::frameRect()
{
    Node* frame = getChildByTag(kFrameTag);
    // Until the frame has been added, the popup's own size stands in for it.
    return frame ? frame->boundingBox() : Rect(Point(), getContentSize());
}

bool ShopLayer::init()
{
    if (!SimplePopup::init()) return false;
    Sprite* frame = spriteOrEmpty("big_pop.png");
    const Size size = frame->getContentSize();
    setContentSize(size);
    frame->setPosition(Point(size.width / 2, size.height / 2));
    addChild(frame, 0, kFrameTag);
    const Rect f = frameRect();

    auto* close = tavishe::createCentredElasticButton(spriteOrEmpty("batu_btn.png"), this, sel(&ShopLayer::menu));
    close->setTag(kCloseTag);
    close->setPosition(Point(f.getMaxX() - xs(10), f.getMaxY() - ys(10)));
    CCMenuExt* menu = CCMenuExt::create(close, nullptr);
    popupparts::placeAtOrigin(menu, -130);
    addChild(menu, 1);
    setMenu(menu);
    return true;
}

void ShopLayer::showStart(Object* boxedDuration)
{
    SimplePopup::showStart(boxedDuration);
    if (LoadingSprite* loading = LoadingSprite::create()) {
        const Rect f = frameRect();
        loading->setPosition(Point(f.getMidX(), f.getMidY()));
        addChild(loading, 2, kLoadingTag);
    }
    const std::string body = "udid=" + UserDefault::getInstance()->getStringForKey("udid", "");
    HttpRequest* request = createGameServerRequest("get_purchase_item_list.php", body);
    request->setResponseCallback(this, sel(&ShopLayer::cbHttpRequest));
    VeskHttpClient::getInstance()->send(request);
    // The reply is only stored when it arrives. From here on update looks for it every frame and
    // builds the list.
    scheduleUpdate();
}

void ShopLayer::showFinished() { SimplePopup::showFinished(); }

void ShopLayer::showFailure()
{
    // The indicator is already gone if the list was built before the failure.
    if (Node* loading = getChildByTag(kLoadingTag)) loading->removeFromParent();
    Sprite* message = spriteOrEmpty("mongon92.png");
    const Rect f = frameRect();
    message->setPosition(Point(f.getMidX(), f.getMidY()));
    addChild(message, 3);
    // update would normally give the menu its priority once the popup is up, but it is stopped
    // just below. Without this the close button would keep the one from init.
    if (getMenu()) getMenu()->setTouchPriority(getTouchPriority() - 1);
    unscheduleUpdate();
    NotificationCenter::getInstance()->postNotification(notificationName_dismissLoadingSprite_Soon);
}

void ShopLayer::cbHttpRequest(HttpClient*, HttpResponse* response)
{
    // The reply may come after the popup has left the stage; nothing is built or applied then.
    if (!response || !isRunning()) return;
    HttpRequest* request = response->getHttpRequest();
    const std::string tag = request ? request->getTag() : std::string();
    // Checked before the tag, so a failed list request and a failed update end in the same
    // message.
    if (isHttpResponseIsError(response, false)) {
        showFailure();
        return;
    }
    if (tag == kListTag) {
        // Retained before the old one is released, which keeps the object alive even if both are
        // the same.
        safeRetain(response);
        safeRelease(itemListResponse);
        itemListResponse = response;
        return;
    }
    if (tag != kUpdateTag) return;
    // Only a reply that carries a record counts; the saved update stays for a later try.
    CCDictionaryNoCheat* record = userRecordFromResponse(response);
    if (!record) {
        showFailure();
        return;
    }
    // With a newer update still waiting, this reply is older than the local state and would
    // overwrite it, so its record is not applied. The request itself has been answered and is
    // removed either way.
    if (!isNewerUserInfoUpdateWaiting(request)) updateUserInfo(record);
    removeSavedHttpRequest(request);
    NotificationCenter::getInstance()->postNotification(notificationName_dismissLoadingSprite_Soon);
    if (shopLayerDelegate) shopLayerDelegate->onShopLayerTapjoyFinished(this);
}

void ShopLayer::update(float)
{
    // buildList ends by releasing the reply, so the list is built once for each reply.
    if (itemListResponse) buildList();
    auto* table = dynamic_cast<TableView*>(getChildByTag(kTableTag));
    // Keeps trying each frame until the table exists and the popup has finished its showing
    // action.
    if (!table || !getIsShowing() || getIsShowActionRunning()) return;
    // The menus start with a fixed priority. Here all of them move to one derived from the popup's
    // own, so that the table, the row buttons and the close button agree.
    const int priority = getTouchPriority() - 1;
    table->setTouchPriority(priority);
    if (auto* rowMenu = dynamic_cast<Menu*>(table->getContainer()->getChildByTag(kRowMenuTag)))
        rowMenu->setTouchPriority(priority);
    if (getMenu()) getMenu()->setTouchPriority(priority);
    // The list stands and the priorities are set, so there is nothing left to do per frame.
    unscheduleUpdate();
}

void ShopLayer::buildList()
{
    if (Node* loading = getChildByTag(kLoadingTag)) loading->removeFromParent();
    Object* parsed = tavishe2::CCJson::JSONObjectWithString(tavishe::getResponseDataString(itemListResponse));
    safeRelease(itemList);
    // Created with new and so owned by this layer until onExit. The table asks it for the count
    // and the rows on every load.
    itemList = new Array();
    // Anything but a list of objects lists nothing; elements of another kind are skipped.
    if (auto* rows = dynamic_cast<Array*>(parsed)) {
        for (Object* o : *rows)
            if (dynamic_cast<CCDictionaryNoCheat*>(o)) itemList->addObject(o);
    }
    if (!isAppIsPending() && VeskExt::NativeCodeAD::isTapjoyShowEnable()) {
        // An empty record at the front makes the offer wall's row. It has no purchase id, which is
        // what purchase looks for, and no image name, so it takes the default art.
        itemList->insertObject(CCDictionaryNoCheat::create(), 0);
    }

    const Rect f = frameRect();
    Sprite* heading = spriteOrEmpty("mongon236.png");
    heading->setPosition(Point(f.origin.x + f.size.width * 0.5f, f.origin.y + f.size.height * 0.885f));
    addChild(heading, 1);

    TableView* table = TableView::create(this, Size(getContentSize().width * 0.915f, f.size.height * 0.735f));
    table->setDelegate(this);
    table->setDirection(ScrollViewDirection::kVertical);
    table->ignoreAnchorPointForPosition(false);
    table->setAnchorPoint(Point(0.5f, 0));
    table->setPosition(Point(f.origin.x + f.size.width * 0.5f, f.origin.y + f.size.height * 0.1f));
    table->setVerticalFillOrder(TableViewFillOrder::kTopDown);
    addChild(table, 1, kTableTag);
    // Loading creates the first cells, and tableCellAtIndex adds the row menu to the container
    // along with them.
    table->reloadData();
    table->setTouchPriority(-130);
    // Called by hand because the new buttons get their place and visibility in this method;
    // without it they would wait for the first drag.
    scrollViewDidScroll(table);
    // Last, since the text was read from it above and update takes a kept reply as a list still to
    // be built.
    safeRelease(itemListResponse);
}

unsigned ShopLayer::numberOfCellsInTableView(TableView*) { return itemList ? itemList->count() : 0; }

Size ShopLayer::tableCellSizeForIndex(TableView* table, unsigned)
{
    return Size(table->getViewSize().width, ys(100));
}

TableViewCell* ShopLayer::tableCellAtIndex(TableView* table, unsigned idx)
{
    auto* row = itemList && idx < itemList->count() ? dynamic_cast<CCDictionaryNoCheat*>(itemList->objectAtIndex(idx))
                                                    : nullptr;
    const std::string purchaseId = popupparts::textOf(row, "purchase_id");
    const bool clawGame = purchaseId.find(kClawGameId) != std::string::npos;
    const long long price = shownShopPrice(row ? numericReading(lookupValue(row, "price")) : 0);
    SpriteFrame* art = artFrame(row);
    auto* saleName = row ? dynamic_cast<String*>(lookupValue(row, "price_off_image")) : nullptr;
    SpriteFrame* sale = saleName ? frameNamed(saleName->str()) : nullptr;

    Node* container = table->getContainer();
    auto* rowMenu = dynamic_cast<Menu*>(container->getChildByTag(kRowMenuTag));
    // Made with the first cell. The menu lies in the container and not in a cell, so it scrolls
    // with the rows, and one priority covers every button.
    if (!rowMenu) {
        rowMenu = CCMenuExt::create(nullptr);
        popupparts::placeAtOrigin(rowMenu, -130);
        container->addChild(rowMenu, 1, kRowMenuTag);
    }

    const Size size = tableCellSizeForIndex(table, idx);
    TableViewCell* cell = table->dequeueCell();
    // A reused cell keeps its nodes and its button. Only the id and the art are replaced here;
    // what depends on the price is set further down for both cases.
    if (cell) {
        static_cast<LabelTTF*>(cell->getChildByTag(kPurchaseId))->setString(purchaseId);
        Sprite* picture = static_cast<Sprite*>(cell->getChildByTag(kArt));
        if (art) picture->setDisplayFrame(art);
    } else {
        cell = TableViewCell::create();
        cell->setContentSize(size);
        // Fully transparent, so it is never seen. Its rectangle tells scrollViewDidScroll where
        // the row is, and the row's button is pinned to it.
        LayerColor* background = LayerColor::create(Color4B(fontColorCommon.r, fontColorCommon.g, fontColorCommon.b, 0),
                                                    size.width, size.height);
        background->ignoreAnchorPointForPosition(false);
        background->setAnchorPoint(Point(0.5f, 0.5f));
        background->setPosition(Point(size.width / 2, size.height / 2));
        cell->addChild(background, 0, kRowBackground);
        // An invisible label carries the purchase id with the cell, and purchase reads it back
        // from there.
        LabelTTF* id = LabelTTF::create(purchaseId, "Arial", 10);
        id->setVisible(false);
        cell->addChild(id, 0, kPurchaseId);
        cell->addChild(artSprite(art), 1, kArt);
        Sprite* amountCaption = spriteOrEmpty("mongon77.png");
        amountCaption->setPosition(Point(size.width * 0.35f, size.height * 0.5f));
        cell->addChild(amountCaption, 1, kAmountCaption);
        Node* amount = popupparts::digitLabel("item_kosuu_number.png", "0");
        amount->setAnchorPoint(Point(0, 0.5f));
        const Rect ac = amountCaption->boundingBox();
        amount->setPosition(Point(ac.getMaxX() + xs(5), ac.getMidY()));
        cell->addChild(amount, 1, kAmount);
        Sprite* free = spriteOrEmpty("mongon129.png");
        free->setPosition(Point(size.width * 0.4f, size.height * 0.5f));
        cell->addChild(free, 1, kFreeCaption);

        Sprite* face = spriteOrEmpty("muji_btn.png");
        const Size bs = face->getContentSize();
        Node* priceLabel = popupparts::digitLabel("item_kakaku_number.png", "0000");
        priceLabel->setAnchorPoint(Point(0.5f, 0.5f));
        // Shifted to the left of the middle to leave room for the caption that follows the digits.
        priceLabel->setPosition(Point(bs.width / 2 - xs(10), bs.height / 2));
        face->addChild(priceLabel, 1, kPrice);
        Sprite* yen = spriteOrEmpty("mongon78.png");
        yen->setAnchorPoint(Point(0, 0.5f));
        const Rect pl = priceLabel->boundingBox();
        yen->setPosition(Point(pl.getMaxX() + xs(5), pl.getMidY()));
        face->addChild(yen, 1, kPriceCaption);
        Sprite* badge = spriteOrEmpty("off_signage_icon1.png");
        badge->setPosition(Point(bs.width, bs.height - badge->getContentSize().height / 2));
        face->addChild(badge, 2, kSaleBadge);
        Sprite* freeMark = spriteOrEmpty("mongon222.png");
        freeMark->setPosition(Point(bs.width / 2, bs.height / 2));
        face->addChild(freeMark, 1, kFreeMark);
        auto* button = tavishe::createCentredElasticButton(face, this, sel(&ShopLayer::purchase));
        // Ties the button to its cell for good. A cell that is reused for another row keeps the
        // same button, so buttons grow with the cells built and not with the rows listed.
        button->setUserObject(cell);
        rowMenu->addChild(button);
    }

    char value[32];
    Node* amount = cell->getChildByTag(kAmount);
    Node* amountCaption = cell->getChildByTag(kAmountCaption);
    Node* free = cell->getChildByTag(kFreeCaption);
    // This kind of row shows neither amount nor free caption, and its picture moves to the right
    // by xs(80).
    if (clawGame) {
        amount->setVisible(false);
        amountCaption->setVisible(false);
        free->setVisible(false);
    } else {
        std::snprintf(value, sizeof value, "%d", row ? truncToInt(numericReading(lookupValue(row, "num"))) : 0);
        popupparts::setDigits(amount, value);
        // A price of zero swaps the amount and its caption for the free caption, and the button
        // below changes its digits for the free mark in the same way.
        amount->setVisible(price != 0);
        amountCaption->setVisible(price != 0);
        free->setVisible(price == 0);
    }
    Node* picture = cell->getChildByTag(kArt);
    const Size bg = cell->getChildByTag(kRowBackground)->getContentSize();
    picture->setPosition(Point(bg.width * 0.15f + (clawGame ? xs(80) : 0), bg.height * 0.5f));

    // Finds this cell's button through its user object. The digits, the badge and the mark sit on
    // the button's face and can't be reached from the cell.
    for (Object* o : *rowMenu->getChildren()) {
        auto* button = static_cast<tavishe::CCMenuItemElasticButton*>(o);
        if (button->getUserObject() != cell) continue;
        Node* face = button->getNormalImage();
        std::snprintf(value, sizeof value, "%lld", price);
        popupparts::setDigits(face->getChildByTag(kPrice), value);
        face->getChildByTag(kPrice)->setVisible(price != 0);
        face->getChildByTag(kPriceCaption)->setVisible(price != 0);
        auto* badge = static_cast<Sprite*>(face->getChildByTag(kSaleBadge));
        // Hidden first, as a reused button may still show the badge of its former row.
        badge->setVisible(false);
        if (sale) {
            badge->setDisplayFrame(sale);
            badge->setVisible(true);
        }
        face->getChildByTag(kFreeMark)->setVisible(price == 0);
        break;
    }
    return cell;
}

void ShopLayer::scrollViewDidScroll(ScrollView*)
{
    auto* table = dynamic_cast<TableView*>(getChildByTag(kTableTag));
    Menu* rowMenu = table ? dynamic_cast<Menu*>(table->getContainer()->getChildByTag(kRowMenuTag)) : nullptr;
    // Nothing to arrange until the table exists and has made its first cell.
    if (!rowMenu) return;
    const Rect view = tavishe::getNodeWorldRect(table);
    for (Object* o : *rowMenu->getChildren()) {
        auto* button = static_cast<MenuItem*>(o);
        auto* cell = dynamic_cast<Node*>(button->getUserObject());
        Node* background = cell ? cell->getChildByTag(kRowBackground) : nullptr;
        if (!background) continue;
        // A cell waiting for reuse has no parent. Its button stays in the menu, so it has to be
        // switched off here, or it would still take touches at its old place.
        const bool inView = cell->getParent() && tavishe::getNodeWorldRect(background).intersectsRect(view);
        button->setEnabled(inView);
        button->setVisible(inView);
        // The button is not a child of its cell, so this action keeps it on the row at three
        // quarters of the width and half the height. It is started only when none is running,
        // since this method is called again and again during a drag.
        if (button->numberOfRunningActions() == 0)
            button->runAction(tavishe::CCStickyInRect::create(background, Point(0.75f, 0.5f), 0, false, INT_MAX));
    }
}

void ShopLayer::purchase(Object* sender)
{
    auto* button = dynamic_cast<Node*>(sender);
    auto* cell = button ? dynamic_cast<Node*>(button->getUserObject()) : nullptr;
    // The button must lead to a cell of this table; the row background is what identifies one.
    if (!cell || !cell->getChildByTag(kRowBackground)) return;
    auto* id = dynamic_cast<LabelTTF*>(cell->getChildByTag(kPurchaseId));
    if (!id) return;
    // Rows with a purchase id sell nothing from here: nothing is granted on the client.
    if (!id->getString().empty() || !VeskExt::NativeCodeAD::isTapjoyShowEnable()) return;
    NotificationCenter* nc = NotificationCenter::getInstance();
    nc->postNotification(notificationName_showLoadingSprite);
    // Done before the wall opens, so that its first events already find this popup listening.
    offerwall::observe(this);
    VeskExt::NativeCodeAD::showTapjoyAD();
    if (shopLayerDelegate) shopLayerDelegate->onShopLayerTapjoyStarted(this);
}

void ShopLayer::tapjoyOnRequestSuccess(Object*) {}
void ShopLayer::tapjoyOnContentReady(Object*) {}
void ShopLayer::tapjoyOnContentShow(Object*) {}

void ShopLayer::tapjoyOnRequestFailure(Object*) { offerwall::endAfterFailure(this); }

void ShopLayer::tapjoyOnContentDismiss(Object*)
{
    // Passes the same callback as the list request, which is why cbHttpRequest has to tell the
    // replies apart by their tag.
    offerwall::sendSavedUpdateAfterDismissal(this, sel(&ShopLayer::cbHttpRequest));
}

void ShopLayer::onExit()
{
    SimplePopup::onExit();
    // Both pointers are tested before use elsewhere, so a table that still asks for its count
    // after this is told 0.
    safeRelease(itemList);
    safeRelease(itemListResponse);
    // The notification center does not keep its observers alive, so an event after this popup is
    // gone would otherwise reach a deleted object.
    NotificationCenter::getInstance()->removeAllObservers(this);
}
