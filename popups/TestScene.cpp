/*
 * Builds a page of steppers that edit the user info, the selected stage and the two timer
 * intervals while the game runs. The page is filled once, when the transition to it has finished.
 * Each stepper carries its key or timer name as a user object, and the change handlers use it to
 * write the value at once to userInfo or the globals. Leaving through the button or the back key
 * saves the edits, adjusts the unlock timers if the stage was moved, sends the queued requests and
 * then pops the scene. The intervals are stored in onExit, so they are kept however the page is
 * left.
 */
#include "popups/TestScene.h"

#include <climits>
#include <cstdio>
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/StageGate.h"
#include "core/UserInfo.h"
#include "core/VeskTimer.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionInstant.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/labels/LabelTTF.h"
#include "engine/network/HttpRequest.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/sprites/Scale9Sprite.h"
#include "engine/sprites/Sprite.h"
#include "engine/views/ScrollView.h"
#include "library/actions/StickyActions.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/values/CCScore.h"
#include "popups/CCControlStepperExt.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupparts::xs;
using popupparts::ys;

namespace {

const Color3B kRed(255, 0, 0);
const char* const kUpdateTag = "update_user_info";

// This is the scheduler of the whole game and not of this page, so a changed scale stays in force
// until it is set back.
void setTimeScale(float scale) { Director::getInstance()->getScheduler()->setTimeScale(scale); }

double userNumber(Dictionary* d, const std::string& key) { return d ? numericReading(lookupValue(d, key)) : 0; }

// Works for steppers from createStepper, whose user object is a dictionary. The time steppers
// carry a plain text instead and give an empty key.
std::string keyOf(Node* stepper)
{
    auto* info = dynamic_cast<Dictionary*>(stepper->getUserObject());
    auto* key = info ? dynamic_cast<String*>(info->objectForKey("key")) : nullptr;
    return key ? key->str() : std::string();
}

void showValue(Node* stepper, double value)
{
    // addRowLabels hangs the value label under the stepper with tag 1. The value is cut and not
    // rounded, so 3.9 shows as 3.
    if (auto* label = dynamic_cast<LabelTTF*>(stepper->getChildByTag(1))) {
        char text[32];
        std::snprintf(text, sizeof text, "%d", truncToInt(value));
        label->setString(text);
    }
}

// The array under the key, made when it is missing.
Array* userArray(const char* key)
{
    // Callers must have checked that userInfo exists, since a missing array is stored into it.
    if (auto* a = objectForKeyAs<Array>(userInfo, key)) return a;
    Array* made = Array::create();
    userInfo->setObject(made, key);
    return made;
}

void startUnlockTimer(const std::string& name)
{
    VeskTimerHolder* holder = VeskTimerHolder::getInstance();
    // A running timer is left alone, so its countdown does not start over.
    if (holder->getTimer(name.c_str())) return;
    if (VeskTimer* timer = holder->createTimer(name.c_str())) {
        timer->start(stageLockInterval, false, true);
        holder->setTimer(timer);
        timer->release();
    }
}

void endUnlockTimer(const std::string& name)
{
    VeskTimerHolder* holder = VeskTimerHolder::getInstance();
    if (VeskTimer* timer = holder->getTimer(name.c_str())) {
        // Ended while the holder still has it; after the removal the pointer may no longer be
        // valid.
        timer->end();
        holder->removeTimer(name.c_str());
    }
}

}  // namespace

Scene* TestScene::scene() { return popupparts::sceneWith<TestScene>(); }

