/*
 * Builds the popup of a locked stage and keeps its countdown current. Everything is laid out once
 * in init for the stage in lastSelectedStageTag, which also starts that stage's timer if the
 * holder has none. From then on update finds the timer by name in each frame and rewrites the
 * label when the text differs. The timer belongs to the holder and not to the popup, so it
 * outlives the popup, and a second opening goes on with the same countdown.
 */
#include "popups/StageLimiterLayer.h"

#include <cstdio>
#include <string>

#include "core/Globals.h"
#include "core/StageGate.h"
#include "core/VeskTimer.h"
#include "core/ui/CCMenuExt.h"
#include "engine/menus/MenuItem.h"
#include "engine/sprites/Sprite.h"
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

const char* const kCountdownStrip = "stageseigen_count_number.png";

unsigned selectedStage() { return lastSelectedStageTag ? static_cast<unsigned>(lastSelectedStageTag->getValue()) : 0; }

Rect boxOf(Node* node) { return node->boundingBox(); }

}  // namespace

// The name is the only link between a stage and its timer, so whoever starts, reads or ends the
// timer must build exactly this text.
std::string stageUnlockTimerName(unsigned stageNo) { return "stageUnLockTimer_" + std::to_string(stageNo); }

// The split yields whole minutes, from which the hours are taken; hundredths are dropped. For 3725
// seconds it gives 62 minutes and 5 seconds: 62 / 60 is 1, 62 % 60 is 2, and the text is
// "01:02:05".
std::string unlockCountdownText(float remainingSeconds)
{
    int minutes = 0, seconds = 0, hundredths = 0;
    tavishe::minsecdecFromFloatTime(remainingSeconds, &minutes, &seconds, &hundredths);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", minutes / 60, minutes % 60, seconds);
    return text;
}

StageLimiterLayer::~StageLimiterLayer() = default;

