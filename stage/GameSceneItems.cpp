// The stage's usable items: the heads-up menu with the item buttons and their badges, the
// exchange of catnip for one more item, and an item put on the board, dragged onto its targets
// and used.

#include <cstdio>
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/UserInfo.h"
#include "core/VeskTimer.h"
#include "core/helpers/CommonHelpers.h"
#include "core/platform/NativeCodePartyTrack.h"
#include "core/sound/SoundManager.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/popup/SimplePopup.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "popups/ShopLayer.h"
#include "stage/GameScene.h"
#include "stage/ItemLayer.h"
#include "stage/TileGroup.h"

using namespace engine;
using tavishe::CCPScaleUtil;

namespace {

// Builds the four item buttons, exchanges catnip for items and takes one item at a time from its
// button to its use. itemButtonTouched puts a sprite on a free cell or, pressed again, takes it
// back; itemMeetsTileGroup gathers the pieces it would act on; useItem applies the effect, lowers
// the stored count and presses the button again to clear up. The steps share selectedItemTag,
// placedItemSprite and itemTargets, so a button must be pressed before a piece can be met. Counts
// are kept as Float values under "item_data" in the user info.
constexpr int kHelpButtonTag = 2;
constexpr int kFrameTag = 1;
// May equal kHelpButtonTag, because the badge is looked up in a button's face and the help button
// in the menu.
constexpr int kBadgeTag = 2;
constexpr int kItemPopupTag = 2345;
constexpr int kShopTag = 3333;
constexpr int kPopupZ = 4;
// The first and last tag are both valid. itemForTag and itemMeetsTileGroup treat anything outside
// the range as no item.
constexpr int kFirstItemTag = 10000;
constexpr int kLastItemTag = 10005;

const char* const kBadgeOwned = "stage_footer_item_syojikosuu.png";
const char* const kBadgeNone = "syoji_kosuu_nashi.png";
// drawItemButtons walks exactly four entries of either list, in this order, so both must keep that
// length.
const char* const kTimeStageItems[] = {"nekojarashi", "nezumi", "ball", "osakana"};
const char* const kMoveStageItems[] = {"nekojarashi", "nezumi", "catfood", "heater"};

// A count as the whole part of its stored value, never below 0.
unsigned countReading(const Object* value)
{
    // Held at the largest unsigned value, as a plain cast would wrap: 4294967296 would become 0.
    const int64_t whole = truncNonNegative(numericReading(value));
    return whole > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<unsigned>(whole);
}

// A target of the item let go: its own colour again and out of the light.
void unlightTarget(CCLightingNode* light, TileGroup* piece)
{
    // White leaves the texture's own colours unchanged. The light may be null.
    piece->setColor(Color3B(255, 255, 255));
    if (light && piece->getDisplaySprite()) light->removeTarget(piece->getDisplaySprite());
}

// Null without user info as well as for a missing or differently typed entry. The functions that
// write a count create the dictionary themselves.
CCDictionaryNoCheat* itemData()
{
    return userInfo ? dynamic_cast<CCDictionaryNoCheat*>(userInfo->objectForKey("item_data")) : nullptr;
}

// "tag" and "matatabi" are whole numbers: a text's integer reading or an integer object.
int wholeEntry(const Dictionary* item, const char* key)
{
    const Object* value = item ? lookupValue(item, key) : nullptr;
    if (auto* text = dynamic_cast<const String*>(value)) return truncToInt(static_cast<double>(textIntReading(text->str())));
    if (auto* number = dynamic_cast<const Integer*>(value)) return number->getValue();
    // A missing item, a missing key and a value of another type all end here.
    return 0;
}

std::string textEntry(const Dictionary* item, const char* key)
{
    auto* text = item ? dynamic_cast<const String*>(lookupValue(item, key)) : nullptr;
    return text ? text->str() : std::string();
}

// The item of the button tag, from the built-in table; null outside it.
CCDictionaryNoCheat* itemForTag(int tag)
{
    // Keeps out the 0 that a taken back item leaves in selectedItemTag. Without the check it could
    // match a table entry with no readable tag, as that reads as 0 too.
    if (tag < kFirstItemTag || tag > kLastItemTag) return nullptr;
    Array* items = getHelpItemInfoArray();
    if (!items) return nullptr;
    for (Object* o : *items) {
        auto* item = dynamic_cast<CCDictionaryNoCheat*>(o);
        if (item && wholeEntry(item, "tag") == tag) return item;
    }
    return nullptr;
}

// The four items that add time or moves go onto a player piece. The other two, which remove a
// piece, go onto the rest; an unknown or empty key also gives false.
bool actsOnPlayer(const std::string& key)
{
    return key == "ball" || key == "catfood" || key == "heater" || key == "osakana";
}

void showCount(tavishe::ScoreLabel* label, unsigned count)
{
    // Large enough for any count: a 32-bit unsigned has at most ten digits, plus the end mark.
    char text[16];
    std::snprintf(text, sizeof text, "%u", count);
    label->setString(text);
}

// A popup of the scene, centred on its anchor, rising from below the window to its middle.
void riseFromBelow(GameScene* scene, tavishe::SimplePopup* popup, int tag)
{
    // Takes no ownership for the caller: the scene keeps the popup through addChild, so a caller
    // may drop its own reference afterwards.
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setDelegate(scene);
    popup->setTag(tag);
    scene->addChild(popup, kPopupZ);
    const Size win = Director::getInstance()->getWinSize();
    // Set to start fully hidden: a height of 300 gives y = -600, with the upper edge at -450.
    popup->setPosition(Point(win.width * 0.5f, -2 * popup->getContentSize().height));
    popup->show(createPopupShowActionBM(popup), true);
}

}  // namespace