TestScene* TestScene::create()
{
    auto* layer = new TestScene();
    if (!layer->init()) {
        // A failed layer has not been handed to anyone yet, so it is deleted directly; a good one
        // goes to the autorelease pool and lives on once a parent takes it.
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

TestScene::~TestScene() = default;

CCControlStepperExt* TestScene::makeControlStepper()
{
    auto* stepper = new CCControlStepperExt();
    if (!stepper->initWithMinusSpriteAndPlusSprite(popupparts::spriteOrEmpty("extensions/stepper-minus.png"),
                                                   popupparts::spriteOrEmpty("extensions/stepper-plus.png"))) {
        delete stepper;
        return nullptr;
    }
    stepper->autorelease();
    return stepper;
}

// Builds the row leftwards from the stepper: first the value box, then the title. It reads the
// stepper's bounding box, so position and scale must be set before the call.
void TestScene::addRowLabels(CCControlStepperExt* stepper, const Size& boxSize, const std::string& value,
                             const std::string& name)
{
    Node* content = scrollView->getContainer();
    const Rect s = stepper->boundingBox();
    Scale9Sprite* box = Scale9Sprite::create("extensions/buttonBackground.png");
    if (!box) box = Scale9Sprite::create();
    box->setContentSize(boxSize);
    box->setAnchorPoint(Point(1, 0));
    box->setPosition(Point(s.getMinX() - xs(10), s.getMinY()));
    content->addChild(box, 1);

    LabelTTF* shown = LabelTTF::create(value, "", 30);
    shown->setAnchorPoint(Point(1, 0.5f));
    stepper->addChild(shown, 0, 1);
    // The value label is a child of the stepper, where showValue looks for it, but has to appear
    // inside the box. The action holds its right edge at 95 percent of the box's width.
    shown->runAction(tavishe::CCStickyInRect::create(box, Point(0.95f, 0.5f), 0, false, INT_MAX));

    LabelTTF* title = LabelTTF::create(name, "", 35);
    title->setColor(Color3B(0, 0, 0));
    title->setAnchorPoint(Point(1, 0));
    title->setPosition(Point(box->boundingBox().getMinX() - xs(10), s.getMinY()));
    content->addChild(title, 3);
}

CCControlStepperExt* TestScene::createStepper(const Point& position, const char* key, const char* label,
                                              double minimum, double maximum, bool isItem)
{
    CCControlStepperExt* stepper = makeControlStepper();
    if (!stepper) return nullptr;
    stepper->setPosition(position);
    stepper->setScale(2.2f);
    // The range comes before the value, because a stepper limits its value to the range in force
    // at that moment.
    stepper->setMinimumValue(minimum);
    stepper->setMaximumValue(maximum);
    stepper->setValue(userNumber(userInfo, key));
    stepper->addTargetWithActionForControlEvents(this, sel(&TestScene::valueChanged), kControlEventValueChanged);
    scrollView->getContainer()->addChild(stepper, 2);
    Dictionary* info = Dictionary::create();
    info->setObject(String::create(key), "key");
    stepper->setUserObject(info);
    char value[32];
    std::snprintf(value, sizeof value, "%d", truncToInt(userNumber(userInfo, key)));
    addRowLabels(stepper, Size(150, 75), value, label);
    if (isItem) {
        // The pointer serves only as a mark that the row edits "item_data"; valueChanged tests it
        // for null. It must be set before the next setValue, whose event would otherwise write the
        // count to the top level of userInfo.
        stepper->setUserData(stepper);
        if (auto* items = objectForKeyAs<Dictionary>(userInfo, "item_data")) stepper->setValue(userNumber(items, key));
    }
    // Without a user info there is nothing to edit.
    if (!userInfo) stepper->setEnabled(false);
    return stepper;
}

// Makes one of the three steppers of an interval: part 1 is hours, 2 minutes, 3 seconds. Each is
// filed under the timer's name in the dictionary of its part, which is how timeChanged finds the
// other two.
CCControlStepperExt* TestScene::createStepperTime(const char* timerName, int part, const Point& position,
                                                  double value, double minimum, double maximum)
{
    CCControlStepperExt* stepper = makeControlStepper();
    if (!stepper) return nullptr;
    Dictionary* group = part == 1 ? hourSteppers : part == 2 ? minuteSteppers : part == 3 ? secondSteppers : nullptr;
    if (group) group->setObject(stepper, timerName);
    const char* unit = part == 1 ? "時間" : part == 2 ? "分" : part == 3 ? "秒" : "";
    stepper->setPosition(position);
    stepper->setScale(2.2f);
    stepper->setMinimumValue(minimum);
    stepper->setMaximumValue(maximum);
    // Set before the handler is attached. An event at this point would compute the interval while
    // its other steppers are still missing and count them as 0.
    stepper->setValue(value);
    stepper->setUserObject(String::create(timerName));
    stepper->addTargetWithActionForControlEvents(this, sel(&TestScene::timeChanged), kControlEventValueChanged);
    scrollView->getContainer()->addChild(stepper, 2);
    char text[32];
    std::snprintf(text, sizeof text, "%d", truncToInt(value));
    addRowLabels(stepper, Size(75, 75), text, unit);
    // The stepper's own user object already holds the timer name, so the part number is kept on
    // the value label, which exists only after addRowLabels.
    stepper->getChildByTag(1)->setUserObject(Integer::create(part));
    return stepper;
}

void TestScene::onEnterTransitionDidFinish()
{
    Layer::onEnterTransitionDidFinish();
    // The method may run again when the scene returns to the front, and a second run would put a
    // second set of rows over the first.
    if (isBuilt || hourSteppers) return;
    // Made with new and therefore owned by the page; onExit releases all three dictionaries.
    hourSteppers = new Dictionary();
    minuteSteppers = new Dictionary();
    secondSteppers = new Dictionary();

    const Size win = Director::getInstance()->getWinSize();
    addChild(LayerColor::create(Color4B(166, 166, 166, 255), win.width, win.height));
    // Scheduled work runs four times as fast while the page is up. Both keyBackClicked and onExit
    // put the scale back to 1.
    setTimeScale(4.0f);

    const bool loggedIn = VeskFacebookAgent::getInstance()->isLogIn();
    scrollView = ScrollView::create(Size(win.width, win.height - ys(100)));
    scrollView->setDirection(ScrollViewDirection::kVertical);
    scrollView->setPosition(Point(0, 0));
    scrollView->setContentSize(Size(win.width, ys(loggedIn ? 2600 : 2500)));
    addChild(scrollView);
    const Size content = scrollView->getContainer()->getContentSize();
    // Opens the list at its upper end. With a content height of 2500 and a view of 1000 the offset
    // is -1500, which brings the top of the content to the top of the view.
    scrollView->setContentOffset(Point(0, -(content.height - scrollView->getViewSize().height)));

    // A page the product never shows, so the account's udid may stand on it.
    std::string status = "udid=" + UserDefault::getInstance()->getStringForKey("udid", "");
    if (!loggedIn) {
        status += "\n現在FBログインしていません";
    } else {
        status += "\n現在FBログインしています";
        status += "\nfacebook_id=" + popupparts::textOf(dictionaryFBMe, "id");
        status += "\nfirst_name=" + popupparts::textOf(dictionaryFBMe, "first_name");
        status += "\nlast_name=" + popupparts::textOf(dictionaryFBMe, "last_name");
    }
    LabelTTF* statusLabel = LabelTTF::create(status, "", 30);
    statusLabel->setColor(kRed);
    statusLabel->setAnchorPoint(Point(0.5f, 1));
    statusLabel->setPosition(Point(content.width / 2, content.height));
    scrollView->getContainer()->addChild(statusLabel);

    topStage = 0;
    FileUtils* files = FileUtils::getInstance();
    // Counts the stage files from 1 and stops at the first gap: with files 1, 2 and 4 the result
    // is 2.
    for (unsigned n = 1; n <= static_cast<unsigned>(maxStageNo); ++n) {
        const std::string name = "stage" + std::to_string(n) + ".tmx";
        if (!files->isFileExist(files->fullPathForFilename(name))) break;
        topStage = n;
    }
    // Keeps the stage stepper's range of 1 to topStage valid even when no file is found.
    if (topStage < 1) topStage = 1;

    const float x = xs(500);
    createStepper(Point(x, ys(2300)), "matatabi_num", "またたび", 0, 9999, false);
    createStepper(Point(x, ys(2200)), "niku9_num", "にく９", 0, 9999, false);
    createStepper(Point(x, ys(2100)), "ticket_num", "チケット", 0, 9999, false);
    createStepper(Point(x, ys(2000)), "life_num", "ライフ", 0, 99, false);
    CCControlStepperExt* stage = createStepper(Point(x, ys(1900)), "stage", "ステージ", 1, topStage, false);
    // The stage the player has reached is one past the last entry of "play_data": a last
    // "stage_no" of 12 gives 13, and no entry gives 1. The number is capped before 1 is added, so
    // the sum cannot overflow.
    entryStage = 1;
    if (Array* plays = userInfo ? objectForKeyAs<Array>(userInfo, "play_data") : nullptr) {
        if (auto* last = dynamic_cast<Dictionary*>(plays->lastObject())) {
            if (Object* n = lookupValue(last, "stage_no"))
                entryStage = static_cast<int>(std::min<int64_t>(truncNonNegative(numericReading(n)), INT_MAX - 1)) + 1;
        }
    }
    if (stage) {
        // The starting stage is set before stageChanged is attached, so that opening the page does
        // not count as moving the stage.
        stage->setValue(entryStage);
        stage->addTargetWithActionForControlEvents(this, sel(&TestScene::stageChanged), kControlEventValueChanged);
    }
    createStepper(Point(x, ys(1800)), "tutorial_idx", "チュートリアル", 0, 7, false);
    const char* const items[][2] = {{"nekojarashi", "ねこじゃらし"}, {"osakana", "おさかな"}, {"catfood", "キャットフード"},
                                    {"ball", "ボール"},            {"nezumi", "ねずみ"},     {"heater", "ヒーター"}};
    float y = 1700;
    for (const auto& item : items) {
        createStepper(Point(x, ys(y)), item[0], item[1], 0, 99, true);
        y -= 100;
    }

    struct TimeGroup {
        const char* name;
        float interval;
        float top;
        double maxHours;
        const char* heading;
    };
    const TimeGroup groups[] = {{"life", lifeInterval, 1000, 1, "ライフ回復まで"},
                                {"stage", stageLockInterval, 600, 24, "ステージ解放まで"}};
    for (const TimeGroup& g : groups) {
        // Splits the interval into its three parts: 5430 seconds give 5430 / 3600 = 1 hour, 90 %
        // 60 = 30 minutes and 5430 % 60 = 30 seconds.
        const int64_t t = truncNonNegative(g.interval);
        const float tx = xs(400);
        createStepperTime(g.name, 1, Point(tx, ys(g.top)), static_cast<double>(t / 3600), 0, g.maxHours);
        createStepperTime(g.name, 2, Point(tx, ys(g.top - 100)), static_cast<double>((t / 60) % 60), 0, 59);
        createStepperTime(g.name, 3, Point(tx, ys(g.top - 200)), static_cast<double>(t % 60), 0, 59);
        LabelTTF* heading = LabelTTF::create(g.heading, "", 30);
        heading->setColor(kRed);
        heading->setAnchorPoint(Point(0.5f, 1));
        heading->setPosition(Point(content.width / 2, ys(g.top + 100)));
        scrollView->getContainer()->addChild(heading);
    }

    auto* button = tavishe::createCentredElasticButton(popupparts::spriteOrEmpty("map_modoru_btn.png"), this,
                                                       sel(&TestScene::back));
    button->setAnchorPoint(Point(0, 0));
    button->setPosition(Point(xs(10), ys(10)));
    CCMenuExt* menu = CCMenuExt::create(button, nullptr);
    // Passes the menu's own priority back in, so only its position changes.
    popupparts::placeAtOrigin(menu, menu->getTouchPriority());
    addChild(menu, 2);

    setKeypadEnabled(true);
    // Set last: from here on valueChanged treats events as the player's edits, while those raised
    // during the filling do not mark the user info as changed.
    isBuilt = true;
}

// Writes a stepper's value to the place its row stands for: lives through updateLifeNum, items
// into "item_data", the rest directly into userInfo. The label then shows the value read back, so
// it tells what was really stored.
void TestScene::valueChanged(Object* sender, int)
{
    auto* stepper = dynamic_cast<CCControlStepperExt*>(sender);
    if (!stepper) return;
    const std::string key = keyOf(stepper);
    const double value = stepper->getValue();
    if (!userInfo) {
        showValue(stepper, value);
        return;
    }
    double shown = 0;
    if (key == "life_num") {
        // The function takes a difference and not a new total: with 3 lives stored and the stepper
        // at 5 it gets 2, and at 2 it gets -1.
        updateLifeNum(truncToInt(value - static_cast<double>(truncToInt(userNumber(userInfo, "life_num")))), false);
        shown = userNumber(userInfo, "life_num");
    } else if (!stepper->getUserData()) {
        userInfo->setObject(Float::create(static_cast<float>(value)), key);
        shown = userNumber(userInfo, key);
    } else {
        auto* items = objectForKeyAs<Dictionary>(userInfo, "item_data");
        if (!items) {
            items = CCDictionaryNoCheat::create();
            userInfo->setObject(items, "item_data");
        }
        // Through the masking setter when the dictionary masks its counts.
        if (auto* guarded = dynamic_cast<CCDictionaryNoCheat*>(items))
            guarded->setObject(Float::create(static_cast<float>(value)), key);
        else
            items->setObject(Float::create(static_cast<float>(value)), key);
        shown = userNumber(items, key);
    }
    showValue(stepper, shown);
    // The stage row is left out here because stageChanged sets the flag for it.
    if (key != "stage" && isBuilt) isUserInfoChanged = true;
}

// Points the game's stage state at the chosen stage. For stage 5 the selected and current stage
// become 5, while the index sent to the server and the last cleared stage become 4.
void TestScene::stageChanged(Object* sender, int)
{
    auto* stepper = dynamic_cast<CCControlStepperExt*>(sender);
    if (!stepper || !userInfo) return;
    const unsigned n = static_cast<unsigned>(truncNonNegative(stepper->getValue()));
    lastSelectedStageTag->setValue(static_cast<int32_t>(n));
    currentStageIdx = static_cast<int>(n);
    userInfo->setObject(Float::create(static_cast<float>(n) - 1), "update_stage_idx_for_test");
    lastCleardStageTag->setValue(static_cast<int32_t>(n) - 1);
    showValue(stepper, n);
    isUserInfoChanged = true;
    // Once set, the flag stays set, even if the stepper later returns to topStage.
    if (!isStageMoved) isStageMoved = n != topStage;
}

void TestScene::timeChanged(Object* sender, int)
{
    auto* stepper = dynamic_cast<CCControlStepperExt*>(sender);
    if (!stepper) return;
    Node* label = stepper->getChildByTag(1);
    auto* partObject = label ? dynamic_cast<Integer*>(label->getUserObject()) : nullptr;
    auto* nameObject = dynamic_cast<String*>(stepper->getUserObject());
    const int part = partObject ? partObject->getValue() : 0;
    const std::string name = nameObject ? nameObject->str() : std::string();
    auto partValue = [&](Dictionary* group, int which) {
        // The stepper being changed gives its own part; the other two come from the dictionaries,
        // and a missing one counts as 0. Hours 1, minutes 30 and seconds 15 make 3600 + 1800 + 15
        // = 5415.
        if (which == part) return static_cast<int64_t>(truncToInt(stepper->getValue()));
        auto* s = group ? dynamic_cast<ControlStepper*>(group->objectForKey(name)) : nullptr;
        return s ? static_cast<int64_t>(truncToInt(s->getValue())) : int64_t(0);
    };
    const int64_t seconds =
        partValue(hourSteppers, 1) * 3600 + partValue(minuteSteppers, 2) * 60 + partValue(secondSteppers, 3);
    if (name == "life") lifeInterval = static_cast<float>(seconds);
    if (name == "stage") stageLockInterval = static_cast<float>(seconds);
    showValue(stepper, stepper->getValue());
}

// Brings the locks between the stage at opening and the chosen one into line. From 10 to 7 the
// first loop visits 10, 9, 8 and 7 and the second none; from 7 to 10 only the second runs. When
// both are equal, each loop visits that one stage.
void TestScene::runGatePasses(unsigned chosen)
{
    // A stage from outside never runs the passes past the last board.
    const unsigned entry = std::min<unsigned>(static_cast<unsigned>(std::max(entryStage, 1)), topStage);
    for (unsigned i = entry; i >= chosen && i >= 1; --i) {
        if (isLockedStage(i, true, nullptr)) {
            const std::string name = "stageUnLockTimer_" + std::to_string(i);
            // Going back, the gates above the chosen stage lose their timers and a gate at the
            // chosen stage gets one. Each gate met is noted in the user info.
            if (i > chosen) endUnlockTimer(name);
            else startUnlockTimer(name);
            userArray("update_unlock_stage_info_del_info_for_test")->addObject(Float::create(static_cast<float>(i)));
        }
        if (i == 1) break;
    }
    for (unsigned i = entry; i <= chosen; ++i) {
        if (!isLockedStage(i, true, nullptr)) continue;
        const std::string name = "stageUnLockTimer_" + std::to_string(i);
        // Going forward, the gates passed on the way are ended and noted as unlocked, while one at
        // the chosen stage stays locked and starts its countdown.
        if (i < chosen) {
            endUnlockTimer(name);
            userArray("update_unlock_stage_info")->addObject(Float::create(static_cast<float>(i)));
        } else {
            startUnlockTimer(name);
        }
    }
}

// Leaves the page. The stage changes come first because they add entries to userInfo, which is
// then saved; after that the queue is sent, and the scene is popped at once only if there was
// nothing to send.
void TestScene::keyBackClicked()
{
    setTimeScale(1.0f);
    if (isUserInfoChanged && userInfo) {
        if (isStageMoved) {
            Object* sent = lookupValue(userInfo, "update_stage_idx_for_test");
            const unsigned s = sent ? static_cast<unsigned>(truncNonNegative(numericReading(sent))) : 1;
            UserDefault::getInstance()->setIntegerForKey("currentIconPosition", static_cast<int>(s));
            UserDefault::getInstance()->flush();
            // The stored index is one below the stage, so for stage 5 it holds 4 and the passes
            // run with 5.
            runGatePasses(s + 1);
        }
        // Both entries are taken out before the save, so neither is part of what saveUserInfo
        // gets.
        userInfo->removeObjectForKey("play_data");
        userInfo->removeObjectForKey("vezu_data");
        saveUserInfo(userInfo);
    }
    if (HttpRequest* saved = getSavedHttpRequestForTag(kUpdateTag)) {
        enqueueHttpRequest(saved);
        // The saved request comes with a reference of its own, given back once it has been put in
        // the queue.
        saved->release();
    }
    RequestQueueHook hook;
    hook.screen = this;
    hook.drained = sel(&TestScene::postCountsAfterLastReply);
    // With a request under way the page stays up behind the loading sprite, and
    // popWhenIndicatorCloses does the popping later. That is why this branch returns before the
    // popScene below.
    if (sendHttpRequestQueueHead(hook, false)) {
        NotificationCenter::getInstance()->postNotification(
            notificationName_showLoadingSprite, CallFunc::create(this, sel(&TestScene::popWhenIndicatorCloses)));
        return;
    }
    Director::getInstance()->popScene();
}

void TestScene::back(Object*) { keyBackClicked(); }

void TestScene::popWhenIndicatorCloses() { Director::getInstance()->popScene(); }

// Runs when the queue has drained, so that the counts on other screens are refreshed after the
// server has answered. The stage notice goes out only if the stage was moved.
void TestScene::postCountsAfterLastReply()
{
    NotificationCenter* nc = NotificationCenter::getInstance();
    nc->postNotification(notificationName_matatabiNumUpdated);
    nc->postNotification(notificationName_ticketNumUpdated);
    nc->postNotification(notificationName_meet9NumUpdated);
    if (isStageMoved) nc->postNotification(notificationName_stageUpdated_forTest);
}

// The replies of what leaving sent come back through the shared reply path.
void TestScene::cbHttpReq(HttpClient*, HttpResponse* response) { handleHttpRequestQueueReply(response); }

void TestScene::onExit()
{
    Layer::onExit();
    // Also when the game is sent back to the title while the page is up.
    setTimeScale(1.0f);
    UserDefault* settings = UserDefault::getInstance();
    settings->setFloatForKey("lifeInterval", lifeInterval);
    settings->setFloatForKey("stageLockInterval", stageLockInterval);
    // Flushed before the notification, so a listener that reads the settings finds the new
    // intervals.
    settings->flush();
    NotificationCenter::getInstance()->postNotification("update_debug_info");
    safeRelease(hourSteppers);
    safeRelease(minuteSteppers);
    safeRelease(secondSteppers);
}
