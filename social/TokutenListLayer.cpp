/*
 * Builds a popup from two independent sources: a fixed table of bonus tiers and a friend count
 * fetched from the game server. init turns the tier constants into dictionaries and then creates
 * the table, which pulls them back one row at a time through the data source methods. The count
 * takes its own path: showFinished sends the request, and cbHttpRequest turns the reply into a
 * number and reveals a label it finds by tag. The count never changes the rows, so the table is
 * complete before any reply arrives.
 */
#include "social/TokutenListLayer.h"

#include <string>

#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/SavedRequests.h"
#include "core/VeskHttpClient.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "library/data/HttpResponseUtils.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/values/CCScore.h"
#include "library/util/Utils.h"
#include "social/GameServerRequest.h"
#include "social/PopupParts.h"

using engine::Point;
using engine::Size;
using tavishe::CCPScaleUtil;

namespace {

// One row of the table. Three fields are image file names, and count is the number drawn in digits
// between the reward and unit pictures.
struct Tier {
    const char* friends;
    const char* reward;
    int count;
    const char* unit;
};

// The order here is the order on screen. Keep as many entries as kTierCount: a shorter list still
// compiles but leaves null file names, which tierRecord would pass on to String::create.
const Tier kTiers[TokutenListLayer::kTierCount] = {
    {"mongon120.png", "mongon196.png", 1, "mongon197.png"}, {"mongon121.png", "mongon198.png", 1, "mongon199.png"},
    {"mongon122.png", "mongon200.png", 10, "mongon199.png"}, {"mongon123.png", "mongon198.png", 1, "mongon199.png"},
    {"mongon124.png", "mongon200.png", 10, "mongon199.png"}, {"mongon125.png", "mongon198.png", 1, "mongon199.png"},
};

float ux(float v) { return CCPScaleUtil::xWithScale(v, true); }
float uy(float v) { return CCPScaleUtil::yWithScale(v, true); }

// A missing frame gives an empty sprite instead of null, so the caller can still tag and place it,
// and a later reuse of the cell can give it a picture.
engine::Sprite* spriteOf(engine::SpriteFrame* frame)
{
    return frame ? engine::Sprite::createWithSpriteFrame(frame) : engine::Sprite::create();
}

// Returns an autoreleased label, so the caller must add it to a parent to keep it. When the digit
// strip fails to load the result is null, and callers put a plain node in its place.
tavishe::ScoreLabel* createNumber(const char* strip)
{
    auto* label = new tavishe::ScoreLabel();
    if (!label->initWithFormat(strip, "%d", '.', 13)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

// The bonus array is read by position in tableCellAtIndex: 0 is the reward picture, 1 the count, 2
// the unit picture. Both key strings must match the ones used there.
engine::Dictionary* tierRecord(const Tier& tier)
{
    engine::Dictionary* record = engine::Dictionary::create();
    record->setObject(engine::String::create(tier.friends), "ninzuu");
    engine::Array* bonus = engine::Array::create();
    bonus->addObject(engine::String::create(tier.reward));
    bonus->addObject(engine::Integer::create(tier.count));
    bonus->addObject(engine::String::create(tier.unit));
    record->setObject(bonus, "tokuten");
    return record;
}

// A null array or an entry that is not a string gives an empty string, so callers need no check of
// their own.
std::string textAt(engine::Array* array, unsigned i)
{
    auto* s = dynamic_cast<engine::String*>(array ? array->objectAtIndex(i) : nullptr);
    return s ? s->str() : std::string();
}

}  // namespace

TokutenListLayer::~TokutenListLayer()
{
    engine::safeRelease(bonusRows);
}

bool TokutenListLayer::init()
{
    if (!tavishe::SimplePopup::init()) return false;
    engine::safeRelease(bonusRows);
    // Filled before the table is created, because the table asks this object for its rows. The
    // array starts with the one reference this class owns.
    bonusRows = new engine::Array();
    for (const Tier& tier : kTiers) bonusRows->addObject(tierRecord(tier));

    engine::Sprite* frame = addPopupFrame(this, "big_pop.png");
    if (frame) frame->setTag(kFrameTag);
    // Everything below is placed relative to this rectangle. Without the frame picture it falls
    // back to the popup's own size.
    const engine::Rect f = frame ? frame->boundingBox() : engine::Rect(Point(), getContentSize());

    if (engine::Sprite* title = engine::Sprite::create("mongon118.png")) {
        title->setPosition(Point(f.origin.x + 0.5f * f.size.width, f.origin.y + 0.9f * f.size.height));
        addChild(title);
    }

    engine::Node* caption = engine::Sprite::create("mongon119.png");
    if (!caption) caption = engine::Node::create();
    addChild(caption);
    engine::Node* count = createNumber("tokuten_ichiran_number.png");
    if (!count) count = engine::Node::create();
    // The zero gives the label a width for the alignment below, which runs only once. The reply
    // later changes the text without aligning again.
    if (auto* number = dynamic_cast<tavishe::ScoreLabel*>(count)) number->setString("0");
    count->setAnchorPoint(Point(0.5f, 0.5f));
    count->setTag(kFriendCountTag);
    // Hidden until a usable reply comes, so that the placeholder zero is not read as a real count.
    count->setVisible(false);
    addChild(count);
    tavishe::alignItemsHorizontallyWithPadding(
        Point(f.origin.x + 0.5f * f.size.width, f.origin.y + 0.8f * f.size.height), ux(10), caption, count, nullptr);

    tavishe::CCMenuItemElasticButton* ok = tavishe::createCentredElasticButton(
        engine::Sprite::create("ok_btn.png"), this, engine::sel(&tavishe::SimplePopup::menu));
    engine::Array* items = engine::Array::create();
    if (ok) {
        ok->setTag(kOkButtonTag);
        ok->setAnchorPoint(Point(0.5f, 0));
        ok->setPosition(Point(f.getMidX() + ux(10), f.getMinY() + uy(35)));
        items->addObject(ok);
    }
    addPopupMenu(this, items, -130, 1);

    // The view starts at 0.175 of the frame's height and is 0.525 tall, so it ends at 0.7, below
    // the count line at 0.8.
    m_table = engine::TableView::create(this, Size(0.9f * getContentSize().width, 0.525f * f.size.height));
    m_table->setDirection(engine::ScrollViewDirection::kVertical);
    m_table->setVerticalFillOrder(engine::TableViewFillOrder::kTopDown);
    m_table->setDelegate(this);
    // Needed for the bottom-centre anchor set next to count when the table is positioned.
    m_table->ignoreAnchorPointForPosition(false);
    m_table->setAnchorPoint(Point(0.5f, 0));
    m_table->setPosition(Point(f.origin.x + 0.5f * f.size.width, f.origin.y + 0.175f * f.size.height));
    addChild(m_table);
    m_table->reloadData();
    m_table->setTouchPriority(-130);
    return true;
}

// The rows last only from init to here. Afterwards the null checks in the data source methods make
// the table report no rows.
void TokutenListLayer::onExit()
{
    tavishe::SimplePopup::onExit();
    engine::safeRelease(bonusRows);
}

void TokutenListLayer::showFinished()
{
    tavishe::SimplePopup::showFinished();
    // cbHttpRequest accepts only a reply tagged with this script name without its extension, so
    // change both together.
    VeskHttpClient::getInstance()->send(createGameServerRequest(
        "get_used_friend_code_list.php", udidBody(), this, engine::sel(&TokutenListLayer::cbHttpRequest)));
}

// An array of three rows gives 3 and an empty array gives 0, which is a valid count and is shown,
// unlike -1.
int TokutenListLayer::friendCountFromBody(const std::string& body)
{
    engine::Object* parsed = tavishe2::CCJson::JSONObjectWithString(body);
    if (auto* rows = dynamic_cast<engine::Array*>(parsed)) return static_cast<int>(rows->count());
    if (dynamic_cast<engine::Dictionary*>(parsed)) return 1;
    return -1;
}

void TokutenListLayer::cbHttpRequest(engine::HttpClient*, engine::HttpResponse* response)
{
    std::string tag;
    // The tag is filled in by the first call, so the comparison must stay after it. A rejected
    // reply leaves the label as it was.
    if (!acceptGameServerReply(this, response, tag) || tag != "get_used_friend_code_list") return;
    const int friends = friendCountFromBody(tavishe::getResponseDataString(response));
    if (friends < 0) return;  // neither rows nor a row: nothing to show
    engine::Node* label = getChildByTag(kFriendCountTag);
    if (auto* number = dynamic_cast<tavishe::ScoreLabel*>(label)) number->setString(std::to_string(friends));
    if (label) label->setVisible(true);
}

Size TokutenListLayer::cellSizeForTable(engine::TableView* table)
{
    return Size(table->getViewSize().width, uy(60));
}

// tableCellAtIndex also uses this to find the last row: with six rows, that is index 5.
unsigned TokutenListLayer::numberOfCellsInTableView(engine::TableView*)
{
    return bonusRows ? bonusRows->count() : 0;
}

engine::TableViewCell* TokutenListLayer::tableCellAtIndex(engine::TableView* table, unsigned idx)
{
    auto* record = dynamic_cast<engine::Dictionary*>(bonusRows ? bonusRows->objectAtIndex(idx) : nullptr);
    auto* friends = engine::objectForKeyAs<engine::String>(record, "ninzuu");
    auto* bonus = engine::objectForKeyAs<engine::Array>(record, "tokuten");
    engine::SpriteFrame* friendsFrame = spriteFrameForFile(friends ? friends->str() : std::string());
    engine::SpriteFrame* rewardFrame = spriteFrameForFile(textAt(bonus, 0));
    engine::SpriteFrame* unitFrame = spriteFrameForFile(textAt(bonus, 2));
    auto* bonusCount = dynamic_cast<engine::Integer*>(bonus ? bonus->objectAtIndex(1) : nullptr);

    const Size size = cellSizeForTable(table);
    const float w = size.width;
    const float h = size.height;
    // A reused cell already has its tagged children, so only a new one is built below. The reward,
    // count and unit are filled in after the branch for both kinds.
    engine::TableViewCell* cell = table->dequeueCell();
    if (cell) {
        if (auto* picture = dynamic_cast<engine::Sprite*>(cell->getChildByTag(kFriendPictureTag))) {
            if (friendsFrame) picture->setDisplayFrame(friendsFrame);
        }
    } else {
        cell = engine::TableViewCell::create();
        if (engine::Sprite* top = engine::Sprite::create("tokuten_ichiran_lain.png")) {
            top->setAnchorPoint(Point(0.5f, 1));
            top->setPosition(Point(w / 2, h));
            cell->addChild(top);
        }
        engine::Node* bottom = engine::Sprite::create("tokuten_ichiran_lain.png");
        // The bottom rule and the reward box are looked up by tag later and used without a null
        // check, so a plain node stands in when an image is missing.
        if (!bottom) bottom = engine::Node::create();
        bottom->setAnchorPoint(Point(0.5f, 0));
        bottom->setPosition(Point(w / 2, -uy(5)));
        bottom->setTag(kBottomRuleTag);
        cell->addChild(bottom);
        engine::Sprite* picture = spriteOf(friendsFrame);
        picture->setTag(kFriendPictureTag);
        picture->setPosition(Point(0.2f * w, 0.5f * h - uy(5)));
        cell->addChild(picture);
        engine::Node* box = engine::Sprite::create("tokuten_ichiran_waku.png");
        if (!box) box = engine::Node::create();
        box->setPosition(Point(0.65f * w, 0.5f * h - uy(5)));
        box->setTag(kRewardBoxTag);
        cell->addChild(box);
        engine::Sprite* reward = engine::Sprite::create();
        reward->setTag(kRewardPictureTag);
        box->addChild(reward);
        engine::Node* number = createNumber("housyu_ichiran_getitem_number.png");
        if (!number) number = engine::Node::create();
        number->setTag(kBonusCountTag);
        box->addChild(number);
        engine::Sprite* unit = engine::Sprite::create();
        unit->setTag(kUnitPictureTag);
        box->addChild(unit);
    }

    // The box and the reward picture share tag 125. That works because the box is sought among the
    // cell's children and the picture among the box's.
    engine::Node* box = cell->getChildByTag(kRewardBoxTag);
    const Size boxSize = box->getContentSize();
    auto* reward = dynamic_cast<engine::Sprite*>(box->getChildByTag(kRewardPictureTag));
    engine::Node* number = box->getChildByTag(kBonusCountTag);
    auto* unit = dynamic_cast<engine::Sprite*>(box->getChildByTag(kUnitPictureTag));
    if (reward && rewardFrame) reward->setDisplayFrame(rewardFrame);
    // The three parts are laid out left to right, each from the measured edge of the one before,
    // so picture and text must be set before measuring. With a box 200 wide, a reward 40 wide and
    // a scaled offset of 15, the reward is centred at 85 and ends at 105, where the number starts;
    // a number 20 wide puts the unit at 125.
    reward->setPosition(Point(boxSize.width / 2 - ux(15), boxSize.height / 2));
    if (auto* digits = dynamic_cast<tavishe::ScoreLabel*>(number))
        digits->setString(std::to_string(bonusCount ? bonusCount->getValue() : 0));
    // A bottom-left anchor lets the position be the reward's lower right corner, so number and
    // unit stand on the reward's bottom edge.
    number->setAnchorPoint(Point(0, 0));
    number->setPosition(Point(reward->boundingBox().getMaxX(), reward->boundingBox().getMinY()));
    if (unit && unitFrame) unit->setDisplayFrame(unitFrame);
    unit->setAnchorPoint(Point(0, 0));
    unit->setPosition(Point(number->boundingBox().getMaxX(), number->boundingBox().getMinY()));

    // Rules part the rows; only the last row closes the table with its bottom rule.
    cell->getChildByTag(kBottomRuleTag)->setVisible(idx == numberOfCellsInTableView(table) - 1);
    return cell;
}
