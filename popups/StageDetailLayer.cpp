/*
 * Lays out the popup for one stage: its number, the paw marks and best result, the stage's limit,
 * the close, play and cat buttons, and a friends panel when Facebook is logged in. init reads the
 * player's record and the stage table and places nearly everything relative to the stage frame,
 * leaving the ranking view empty and hidden. showFinished then starts the friends request. While
 * the popup lives, a notification swaps the cat's picture in place, and onExit releases what is
 * owned and ends the notifications.
 */
#include "popups/StageDetailLayer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "core/helpers/CommonHelpers.h"
#include "core/overlay/LoadingSprite.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpResponse.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "engine/views/ScrollView.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupparts::at;
using popupparts::spriteOrEmpty;
using popupparts::xs;
using popupparts::ys;

namespace {

const char* const kStageDigits = "map_pop_stagenumber.png";
const char* const kRecordDigits = "map_pop_stagekiroku_number.png";

// Record of the stage passed to init: element n - 1 of "play_data", when it is a dictionary.
Dictionary* playRecord(unsigned stageNo)
{
    // Stage numbers start at 1, so stage 1 reads element 0. The test for 0 keeps the unsigned
    // subtraction from wrapping, and a stage beyond the list has no record yet.
    Array* plays = userInfo ? objectForKeyAs<Array>(userInfo, "play_data") : nullptr;
    if (!plays || stageNo < 1 || stageNo > plays->count()) return nullptr;
    return dynamic_cast<Dictionary*>(plays->objectAtIndex(stageNo - 1));
}

// Missing info or a missing type counts as a stage limited by moves.
bool isTimeStage(Dictionary* info)
{
    auto* type = info ? dynamic_cast<String*>(info->objectForKey("type")) : nullptr;
    return type && type->str() == "time";
}

// Returns an empty string when the cat or its picture is unknown; both callers test for that
// before loading anything.
std::string catPicture(const std::string& catId)
{
    Dictionary* cat = getVezuDictForVezuID(catId.c_str());
    auto* image = cat ? dynamic_cast<String*>(cat->objectForKey("image")) : nullptr;
    return image ? image->str() : std::string();
}

}  // namespace

StageDetailLayer::~StageDetailLayer() = default;

