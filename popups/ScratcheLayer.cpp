/*
 * Runs the bonus card as a chain of actions and callbacks. init shuffles the names and gives each
 * spot, and the hidden picture over it, the same tag, one more than the name's index. A tap on a
 * spot uncovers its picture at once and leads to scratcheFinishedWithSprite, which adds and saves
 * the reward; after a delay scratcheAll uncovers the others, and scratcheFinished brings up the
 * way back when none is left. The callbacks find everything through those tags and stop early once
 * onExit has released the names.
 */
#include "popups/ScratcheLayer.h"

#include <cmath>
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "core/ui/CCMenuExt.h"
#include "core/ui/PopupBuilding.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionProgress.h"
#include "engine/data/Random.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpRequest.h"
#include "engine/progress/ProgressTimer.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/util/Utils.h"
#include "popups/PopupFrame.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupframe::addPicture;
using popupparts::xs;
using popupparts::ys;

namespace {

constexpr int kPictureZ = 2;
constexpr int kWonCopyZ = 3;
// Seconds the won picture stands alone before the others begin to uncover.
constexpr float kRevealDelay = 1.5f;

// The picture under a spot, by reward name; an unknown name shows the spot's own frame.
const char* pictureOf(const std::string& name)
{
    static const struct {
        const char* name;
        const char* picture;
    } table[] = {{"matatabi", "roguin_item9.png"},    {"matatabi10", "roguin_item10.png"},
                 {"life", "roguin_life.png"},         {"meet9", "roguin_nikukyuu.png"},
                 {"nekojarashi", "roguin_item1.png"}, {"ball", "roguin_item2.png"},
                 {"catfood", "roguin_item3.png"}};
    for (const auto& row : table)
        if (name == row.name) return row.picture;
    return "waku.png";
}

// The spots carry the same tags but are children of the menu. Searching the card's own children
// therefore finds the picture, and the cast rejects anything else.
ProgressTimer* pictureAt(Node* card, int tag) { return dynamic_cast<ProgressTimer*>(card->getChildByTag(tag)); }

void post(const char* name, Object* object = nullptr)
{
    NotificationCenter::getInstance()->postNotification(name, object);
}

}  // namespace

ScratcheLayer::~ScratcheLayer()
{
    // onExit releases the names too, so this relies on safeRelease clearing the pointer.
    safeRelease(rewardNames);
    safeRelease(wonRewardName);
}

bool ScratcheLayer::init(Array* names)
{
    if (!SimplePopup::init()) return false;

    Sprite* frame = popupframe::addFrame(this, "big_pop.png");
    const float W = frame->getContentSize().width, H = frame->getContentSize().height;

    Rect title = addPicture(this, "login bonus_titlelogo.png", Point(0.5f, 1), Point(W / 2, H - ys(60)))->boundingBox();
    Rect headline =
        addPicture(this, "mongon154.png", Point(0.5f, 1), Point(W / 2, title.getMinY() - ys(40)), kHeadline)->boundingBox();
    addPicture(this, "login bonus_line.png", Point(0.5f, 0), Point(headline.getMidX(), headline.getMaxY()));
    addPicture(this, "login bonus_line.png", Point(0.5f, 1), Point(headline.getMidX(), headline.getMinY()));
    addPicture(this, "mongon155.png", Point(0.5f, 0), Point(W / 2, ys(50)), kHint);

    Node* back = popupframe::button(this, "login bonus_mapidou_btn.png", kBackToMap);
    back->setAnchorPoint(Point(0.5f, 0));
    back->setPosition(Point(W / 2, ys(35)));
    // Disabled as well as hidden until scratcheFinished turns both back on.
    static_cast<MenuItem*>(back)->setEnabled(false);
    back->setVisible(false);

    Array* items = Array::create();
    items->addObject(back);
    for (int row = 0; row < 3; ++row) {
        Array* spots = Array::create();
        for (int col = 0; col < 3; ++col) {
            Sprite* picture = popupparts::spriteOrEmpty("waku.png");
            MenuItemSprite* spot = MenuItemSprite::create(picture, nullptr, this, sel(&ScratcheLayer::scratche));
            const Size s = spot->getContentSize();
            picture->setAnchorPoint(Point(0.5f, 0.5f));
            picture->setPosition(Point(s.width / 2, s.height / 2));
            // The tags run from 1 to 9 in reading order: row 1, column 2 gives 1 * 3 + 2 + 1 = 6,
            // which belongs to the name at index 5.
            spot->setTag(row * 3 + col + 1);
            spots->addObject(spot);
            items->addObject(spot);
        }
        tavishe::alignItemsHorizontallyWithPadding(Point(W / 2, H - ys(280) - row * ys(140)), ys(20), spots);
    }
    addPopupMenu(this, items, getTouchPriority() - 1, 1);

    // Equal names are separate objects: a name's place is found by identity, never by text.
    rewardNames = new Array();
    // Drawing at random until the array is empty is what shuffles the names. Each is added before
    // it is removed, because the removal may drop the last other reference to it.
    while (names && !names->empty()) {
        Object* name = names->randomObject();
        rewardNames->addObject(name);
        names->removeObject(name);
    }
    for (unsigned i = 0; i < rewardNames->count(); ++i) {
        auto* name = dynamic_cast<String*>(rewardNames->objectAtIndex(i));
        Node* spot = getMenu()->getChildByTag(static_cast<int>(i) + 1);
        if (!spot) break;  // more names than spots: the extra ones lie under nothing
        // A name that is not a string is looked up as empty text, matches no entry and gets the
        // plain frame picture.
        ProgressTimer* picture = ProgressTimer::create(popupparts::spriteOrEmpty(pictureOf(name ? name->str() : "")));
        picture->setAnchorPoint(spot->getAnchorPoint());
        picture->setPosition(spot->getPosition());
        // At 0 percent a timer draws nothing, so the covered spot below shows through. The
        // percentage also serves as the mark of which pictures have been opened.
        picture->setPercentage(0);
        addChild(picture, kPictureZ, static_cast<int>(i) + 1);
    }

    highlightNode = new CCLightingNode();
    highlightNode->setLightOpacity(255);
    highlightNode->setDelegate(this);
    highlightNode->scheduleUpdate();
    highlightNode->setTimeScale(0.5f);
    addChild(highlightNode);
    // The card holds the only reference after this, as addChild has taken its own. The member is a
    // plain pointer, valid while the node remains a child.
    highlightNode->release();
    return true;
}

