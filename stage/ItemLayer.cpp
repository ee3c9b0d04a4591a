/*
 * Shows the catnip balance and a table of usable items, each row with its count, its price and an
 * exchange button. The buttons do not sit in the cells: they share one menu inside the table's
 * container, and each is tied to its cell through its user object, so every lookup between row and
 * button goes by that link. A press only posts the row's id; the new numbers come back as
 * notifications that itemNumUpdated and matatabiNumUpdated turn into labels. The offer wall runs
 * beside this: showTapjoy opens it, its dismissal sends the saved update, and cbHttpRequest
 * installs the reply.
 */
#include "stage/ItemLayer.h"

#include <climits>
#include <cstdio>
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/OfferWallSteps.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "core/VeskHttpClient.h"
#include "core/helpers/CommonHelpers.h"
#include "core/platform/NativeCodeAD.h"
#include "core/ui/CCMenuExt.h"
#include "core/ui/PopupBuilding.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/labels/LabelTTF.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/nodes/Layer.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "library/actions/StickyActions.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"

using namespace engine;

namespace {

// One priority for the popup's own menu, the table and the row menu, so none of the three is put
// ahead of the others by number.
constexpr int kTouchPriority = -130;
// cbHttpRequest takes a record only from a reply whose request carries this tag.
const char* const kUpdateTag = "update_user_info";
const Color3B kEnabledColour(255, 255, 255);
const Color3B kDisabledColour(166, 166, 166);

float xs(float v) { return tavishe::CCPScaleUtil::xWithScale(v, true); }
float ys(float v) { return tavishe::CCPScaleUtil::yWithScale(v, true); }

// Callers use the result without a null check, so a missing picture yields an empty sprite and the
// rest of the layout still gets built.
Sprite* pictureOrEmpty(const char* file)
{
    if (Sprite* sprite = Sprite::create(file)) return sprite;
    devLog("no item popup picture %s", file);
    return Sprite::create();
}

// May return null. A caller must leave the number out or put a plain node in its place.
tavishe::ScoreLabel* digits(const char* strip, unsigned glyphs)
{
    tavishe::ScoreLabel* label = tavishe::ScoreLabel::createWithFormat(strip, "%d", '.', glyphs);
    if (!label) devLog("no digit strip %s", strip);
    return label;
}

// A null node, or a plain node standing in for a missing digit strip, is passed over without a
// word. The buffer fits any value: the longest, -9223372036854775808, takes 20 characters and the
// terminator.
void setNumber(Node* label, int64_t value)
{
    auto* digitsLabel = dynamic_cast<tavishe::ScoreLabel*>(label);
    if (!digitsLabel) return;
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    digitsLabel->setString(text);
}

// A missing item, a missing key and a value that is not a String all read as the empty string.
std::string textEntry(Dictionary* item, const char* key)
{
    auto* text = item ? dynamic_cast<String*>(lookupValue(item, key)) : nullptr;
    return text ? text->str() : std::string();
}

// The table may hold the price as text or as an Integer, and both are accepted. Anything else, a
// missing item included, costs 0.
int price(Dictionary* item)
{
    Object* value = item ? lookupValue(item, "matatabi") : nullptr;
    if (auto* text = dynamic_cast<String*>(value)) return truncToInt(static_cast<double>(textIntReading(text->str())));
    if (auto* number = dynamic_cast<Integer*>(value)) return number->getValue();
    return 0;
}

// Counts are keyed by item id inside the user record's item_data. Without a user record or that
// dictionary the count is 0, which leaves a row looking unowned and not full.
int64_t ownedCount(const std::string& id)
{
    auto* items = userInfo ? dynamic_cast<CCDictionaryNoCheat*>(userInfo->objectForKey("item_data")) : nullptr;
    return items ? truncNonNegative(numericReading(items->objectForKey(id))) : 0;
}

int64_t catnip() { return userInfo ? truncNonNegative(numericReading(userInfo->objectForKey("matatabi_num"))) : 0; }

// The id is read back from the hidden label in the row, so it follows the cell when the cell is
// reused for another item. A row without the label gives an empty id.
std::string rowId(Node* row)
{
    auto* label = row ? dynamic_cast<LabelTTF*>(row->getChildByTag(ItemLayer::kItemId)) : nullptr;
    return label ? label->getString() : std::string();
}

// The price label: the first child of the first child of the button's picture.
Node* priceLabel(MenuItem* button)
{
    // This depends on the build order in tableCellAtIndex: the caption must be the first child
    // added to the face, and the digits the first child added to the caption. If a link is missing
    // the result is null, which setNumber and showButtonState both accept.
    auto* sprite = dynamic_cast<MenuItemSprite*>(button);
    Node* face = sprite ? sprite->getNormalImage() : nullptr;
    Array* faceChildren = face ? face->getChildren() : nullptr;
    auto* caption = faceChildren && !faceChildren->empty() ? dynamic_cast<Node*>(faceChildren->firstObject()) : nullptr;
    Array* captionChildren = caption ? caption->getChildren() : nullptr;
    return captionChildren && !captionChildren->empty() ? dynamic_cast<Node*>(captionChildren->firstObject()) : nullptr;
}

// Null until tableCellAtIndex has built the first cell, since that is where the menu is made.
Menu* rowMenuOf(Node* table)
{
    auto* view = dynamic_cast<TableView*>(table);
    return view ? dynamic_cast<Menu*>(view->getContainer()->getChildByTag(ItemLayer::kRowMenuTag)) : nullptr;
}

}  // namespace