// ---- items as the lessons read them ------------------------------------------------------------

unsigned GameScene::ownedCount(const char* itemId)
{
    // A null id, a missing dictionary and a missing entry all count as none owned.
    CCDictionaryNoCheat* items = itemData();
    return items && itemId ? countReading(items->objectForKey(itemId)) : 0;
}

// An id that is null or not in the table gives 0, which is no item tag.
int GameScene::itemButtonTag(const char* itemId)
{
    return wholeEntry(itemId ? getHelpItemInfoForID(itemId) : nullptr, "tag");
}

// ---- the heads-up menu ----------------------------------------------------------------------

void GameScene::drawItemButtons(const Rect& headerBox)
{
    if (!hudMenu) return;
    const Size win = Director::getInstance()->getWinSize();
    const float bottom = win.height * 0.5f - CCPScaleUtil::yWithScale(350);
    const char* const* ids = isStageTypeTimeLimit ? kTimeStageItems : kMoveStageItems;
    Ref<Array> buttons = adoptRef(new Array());
    // Buttons are made with a count of 0 and filled in by the second loop. updateBadge finds a
    // button through the menu, so it must have been added by then, and it also narrows counts
    // above 9, which addItemButton doesn't.
    for (int i = 0; i < 4; ++i) buttons->addObject(addItemButton(ids[i], 0));
    for (int i = 0; i < 4; ++i) updateBadge(ids[i], ownedCount(ids[i]));
    tavishe::alignItemsHorizontallyWithPadding(
        Point(headerBox.getMinX() + CCPScaleUtil::xWithScale(361), bottom - CCPScaleUtil::yWithScale(20)),
        CCPScaleUtil::xWithScale(42.5f), buttons.get());
}

// Nests the badge in the face and the count label in the badge. updateBadge follows the same path,
// by kBadgeTag and then the badge's first child, so the two must be changed together.
tavishe::CCMenuItemElasticButton* GameScene::addItemButton(const char* itemId, unsigned count)
{
    CCDictionaryNoCheat* item = itemId ? getHelpItemInfoForID(itemId) : nullptr;
    const std::string picture = textEntry(item, "image_button");
    Sprite* face = picture.empty() ? nullptr : Sprite::create(picture);
    // An empty sprite replaces a picture that can't be loaded, so the button still exists and can
    // be found by its tag.
    if (!face) face = Sprite::create();
    auto* button = tavishe::createCentredElasticButton(face, this, sel(&GameScene::itemButtonTouched));
    button->setTag(wholeEntry(item, "tag"));
    button->setAnchorPoint(Point(0, 1));
    // The number of children so far serves as the z order, so each new button lies above the
    // earlier ones.
    hudMenu->addChild(button, static_cast<int>(hudMenu->getChildrenCount()));

    const Size size = face->getContentSize();
    Sprite* frame = Sprite::create("waku.png");
    if (!frame) frame = Sprite::create();
    frame->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    frame->setScale(0.95f);
    // A negative z order draws the frame behind the face, while the badge at 0 lies over it.
    face->addChild(frame, -1, kFrameTag);
    Sprite* badge = Sprite::create(count ? kBadgeOwned : kBadgeNone);
    if (!badge) badge = Sprite::create();
    const Rect box = frame->boundingBox();
    // boundingBox includes the 0.95 scale. A frame and face 100 wide give a box from 2.5 to 97.5
    // and a badge at 2.5 + 80.75 = 83.25.
    badge->setPosition(Point(box.origin.x + box.size.width * 0.85f, box.origin.y + box.size.height * 0.85f));
    face->addChild(badge, 0, kBadgeTag);
    if (tavishe::ScoreLabel* label = tavishe::ScoreLabel::createWithFormat("stage_item_number.png", "%d", '.', 13)) {
        const Size bs = badge->getContentSize();
        label->setAnchorPoint(Point(0.5f, 0.5f));
        label->setPosition(Point(bs.width * 0.5f, bs.height * 0.5f));
        // The label is created even for a count of 0 and hidden, because updateBadge only shows an
        // existing label and never makes one.
        label->setVisible(false);
        badge->addChild(label);
        if (count) {
            label->setVisible(true);
            showCount(label, count);
        }
    }
    return button;
}

