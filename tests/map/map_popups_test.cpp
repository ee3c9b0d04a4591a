// The map's popups: the dispatcher's decisions by popup class and button tag, the dimming and
// the back key over a stack of popups, the cross-promotion ad with the main menu, the scene
// change after the last dismissal, and what a stage tap opens.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../core/LocalServerTest.h"
#include "MapTest.h"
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
#include "support/NamedScenes.h"

namespace {

using engine::Node;
using tavishe::SimplePopup;

using testsupport::madeScenes;
using testsupport::namedScene;

class MapPopups : public coretest::LocalServerTest<MapTest> {
protected:
    void SetUp() override
    {
        coretest::LocalServerTest<MapTest>::SetUp();
        if (IsSkipped()) return;
        linked = SceneFlow::destinations();
        madeScenes().clear();
        SceneDestinations& d = SceneFlow::destinations();
        d.stage = [] { return namedScene("stage"); };
        d.lesson = [](int n) { return namedScene("lesson " + std::to_string(n)); };
        d.clawGame = [] { return namedScene("claw game"); };
        d.catRoom = [] { return namedScene("cat room"); };
        // The news asks the server for this player's rows.
        auto* rows = dynamic_cast<engine::Array*>(
            tavishe2::CCJson::JSONObjectWithString(adminPost("seed_user", "{\"record\":{}}")));
        auto* ids = rows && !rows->empty() ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
        ASSERT_NE(ids, nullptr);
        engine::UserDefault::getInstance()->setStringForKey("udid", engine::objectForKeyAs<engine::String>(ids, "udid")->str());
        playerRecord(0);
        map = enterMap();
        ASSERT_NE(map, nullptr);
        harness().setNoDraw(true);  // nothing here is looked at on the screen
    }
    void TearDown() override
    {
        kept.clear();
        SceneFlow::destinations() = linked;
        coretest::LocalServerTest<MapTest>::TearDown();
    }

    // Presented the standard way and run until its rise has ended.
    SimplePopup* present(SimplePopup* popup)
    {
        kept.emplace_back(popup);
        map->presentPopup(popup, 0);
        settle();
        return popup;
    }
    void settle(int frames = 90) { run(frames); }

    // A press of a button of that tag, as the popup's menu hands it over.
    void press(SimplePopup* popup, int tag)
    {
        engine::MenuItem* item = engine::MenuItem::create();
        item->setTag(tag);
        map->onSimplePopupMenuTouched(popup, item);
    }

    // The map's popups of class T.
    template <class T>
    std::vector<T*> popupsOf() const
    {
        std::vector<T*> found;
        for (engine::Object* o : *map->getChildren())
            if (auto* p = dynamic_cast<T*>(o)) found.push_back(p);
        return found;
    }

    // The name of the running scene's stand-in, or "" for another scene.
    static std::string runningName() { return testsupport::runningSceneName(); }

    void tapStage(int stage)
    {
        auto* button = dynamic_cast<tavishe::CCMenuItemSpriteStatusListener*>(stageButton(map, stage));
        ASSERT_NE(button, nullptr) << stage;
        map->onCCMenuItemSpriteStatusListener_Selected(button);
        map->stage(nullptr);
    }

    // The stage detail a tap opened, once it has come in.
    StageDetailLayer* openedDetail()
    {
        settle();
        std::vector<StageDetailLayer*> details = popupsOf<StageDetailLayer>();
        if (details.size() != 1u) return nullptr;
        kept.emplace_back(details[0]);
        return details[0];
    }

    // A tap on the stage and play on its detail.
    void playStage(int stage)
    {
        tapStage(stage);
        StageDetailLayer* detail = openedDetail();
        ASSERT_NE(detail, nullptr) << stage;
        press(detail, StageDetailLayer::kPlayTag);
    }

