// The map's loading sequence: the part that runs at every entry (timers caught up, the daily
// card or the review request queued, the mouse decided, counters and observers refreshed) and
// the part that runs once per map (icon stage, page table, page choice, the page, the HUD, the
// spotlight and the page banners).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/VeskTimer.h"
#include "core/helpers/CommonHelpers.h"
#include "core/platform/VeskAdfurikunMovieReward.h"
#include "core/social/NotificationDetector.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Random.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/nodes/Layer.h"
#include "engine/sprites/Sprite.h"
#include "library/actions/DataUpdateActions.h"
#include "library/actions/InstantActions.h"
#include "library/popup/SimplePopup.h"
#include "library/render/CCRenderTextureExt.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "library/views/CCScrollViewPinch.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/values/CCScore.h"
#include "map/MapPageInfo.h"
#include "map/MapPopups.h"
#include "map/MapScene.h"

using namespace engine;

namespace {

int setting(const char* key, int fallback) { return UserDefault::getInstance()->getIntegerForKey(key, fallback); }

void store(const char* key, int value)
{
    UserDefault::getInstance()->setIntegerForKey(key, value);
    UserDefault::getInstance()->flush();
}

int userNumber(const char* key) { return intReading(lookupValue(userInfo, key)); }

bool boardReadable(unsigned stage)
{
    char name[32];
    std::snprintf(name, sizeof name, "stage%u.tmx", stage);
    return tavishe::isTMXFileExists(FileUtils::getInstance()->fullPathForFilename(name));
}

// A maxStageNo of 120 gives 121, as the icon may stand one past the last stage; a negative one
// counts as 0, so the ceiling is at least 1.
unsigned stageCeiling() { return unsigned(std::max(0, maxStageNo)) + 1; }

// The stage after the last play, clamped into 1 .. maxStageNo + 1: a stage number from the
// server is an outside number.
unsigned stageAfterLastPlay()
{
    auto* plays = dynamic_cast<Array*>(lookupValue(userInfo, "play_data"));
    if (!plays || plays->count() == 0) return 1;
    auto* last = dynamic_cast<Dictionary*>(plays->lastObject());
    Object* stageNo = last ? lookupValue(last, "stage_no") : nullptr;
    if (!stageNo) return 1;
    // With maxStageNo 120, a last stage of 12 gives 13, 5000 gives 121 and -7 gives 1. The 1 is
    // added in 64 bits, so the largest int does not wrap before the clamp.
    const int64_t next = int64_t(truncToInt(numericReading(stageNo))) + 1;
    return unsigned(std::clamp<int64_t>(next, 1, stageCeiling()));
}

}  // namespace

// Draws up the nine entries of the daily card. A call has a lasting effect, since it moves the
// stored counter on: 0 gives 1, 1 gives 2, and 2 gives 3, which turns the prize into "matatabi10"
// and starts again at 0. So call it once per card.
std::vector<std::string> nextDailyBonusRewards()
{
    std::string prize = "matatabi";
    int counter = setting("login_bonus_matatabi_counter", 0) + 1;
    if (counter > 2) {
        prize = "matatabi10";
        counter = 0;
    }
    store("login_bonus_matatabi_counter", counter);
    static const char* const kFirst[] = {"ball", "nekojarashi", "catfood"};
    std::vector<std::string> rewards{kFirst[engine::random::lrand48() % 3]};
    rewards.insert(rewards.end(), 5, "life");
    rewards.push_back(prize);
    rewards.insert(rewards.end(), 2, "meet9");
    return rewards;
}