// Returns without effect when any step from button to badge is missing, as for an item whose
// button isn't in this stage's menu.
void GameScene::updateBadge(const char* itemId, unsigned count)
{
    const int tag = itemButtonTag(itemId);
    auto* button = hudMenu ? dynamic_cast<MenuItemSprite*>(hudMenu->getChildByTag(tag)) : nullptr;
    Node* face = button ? button->getNormalImage() : nullptr;
    auto* badge = face ? dynamic_cast<Sprite*>(face->getChildByTag(kBadgeTag)) : nullptr;
    if (!badge) return;
    // The two badge pictures are of one size: the rectangle stays as it is.
    if (Texture* texture = TextureCache::getInstance()->addImage(count ? kBadgeOwned : kBadgeNone))
        badge->setTexture(texture);
    Array* children = badge->getChildren();
    auto* label = children && !children->empty() ? dynamic_cast<tavishe::ScoreLabel*>(children->firstObject()) : nullptr;
    if (!label) return;
    if (!count) {
        label->setVisible(false);
        return;
    }
    label->setVisible(true);
    showCount(label, count);
    // 9 is drawn at full width, 10 and above at 0.65 to fit the badge.
    label->setScaleX(count <= 9 ? 1.0f : 0.65f);
}

// ---- the exchange -----------------------------------------------------------------------------

void GameScene::itemPurchaseButtonPushed(Object* itemId)
{
    // The argument carries the item's id as a String; any other object is ignored.
    auto* idText = dynamic_cast<String*>(itemId);
    if (!idText) return;
    const std::string id = idText->str();
    CCDictionaryNoCheat* item = getHelpItemInfoForID(id.c_str());
    const unsigned balance = userInfo ? countReading(userInfo->objectForKey("matatabi_num")) : 0;
    const int price = wholeEntry(item, "matatabi");
    // Widened to 64 bits, since comparing an unsigned balance with an int price directly would
    // turn the price into an unsigned number.
    if (static_cast<int64_t>(balance) < price) {
        // A shop that is already open is not opened a second time.
        if (getChildByTag(kShopTag)) return;
        tavishe::SimplePopup* top = getRootPopup();
        // Under the popup it covers, so the item popup beneath takes no touch through it.
        const int priority = (top ? top->getTouchPriority() : tavishe::kSimplePopupTouchPriority) - 1;
        auto* shop = new ShopLayer();
        // Takes over the reference from new, so a shop whose init fails is freed on return.
        // Otherwise the scene holds it as a child.
        Ref<ShopLayer> owned = adoptRef(shop);
        if (!shop->init()) return;
        shop->setTouchPriority(priority);
        if (shop->getMenu()) shop->getMenu()->setTouchPriority(priority - 1);
        shop->setShopLayerDelegate(this);
        riseFromBelow(this, shop, kShopTag);
        return;
    }
    // Nothing is written into a missing user info.
    if (!userInfo) return;
    CCDictionaryNoCheat* items = itemData();
    if (!items) {
        items = CCDictionaryNoCheat::create();
        userInfo->setObject(items, "item_data");
    }
    const unsigned count = countReading(items->objectForKey(id));
    // Returns at the cap before anything is stored or charged.
    if (count >= kItemCap) return;
    items->setObject(Float::create(static_cast<float>(count + 1)), id);
    // Read back from the dictionary, so the notice and the badge show the value that was stored.
    const unsigned updated = countReading(items->objectForKey(id));
    NotificationCenter* nc = NotificationCenter::getInstance();
    Dictionary* report = Dictionary::create();
    report->setObject(String::create(id), "id");
    report->setObject(Integer::create(static_cast<int>(updated)), "num");
    nc->postNotification(notificationName_itemNumUpdated, report);
    updateBadge(id.c_str(), updated);
    // The balance is read again because the observers of the notice above have run since the first
    // reading. A balance of 12 and a price of 5 leave 7.
    const int64_t left = static_cast<int64_t>(countReading(userInfo->objectForKey("matatabi_num"))) - price;
    userInfo->setObject(Float::create(static_cast<float>(left > 0 ? left : 0)), "matatabi_num");
    nc->postNotification(notificationName_matatabiNumUpdated);
    // Saved once, after both the count and the balance have changed, so the stored data gets the
    // two together.
    saveUserInfo(userInfo);
    vesk::NativeCodePartyTrack::sendEvent(1010);
}

