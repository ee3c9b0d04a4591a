// The map's popups: the dispatcher's decisions by popup class and button tag, the dimming and
// the back key over a stack of popups, the cross-promotion ad with the main menu, the scene
// change after the last dismissal, and what a stage tap opens.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../core/LocalServerTest.h"
#include "MapPopupsTest.h"
#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/SceneFlow.h"
#include "core/helpers/CommonHelpers.h"
#include "core/sound/SoundManager.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "library/popup/SimplePopup.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "map/MapPopups.h"
#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/RewardedVideoStandIn.h"
#include "popups/DataTransferLayers.h"
#include "popups/HelpScene.h"
#include "popups/InformationLayer.h"
#include "popups/LifeLimiterLayer.h"
#include "popups/MainMenuLayer.h"
#include "popups/MyVezuUpdateLayer.h"
#include "popups/RecordScene.h"
#include "popups/ReviewLayer.h"
#include "popups/ScratcheLayer.h"
#include "popups/SettingLayer.h"
#include "popups/ShopLayer.h"
#include "popups/StageDetailLayer.h"
#include "popups/StageLimiterLayer.h"
#include "social/FriendPresentScene.h"
#include "social/ReceiveMessageLayer.h"
#include "social/SendMessageLayer.h"
#include "platform/desktop/FacebookStandIn.h"