    SceneDestinations linked;
    MapScene* map = nullptr;
    // The popups presented, kept to look at after the map removed them.
    std::vector<engine::Ref<SimplePopup>> kept;
};

SimplePopup* mainMenu() { return createMainMenuPopup(); }
SimplePopup* lifeLimiter() { return engine::createAutoreleased<LifeLimiterLayer>(&LifeLimiterLayer::init); }
SimplePopup* news() { return engine::createAutoreleased<InformationLayer>(&InformationLayer::init); }
SimplePopup* catPicker() { return engine::createAutoreleased<MyVezuUpdateLayer>(&MyVezuUpdateLayer::init); }
SimplePopup* scratchCard() { return createDailyBonusPopup(nextDailyBonusRewards()); }
SimplePopup* review() { return createReviewPopup(); }
SimplePopup* stageDetail()
{
    return engine::createAutoreleased<StageDetailLayer>(
        static_cast<bool (StageDetailLayer::*)(unsigned)>(&StageDetailLayer::init), 1u);
}
SimplePopup* shop() { return createShopPopup(nullptr); }
SimplePopup* plainNotice() { return engine::createAutoreleased<SimplePopup>(&SimplePopup::init); }
template <class T>
SimplePopup* transfer()
{
    return engine::createAutoreleased<T>(static_cast<bool (T::*)(const engine::Size&)>(&T::init),
                                         engine::Size(520, 260));
}

SimplePopup* settings() { return transfer<SettingLayer>(); }

struct DispatchCase {
    const char* name;
    SimplePopup* (*make)();
    int tag;
    bool closes;
    // What else follows: a popup of a class over the map, or a scene pushed over it.
    std::function<bool(MapPopups*, MapScene*)> then;
};

bool nothingElse(MapPopups*, MapScene*) { return true; }

template <class T>
bool opens(MapPopups*, MapScene* map)
{
    for (engine::Object* o : *map->getChildren())
        if (dynamic_cast<T*>(o)) return true;
    return false;
}

bool pushes(const std::string& name)
{
    engine::Scene* s = engine::Director::getInstance()->getRunningScene();
    auto* label = s ? dynamic_cast<engine::String*>(s->getUserObject()) : nullptr;
    return label && label->str() == name;
}

template <class T>
bool pushesLayer(MapPopups*, MapScene*)
{
    engine::Scene* s = engine::Director::getInstance()->getRunningScene();
    if (!s || !s->getChildren()) return false;
    for (engine::Object* o : *s->getChildren())
        if (dynamic_cast<T*>(o)) return true;
    return false;
}

bool musicMuted(MapPopups*, MapScene*) { return SoundManager::getInstance()->getIsMuteBGM(); }
bool musicOn(MapPopups*, MapScene*) { return !SoundManager::getInstance()->getIsMuteBGM(); }
bool effectsMuted(MapPopups*, MapScene*) { return SoundManager::getInstance()->getIsMuteEffect(); }
bool effectsOn(MapPopups*, MapScene*) { return !SoundManager::getInstance()->getIsMuteEffect(); }

bool startsTheStage(MapPopups*, MapScene*)
{
    return !madeScenes().empty() && pushes(madeScenes().back());
}

bool copiesTheCode(MapPopups*, MapScene* map)
{
    int plain = 0;
    for (engine::Object* o : *map->getChildren())
        if (o && typeid(*o) == typeid(SimplePopup)) ++plain;
    return plain == 1 && platform::desktop::DesktopJava::instance().clipboard() == "ABCD-1234";
}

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
    bool fresh = true;
    // Held across rows: a row that leaves for another scene must not free the map it is asked about.
    engine::Ref<MapScene> keepMap(map);
    for (const DispatchCase& c : kDispatch) {
        kept.clear();
        // A row that left a popup up or the map for another scene needs a new map.
        if (!fresh || engine::Director::getInstance()->getRunningScene() != map->getParent()) map = enterMap();
        ASSERT_NE(map, nullptr) << c.name;
        keepMap = map;
        userInfo->setObject(engine::String::create("ABCD-1234"), "device_transfer_code");
        engine::Ref<SimplePopup> popup(present(c.make()));
        ASSERT_EQ(popup->getParent(), map) << c.name;
        press(popup.get(), c.tag);
        for (int i = 0; i < 60 && popup->getParent(); ++i) step();
        EXPECT_EQ(popup->getParent() == nullptr, c.closes) << c.name;
        // What follows comes within the dismissal's quarter second and the fade.
        bool followed = false;
        for (int i = 0; i < 90 && !followed; ++i, step()) followed = c.then(this, map);
        EXPECT_TRUE(followed) << c.name;
        fresh = getAddedPopupCount(map) == 0;
        tavishe::SimplePopupActionManager::purgeForTests();
    }
}

TEST_F(MapPopups, TheNewsRisesOnlyOnceTheMenusDismissalHasRun)
{
    SimplePopup* menu = present(mainMenu());
    press(menu, MainMenuLayer::kNews);
    step();
    ASSERT_EQ(popupsOf<InformationLayer>().size(), 1u);
    engine::Ref<InformationLayer> info(popupsOf<InformationLayer>()[0]);
    engine::Ref<SimplePopup> keepMenu(menu);
    const float below = info->getPositionY();
    EXPECT_LT(below, 0);
    // While the menu still leaves, the news waits below the window.
    while (menu->getParent()) {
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
    kept.emplace_back(second);
    map->presentPopup(second, 0);
    settle();
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(popupsOf<MainMenuLayer>().size(), 1u);
}

TEST_F(MapPopups, TheBackKeyClosesOnlyTheTopPopupAndTheDimmingStaysUntilTheLast)
{
    engine::LayerColor* dim = map->getDimLayer();
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->getParent(), nullptr);
    SimplePopup* menu = present(mainMenu());
    EXPECT_EQ(dim->getParent(), map);
    EXPECT_EQ(dim->getOpacity(), 127);
    SimplePopup* notice = present(plainNotice());
    harness().back();
    settle();
    EXPECT_EQ(notice->getParent(), nullptr);
    EXPECT_EQ(menu->getParent(), map);
    EXPECT_EQ(dim->getParent(), map);
    EXPECT_EQ(dim->getOpacity(), 127);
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
    java.clearCalls();
    SimplePopup* menu = present(mainMenu());
    EXPECT_EQ(java.count(ad, "displayRask"), 1u);
    EXPECT_EQ(java.count(ad, "nonDisplayRask"), 0u);
    press(menu, MainMenuLayer::kClose);
    step();
    step();
    EXPECT_TRUE(menu->getParent());  // still leaving
    EXPECT_EQ(java.count(ad, "nonDisplayRask"), 1u);
    // Another popup shows no ad.
    settle();
    present(news());
    EXPECT_EQ(java.count(ad, "displayRask"), 1u);
}