// ---- choosing, placing and using an item ---------------------------------------------------------

bool GameScene::findFreeCellForItem(Point* cell)
{
    // Searches outwards from the middle in a square spiral and takes the first free cell. On false
    // the caller's cell is left as it was.
    if (!tileMap) return false;
    const Size size = tileMap->getMapSize();
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    TMXLayer* items = tileMap->layerNamed("item");
    // Free means inside the map, no tile in the "item" layer and no occupant. Without such a layer
    // that test is skipped. The bounds come first, so the lookups get only cells of the map.
    auto isFree = [&](int x, int y) {
        const Point p(static_cast<float>(x), static_cast<float>(y));
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        if (items && tavishe::tileGIDAt(items, p) != 0) return false;
        return occupantAt(p) == nullptr;
    };
    int x = w / 2, y = h / 2;
    // Bounds the whole search. Cells outside the map are counted as tests too, so the loop ends
    // even when the spiral has left the board.
    const int limit = w * h - 2;
    int tested = 0;
    if (limit > 0 && isFree(x, y)) {
        *cell = Point(static_cast<float>(x), static_cast<float>(y));
        return true;
    }
    ++tested;
    // Runs of 1 +x, 1 +y, 2 -x, 2 -y, 3 +x, 3 +y, ...
    static const int dx[] = {1, 0, -1, 0}, dy[] = {0, 1, 0, -1};
    // From (4,4) the order is (5,4), (5,5), (4,5), (3,5), (3,4), (3,3), (4,3) and so on.
    for (int run = 1, leg = 0; tested < limit; ++leg) {
        for (int step = 0; step < run && tested < limit; ++step, ++tested) {
            x += dx[leg % 4];
            y += dy[leg % 4];
            if (isFree(x, y)) {
                *cell = Point(static_cast<float>(x), static_cast<float>(y));
                return true;
            }
        }
        // Each length serves two legs, one along x and one along y, before it grows.
        if (leg % 2 == 1) ++run;
    }
    return false;
}

void GameScene::moveInToThisCoord(Sprite* item, const Point& cell)
{
    if (!item || !tileMap || !tavishe::isValidCoordinate(tileMap, cell)) return;
    const Size size = item->getContentSize();
    const Point anchor = item->getAnchorPoint();
    // Adding the anchor's share of the size puts the sprite's lower left corner on the cell's
    // position, whatever its anchor: 80 by 80 with an anchor of 0.5 is moved by 40 each way.
    const Point onBoard = tavishe::positionAt(tileMap, cell) + Point(size.width * anchor.x, size.height * anchor.y);
    // Goes through world coordinates because the item's parent need not be the map. Without a
    // parent the world point itself is used.
    const Point world = tileMap->convertToWorldSpace(onBoard);
    Node* parent = item->getParent();
    item->setPosition(parent ? parent->convertToNodeSpace(world) : world);
}