namespace {

using engine::Node;
using tavishe::SimplePopup;

using MapPopups = maptest::MapPopupsTest;
using maptest::madeScenes;

// The makers share one signature, so the dispatch table can hold them as plain function pointers
// and call one per row. None of them puts its popup on the map; the caller does that.
SimplePopup* mainMenu() { return createMainMenuPopup(); }
SimplePopup* lifeLimiter() { return engine::createAutoreleased<LifeLimiterLayer>(&LifeLimiterLayer::init); }
SimplePopup* news() { return engine::createAutoreleased<InformationLayer>(&InformationLayer::init); }
SimplePopup* catPicker() { return engine::createAutoreleased<MyVezuUpdateLayer>(&MyVezuUpdateLayer::init); }
SimplePopup* scratchCard() { return createDailyBonusPopup(nextDailyBonusRewards()); }
SimplePopup* review() { return createReviewPopup(); }
SimplePopup* stageDetail()
{
    // init is overloaded, so the cast names the version that takes a number. Without it the
    // compiler could not tell which member function is meant.
    return engine::createAutoreleased<StageDetailLayer>(
        static_cast<bool (StageDetailLayer::*)(unsigned)>(&StageDetailLayer::init), 1u);
}
SimplePopup* shop() { return createShopPopup(nullptr); }
SimplePopup* plainNotice() { return engine::createAutoreleased<SimplePopup>(&SimplePopup::init); }
template <class T>
SimplePopup* transfer()
{
    // As with the stage detail, the cast picks one overload, here the one that takes a size. Each
    // instance of this template is an ordinary function, so transfer<DataTransferMenuLayer> can
    // stand in the table like any other maker.
    return engine::createAutoreleased<T>(static_cast<bool (T::*)(const engine::Size&)>(&T::init),
                                         engine::Size(520, 260));
}

SimplePopup* settings() { return transfer<SettingLayer>(); }
SimplePopup* inbox() { return engine::createAutoreleased<ReceiveMessageLayer>(&ReceiveMessageLayer::init); }
SimplePopup* askFriends() { return createAskFriendsPopup(SendMessageLayerMessageTypeLife); }
SimplePopup* stageLock()
{
    // The lock's init takes no argument and finds its stage in this global, so the stage must be
    // set before the popup is created.
    lastSelectedStageTag->setValue(12);
    return engine::createAutoreleased<StageLimiterLayer>(&StageLimiterLayer::init);
}

// One press and its outcome: make builds the popup, tag is the button pressed on it, and closes
// says whether the popup has left the map afterwards. The last field is polled until it holds.
struct DispatchCase {
    const char* name;
    SimplePopup* (*make)();
    int tag;
    bool closes;
    // What else follows: a popup of a class over the map, or a scene pushed over it.
    std::function<bool(MapPopups*, MapScene*)> then;
};

// True at the first ask, so a row with it is decided by its closes value alone.
bool nothingElse(MapPopups*, MapScene*) { return true; }

template <class T>
bool opens(MapPopups*, MapScene* map)
{
    // A child counts as soon as it is on the map, even while it still waits outside the window.
    // The cast also accepts classes derived from T.
    for (engine::Object* o : *map->getChildren())
        if (dynamic_cast<T*>(o)) return true;
    return false;
}

bool pushes(const std::string& name)
{
    // A scene is recognised by the name it carries as its user object. No running scene, no such
    // object or another name all give false, so a caller can poll this while the scene change is
    // still under way.
    engine::Scene* s = engine::Director::getInstance()->getRunningScene();
    auto* label = s ? dynamic_cast<engine::String*>(s->getUserObject()) : nullptr;
    return label && label->str() == name;
}

template <class T>
bool pushesLayer(MapPopups*, MapScene*)
{
    // For screens that are told by a layer's class and not by a name. Only direct children of the
    // running scene are looked at, and a scene without children may have no array at all, hence
    // the second null check.
    engine::Scene* s = engine::Director::getInstance()->getRunningScene();
    if (!s || !s->getChildren()) return false;
    for (engine::Object* o : *s->getChildren())
        if (dynamic_cast<T*>(o)) return true;
    return false;
}

// The ask-friends popup over the map asks for that kind.
template <SendMessageLayerMessageType kind>
bool asksFor(MapPopups*, MapScene* map)
{
    // The first ask-friends popup found decides the answer. One of the wrong kind gives false even
    // if another follows it.
    for (engine::Object* o : *map->getChildren())
        if (auto* ask = dynamic_cast<SendMessageLayer*>(o)) return ask->getMessageType() == kind;
    return false;
}

// The mute state lives in a singleton and outlasts a row. The table therefore mutes before it
// unmutes: settings 3 comes before 2, and 5 before 4, so each "on" row has a change to see.
bool musicMuted(MapPopups*, MapScene*) { return SoundManager::getInstance()->getIsMuteBGM(); }
bool musicOn(MapPopups*, MapScene*) { return !SoundManager::getInstance()->getIsMuteBGM(); }
bool effectsMuted(MapPopups*, MapScene*) { return SoundManager::getInstance()->getIsMuteEffect(); }
bool effectsOn(MapPopups*, MapScene*) { return !SoundManager::getInstance()->getIsMuteEffect(); }

bool startsTheStage(MapPopups*, MapScene*)
{
    // The scene is made at the press but entered only after the detail has left, so both are
    // asked: that one was made, and that it now runs. The emptiness check comes first because
    // back() on an empty vector is undefined.
    return !madeScenes().empty() && pushes(madeScenes().back());
}

bool copiesTheCode(MapPopups*, MapScene* map)
{
    // typeid asks for exactly SimplePopup. A dynamic_cast would also count the code popup itself,
    // which derives from it and is still on the map.
    int plain = 0;
    for (engine::Object* o : *map->getChildren())
        if (o && typeid(*o) == typeid(SimplePopup)) ++plain;
    return plain == 1 && platform::desktop::DesktopJava::instance().clipboard() == "ABCD-1234";
}

// The number in a name is the tag pressed. Opening something and closing are separate: detail 2
// puts the cat picker over a detail that stays, and own code 1 puts a notice over the code, while
// menu 4 closes the menu as the news comes.
const DispatchCase kDispatch[] = {
    {"menu 9 does nothing", mainMenu, 9, false, nothingElse},
    {"menu 10 closes", mainMenu, MainMenuLayer::kClose, true, nothingElse},
    {"menu 4 opens the news", mainMenu, MainMenuLayer::kNews, true, opens<InformationLayer>},
    {"menu 7 pushes the help", mainMenu, MainMenuLayer::kHelp, true, pushesLayer<HelpScene>},
    {"menu 1 pushes the claw game", mainMenu, MainMenuLayer::kCatcher, true,
     [](MapPopups*, MapScene*) { return pushes("claw game"); }},
    {"menu 2 pushes the cat room", mainMenu, MainMenuLayer::kCatRoom, true,
     [](MapPopups*, MapScene*) { return pushes("cat room"); }},
    {"menu 3 pushes the records", mainMenu, MainMenuLayer::kRecords, true, pushesLayer<RecordScene>},
    {"menu 5 opens the settings", mainMenu, MainMenuLayer::kSettings, true, opens<SettingLayer>},
    {"menu 0 opens the inbox", mainMenu, MainMenuLayer::kInbox, true, opens<ReceiveMessageLayer>},
    {"menu 6 pushes the code screen", mainMenu, MainMenuLayer::kSerialCode, true, pushesLayer<FriendPresentScene>},
    {"inbox 0 closes", inbox, ReceiveMessageLayer::kCloseButtonTag, true, nothingElse},
    {"inbox 1 answers and closes", inbox, ReceiveMessageLayer::kOkButtonTag, true, nothingElse},
    {"inbox 2 is no button", inbox, 2, false, nothingElse},
    {"ask friends 0 closes", askFriends, SendMessageLayer::kCloseButtonTag, true, nothingElse},
    {"ask friends 1 sends and closes", askFriends, SendMessageLayer::kOkButtonTag, true, nothingElse},
    {"stage lock 1 back to the map", stageLock, StageLimiterLayer::kBack, true, nothingElse},
    {"stage lock 3 closes", stageLock, StageLimiterLayer::kClose, true, nothingElse},
    {"stage lock 0 asks friends for the stage", stageLock, StageLimiterLayer::kAskFriends, true,
     asksFor<SendMessageLayerMessageTypeStage>},
    {"stage lock 5 is no button", stageLock, 5, false, nothingElse},
    {"lives 0 asks friends for a life", lifeLimiter, LifeLimiterLayer::kAskFriends, true,
     asksFor<SendMessageLayerMessageTypeLife>},
    {"detail 0 closes", stageDetail, StageDetailLayer::kCloseTag, true, nothingElse},
    {"detail 1 starts the stage once it has left", stageDetail, StageDetailLayer::kPlayTag, true, startsTheStage},
    {"detail 2 opens the cat picker over it", stageDetail, StageDetailLayer::kCatTag, false, opens<MyVezuUpdateLayer>},
    {"detail 3 is no button", stageDetail, 3, false, nothingElse},
    {"shop 300 closes", shop, ShopLayer::kCloseTag, true, nothingElse},
    {"settings 0 closes", settings, SettingLayer::kClose, true, nothingElse},
    {"settings 1 opens the transfer menu", settings, SettingLayer::kDataTransfer, true, opens<DataTransferMenuLayer>},
    {"settings 3 mutes the music and stays", settings, SettingLayer::kMusicOff, false, musicMuted},
    {"settings 2 plays the music again", settings, SettingLayer::kMusicOn, false, musicOn},
    {"settings 5 mutes the effects", settings, SettingLayer::kEffectsOff, false, effectsMuted},
    {"settings 4 plays the effects again", settings, SettingLayer::kEffectsOn, false, effectsOn},
    {"lives 1 back to the map", lifeLimiter, LifeLimiterLayer::kBackToMap, true, nothingElse},
    {"lives 3 closes", lifeLimiter, LifeLimiterLayer::kClose, true, nothingElse},
    {"lives 7 is no button", lifeLimiter, 7, false, nothingElse},
    {"news 0 closes", news, InformationLayer::kClose, true, nothingElse},
    {"news 1 does nothing", news, InformationLayer::kBackground, false, nothingElse},
    {"cat picker 300 closes", catPicker, 300, true, nothingElse},
    {"cat picker 0 does nothing", catPicker, 0, false, nothingElse},
    {"scratch card 300 closes", scratchCard, 300, true, nothingElse},
    {"review 303 closes", review, ReviewLayer::kLater, true, nothingElse},
    {"review 7 closes too", review, 7, true, nothingElse},
    {"transfer menu 0 closes", transfer<DataTransferMenuLayer>, 0, true, nothingElse},
    {"transfer menu 1 opens the own code", transfer<DataTransferMenuLayer>, 1, true, opens<DataTransferOutputLayer>},
    {"transfer menu 2 opens the entry", transfer<DataTransferMenuLayer>, 2, true, opens<DataTransferInputLayer>},
    {"own code 0 closes", transfer<DataTransferOutputLayer>, 0, true, nothingElse},
    {"own code 1 copies and stays", transfer<DataTransferOutputLayer>, 1, false, copiesTheCode},
    {"code entry 1 closes", transfer<DataTransferInputLayer>, 1, true, nothingElse},
    {"code entry 0 stays while it sends", transfer<DataTransferInputLayer>, 0, false, nothingElse},
    {"a plain notice closes on its default tag", plainNotice, engine::kNodeTagInvalid, true, nothingElse},
};

TEST_F(MapPopups, TheDispatcherDecidesEachButtonByClassAndTag)
{
    // True while the current map has no popup left on it, so that the next row can use it again.
    // Entering a map for each row would also work but take longer.
    bool fresh = true;
    // Held across rows: a row that leaves for another scene must not free the map it is asked about.
    engine::Ref<MapScene> keepMap(map);
    for (const DispatchCase& c : kDispatch) {
        // Drops the references held for the last row's popups before the next one is built.
        kept.clear();
        // A row that left a popup up or the map for another scene needs a new map.
        if (!fresh || engine::Director::getInstance()->getRunningScene() != map->getParent()) map = enterMap();
        ASSERT_NE(map, nullptr) << c.name;
        keepMap = map;
        // The own-code row copies this text, and copiesTheCode compares the clipboard with exactly
        // this value.
        userInfo->setObject(engine::String::create("ABCD-1234"), "device_transfer_code");
        // The reference keeps the popup alive after the map has removed it, since its parent is
        // asked for until the end of the row.
        engine::Ref<SimplePopup> popup(present(c.make()));
        ASSERT_EQ(popup->getParent(), map) << c.name;
        press(popup.get(), c.tag);
        // A button that sends waits behind the loading indicator (1.5 s at least) for its reply.
        for (int i = 0; i < 180 && popup->getParent(); ++i) {
            // The wait lets a request in flight finish, and the step then gives the game a frame
            // to handle the reply. A popup that must stay uses all 180 steps, so a late dismissal
            // would be noticed as well.
            engine::HttpClient::getInstance()->waitUntilIdle();
            step();
        }
        EXPECT_EQ(popup->getParent() == nullptr, c.closes) << c.name;
        // What follows comes within the dismissal's quarter second and the fade.
        bool followed = false;
        // The condition is asked before each step, so something that is already there costs no
        // more than the step that ends the round. After 90 steps without it the row fails.
        for (int i = 0; i < 90 && !followed; ++i, step()) followed = c.then(this, map);
        EXPECT_TRUE(followed) << c.name;
        // After "menu 4 opens the news" the news is still up, so the count is 1 and the next row
        // enters a new map. After a plain close it is 0 and the map is used again.
        fresh = getAddedPopupCount(map) == 0;
        // The action manager is shared by all popups, so it is emptied to keep one row's actions
        // out of the next.
        tavishe::SimplePopupActionManager::purgeForTests();
    }
}

TEST_F(MapPopups, TheNewsRisesOnlyOnceTheMenusDismissalHasRun)
{
    SimplePopup* menu = present(mainMenu());
    press(menu, MainMenuLayer::kNews);
    // One frame after the press the news is already a child of the map, though it has not begun to
    // rise.
    step();
    ASSERT_EQ(popupsOf<InformationLayer>().size(), 1u);
    engine::Ref<InformationLayer> info(popupsOf<InformationLayer>()[0]);
    // The loop below asks the menu for its parent until there is none. Without this reference the
    // menu could be freed by the very removal it waits for.
    engine::Ref<SimplePopup> keepMenu(menu);
    const float below = info->getPositionY();
    EXPECT_LT(below, 0);
    // While the menu still leaves, the news waits below the window.
    while (menu->getParent()) {
        // Compared exactly, not within a tolerance: the news may not have moved at all while the
        // menu is on its way out.
        EXPECT_EQ(info->getPositionY(), below);
        step();
    }
    settle();
    EXPECT_TRUE(info->getIsShowing());
    EXPECT_GT(info->getPositionY(), 0);
}

TEST_F(MapPopups, ASecondPopupOfAClassAlreadyUpIsRemovedAtItsShowStart)
{
    present(mainMenu());
    SimplePopup* second = mainMenu();
    // The map is going to remove this popup, so the test holds it to be able to ask for its parent
    // afterwards.
    kept.emplace_back(second);
    // The map takes the second menu at first. The check for its class comes when its showing
    // starts, which is why the test settles before it looks.
    map->presentPopup(second, 0);
    settle();
    EXPECT_EQ(second->getParent(), nullptr);
    // The count of one shows that the menu already up stayed, and that the newcomer was the one to
    // go.
    EXPECT_EQ(popupsOf<MainMenuLayer>().size(), 1u);
}

TEST_F(MapPopups, TheBackKeyClosesOnlyTheTopPopupAndTheDimmingStaysUntilTheLast)
{
    // The dimming layer exists from the start and is kept by the map apart from its children.
    // Having a parent is what tells that it is in use.
    engine::LayerColor* dim = map->getDimLayer();
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->getParent(), nullptr);
    SimplePopup* menu = present(mainMenu());
    EXPECT_EQ(dim->getParent(), map);
    // About half of the full 255. The same value is expected again once the upper popup has gone,
    // so neither a second popup nor its dismissal may change it.
    EXPECT_EQ(dim->getOpacity(), 127);
    SimplePopup* notice = present(plainNotice());
    harness().back();
    settle();
    EXPECT_EQ(notice->getParent(), nullptr);
    EXPECT_EQ(menu->getParent(), map);
    EXPECT_EQ(dim->getParent(), map);
    EXPECT_EQ(dim->getOpacity(), 127);
    // While a popup is left the map itself must not hear the back key, or one press could act on
    // both. It hears keys again only after the last popup has gone.
    EXPECT_FALSE(map->isKeypadEnabled());
    harness().back();
    settle();
    EXPECT_EQ(menu->getParent(), nullptr);
    EXPECT_EQ(dim->getParent(), nullptr);
    EXPECT_TRUE(map->isKeypadEnabled());
}