void ScratcheLayer::onExit()
{
    SimplePopup::onExit();
    safeRelease(rewardNames);
}

void ScratcheLayer::showFinished()
{
    SimplePopup::showFinished();
    // No way out before every picture shows.
    setKeypadEnabled(false);
}

void ScratcheLayer::scratche(Object* sender)
{
    auto* spot = dynamic_cast<Node*>(sender);
    ProgressTimer* picture = spot ? pictureAt(this, spot->getTag()) : nullptr;
    if (!picture) return;
    // A duration of 0 brings the picture to 100 percent without a visible sweep. The award follows
    // in the same sequence, then the delay, then the rest of the card.
    picture->runAction(Sequence::create(ProgressTo::create(0, 100),
                                        CallFuncN::create(this, sel(&ScratcheLayer::scratcheFinishedWithSprite)),
                                        DelayTime::create(kRevealDelay),
                                        CallFunc::create(this, sel(&ScratcheLayer::scratcheAll)), nullptr));
    if (auto* headline = dynamic_cast<Sprite*>(getChildByTag(kHeadline))) {
        if (Texture* won = TextureCache::getInstance()->addImage("mongon156.png")) {
            headline->setTexture(won);
            // Changing the texture alone keeps the old picture's rectangle, which would crop or
            // overrun a new one of another size.
            headline->setTextureRect(Rect(Point(), won->getContentSize()));
        }
    }
    if (Node* hint = getChildByTag(kHint)) hint->removeFromParent();
    // Every item is switched off within the same tap, so a second spot can't win while the first
    // picture is still being shown.
    for (Object* o : *getMenu()->getChildren()) static_cast<MenuItem*>(o)->setEnabled(false);
}

int ScratcheLayer::award(const std::string& name)
{
    // Any name containing this text counts as this currency, but only the exact name matatabi10 is
    // worth 10; all the others give 1.
    if (name.find("matatabi") != std::string::npos) {
        const int amount = name == "matatabi10" ? 10 : 1;
        setRewardToUserInfo(name.c_str(), "matatabi_num", amount, kCurrencyCap);
        post(notificationName_matatabiNumUpdated);
        return amount;
    }
    if (name.find("life") != std::string::npos) {
        updateLifeNum(1, false);
        return 1;
    }
    if (name.find("meet9") != std::string::npos || name.find("niku9") != std::string::npos) {
        setRewardToUserInfo(name.c_str(), "niku9_num", 1, kCurrencyCap);
        post(notificationName_meet9NumUpdated);
        return 1;
    }
    // Names that matched nothing above are taken as item ids.
    addRewardToItemData(name.c_str(), name.c_str(), 1, kItemCap);
    auto* items = objectForKeyAs<Dictionary>(userInfo, "item_data");
    Dictionary* change = Dictionary::create();
    change->setObject(String::create(name), "id");
    // Read back after the reward was added, so the notification carries the new total and not the
    // amount gained.
    change->setObject(Integer::create(intReading(items ? items->objectForKey(name) : nullptr)), "num");
    post(notificationName_itemNumUpdated, change);
    return 1;
}