// Covers a popup destroyed without onExit having run, which would leave the notification center
// holding a dead observer.
ItemLayer::~ItemLayer() { NotificationCenter::getInstance()->removeAllObservers(this); }

bool ItemLayer::init()
{
    if (!SimplePopup::init()) return false;
    // Read before the table is made, because the cell count and each cell's contents come from
    // this array.
    itemArray = getHelpItemInfoArray();

    Sprite* background = pictureOrEmpty("big_pop.png");
    const Size size = background->getContentSize();
    const float W = size.width, H = size.height;
    setContentSize(size);
    background->setPosition(Point(W / 2, H / 2));
    addChild(background, 0, kBackgroundTag);

    auto* close = tavishe::createCentredElasticButton(pictureOrEmpty("batu_btn.png"), this, sel(&ItemLayer::menu));
    close->setTag(kCloseTag);
    close->setPosition(Point(W - xs(10), H - ys(10)));
    CCMenuExt* popupMenu = CCMenuExt::create(close, nullptr);
    popupMenu->setAnchorPoint(Point(0, 0));
    popupMenu->setPosition(Point(0, 0));
    popupMenu->setTouchPriority(kTouchPriority);
    addChild(popupMenu, 1);
    setMenu(popupMenu);

    Sprite* icon = pictureOrEmpty("item_kakin_matatabi1.png");
    icon->setAnchorPoint(Point(0.5f, 1));
    background->addChild(icon);
    Sprite* header = pictureOrEmpty("mongon12.png");
    header->setAnchorPoint(Point(0.5f, 1));
    background->addChild(header, 0, kHeaderTag);
    tavishe::alignItemsHorizontallyWithPadding(Point(0.25f * W, 0.95f * H), xs(10), icon, header, nullptr);
    // Measured only after the alignment has moved the header, because the balance line below hangs
    // from its left and lower edges.
    const Rect headerBox = header->boundingBox();

    Sprite* captionStart = pictureOrEmpty("mongon80.png");
    captionStart->setAnchorPoint(Point(0, 1));
    captionStart->setPosition(Point(headerBox.getMinX(), headerBox.getMinY() - ys(5)));
    background->addChild(captionStart);
    const Rect startBox = captionStart->boundingBox();
    matatabiLabel = digits("item_kosuu_number.png", 13);
    if (matatabiLabel) {
        matatabiLabel->setAnchorPoint(Point(0, 0.5f));
        matatabiLabel->setPosition(Point(startBox.getMaxX() + xs(5), startBox.getMidY()));
        setNumber(matatabiLabel, catnip());
        background->addChild(matatabiLabel);
    }
    Sprite* captionEnd = pictureOrEmpty("mongon81.png");
    captionEnd->setAnchorPoint(Point(0, 1));
    background->addChild(captionEnd, 0, kCaptionEndTag);
    // Puts the closing caption behind the number. It finds the background, header and caption by
    // their tags, so all three must already be attached.
    matatabiNumUpdated();

    if (!isAppIsPending() && VeskExt::NativeCodeAD::isTapjoyShowEnable()) {
        Sprite* face = pictureOrEmpty("muji_btn.png");
        face->setScale(0.8f);
        Sprite* words = pictureOrEmpty("mongon223.png");
        words->setScale(1.2f);
        words->setPosition(Point(face->getContentSize().width / 2, face->getContentSize().height / 2));
        face->addChild(words);
        auto* offerWall = tavishe::createCentredElasticButton(face, this, sel(&ItemLayer::showTapjoy));
        // Normal and selected scale shrink by the same factor, so the press effect keeps its
        // proportion on the smaller button.
        offerWall->setNormalScale(offerWall->getNormalScale() * 0.8f);
        offerWall->setSelectedScale(offerWall->getSelectedScale() * 0.8f);
        offerWall->setTag(kOfferWallTag);
        offerWall->setPosition(Point(0.825f * W, 0.865f * H));
        popupMenu->addChild(offerWall);
    }

    Sprite* lead = pictureOrEmpty("mongon14.png");
    lead->setAnchorPoint(Point(0.5f, 1));
    lead->setPosition(Point(0.5f * W, 0.8f * H));
    background->addChild(lead);
    Sprite* owned = pictureOrEmpty("mongon13.png");
    owned->setAnchorPoint(Point(0.5f, 1));
    owned->setPosition(Point(0.425f * W, 0.75f * H));
    background->addChild(owned);

    TableView* table = TableView::create(this, Size(0.9f * W, 0.675f * H));
    table->setDelegate(this);
    table->setDirection(ScrollViewDirection::kVertical);
    table->setVerticalFillOrder(TableViewFillOrder::kTopDown);
    // Lets the bottom-centre anchor set next take part in placing the table.
    table->ignoreAnchorPointForPosition(false);
    table->setAnchorPoint(Point(0.5f, 0));
    table->setPosition(Point(0.5f * W, 0.05f * H));
    table->setTouchPriority(kTouchPriority);
    addChild(table, 0, kTableTag);
    // Cells may be filled only once the table is attached under kTableTag: buttonForRow looks the
    // table up by that tag, and a cell filled earlier would get neither its price nor its enabled
    // state.
    table->reloadData();

    // Nothing has scrolled yet, so this first call attaches the buttons to their rows and hides
    // those outside the view.
    scrollViewDidScroll(table);
    NotificationCenter* nc = NotificationCenter::getInstance();
    nc->addObserver(this, sel(&ItemLayer::matatabiNumUpdated), notificationName_matatabiNumUpdated);
    nc->addObserver(this, sel(&ItemLayer::itemNumUpdated), notificationName_itemNumUpdated);
    return true;
}