TEST_F(MapPopups, TheTransferSucceededPopupIgnoresTheBackKey)
{
    SimplePopup* done = present(engine::createAutoreleased<DeviceTransferSucceedLayer>(&DeviceTransferSucceedLayer::init));
    // The key is tried both ways: through the harness as a player presses it, and by calling the
    // map's handler directly. The popup has to survive both.
    harness().back();
    map->onSimplePopupKeyBackClicked(done);
    settle();
    EXPECT_EQ(done->getParent(), map);
    EXPECT_TRUE(done->getIsShowing());
}

TEST_F(MapPopups, TheCrossPromotionAdShowsWithTheMainMenuAndHidesAsItsDismissalStarts)
{
    auto& java = platform::desktop::DesktopJava::instance();
    const char* ad = platform::desktop::kNativeCodeADClass;
    // Calls are counted from here, so the expected 1 and 0 belong to this menu and not to anything
    // the map did on entry.
    java.clearCalls();
    SimplePopup* menu = present(mainMenu());
    EXPECT_EQ(java.count(ad, "displayRask"), 1u);
    EXPECT_EQ(java.count(ad, "nonDisplayRask"), 0u);
    press(menu, MainMenuLayer::kClose);
    // Two frames are enough for the dismissal to start but not to end. The ad must be gone by
    // then, while the menu is still on the map.
    step();
    step();
    EXPECT_TRUE(menu->getParent());  // still leaving
    EXPECT_EQ(java.count(ad, "nonDisplayRask"), 1u);
    // Another popup shows no ad.
    settle();
    present(news());
    // Still the one call of the menu: the news added none.
    EXPECT_EQ(java.count(ad, "displayRask"), 1u);
}