// Has three outcomes: a press on the button of the placed item takes it back, a press with none
// owned opens the item popup, and any other press puts a new sprite on the board in place of the
// previous one.
void GameScene::itemButtonTouched(Object* sender)
{
    auto* button = dynamic_cast<Node*>(sender);
    if (!button) return;
    const int tag = button->getTag();
    auto* help = hudMenu ? dynamic_cast<MenuItem*>(hudMenu->getChildByTag(kHelpButtonTag)) : nullptr;
    auto takeBack = [&]() {
        if (placedItemSprite) {
            // The light lets go of the sprite before it leaves the tree, so it keeps no target
            // that is off the board.
            if (lightingNode) lightingNode->removeTarget(placedItemSprite);
            if (placedItemSprite->getParent()) {
                placedItemSprite->removeFromParentAndCleanup(true);
                placedItemSprite = nullptr;
            }
        }
        draggedItemSprite = nullptr;
        // A drag the game over cut short left its targets: the next item must not use them.
        if (itemTargets) {
            for (Object* o : *itemTargets) unlightTarget(lightingNode, static_cast<TileGroup*>(o));
            itemTargets->removeAllObjects();
        }
        clearSpotLight(true);
        // 0 lies outside the item tags, so itemMeetsTileGroup refuses every piece until another
        // button is pressed.
        selectedItemTag = 0;
        if (help) {
            help->setVisible(false);
            help->setEnabled(false);
        }
    };
    // useItem and the game over clear up through this branch too. It needs both the matching tag
    // and a sprite still placed.
    if (tag == selectedItemTag && placedItemSprite) {
        takeBack();
        return;
    }
    selectedItemTag = tag;
    CCDictionaryNoCheat* item = itemForTag(tag);
    const std::string key = textEntry(item, "id");
    selectedItemInfo = item;
    const std::string picture = textEntry(item, "image");
    const unsigned count = ownedCount(key.c_str());

    // An item of another kind may still be on the board at this point; it is taken back, so that
    // the popup doesn't leave it without a selection.
    if (!count) {
        auto* popup = new ItemLayer();
        Ref<ItemLayer> owned = adoptRef(popup);
        if (popup->init()) riseFromBelow(this, popup, kItemPopupTag);
        if (placedItemSprite) takeBack();
        return;
    }

    if (!itemTargets) itemTargets = new Array();
    Sprite* sprite = picture.empty() ? nullptr : Sprite::create(picture);
    if (!sprite) sprite = Sprite::create();
    if (tileMap) tileMap->addChild(sprite);
    // Grows from nothing with a spring. The placing below uses the content size, which the scale
    // doesn't change.
    sprite->setScale(0);
    sprite->runAction(EaseElasticOut::create(ScaleTo::create(0.5f, 1), 0.6f));
    if (lightingNode) lightingNode->addTarget(sprite);
    clearSpotLight(true);
    shineASpotLightToNode(button, -1, 0);
    Point cell;
    if (findFreeCellForItem(&cell)) moveInToThisCoord(sprite, cell);
    // Only one item may be on the board, so the one from another button goes once its successor
    // has been placed.
    if (placedItemSprite) {
        if (lightingNode) lightingNode->removeTarget(placedItemSprite);
        if (placedItemSprite->getParent()) placedItemSprite->removeFromParentAndCleanup(true);
    }
    draggedItemSprite = nullptr;
    placedItemSprite = sprite;

    const bool forPlayer = actsOnPlayer(key);
    if (tileGroups) {
        for (Object* o : *tileGroups) {
            auto* piece = static_cast<TileGroup*>(o);
            // Lights just the pieces this item can go onto: of the right kind, movable and not
            // disabled.
            if (piece->getIsPlayer() != forPlayer || !piece->isMovable() || piece->getIsDisable()) continue;
            if (piece->getDisplaySprite()) shineASpotLightToNode(piece->getDisplaySprite(), -1, 0);
        }
    }
    shineASpotLightToNode(sprite, -1, 0);
    if (help) {
        help->setVisible(true);
        help->setEnabled(true);
        shineASpotLightToNode(help, -1, 0);
    }
}