// The balance and count observers are added in init alone, so a popup that has left the stage no
// longer follows those numbers.
void ItemLayer::onExit()
{
    SimplePopup::onExit();
    NotificationCenter::getInstance()->removeAllObservers(this);
}

unsigned ItemLayer::numberOfCellsInTableView(TableView*) { return itemArray ? itemArray->count() : 0; }

Size ItemLayer::tableCellSizeForIndex(TableView* table, unsigned) { return Size(table->getViewSize().width, ys(80)); }

// Fills a new or a reused cell for the item at idx. An index past the array gives a row with an
// empty id and price 0. A button is built only along with a new cell and stays linked to it, so a
// reused cell finds its old button again and needs only fresh numbers.
TableViewCell* ItemLayer::tableCellAtIndex(TableView* table, unsigned idx)
{
    auto* item = itemArray && idx < itemArray->count() ? dynamic_cast<Dictionary*>(itemArray->objectAtIndex(idx)) : nullptr;
    const std::string id = textEntry(item, "id");
    SpriteFrame* frame = spriteFrameForFile(textEntry(item, "image_button"));

    Node* container = table->getContainer();
    Menu* rowMenu = rowMenuOf(table);
    // Made with the first cell and kept in the container, so the buttons share the rows'
    // coordinate space and every later cell adds to the same menu.
    if (!rowMenu) {
        rowMenu = CCMenuExt::create(nullptr);
        rowMenu->setAnchorPoint(Point(0, 0));
        rowMenu->setPosition(Point(0, 0));
        rowMenu->setTouchPriority(kTouchPriority);
        container->addChild(rowMenu, 1, kRowMenuTag);
    }

    TableViewCell* cell = table->dequeueCell();
    if (cell) {
        static_cast<LabelTTF*>(cell->getChildByTag(kItemId))->setString(id);
        if (frame) static_cast<Sprite*>(cell->getChildByTag(kPicture))->setDisplayFrame(frame);
    } else {
        const Size size = tableCellSizeForIndex(table, idx);
        const float w = size.width, h = size.height;
        cell = TableViewCell::create();
        cell->setContentSize(size);
        // With alpha 0 the layer is never seen. It gives the row a rectangle for the view test in
        // scrollViewDidScroll and a node for the button to stick to.
        LayerColor* rowLayer = LayerColor::create(Color4B(fontColorCommon.r, fontColorCommon.g, fontColorCommon.b, 0), w, h);
        rowLayer->ignoreAnchorPointForPosition(false);
        rowLayer->setAnchorPoint(Point(0.5f, 0.5f));
        rowLayer->setPosition(Point(w / 2, h / 2));
        cell->addChild(rowLayer, 0, kRowLayer);
        LabelTTF* idLabel = LabelTTF::create(id, "", 40);
        idLabel->setColor(fontColorCommon);
        // The label is storage, not display: rowId reads the item id from it.
        idLabel->setVisible(false);
        idLabel->setAnchorPoint(Point(0, 0.5f));
        idLabel->setPosition(Point(0.1f * w + xs(80), 0.5f * h));
        cell->addChild(idLabel, 0, kItemId);
        Sprite* picture = frame ? Sprite::createWithSpriteFrame(frame) : Sprite::create();
        picture->setScale(0.8f);
        picture->setPosition(Point(0.2f * w, 0.5f * h));
        cell->addChild(picture, 0, kPicture);
        Sprite* pictureFrame = pictureOrEmpty("waku.png");
        pictureFrame->setScale(0.8f);
        pictureFrame->setPosition(Point(picture->getContentSize().width / 2, picture->getContentSize().height / 2));
        picture->addChild(pictureFrame, -1);
        Sprite* countCaption = pictureOrEmpty("mongon77.png");
        countCaption->setPosition(Point(0.375f * w, 0.5f * h));
        cell->addChild(countCaption);
        const Rect captionBox = countCaption->boundingBox();
        Node* count = digits("item_kosuu_number.png", 13);
        // The plain node keeps the kCount tag filled when the digit strip is missing.
        if (!count) count = Node::create();
        count->setAnchorPoint(Point(0, 0.5f));
        count->setPosition(Point(captionBox.getMaxX() + xs(5), captionBox.getMidY()));
        setNumber(count, 0);
        cell->addChild(count, 0, kCount);

        Sprite* face = pictureOrEmpty("muji_btn.png");
        // Cascading carries the tint that showButtonState puts on the face down to the caption.
        face->setCascadeColorEnabled(true);
        face->setCascadeOpacityEnabled(true);
        Sprite* caption = pictureOrEmpty("mongon82.png");
        caption->setPosition(Point(face->getContentSize().width / 2, face->getContentSize().height / 2));
        caption->setCascadeColorEnabled(true);
        face->addChild(caption);
        Node* priceDigits = digits("matatabi_koukankosuu_number.png", 12);
        if (!priceDigits) priceDigits = Node::create();
        // Anchored at its right edge, so a longer price grows to the left, away from the caption's
        // middle.
        priceDigits->setAnchorPoint(Point(1, 0.5f));
        const Size cs = caption->getContentSize();
        priceDigits->setPosition(Point(0.145f * cs.width, 0.5f * cs.height));
        setNumber(priceDigits, 0);
        caption->addChild(priceDigits);
        auto* button = tavishe::createCentredElasticButton(face, this, sel(&ItemLayer::purchase));
        // This link is what buttonForRow, scrollViewDidScroll and purchase rely on to get from one
        // to the other.
        button->setUserObject(cell);
        rowMenu->addChild(button);
    }

    // From here on new and reused cells are treated alike, which replaces the zeros of a new cell
    // and the previous item's numbers in a reused one.
    setNumber(cell->getChildByTag(kCount), ownedCount(id));
    if (MenuItem* button = buttonForRow(cell)) {
        setNumber(priceLabel(button), price(item));
        showButtonState(button, ownedCount(id) < kItemCap);
    }
    return cell;
}