TEST_F(MapPopups, AQueuedPopupGoesBeforeTheStageAndTheNextTapStartsIt)
{
    SimplePopup* waiting = plainNotice();
    kept.emplace_back(waiting);
    waiting->setContentSize(engine::Size(400, 300));
    // Put into the queue directly, so nothing shows it until a stage tap looks for a waiting
    // popup.
    map->getPopupQueue()->addObject(waiting);
    tapStage(1);
    EXPECT_EQ(map->getPopupQueue()->count(), 0u);
    EXPECT_EQ(waiting->getParent(), map);
    // Half of the delay at 60 steps a second: the popup is on the map but has not left its
    // starting place.
    run(30);
    EXPECT_EQ(waiting->getPositionY(), -600);  // its second of delay
    // Longer than the usual settling, because the popup first waits out its delay and then still
    // has to rise.
    settle(120);
    EXPECT_TRUE(waiting->getIsShowing());
    EXPECT_TRUE(madeScenes().empty());
    // The tap was used up by the popup, yet the stage it named is remembered.
    EXPECT_EQ(lastSelectedStageTag->getValue(), 1);
    harness().back();
    settle();
    // The queue is empty now, so the same stage goes on to its scene.
    playStage(1);
    settle();
    EXPECT_EQ(madeScenes(), std::vector<std::string>{"lesson 1"});  // stage 1 is lesson 1
}