void ScratcheLayer::scratcheFinishedWithSprite(Node* timer)
{
    auto* picture = dynamic_cast<ProgressTimer*>(timer);
    if (!picture || !rewardNames) return;
    // Hidden but not removed: at 100 percent it is skipped by scratcheAll and counted as done by
    // scratcheFinished. A plain copy further down takes its place on the screen.
    picture->setVisible(false);
    const int index = picture->getTag() - 1;
    auto* name = index >= 0 && static_cast<unsigned>(index) < rewardNames->count()
                     ? dynamic_cast<String*>(rewardNames->objectAtIndex(static_cast<unsigned>(index)))
                     : nullptr;
    if (!name) return;
    assignRetained(wonRewardName, name);

    // Without a user info the card still uncovers, but nothing is written and the bonus stays due.
    if (userInfo) {
        // The reward, the note of what was won and the cleared flag all go into the user info
        // before the save, so one save holds them together.
        const int amount = award(name->str());
        CCDictionaryNoCheat* won = CCDictionaryNoCheat::create();
        won->setObject(Float::create(static_cast<float>(amount)), name->str());
        userInfo->setObject(won, "login_bonus_item_data");
        userInfo->setObject(Float::create(0), "daily_login_bonus_flag");
        saveUserInfo(userInfo);
        // In the same step as the save: a restart before the reply must not show a second card.
        UserDefault::getInstance()->setIntegerForKey("dailyLoginBonusFlag", 0);
        UserDefault::getInstance()->flush();
        // Taken out only after the save call, which therefore still sees the user info with its
        // play records.
        userInfo->removeObjectForKey("play_data");
    }

    if (Sprite* inner = picture->getSprite()) {
        Sprite* copy = Sprite::createWithTexture(inner->getTexture());
        if (copy) {
            copy->setScaleX(picture->getScaleX());
            copy->setScaleY(picture->getScaleY());
            copy->setPosition(picture->getPosition());
            copy->setAnchorPoint(picture->getAnchorPoint());
            // One level above the remaining pictures, so that none of them covers the winner as
            // they open.
            addChild(copy, kWonCopyZ);
            if (highlightNode) highlightNode->addTarget(copy);
        }
    }
}

void ScratcheLayer::scratcheAll()
{
    if (!rewardNames) return;
    for (unsigned i = 0; i < rewardNames->count(); ++i) {
        ProgressTimer* picture = pictureAt(this, static_cast<int>(i) + 1);
        // The won picture is already at 100 percent and is left alone; the others are still at 0.
        if (!picture || picture->getPercentage() > 0) continue;
        // Gives n from 1 to 4, so a picture takes a whole, a half, a third or a quarter of a
        // second. A random value of 0.6 gives 2.4, cut to 2, so n is 3.
        const int n = 1 + static_cast<int>(std::floor(4 * random::unitLrand48()));
        picture->runAction(Sequence::create(ProgressTo::create(1.0f / n, 100),
                                            CallFunc::create(this, sel(&ScratcheLayer::scratcheFinished)), nullptr));
    }
}

// Called at the end of every picture's own uncovering. As long as some picture is below 100
// percent the call does nothing, so the slowest one decides when the button appears.
void ScratcheLayer::scratcheFinished()
{
    if (!rewardNames) return;
    for (unsigned i = 0; i < rewardNames->count(); ++i) {
        ProgressTimer* picture = pictureAt(this, static_cast<int>(i) + 1);
        if (picture && picture->getPercentage() < 100) return;
    }
    if (auto* back = dynamic_cast<MenuItem*>(getMenu()->getChildByTag(kBackToMap))) {
        back->setVisible(true);
        back->setEnabled(true);
        back->setScale(0);
        back->runAction(EaseElasticOut::create(ScaleTo::create(0.5f, 1.0f), 0.6f));
    }
    // Undoes the lock set in showFinished, now that the reward is saved and every picture shows.
    setKeypadEnabled(true);
}

void ScratcheLayer::dismissStart(Object* boxedDuration)
{
    SimplePopup::dismissStart(boxedDuration);
    // Without a won name no reward was taken on this card, so there is no update to send.
    // Releasing it below also makes a repeated call stop here.
    if (!wonRewardName) return;
    safeRelease(wonRewardName);

    // adoptRef takes over the reference the lookup returns and drops it at the end of this block,
    // after the request has been queued.
    if (auto saved = adoptRef(getSavedHttpRequestForTag("update_user_info"))) {
        enqueueHttpRequest(saved.get());
        UserDefault::getInstance()->setIntegerForKey("dailyLoginBonusFlag", 0);
        UserDefault::getInstance()->flush();
    }
    // The loading indicator holds the card on the stage until the last reply.
    popupframe::sendQueueWaitingOn(this);
}

void ScratcheLayer::ccLightingNodeSpriteCreated(CCLightingNode*, Sprite* sprite, Node* target)
{
    // The lighting node reports its sprites here instead of adding them itself. One level above
    // the target puts the light over the won copy.
    if (sprite && target) addChild(sprite, target->getZOrder() + 1);
}