// Searches the row menu for the button whose user object is this very cell. Null when the table,
// the menu or the match is missing, so callers check.
MenuItem* ItemLayer::buttonForRow(Node* row)
{
    Menu* rowMenu = rowMenuOf(getChildByTag(kTableTag));
    if (!rowMenu || !row) return nullptr;
    for (Object* o : *rowMenu->getChildren()) {
        auto* button = static_cast<MenuItem*>(o);
        if (button->getUserObject() == row) return button;
    }
    return nullptr;
}

// Sets the button's ability to be pressed and its tint together. The price digits are coloured on
// their own, as the caption's cascade is not relied on for them.
void ItemLayer::showButtonState(MenuItem* button, bool enabled)
{
    button->setEnabled(enabled);
    const Color3B colour = enabled ? kEnabledColour : kDisabledColour;
    if (auto* sprite = dynamic_cast<MenuItemSprite*>(button)) {
        if (auto* face = dynamic_cast<Sprite*>(sprite->getNormalImage())) face->setColor(colour);
    }
    if (auto* label = dynamic_cast<tavishe::ScoreLabel*>(priceLabel(button))) label->setColor(colour);
}

// Brings each button in line with its row after a scroll: shown only while the row overlaps the
// table, and pressable only if the item is also below the cap. The argument is not used; the table
// is found by its tag.
void ItemLayer::scrollViewDidScroll(ScrollView*)
{
    Node* table = getChildByTag(kTableTag);
    Menu* rowMenu = rowMenuOf(table);
    if (!rowMenu) return;
    const Rect view = tavishe::getNodeWorldRect(table);
    for (Object* o : *rowMenu->getChildren()) {
        auto* button = static_cast<MenuItem*>(o);
        auto* row = dynamic_cast<Node*>(button->getUserObject());
        Node* rowLayer = row ? row->getChildByTag(kRowLayer) : nullptr;
        if (!rowLayer) continue;
        // A cell taken out of the container has no parent, and its button must be hidden although
        // the cell still exists. Testing the parent first also avoids measuring a detached row.
        const bool inView = row->getParent() && tavishe::getNodeWorldRect(rowLayer).intersectsRect(view);
        // A row at the cap stays disabled wherever it scrolls.
        button->setEnabled(inView && ownedCount(rowId(row)) < kItemCap);
        button->setVisible(inView);
        // The sticking action is started only on a button with no running action, so repeated
        // scroll events do not pile up copies of it.
        if (button->numberOfRunningActions() == 0)
            button->runAction(tavishe::CCStickyInRect::create(rowLayer, Point(0.7f, 0.5f), 0, false, INT_MAX));
    }
}