bool StageDetailLayer::init(unsigned int stageNo)
{
    if (!SimplePopup::init()) return false;

    Dictionary* record = playRecord(stageNo);
    isFacebookLogIn = VeskFacebookAgent::getInstance()->isLogIn();
    // The popup owns this object from the new until onExit releases it.
    stageNumber = new tavishe::CCScoreInt(static_cast<int32_t>(stageNo));
    NotificationCenter::getInstance()->addObserver(this, sel(&StageDetailLayer::myVezuUpdated),
                                                   notificationName_myVezuUpdated);

    const Size win = Director::getInstance()->getWinSize();
    const float width = xs(540), height = ys(840);
    setContentSize(Size(width, height));
    // Centred, then lowered by a quarter of what the window lacks to the full layout height. With
    // ys one to one and a window 960 high, the bottom edge is at 60 - 44 = 16; at 1136 high
    // nothing is lowered.
    const Rect r((win.width - width) / 2, (win.height - height) / 2 - (ys(1136) - win.height) / 4, width, height);

    Sprite* frame = spriteOrEmpty("stage_pop.png");
    frame->setAnchorPoint(Point(0.5f, 1));
    frame->setPosition(Point(r.getMidX(), r.getMaxY()));
    addChild(frame, 0, kStageFrameTag);
    Sprite* panel = spriteOrEmpty("tomodachi_pop.png");
    panel->setAnchorPoint(Point(0.5f, 0));
    panel->setPosition(Point(r.getMidX(), r.getMinY()));
    addChild(panel, 0, kFriendsPanelTag);
    // Without a login the friends panel stays as a hidden child, and the stage frame moves to the
    // middle of the window.
    if (!isFacebookLogIn) {
        panel->setVisible(false);
        frame->setAnchorPoint(Point(0.5f, 0.5f));
        frame->setPosition(Point(frame->getPositionX(), win.height / 2));
    }
    // Taken only after the frame has its final place, because the captions, marks and buttons
    // below are positioned as fractions of this box.
    const Rect b = frame->boundingBox();

    setVisible(false);
    setTouchMode(kTouchesOneByOne);
    setTouchEnabled(false);

    const unsigned shownStage = lastSelectedStageTag ? static_cast<unsigned>(lastSelectedStageTag->getValue()) : 0;
    Dictionary* info = getStageInfo(stageNo);
    const bool isTime = isTimeStage(info);

    Sprite* stageCaption = spriteOrEmpty("mongon40.png");
    stageCaption->setPosition(at(b, 0.5f, 0.85f));
    addChild(stageCaption);
    Node* number = popupparts::digitLabel(kStageDigits, std::to_string(shownStage));
    number->setAnchorPoint(Point(0, 0.5f));
    number->setPosition(Point(stageCaption->boundingBox().getMaxX() + xs(5), stageCaption->boundingBox().getMidY()));
    addChild(number);

    // A time stage is judged by its best time, others by their best move count. Without a record
    // this is 0 and no paw is lit.
    const double best = record ? numericReading(lookupValue(record, isTime ? "score_time" : "score_move")) : 0;
    int paws = 0;
    float rest = 0;
    if (record) getMeet9NumAndZanValue(shownStage, static_cast<float>(best), &paws, &rest);
    Array* marks = Array::create();
    // Three marks are made whatever the result; with paws at 2, the first two show the earned
    // picture and the last the unearned one.
    for (int i = 0; i < 3; ++i) {
        Sprite* mark = spriteOrEmpty(i < paws ? "stage_kaisi_clear_popnai_nikukyuu_kakutoku.png"
                                              : "stage_kaisi_clear_popnai_nikukyuu_mikakutoku.png");
        addChild(mark);
        marks->addObject(mark);
    }
    tavishe::alignItemsHorizontallyWithPadding(at(b, 0.5f, 0.68f), xs(10), marks);

    if (record) {
        Sprite* bestCaption = spriteOrEmpty(isTime ? "mongon75.png" : "mongon132.png");
        bestCaption->setPosition(at(b, isTime ? 0.4f : 0.5f, 0.525f));
        addChild(bestCaption);
        // Fractions are cut off, not rounded: a stored 12.9 moves shows as 12.
        const std::string text = isTime ? popupparts::recordTimeText(truncToInt(best)) : std::to_string(truncToInt(best));
        Node* value = popupparts::digitLabel(kRecordDigits, text);
        value->setAnchorPoint(Point(0, 0.5f));
        const Rect c = bestCaption->boundingBox();
        value->setPosition(Point(c.getMaxX() + xs(5), c.getMidY()));
        addChild(value);
    }

    Sprite* condition = spriteOrEmpty(isTime ? "mongon52.png" : "mongon51.png");
    condition->setPosition(at(b, 0.5f, 0.445f));
    addChild(condition);
    Sprite* conditionFrame = spriteOrEmpty("stage_zyoken_waku.png");
    conditionFrame->setAnchorPoint(Point(1, 0.5f));
    const Size cs = condition->getContentSize();
    // The frame is a child of the caption, so it is placed in the caption's own coordinates. Its
    // right edge lies 5 units beyond the caption's, and order -1 draws it behind the text.
    conditionFrame->setPosition(Point(cs.width + xs(5), cs.height / 2));
    condition->addChild(conditionFrame, -1);
    std::string limitText;
    Object* limit = info ? info->objectForKey("limit") : nullptr;
    // A time limit is text and is shown as it stands. A move limit may be stored as text or as an
    // integer; both end as plain digits, and anything else shows 0.
    if (isTime) {
        auto* s = dynamic_cast<String*>(limit);
        limitText = s ? s->str() : "00:00.00";
    } else if (auto* s = dynamic_cast<String*>(limit)) {
        limitText = std::to_string(truncToInt(static_cast<double>(textIntReading(s->str()))));
    } else if (auto* n = dynamic_cast<Integer*>(limit)) {
        limitText = std::to_string(n->getValue());
    } else {
        limitText = "0";
    }
    Node* limitLabel = popupparts::digitLabel(kStageDigits, limitText);
    // Anchored at its right edge, so longer limits grow to the left and keep clear of the
    // caption's wording.
    limitLabel->setAnchorPoint(Point(1, 0.5f));
    limitLabel->setPosition(at(condition->boundingBox(), isTime ? 0.335f : 0.0785f, 0.5f));
    addChild(limitLabel);

    auto* close = tavishe::createCentredElasticButton(spriteOrEmpty("batu_btn.png"), this, sel(&StageDetailLayer::menu));
    close->setTag(kCloseTag);
    close->setPosition(Point(b.getMaxX() - xs(10), b.getMaxY() - ys(10)));
    auto* play = tavishe::createCentredElasticButton(spriteOrEmpty("stage_play_btn.png"), this,
                                                     sel(&StageDetailLayer::menu));
    play->setTag(kPlayTag);
    play->setPosition(at(b, 0.7f, 0.25f));

    // A cat without a picture shows nothing; its scales need a height to divide by.
    const std::string picture = catPicture(getCurrentVezuID(userInfo));
    Sprite* cat = picture.empty() ? nullptr : Sprite::create(picture);
    if (!cat) {
        devLog("stage detail: no picture for the chosen cat");
        cat = Sprite::create();
    }
    Sprite* catFrame = spriteOrEmpty("myneko_waku_hyouzi.png");
    catFrame->setPosition(popupparts::inside(cat, 0.5f, 0.5f));
    cat->addChild(catFrame, -1);
    auto* catButton = tavishe::createCentredElasticButton(cat, this, sel(&StageDetailLayer::menu));
    catButton->setTag(kCatTag);
    catButton->setAnchorPoint(Point(0.5f, 0.5f));
    catButton->setPosition(at(b, 0.3f, 0.255f));
    const float catHeight = cat->getContentSize().height;
    const float frameHeight = catFrame->getContentSize().height;
    // Shrinks a tall picture to 140 layout units but never enlarges one: with ys one to one,
    // height 280 gives 0.5 and height 100 stays at 1.
    if (catHeight > 0) catButton->setScale(std::min(1.f, ys(140) / catHeight));
    // The frame scales along with the button, so its own scale only relates it to the cat. For a
    // cat 200 high and a frame 120 high it is 1.2 * 200 / 120 = 2, which makes the frame 240, a
    // fifth taller than the cat.
    if (catHeight > 0 && frameHeight > 0) catFrame->setScale(1.2f * catHeight / frameHeight);

    Sprite* catCaption = spriteOrEmpty("mongon136.png");
    catCaption->setAnchorPoint(Point(0.5f, 1));
    // Read after the button is scaled and placed, so the caption hangs below the cat at its shown
    // size.
    const Rect shown = catButton->boundingBox();
    catCaption->setPosition(Point(shown.getMidX(), shown.getMinY() - ys(20)));
    addChild(catCaption);

    CCMenuExt* menu = CCMenuExt::create(close, play, catButton, nullptr);
    // With the menu at the origin, the button positions worked out above in the popup's
    // coordinates hold unchanged.
    popupparts::placeAtOrigin(menu, -130);
    addChild(menu);
    // myVezuUpdated finds the cat button through this menu and its tag.
    setMenu(menu);

    const Rect f = panel->boundingBox();
    rankingScrollView = ScrollView::create(Size(f.size.width * 0.925f, f.size.height));
    rankingScrollView->setPosition(Point(f.origin.x + xs(20), f.origin.y + ys(10)));
    rankingScrollView->setDirection(ScrollViewDirection::kHorizontal);
    rankingScrollView->setBounceable(true);
    rankingScrollView->setTouchPriority(-130);
    rankingScrollView->setVisible(false);
    addChild(rankingScrollView);
    rankingContainer = Node::create();
    rankingScrollView->setContainer(rankingContainer);
    // The width starts at 0 because there are no ranking cells yet; the height leaves 40 layout
    // units beyond the icon height.
    rankingScrollView->setContentSize(Size(0, ys(static_cast<float>(iconSizeHeight) + 40)));

    // The loading picture appears only with a login, the same condition under which showFinished
    // requests the friends.
    if (isFacebookLogIn) {
        if (LoadingSprite* loading = LoadingSprite::create()) {
            loading->setPosition(at(f, 0.5f, 0.55f));
            addChild(loading, 0, kLoadingTag);
        }
    }
    return true;
}