// What holds the entry's popup back: the mouse coming out, or the cat's walk to the next stage.
struct HeldEntryCase {
    const char* what;
    bool mouse;  // else the walk
};

TEST_F(MapPopups, AnEntryPopupHeldBackByTheMouseOrTheWalkWaitsForTheNextStageTap)
{
    auto& video = platform::desktop::DesktopJava::instance().rewardedVideo();
    const HeldEntryCase cases[] = {{"mouse", true}, {"walk", false}};
    for (const HeldEntryCase& c : cases) {
        // This flag makes the map want to show the review request on entry. It is set again for
        // each case because the case before has used it up.
        setSetting("reviewRequestFlag", 1);
        setSetting("isMouseDescriptionShowed", 1);  // the unseen introduction, closing by itself
        // The three settings from here make the mouse due on this entry. In the walk case the flag
        // and the video are both off, so only the walk can hold the popup back.
        isShowMovieAdMouse = c.mouse;
        movieAdTiming->setValue(1);
        video.setPrepared(c.mouse);
        if (!c.mouse) {
            useRoots({}, {bookBoards()});
            isGotoCurrentStagePageAndPosition = false;
            currentPageNo = 1;
            // The cat starts from 5 and walks on to the next stage, which is why this case ends
            // with a tap on stage 6 and the mouse case with one on stage 1.
            setSetting("currentIconPosition", 5);
            record(5);
            isMoveToNextStage = true;
        }
        map = enterMap(false, 2);
        ASSERT_NE(map, nullptr) << c.what;
        // Without these frames an absent review would prove little, as it might only not have been
        // shown yet.
        run(10);  // a queue head shown at the entry would be on the map by now
        EXPECT_TRUE(popupsOf<ReviewLayer>().empty()) << c.what;
        ASSERT_EQ(map->getPopupQueue()->count(), 1u) << c.what;
        // Taps are ignored while the mouse is due or the cat walks.
        tapStage(1);
        EXPECT_EQ(map->getPopupQueue()->count(), 1u) << c.what;
        // The walk's end opens its stage as a tap does: that shows the review instead.
        if (c.mouse) {
            // The wait is bounded by 300 steps, so a mouse that never finishes fails the test
            // instead of hanging it.
            ASSERT_TRUE(runUntil([&] { return !map->getIsMovieAdMouseDue(); }, 300)) << c.what;
            tapStage(1);
        } else {
            ASSERT_TRUE(runUntil([&] { return !map->getIsIconMoving(); }, 300)) << c.what;
        }
        ASSERT_EQ(popupsOf<ReviewLayer>().size(), 1u) << c.what;
        EXPECT_EQ(map->getPopupQueue()->count(), 0u) << c.what;
        SimplePopup* waiting = popupsOf<ReviewLayer>()[0];
        // Held because its parent is asked for after the back key has dismissed it.
        kept.emplace_back(waiting);
        // A little under a second at 60 steps a second, so the popup must still be below the
        // window.
        run(50);
        EXPECT_LT(waiting->getPositionY(), 0) << c.what;  // its second of delay
        settle();
        EXPECT_TRUE(waiting->getIsShowing()) << c.what;
        // The tap or the walk's end was spent on the review. The stage's own detail may open only
        // at the tap that follows its dismissal.
        EXPECT_TRUE(popupsOf<StageDetailLayer>().empty()) << c.what;
        harness().back();
        settle();
        EXPECT_FALSE(waiting->getParent()) << c.what;
        tapStage(c.mouse ? 1 : 6);
        EXPECT_NE(openedDetail(), nullptr) << c.what;
    }
}