// Order matters here. The queue has to exist before popups are made, and the mouse is decided
// before the first popup is shown, because a coming walk or mouse holds the popup back. The part
// that runs once then picks a stage and a page before it builds anything.
void MapScene::loadData(float)
{
    playerIconZOrder = 0;
    for (CCLightingNode** node : {&lightingNode, &lightingNode2}) {
        if (*node) continue;
        *node = engine::createAutoreleased<CCLightingNode>(&CCLightingNode::init);
        if (!*node) continue;
        (*node)->setLightOpacity(255);
        (*node)->setDelegate(this);
        addChild(*node);
    }
    safeRelease(popupQueue);
    popupQueue = new Array();
    catchUpEndedUnlockTimers();
    queueDailyBonusOrReview();
    decideMovieAdMouse();
    if (!isMoveToNextStage && !isMovieAdMouseDue) showFirstQueuedPopup();

    if (!isDataLoaded) {
        isDataLoaded = true;
        stageNumberCursor = 1;
        const unsigned s = chooseIconStage();
        loadMapPageInfo();
        bool atPageStart = false;
        choosePage(s, &atPageStart);
        fallBackToPlayableStage(s, atPageStart);
        const Size win = Director::getInstance()->getWinSize();
        dimLayer = new LayerColor();
        dimLayer->initWithColor(Color4B(0, 0, 0, 255), win.width * 2, win.height * 2);
        dimLayer->ignoreAnchorPointForPosition(false);
        dimLayer->setAnchorPoint(Point(0.5f, 0.5f));
        dimLayer->setPosition(Point(win.width, win.height));
        // The page comes first: the scroll looks for its stage button, the walk for its marks and
        // the spotlight for its marker. createPageBanners comes last, as it clears the flag that
        // choosePage and scrollToStage read.
        loadPage(currentPageNo);
        scrollToStage();
        createHud();
        if (debug_show_test_page) createTestRoomButton();
        if (isMoveToNextStage) moveToNextStage(true);
        startSpotlight();
        createPageBanners();
    }

    if (matatabiNumLabel) matatabiNumLabel->setString(std::to_string(userNumber("matatabi_num")));
    if (meet9NumLabel) meet9NumLabel->setString(std::to_string(userNumber("niku9_num")));
    if (isMovieAdMouseDue) showMovieAdMouse();
    registerObservers();
    setKeypadEnabled(true);
    setTouchEnabled(true);
    // Taking the update off first keeps a repeated entry from scheduling it twice.
    unscheduleUpdate();
    scheduleUpdate();
    // One update is run by hand at once. Loading can make the last frame long, so 0.5 s counts as
    // 0.04 s.
    const float last = Director::getInstance()->getDeltaTime();
    update(last < 0.04f ? last : 0.04f);
    if (notificationDetector) notificationDetector->execute();
}

void MapScene::catchUpEndedUnlockTimers()
{
    VeskTimerHolder* holder = VeskTimerHolder::getInstance();
    Array* names = holder->getAllTimerName();
    if (!names) return;
    Ref<Array> walk(names);  // veskTimer may change the list
    for (Object* o : *walk) {
        auto* name = dynamic_cast<String*>(o);
        if (!name || name->str().empty()) break;
        VeskTimer* timer = holder->getTimer(name->getCString());
        if (timer && timer->getIsEnded()) veskTimer(timer);
    }
}

// Queues one popup at most, and the daily card goes before the review request. The rewards are
// drawn inside the first branch because drawing them moves the stored counter.
void MapScene::queueDailyBonusOrReview()
{
    tavishe::SimplePopup* popup = nullptr;
    if (setting("dailyLoginBonusFlag", 0) == 1) {
        popup = createDailyBonusPopup(nextDailyBonusRewards());
    } else if (userNumber("review_idx") == 0 && !isAppIsPending() && setting("reviewRequestFlag", 0) == 1) {
        popup = createReviewPopup();
    }
    if (!popup) return;
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setDelegate(this);
    popupQueue->addObject(popup);
}

// Sets isMovieAdMouseDue when the visit count says so. The count is taken after the other
// conditions have passed, so an entry with a walk ahead or a mouse already on the map does not use
// up a visit.
void MapScene::decideMovieAdMouse()
{
    if (!isShowMovieAdMouse || isMoveToNextStage || !movieAdTiming || movieAdTiming->getValue() <= 0 ||
        isAppIsPending() || getChildByTag(kMapTagMouse) || (pageMap && pageMap->getChildByTag(kMapTagMouse)))
        return;
    if (countMovieAdMouseVisit()) isMovieAdMouseDue = true;
}