// Announces the wish to exchange and changes no number here. The row layer check makes sure that
// the user object really is one of the table's rows.
void ItemLayer::purchase(Object* sender)
{
    auto* button = dynamic_cast<Node*>(sender);
    auto* row = button ? dynamic_cast<Node*>(button->getUserObject()) : nullptr;
    if (!row || !row->getChildByTag(kRowLayer)) return;
    NotificationCenter::getInstance()->postNotification(notificationName_itemPurchased, String::create(rowId(row)));
}

// Expects a dictionary with "id" and "num", where the number may be an Integer or a String. Only
// cells now in the container are searched; a row out of sight picks up its count from the user
// record when tableCellAtIndex fills it.
void ItemLayer::itemNumUpdated(Object* object)
{
    auto* report = dynamic_cast<Dictionary*>(object);
    auto* idText = report ? dynamic_cast<String*>(report->objectForKey("id")) : nullptr;
    const std::string id = idText ? idText->str() : std::string();
    Object* numValue = report ? report->objectForKey("num") : nullptr;
    int64_t num = 0;
    if (auto* n = dynamic_cast<Integer*>(numValue)) num = n->getValue();
    if (auto* t = dynamic_cast<String*>(numValue)) num = textIntReading(t->str());
    auto* table = dynamic_cast<TableView*>(getChildByTag(kTableTag));
    Array* rows = table ? table->getContainer()->getChildren() : nullptr;
    if (!rows) return;
    for (Object* o : *rows) {
        // The container's children include the row menu, which this cast skips.
        auto* row = dynamic_cast<TableViewCell*>(o);
        if (!row || rowId(row) != id) continue;
        setNumber(row->getChildByTag(kCount), num);
        // A report of 98 leaves the button as it is; 99 turns it grey and stops presses.
        if (num > 98) {
            if (MenuItem* button = buttonForRow(row)) showButtonState(button, false);
        }
        return;
    }
}