// Keeps the stage of the last "onStageStart".
struct StageStartRecorder : engine::Object {
    // Stays 0 when nothing is announced. No case uses stage 0, so a missing notification cannot
    // look like the right one.
    int stage = 0;
    void got(engine::Object* o)
    {
        // Anything but an integer, null included, leaves the last stage as it is.
        if (auto* n = dynamic_cast<engine::Integer*>(o)) stage = n->getValue();
    }
};

// tutorialIdx is how far the player has come in the lessons, and scene is the one expected. A
// stage's lesson n runs only while the index is below n: stage 3 is lesson 3, so index 2 gives
// "lesson 3" and index 3 gives "stage".
struct LessonCase {
    int stage;
    int tutorialIdx;
    const char* scene;
};

TEST_F(MapPopups, AStageStartsItsLessonOnlyWhileTheLessonIsNotDone)
{
    // Stage 3 is lesson 3 and stage 9 lesson 7 in the stage table; stage 10 is no lesson.
    const LessonCase cases[] = {{3, 2, "lesson 3"}, {3, 3, "stage"}, {9, 6, "lesson 7"}, {9, 7, "stage"},
                                {10, 0, "stage"}};
    for (const LessonCase& c : cases) {
        // The text is added to the members of a JSON record, hence its leading comma. The record
        // is set before the map is entered so that the map starts out with it.
        record(0, ",\"tutorial_idx\":" + std::to_string(c.tutorialIdx));
        map = enterMap();
        ASSERT_NE(map, nullptr);
        // The list is shared by all cases, and the comparison below wants exactly one name in it.
        madeScenes().clear();
        // A new object already carries one reference. adopt takes that one over instead of adding
        // a second, so the recorder is freed at the end of the case.
        engine::Ref<StageStartRecorder> announced = engine::Ref<StageStartRecorder>::adopt(new StageStartRecorder());
        engine::NotificationCenter::getInstance()->addObserver(announced.get(), engine::sel(&StageStartRecorder::got),
                                                               "onStageStart");
        playStage(c.stage);
        // Checked right after the play button: the scene is chosen then, though it is entered only
        // after the dismissal.
        EXPECT_EQ(madeScenes(), std::vector<std::string>{c.scene}) << c.stage << " " << c.tutorialIdx;
        EXPECT_EQ(announced->stage, c.stage);
        // Each case has its own recorder, and this one must be off the list before its last
        // reference goes.
        engine::NotificationCenter::getInstance()->removeObserver(announced.get(), "onStageStart");
        run(150);  // through the detail's dismissal and the fade
    }
}

TEST_F(MapPopups, WithoutLivesEvenALessonOpensTheOutOfLivesPopup)
{
    // Two ways to have no lives: a record with life_num 0, and, for the empty text, no record at
    // all. Both must lead to the same popup.
    for (const char* members : {",\"life_num\":0", ""}) {
        if (*members)
            record(0, members);
        else
            engine::safeRelease(userInfo);
        map = enterMap();
        ASSERT_NE(map, nullptr);
        madeScenes().clear();
        // Stage 3 would start lesson 3 for a new player, so the result shows that the lives are
        // looked at before the lesson.
        tapStage(3);
        settle();
        EXPECT_EQ(popupsOf<LifeLimiterLayer>().size(), 1u) << members;
        EXPECT_TRUE(madeScenes().empty());
        EXPECT_EQ(popupsOf<StageDetailLayer>().size(), 0u);
        EXPECT_EQ(lastSelectedStageTag->getValue(), 3);
    }
}