// Counts one visit and tells whether the mouse is due. With movieAdTiming 3 the stored count goes
// 1, 2, and the third visit resets it to 0 and answers with ready. If that was false, a waiting
// flag is stored; later visits skip the count, and the first ready one is due and clears the flag.
// movieAdTiming must not be null.
bool MapScene::countMovieAdMouseVisit()
{
    const bool ready = VeskAdfurikunMovieReward::getInstance()->isPrepared();
    UserDefault* settings = UserDefault::getInstance();
    bool due = false;
    if (setting("isWaitingAdfurikunPrepared", 0) == 1) {
        due = ready;
        settings->setIntegerForKey("isWaitingAdfurikunPrepared", ready ? 0 : 1);
    } else {
        int n = setting("mapSceneDispCount", 0) + 1;
        if (n >= movieAdTiming->getValue()) {
            due = ready;
            if (!ready) settings->setIntegerForKey("isWaitingAdfurikunPrepared", 1);
            n = 0;
        }
        settings->setIntegerForKey("mapSceneDispCount", n);
    }
    settings->flush();
    return due;
}

bool MapScene::showFirstQueuedPopup()
{
    if (!popupQueue || popupQueue->count() == 0) return false;
    Ref<tavishe::SimplePopup> popup(dynamic_cast<tavishe::SimplePopup*>(popupQueue->objectAtIndex(0)));
    if (!popup) return false;
    presentPopup(popup.get(), 1.0f);
    popupQueue->removeObjectAtIndex(0);
    return true;
}

// Starts the popup centred below the window: one 400 high sits at y = -800, its top edge at -600,
// and the slide brings it in.
void MapScene::presentPopup(tavishe::SimplePopup* popup, float delay)
{
    const Size win = Director::getInstance()->getWinSize();
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setDelegate(this);
    addChild(popup, 1);
    popup->setPosition(Point(win.width * 0.5f, -popup->getContentSize().height * 2));
    FiniteTimeAction* slide = createPopupShowActionBM(popup);
    if (delay > 0)
        popup->show(Sequence::createWithTwoActions(DelayTime::create(delay), slide), true);
    else
        popup->show(slide, true);
}

// Settles the icon's stage from the stored position and the last play, and returns the stage after
// that play. Without a walk the last play wins. When a walk is due the stored stage stays: stored
// 9 and s 10 leave the icon on 9, and moveToNextStage takes it to 10.
unsigned MapScene::chooseIconStage()
{
    const unsigned ceiling = stageCeiling();
    const unsigned s = std::min(stageAfterLastPlay(), ceiling);
    const int stored = setting("currentIconPosition", 1);
    iconStage = int(std::clamp<int64_t>(stored, 1, ceiling));
    if (iconStage != stored) store("currentIconPosition", iconStage);
    if (!isMoveToNextStage && s != unsigned(iconStage)) {
        iconStage = int(s);
        store("currentIconPosition", iconStage);
    }
    return s;
}

// Picks the page that holds s, or the entry for currentPageNo when the goto flag is off. If page 1
// has stages 1 to 15 and two cat spots, page 2 starts with stage 16 and object index 16 + 2 = 18.
// Without a match the current page stays.
void MapScene::choosePage(unsigned s, bool* atPageStart)
{
    int cats = 0;
    bool chosen = false;
    for (const auto& [page, entry] : *mapPageInfo) {
        if (entry.counted && int(s) == entry.startStageIdx) *atPageStart = true;
        const bool pick = isGotoCurrentStagePageAndPosition
                              ? !chosen && entry.counted && entry.startStageIdx <= int(s) && int(s) <= entry.endStageIdx
                              : page == currentPageNo;
        if (pick) {
            chosen = true;
            currentPageNo = page;
            currentStageIdx = entry.startStageIdx + cats;
            stageNumberCursor = entry.startStageIdx;
            if (isGotoCurrentStagePageAndPosition) break;
        }
        cats += entry.vezuNum;
    }
}

// Corrects the choice when s has no board file or lies past maxStageNo. The settings are written
// along with iconStage, since loadPage reads the stage from there.
void MapScene::fallBackToPlayableStage(unsigned s, bool atPageStart)
{
    if (boardReadable(s) && int(s) <= maxStageNo) return;
    if (!atPageStart) {
        // Down to the highest stage with a board, never below stage 1.
        while (s > 1 && !boardReadable(s)) {
            --s;
            iconStage = int(s);
            store("currentIconPosition", iconStage);
        }
    } else if (mapPageInfo && mapPageInfo->count(currentPageNo - 1)) {
        // The stage opens a page that is not playable yet: the page before, the cat at its end.
        --currentPageNo;
        const MapPageEntry& entry = mapPageInfo->at(currentPageNo);
        stageNumberCursor = entry.startStageIdx;
        currentStageIdx = mapPageFirstObjectIndex(currentPageNo);
        // With page 1 ending at 15 this is 16, a number no stage of that page has; a cat spot
        // after stage 15 has it, and buildPageObjects puts the icon there.
        iconStage = entry.endStageIdx + 1;
        store("currentIconPosition", iconStage);
        return;
    }
    // Choose the page again with the final stage, falling back to the last page, so that no
    // page is built from a cursor that belongs to another page.
    if (!mapPageInfo || mapPageInfo->empty()) return;
    int page = mapPageOfStage(int(s));
    if (!page) page = mapPageInfo->rbegin()->first;
    if (!mapPageInfo->at(page).counted) return;
    currentPageNo = page;
    stageNumberCursor = mapPageInfo->at(page).startStageIdx;
    currentStageIdx = mapPageFirstObjectIndex(page);
}