// Ignores the argument and reads the balance from the user record, so init can call it directly
// and a notification needs no payload.
void ItemLayer::matatabiNumUpdated(Object*)
{
    Node* background = getChildByTag(kBackgroundTag);
    if (!background) return;
    Node* captionEnd = background->getChildByTag(kCaptionEndTag);
    Node* header = background->getChildByTag(kHeaderTag);
    if (matatabiLabel) setNumber(matatabiLabel, catnip());
    if (!captionEnd || !header || !matatabiLabel) return;
    // The number's width changes with its digits, so the caption is placed anew after each change.
    // Its height repeats that of the opening caption in init, which keeps both on one line.
    captionEnd->setPosition(Point(matatabiLabel->boundingBox().getMaxX() + xs(5), header->boundingBox().getMinY() - ys(5)));
}

// ---- the offer wall ---------------------------------------------------------------------------

void ItemLayer::showTapjoy(Object*)
{
    // Asked again at the press, because the answer may have changed since init placed the button.
    if (!VeskExt::NativeCodeAD::isTapjoyShowEnable()) return;
    // Observing comes before the wall opens, so its first event already finds a listener.
    offerwall::observe(this);
    VeskExt::NativeCodeAD::showTapjoyAD();
    NotificationCenter::getInstance()->postNotification(notificationName_showLoadingSprite);
}

void ItemLayer::tapjoyOnRequestFailure(Object*) { offerwall::endAfterFailure(this); }

void ItemLayer::tapjoyOnContentDismiss(Object*)
{
    offerwall::sendSavedUpdateAfterDismissal(this, sel(&ItemLayer::cbHttpRequest));
}

// Handles the reply to the update sent after the wall was dismissed. The order matters: a network
// error is reported whatever the request, then foreign tags are dropped, then the record is
// checked. A reply that arrives once the popup is no longer running is ignored.
void ItemLayer::cbHttpRequest(HttpClient*, HttpResponse* response)
{
    if (!response || !isRunning()) return;
    NotificationCenter* nc = NotificationCenter::getInstance();
    if (isHttpResponseIsError(response, false)) {
        nc->postNotification(notificationName_showNetworkErrorPopup);
        return;
    }
    HttpRequest* request = response->getHttpRequest();
    if (!request || request->getTag() != kUpdateTag) return;
    // Only a reply that carries a record installs; the saved update stays for a later try.
    CCDictionaryNoCheat* record = userRecordFromResponse(response);
    if (!record) {
        nc->postNotification(notificationName_showNetworkErrorPopup);
        return;
    }
    // The balance is taken before and after the install, so the labels are told only about a real
    // change.
    const int64_t before = catnip();
    // While a newer update is waiting, this record is already out of date and would overwrite
    // later changes.
    if (!isNewerUserInfoUpdateWaiting(request)) updateUserInfo(record);
    const int64_t after = catnip();
    if (after != before) {
        userInfo->setObject(Float::create(static_cast<float>(after)), "matatabi_num");
        nc->postNotification(notificationName_matatabiNumUpdated);
    }
    nc->postNotification(notificationName_dismissLoadingSprite_Soon);
    // Also reached when the record was not installed because of a newer update: this request has
    // been answered either way.
    removeSavedHttpRequest(request);
}