TEST_F(MapPopups, AStageTapOpensItsDetailFromTheLeftAndPlayWaitsForItToLeave)
{
    // A stage without a board opens the detail of stage 1, so the boards are put in place before
    // the map is entered and stage 10 is tapped.
    useRoots({}, {bookBoards()});
    map = enterMap();
    ASSERT_NE(map, nullptr);
    tapStage(10);  // no lesson
    std::vector<StageDetailLayer*> details = popupsOf<StageDetailLayer>();
    ASSERT_EQ(details.size(), 1u);
    // The detail's position and parent are still read after it has left the map, so the test needs
    // its own reference.
    engine::Ref<StageDetailLayer> detail(details[0]);
    EXPECT_LT(detail->getPositionX(), 0);  // just off the left edge
    settle();
    EXPECT_TRUE(detail->getIsShowing());
    EXPECT_GE(detail->getPositionX(), 0);
    EXPECT_EQ(detail->stageNumber->getValue(), 10);
    // Its close button under the top edge, unless it shrank as far as it may.
    engine::Node* close = detail->getMenu()->getChildByTag(StageDetailLayer::kCloseTag);
    ASSERT_NE(close, nullptr);
    // The line the close button must stay under: 95 units, scaled for this screen, below the top
    // of the window.
    const float top = winSize().height - tavishe::CCPScaleUtil::yWithScale(95);
    EXPECT_TRUE(tavishe::getNodeWorldRect(close).getMaxY() <= top + 0.01f || detail->getScale() <= 0.7f)
        << detail->getScale();
    EXPECT_TRUE(madeScenes().empty());
    press(detail.get(), StageDetailLayer::kPlayTag);
    EXPECT_EQ(madeScenes(), std::vector<std::string>{"stage"});  // chosen at once, entered later
    const float shownAt = detail->getPositionX();
    // Stops at the frame in which the detail is removed. Its position then is the last one of its
    // dismissal and can be compared with where it stood.
    for (int i = 0; i < 60 && detail->getParent(); ++i) step();
    EXPECT_LT(detail->getPositionX(), shownAt);  // it left to the left
    EXPECT_EQ(detail->getParent(), nullptr);
    EXPECT_NE(runningName(), "stage");  // the quarter second after the dismissal
    // Covers the pause after the dismissal and then the fade, until the chosen scene is the
    // running one.
    for (int i = 0; i < 90 && runningName() != "stage"; ++i) step();
    EXPECT_EQ(runningName(), "stage");
}

TEST_F(MapPopups, AStageWithoutABoardOpensTheDetailOfStageOne)
{
    // Stage 14 has no board in the game's tree.
    tapStage(14);
    StageDetailLayer* detail = openedDetail();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->stageNumber->getValue(), 1);
    // Only the detail falls back to stage 1. The tapped stage itself is remembered unchanged.
    EXPECT_EQ(lastSelectedStageTag->getValue(), 14);
}

struct LogInCase {
    int tag;
    const char* filter;  // of the game request that reaches the wrapper once logged in
};

// Whether a game request with that friend filter ("1" players, "2" the others) reached the wrapper.
bool sentGameRequest(const platform::desktop::FacebookStandIn& fb, const std::string& filter)
{
    // The filter is the last argument of the request. The check for an empty list must come before
    // back().
    for (const auto& r : fb.requests())
        if (r.method == "sendGameRequest" && !r.args.empty() && r.args.back() == filter) return true;
    return false;
}

TEST_F(MapPopups, AnInviteOrRequestWaitingForALogInRunsAtALaterDismissalOnlyWhenLoggedIn)
{
    auto& fb = platform::desktop::DesktopJava::instance().facebook();
    const LogInCase cases[] = {{SendMessageLayer::kInviteButtonTag, "2"}, {SendMessageLayer::kAskAppUsersButtonTag, "1"}};
    for (const LogInCase& c : cases) {
        // Each button is tried with both outcomes, four runs in all, each with a fresh map.
        for (bool logsIn : {true, false}) {
            fb.reset();
            // The log-in never answers, so the request stays pending and only a later dismissal
            // can send it.
            fb.setLogInOutcome(platform::desktop::FacebookStandIn::Outcome::Never);
            map = enterMap();
            SimplePopup* ask = present(askFriends());
            press(ask, c.tag);
            settle();
            EXPECT_FALSE(sentGameRequest(fb, c.filter)) << c.filter;
            EXPECT_NE(fb.lastRequest("logIn"), nullptr);
            // Changes the state without answering the pending log-in. If the request goes out now,
            // it is because a dismissal found the player logged in.
            fb.setLoggedIn(logsIn);
            // Whatever the log-in started over the map goes first, then the ask popup.
            for (int i = 0; i < 3; ++i) {
                for (engine::Object* o : *map->getChildren())
                    if (auto* p = dynamic_cast<SimplePopup*>(o); p && isRootPopup(p)) {
                        map->onSimplePopupKeyBackClicked(p);
                        break;
                    }
                settle();
            }
            EXPECT_EQ(ask->getParent(), nullptr);
            EXPECT_EQ(sentGameRequest(fb, c.filter), logsIn) << c.filter << " " << logsIn;
            // Forgotten once a dismissal found the player logged out.
            fb.setLoggedIn(true);
            // A second dismissal, now logged in. In the runs where the first one found the player
            // logged out, nothing may go out any more: the request was dropped, not put off.
            present(plainNotice());
            harness().back();
            settle();
            EXPECT_EQ(sentGameRequest(fb, c.filter), logsIn) << c.filter << " " << logsIn;
        }
    }
}

// asks tells whether the ask-friends popup must open. A null lives means a record without
// life_num, which counts as too few.
struct LifeBarCase {
    const char* lives;  // the record's "life_num", or none
    bool asks;
};