TEST_F(MapPopups, AQueuedPopupGoesBeforeTheStageAndTheNextTapStartsIt)
{
    SimplePopup* waiting = plainNotice();
    kept.emplace_back(waiting);
    waiting->setContentSize(engine::Size(400, 300));
    map->getPopupQueue()->addObject(waiting);
    tapStage(1);
    EXPECT_EQ(map->getPopupQueue()->count(), 0u);
    EXPECT_EQ(waiting->getParent(), map);
    run(30);
    EXPECT_EQ(waiting->getPositionY(), -600);  // its second of delay
    settle(120);
    EXPECT_TRUE(waiting->getIsShowing());
    EXPECT_TRUE(madeScenes().empty());
    EXPECT_EQ(lastSelectedStageTag->getValue(), 1);
    harness().back();
    settle();
    playStage(1);
    settle();
    EXPECT_EQ(madeScenes(), std::vector<std::string>{"lesson 1"});  // stage 1 is lesson 1
}

// Keeps the stage of the last "onStageStart".
struct StageStartRecorder : engine::Object {
    int stage = 0;
    void got(engine::Object* o)
    {
        if (auto* n = dynamic_cast<engine::Integer*>(o)) stage = n->getValue();
    }
};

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
        playerRecord(0, ",\"tutorial_idx\":" + std::to_string(c.tutorialIdx));
        map = enterMap();
        ASSERT_NE(map, nullptr);
        madeScenes().clear();
        engine::Ref<StageStartRecorder> announced = engine::Ref<StageStartRecorder>::adopt(new StageStartRecorder());
        engine::NotificationCenter::getInstance()->addObserver(announced.get(), engine::sel(&StageStartRecorder::got),
                                                               "onStageStart");
        playStage(c.stage);
        EXPECT_EQ(madeScenes(), std::vector<std::string>{c.scene}) << c.stage << " " << c.tutorialIdx;
        EXPECT_EQ(announced->stage, c.stage);
        engine::NotificationCenter::getInstance()->removeObserver(announced.get(), "onStageStart");
        run(150);  // through the detail's dismissal and the fade
    }
}

TEST_F(MapPopups, WithoutLivesEvenALessonOpensTheOutOfLivesPopup)
{
    for (const char* record : {",\"life_num\":0", ""}) {
        if (*record)
            playerRecord(0, record);
        else
            engine::safeRelease(userInfo);
        map = enterMap();
        ASSERT_NE(map, nullptr);
        madeScenes().clear();
        tapStage(3);
        settle();
        EXPECT_EQ(popupsOf<LifeLimiterLayer>().size(), 1u) << record;
        EXPECT_TRUE(madeScenes().empty());
        EXPECT_EQ(popupsOf<StageDetailLayer>().size(), 0u);
        EXPECT_EQ(lastSelectedStageTag->getValue(), 3);
    }
}

TEST_F(MapPopups, AStageTapOpensItsDetailFromTheLeftAndPlayWaitsForItToLeave)
{
    useRoots({}, {bookBoards()});
    map = enterMap();
    ASSERT_NE(map, nullptr);
    tapStage(10);  // no lesson
    std::vector<StageDetailLayer*> details = popupsOf<StageDetailLayer>();
    ASSERT_EQ(details.size(), 1u);
    engine::Ref<StageDetailLayer> detail(details[0]);
    EXPECT_LT(detail->getPositionX(), 0);  // just off the left edge
    settle();
    EXPECT_TRUE(detail->getIsShowing());
    EXPECT_GE(detail->getPositionX(), 0);
    EXPECT_EQ(detail->stageNumber->getValue(), 10);
    // Its close button under the top edge, unless it shrank as far as it may.
    engine::Node* close = detail->getMenu()->getChildByTag(StageDetailLayer::kCloseTag);
    ASSERT_NE(close, nullptr);
    const float top = winSize().height - tavishe::CCPScaleUtil::yWithScale(95);
    EXPECT_TRUE(tavishe::getNodeWorldRect(close).getMaxY() <= top + 0.01f || detail->getScale() <= 0.7f)
        << detail->getScale();
    EXPECT_TRUE(madeScenes().empty());
    press(detail.get(), StageDetailLayer::kPlayTag);
    EXPECT_EQ(madeScenes(), std::vector<std::string>{"stage"});  // chosen at once, entered later
    const float shownAt = detail->getPositionX();
    for (int i = 0; i < 60 && detail->getParent(); ++i) step();
    EXPECT_LT(detail->getPositionX(), shownAt);  // it left to the left
    EXPECT_EQ(detail->getParent(), nullptr);
    EXPECT_NE(runningName(), "stage");  // the quarter second after the dismissal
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
    EXPECT_EQ(lastSelectedStageTag->getValue(), 14);
}

}  // namespace