// Brings the chosen button to the window's middle: at y 900 in a window 1136 high, d is 332 and
// the content moves down by that much. A page without the button keeps its offset.
void MapScene::scrollToStage()
{
    if (!stageMenu || !scrollView) return;
    const int tag = isGotoCurrentStagePageAndPosition ? iconStage : (lastSelectedStageTag ? lastSelectedStageTag->getValue() : 0);
    Node* button = stageMenu->getChildByTag(tag);
    if (!button) return;
    const Size win = Director::getInstance()->getWinSize();
    const float d = tavishe::getNodeWorldPosition(button).y - win.height * 0.5f;
    if (d != 0) scrollView->setContentOffset(scrollView->getContentOffset() - Point(0, d), false);
}

void MapScene::startSpotlight()
{
    if (showSpotlight) {
        // A missing or unreadable tutorial_idx counts as a new player: 5 or no value keeps the
        // veil, 6 drops it.
        Object* tutorial = lookupValue(userInfo, "tutorial_idx");
        const bool known = tutorial && (isNumberObject(tutorial) || dynamic_cast<String*>(tutorial));
        showSpotlight = !known || intReading(tutorial) < 6;
    }
    if (showSpotlight) showSpotlight = !isMovieAdMouseDue;
    if (!showSpotlight) return;
    const Size win = Director::getInstance()->getWinSize();
    spotlightTexture = CCRenderTextureExt::create(int(win.width), int(win.height));
    if (!spotlightTexture) return;
    spotlightTexture->setPosition(Point(win.width * 0.5f, win.height * 0.5f));
    addChild(spotlightTexture, 0, kMapTagSpotlight);
    spotlightHoleScale = 0.55f;
    spotlightAlpha = 0;
    schedule(sel(&MapScene::updateSpotLight));
    // The veil darkens to 0.6 in 0.5 s, holds for 1.5 s and clears in 1 s. updateSpotLight is
    // unscheduled before RemoveSelf, so it does not draw into a removed texture.
    spotlightTexture->runAction(Sequence::create(
        tavishe::CCUpdateDataFloatInterval::create(0.5f, this, &spotlightAlpha, spotlightAlpha, 0.6f),
        DelayTime::create(1.5f), tavishe::CCUpdateDataFloatInterval::create(1.0f, this, &spotlightAlpha, 0.6f, 0.0f),
        tavishe::CCUnscheduleSelector::create(sel(&MapScene::updateSpotLight), this), RemoveSelf::create(true),
        nullptr));
}

// Parks the banners just outside the window, next above and previous below. boundingBox counts the
// scale: a picture 100 high takes 115, so its centre lies 57.5 past the edge.
void MapScene::createPageBanners()
{
    const Size win = Director::getInstance()->getWinSize();
    nextPageBanner = Sprite::create("map_idoubanner_tugi.png");
    if (nextPageBanner) {
        nextPageBanner->setScale(1.15f);
        addChild(nextPageBanner);
        nextPageBanner->setPosition(Point(win.width * 0.5f, win.height + nextPageBanner->boundingBox().size.height * 0.5f));
    }
    prevPageBanner = Sprite::create("map_idoubanner_mae.png");
    if (prevPageBanner) {
        prevPageBanner->setScale(1.15f);
        addChild(prevPageBanner);
        prevPageBanner->setPosition(Point(win.width * 0.5f, -prevPageBanner->boundingBox().size.height * 0.5f));
    }
    isGotoCurrentStagePageAndPosition = false;
}