TEST_F(MapPopups, TheLifeBarAsksFriendsForALifeOnlyBelowFiveLives)
{
    for (const LifeBarCase& c : {LifeBarCase{"4", true}, LifeBarCase{"5", false}, LifeBarCase{nullptr, true}}) {
        // Entered first, as the record is then changed directly: the life bar has to read the
        // current number at the tap and not one from the entry.
        map = enterMap();
        if (c.lives)
            userInfo->setObject(engine::Float::create(float(std::stoi(c.lives))), "life_num");
        else
            userInfo->removeObjectForKey("life_num");
        // Calls the map's menu handler with the life bar's item, as a touch on it would.
        map->menu(map->getHudMenu()->getChildByTag(2));
        settle();
        EXPECT_EQ(asksFor<SendMessageLayerMessageTypeLife>(this, map), c.asks) << (c.lives ? c.lives : "none");
        if (c.asks) {
            EXPECT_EQ(popupsOf<SendMessageLayer>().size(), 1u);
        }
    }
}

struct EntryPopupCase {
    int dailyFlag;
    int reviewFlag;
    const char* shown;  // "card", "review" or ""
};

TEST_F(MapPopups, TheDailyCardWinsOverTheReviewRequest)
{
    const EntryPopupCase cases[] = {{1, 1, "card"}, {0, 1, "review"}, {1, 0, "card"}, {0, 0, ""}};
    for (const EntryPopupCase& c : cases) {
        // Both settings are written before the map is entered, because the entry is where the
        // popup is chosen.
        setSetting("dailyLoginBonusFlag", c.dailyFlag);
        setSetting("reviewRequestFlag", c.reviewFlag);
        map = enterMap();
        settle(120);
        const std::string shown = !popupsOf<ScratcheLayer>().empty() ? "card"
                                  : !popupsOf<ReviewLayer>().empty() ? "review"
                                                                     : "";
        EXPECT_EQ(shown, c.shown) << c.dailyFlag << c.reviewFlag;
        // The line above looks for the card first and would not notice a review beside it, so the
        // two are counted together here.
        EXPECT_LE(popupsOf<ScratcheLayer>().size() + popupsOf<ReviewLayer>().size(), 1u);
        // With both flags set the review is not left waiting behind the card either.
        EXPECT_EQ(map->getPopupQueue()->count(), 0u);
    }
}

TEST_F(MapPopups, TheStageDetailShrinksUntilItsCloseButtonIsBelowTheTopOrToSevenTenths)
{
    useRoots({}, {bookBoards()});
    for (const engine::Size design : {engine::Size(640, 1024), engine::Size(640, 1136), engine::Size(320, 480)}) {
        // Set before the map is entered, so that the map and the detail are laid out for this
        // size.
        harness().setDesignSize(design);
        map = enterMap();
        ASSERT_NE(map, nullptr);
        tapStage(10);
        StageDetailLayer* detail = openedDetail();
        ASSERT_NE(detail, nullptr);
        engine::Node* close = detail->getMenu()->getChildByTag(StageDetailLayer::kCloseTag);
        const float top = design.height - tavishe::CCPScaleUtil::yWithScale(95);
        const float scale = detail->getScale();
        const bool fits = tavishe::getNodeWorldRect(close).getMaxY() <= top + 0.01f;
        EXPECT_TRUE(fits || scale <= 0.7f) << design.height << " " << scale;
        // The scale goes down in steps of 0.025. Rounding can leave it a hair above 0.7 and cause
        // one more step, so the result may lie below 0.7, but by less than a full step.
        EXPECT_GT(scale, 0.7f - 0.025f) << design.height;
        // The largest such scale: one step larger the button would reach above the line.
        if (scale < 1.0f && scale > 0.7f) {
            // Tries the next larger scale on the live popup and measures the button again, then
            // puts the scale back so that the dismissal is not affected.
            detail->setScale(scale + 0.025f);
            EXPECT_GT(tavishe::getNodeWorldRect(close).getMaxY(), top) << design.height;
            detail->setScale(scale);
        }
        if (design.height == 480) {
            EXPECT_LE(scale, 0.7f);  // far too tall: down to the floor
        }
        harness().back();
        settle();
    }
}

TEST_F(MapPopups, TheStageLockOverTheMap)
{
    // Drawing has to be on for this test, as it ends by saving what is on the screen.
    harness().setNoDraw(false);
    // Makes stage 12 a locked one. The list and the record both have to be in place before the map
    // is entered.
    stagegate::setGateStageListForTests("12");
    record(11);
    map = enterMap();
    tapStage(12);
    // The lock comes only after a request has been answered, so each round first lets the network
    // finish and then runs a frame.
    for (int i = 0; i < 240 && !map->getChildByTag(kMapTagStageLockPopup); ++i) {
        engine::HttpClient::getInstance()->waitUntilIdle();
        step();
    }
    ASSERT_NE(dynamic_cast<StageLimiterLayer*>(map->getChildByTag(kMapTagStageLockPopup)), nullptr);
    // Through the loading indicator's last moments and the dimming's fade.
    settle(200);
    // Dimmed behind it.
    ASSERT_EQ(map->getDimLayer()->getParent(), map);
    EXPECT_EQ(map->getDimLayer()->getOpacity(), 127);
    // Only the saving is checked here; what the picture shows is not compared with anything.
    EXPECT_TRUE(harness().savePNG(screenshotPath("map_stage_lock.png")));
}

}  // namespace