// Covers the friends panel as well only when it is shown. Until init has added the frame, the base
// class's box is returned.
Rect StageDetailLayer::boundingBox()
{
    Node* frame = getChildByTag(kStageFrameTag);
    Node* panel = getChildByTag(kFriendsPanelTag);
    if (!frame) return SimplePopup::boundingBox();
    const Rect box = frame->boundingBox();
    return isFacebookLogIn && panel ? tavishe::rectConcat(box, panel->boundingBox()) : box;
}

// The friends request waits until the popup has finished appearing, and is skipped without a
// login.
void StageDetailLayer::showFinished()
{
    SimplePopup::showFinished();
    if (isFacebookLogIn) fbFriends(nullptr);
}

// The observer is registered in init, so a popup that has left the scene no longer hears of cat
// changes.
void StageDetailLayer::onExit()
{
    FriendLstPopup::onExit();
    safeRelease(friendList);
    safeRelease(rankingResponse);
    safeRelease(stageNumber);
    NotificationCenter::getInstance()->removeAllObservers(this);
}

// Shows a newly chosen cat without rebuilding the popup. catId is expected to be a String; null or
// another type is treated as an empty id.
void StageDetailLayer::myVezuUpdated(Object* catId)
{
    auto* id = dynamic_cast<String*>(catId);
    const std::string picture = catPicture(id ? id->str() : std::string());
    Texture* texture = picture.empty() ? nullptr : TextureCache::getInstance()->addImage(picture);
    // A picture that does not load leaves the old one in place.
    if (!texture) {
        devLog("stage detail: the new cat's picture did not load");
        return;
    }
    auto* button = getMenu() ? dynamic_cast<MenuItemSprite*>(getMenu()->getChildByTag(kCatTag)) : nullptr;
    // Only the texture changes, so the button keeps its place and scale and the sprite keeps its
    // frame child.
    if (auto* image = button ? dynamic_cast<Sprite*>(button->getNormalImage()) : nullptr) image->setTexture(texture);
    // The player's own ranking icon follows the cat only when it shows the cat and its cell
    // already exists.
    if (isFriendIconIsMyVezu && myRankingCell) {
        Sprite* icon = createIconSprite(Sprite::createWithTexture(texture));
        if (!icon) return;
        addIconToCell(icon, myRankingCell);
        // Full scale and no running actions make the replacement appear at once, with no entry
        // animation.
        icon->setScale(1);
        icon->stopAllActions();
        icon->release();
    }
}