// True if the selected item acts on this piece. itemTargets then holds exactly the pieces a use
// would affect, replacing those of the piece met before. On false the targets stay unchanged.
bool GameScene::itemMeetsTileGroup(Sprite* item, TileGroup* piece)
{
    if (!item || !piece || selectedItemTag < kFirstItemTag || selectedItemTag > kLastItemTag) return false;
    const std::string key = textEntry(itemForTag(selectedItemTag), "id");
    if (piece->getIsPlayer() != actsOnPlayer(key)) return false;
    if (!itemTargets) itemTargets = new Array();
    if (lightingNode && piece->getDisplaySprite()) lightingNode->addTarget(piece->getDisplaySprite());
    for (Object* o : *itemTargets) {
        auto* other = static_cast<TileGroup*>(o);
        // The piece itself is passed over, as it was lit just above and would go dark again.
        if (other != piece) unlightTarget(lightingNode, other);
    }
    itemTargets->removeAllObjects();
    // Every item but this one has the single piece as its target.
    if (key != "nezumi") {
        itemTargets->addObject(piece);
        return true;
    }
    // Every cat drawn like this one; the player's and those already gone are never swept.
    SpriteFrame* frame = piece->getFrameAnimated();
    for (Object* o : *tileGroups) {
        auto* other = static_cast<TileGroup*>(o);
        // The piece that was met passes this test and the frame test below, so it is among the
        // targets even when it has no frame.
        if (other != piece && (other->getIsPlayer() || other->getIsDisable())) continue;
        SpriteFrame* otherFrame = other->getFrameAnimated();
        // Two frame objects count as the same drawing if texture and rectangle agree. A missing
        // frame matches nothing.
        const bool sameFrame = frame && otherFrame && frame->getTexture() == otherFrame->getTexture() &&
                               frame->getRect() == otherFrame->getRect();
        if (other != piece && !sameFrame) continue;
        itemTargets->addObject(other);
        if (lightingNode && other->getDisplaySprite()) lightingNode->addTarget(other->getDisplaySprite());
    }
    return true;
}

// Applies the selected item to each target, then spends one of it, however many targets there
// were. With no targets nothing happens and the count stays.
void GameScene::useItem(Sprite* item, Array* targets)
{
    if (!item || !targets || targets->empty()) return;
    const std::string key = textEntry(itemForTag(selectedItemTag), "id");
    // Walks a copy, so that a change to the target list during the effects can't disturb the loop.
    Ref<Array> pieces = adoptRef(static_cast<Array*>(targets->copy()));
    for (Object* o : *pieces) {
        auto* piece = static_cast<TileGroup*>(o);
        unlightTarget(lightingNode, piece);
        if (key == "ball" || key == "osakana") {
            const float added = key == "ball" ? 30.0f : 60.0f;
            // The time is added to what is left: 12.5 seconds and a ball give 42.5. Without a
            // timer the countdown starts from the added time alone.
            replaceCountdown((timeLimitTimer ? timeLimitTimer->getRemaining() : 0) + added);
            bonusSeconds += added;
        } else if (key == "catfood" || key == "heater") {
            addMoveNum(key == "catfood" ? 5 : 10);
        } else if (key == "nekojarashi" || key == "nezumi") {
            piece->jumpAndRemove(2.0f);
            if (Sprite* shown = piece->getDisplaySprite()) {
                // Moved above its siblings, so that the leaving piece isn't drawn behind them.
                if (Node* parent = shown->getParent())
                    parent->reorderChild(shown, static_cast<int>(parent->getChildrenCount()));
            }
            moveGroupCoordinateToCurrentScreenPosition(piece, true);
        }
    }
    // The picture for "osakana" is filed under "sakana"; the other names use the key as it is.
    Sprite* cutIn = Sprite::create("cut_in_item_" + (key == "osakana" ? std::string("sakana") : key) + ".png");
    // Comes after the effects, so actions they started on the scene's nodes are paused as well and
    // go on after the cut-in.
    showUseItemCutin(cutIn ? cutIn : Sprite::create());
    SoundManager::getInstance()->playEffect("item_siyouji");
    targets->removeAllObjects();

    if (userInfo) {
        CCDictionaryNoCheat* items = itemData();
        if (!items) {
            items = CCDictionaryNoCheat::create();
            userInfo->setObject(items, "item_data");
        }
        const unsigned count = countReading(items->objectForKey(key));
        // Stops at 0, as 0 - 1 in unsigned numbers would give 4294967295.
        const unsigned left = count > 0 ? count - 1 : 0;
        items->setObject(Float::create(static_cast<float>(left)), key);
        updateBadge(key.c_str(), left);
    }
    if (hudMenu) {
        // Acts as the second press that takes the sprite back. It resets selectedItemTag, so the
        // key has to be read and the count lowered before this.
        if (Node* button = hudMenu->getChildByTag(selectedItemTag)) itemButtonTouched(button);
    }
    if (userInfo) saveUserInfo(userInfo);
}