bool StageLimiterLayer::init()
{
    if (!SimplePopup::init()) return false;
    const unsigned stage = selectedStage();

    Sprite* frame = spriteOrEmpty("big_pop.png");
    const Size size = frame->getContentSize();
    setContentSize(size);
    frame->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    addChild(frame);
    const Rect f(0, 0, size.width, size.height);

    Sprite* title = spriteOrEmpty("mongon24.png");
    title->setPosition(at(f, 0.5f, 0.9f));
    frame->addChild(title);

    int friends = 0;
    // Called for the number of friends alone; the answer whether the stage is locked is not used.
    isLockedStage(stage, false, &friends);
    Array* marks = Array::create();
    for (int i = 0; i < 3; ++i) {
        // With 2 friends, slots 0 and 1 get the first picture and slot 2 the second. More than 3
        // friends still fill just the three slots.
        Sprite* mark = spriteOrEmpty(i < friends ? "ori_poen.png" : "ori_close.png");
        frame->addChild(mark);
        marks->addObject(mark);
    }
    tavishe::alignItemsHorizontallyWithPadding(at(f, 0.5f, 0.775f), xs(10), marks);

    Sprite* box = spriteOrEmpty("stageseigen_waku.png");
    box->setPosition(at(f, 0.5f, 0.665f));
    frame->addChild(box);
    Sprite* caption = spriteOrEmpty("mongon116.png");
    caption->setAnchorPoint(Point(0, 0.5f));
    caption->setPosition(popupparts::inside(box, 0.1f, 0.5f));
    box->addChild(caption);
    countdownLabel = dynamic_cast<tavishe::ScoreLabel*>(popupparts::digitLabel(kCountdownStrip, "00:00:00"));
    // The cast gives null if the strip does not yield a score label; the popup then opens without
    // a countdown and update returns at once.
    if (countdownLabel) {
        countdownLabel->setAnchorPoint(Point(0, 0.5f));
        const Rect c = boxOf(caption);
        countdownLabel->setPosition(Point(c.getMaxX() + xs(10), c.getMidY()));
        box->addChild(countdownLabel);
    }

    // The stage's countdown starts the first time the player sees this popup for it.
    const std::string name = stageUnlockTimerName(stage);
    VeskTimerHolder* holder = VeskTimerHolder::getInstance();
    unlockTimer = holder->getTimer(name.c_str());
    if (!unlockTimer) {
        if (VeskTimer* timer = holder->createTimer(name.c_str())) {
            timer->start(stageLockInterval, false, true);
            holder->setTimer(timer);
            // Gives back the reference from createTimer. The holder now keeps the timer alive, so
            // unlockTimer is a borrowed pointer that must not be released here.
            timer->release();
            unlockTimer = timer;
        }
    }

    Sprite* line = spriteOrEmpty("mongon25.png");
    line->setPosition(at(f, 0.5f, 0.59f));
    frame->addChild(line);

    Sprite* icon = spriteOrEmpty("item_kakin_matatabi1.png");
    icon->setPosition(at(f, 0.16f, 0.375f));
    frame->addChild(icon);
    const Rect i = boxOf(icon);
    Sprite* offer = spriteOrEmpty("mongon176.png");
    offer->setAnchorPoint(Point(0, 0));
    offer->setPosition(Point(i.getMaxX() + xs(5), i.getMidY()));
    // Placed by the icon's box although the icon is a child of the frame. This fits because the
    // frame covers the popup exactly and both share one origin.
    addChild(offer);
    const Rect o = boxOf(offer);
    Node* price = popupparts::digitLabel(kCountdownStrip, "9");
    price->setAnchorPoint(Point(0, 0.5f));
    price->setPosition(Point(o.getMaxX(), o.getMidY()));
    addChild(price);
    const Rect p = boxOf(price);
    Sprite* unit = spriteOrEmpty("mongon177.png");
    unit->setAnchorPoint(Point(0, 0));
    unit->setPosition(Point(p.getMaxX(), p.getMinY()));
    addChild(unit);
    Sprite* second = spriteOrEmpty("mongon178.png");
    second->setAnchorPoint(Point(0, 1));
    second->setPosition(Point(o.getMinX(), o.getMinY()));
    addChild(second);

    auto button = [this](const char* image, int tag) {
        auto* b = tavishe::createCentredElasticButton(spriteOrEmpty(image), this, sel(&StageLimiterLayer::menu));
        b->setTag(tag);
        return b;
    };
    auto* ask = button("friend_irai_btn.png", kAskFriends);
    auto* back = button("map_modoru_btn.png", kBack);
    auto* spend = button("matatabi_tukau_btn.png", kSpendCatnip);
    tavishe::alignItemsVerticallyWithPadding(at(f, 0.5f, 0.24f), ys(15), ask, spend, back, nullptr);
    CCMenuExt* buttons = CCMenuExt::create(ask, spend, back, nullptr);
    popupparts::placeAtOrigin(buttons, -130);
    addChild(buttons);
    setMenu(buttons);
    // Moves the first button up from its place in the column. It has to follow the alignment,
    // which would otherwise overwrite the shift.
    ask->setPositionY(ask->getPositionY() + ys(95));

    auto* close = button("batu_btn.png", kClose);
    close->setPosition(Point(size.width - xs(10), size.height - ys(10)));
    buttons->addChild(close);

    scheduleUpdate();
    return true;
}

void StageLimiterLayer::update(float)
{
    if (!countdownLabel) return;
    // Looked up by name every frame: a timer that ended and left the holder reads as absent.
    VeskTimer* timer = VeskTimerHolder::getInstance()->getTimer(stageUnlockTimerName(selectedStage()).c_str());
    const std::string text = timer ? unlockCountdownText(timer->getRemaining()) : std::string("00:00:00");
    // The text changes about once a second, so comparing first saves setting the label again in
    // every frame.
    if (text != countdownLabel->getString()) countdownLabel->setString(text);
}

void StageLimiterLayer::onExit() { SimplePopup::onExit(); }
