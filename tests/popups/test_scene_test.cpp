// The developer screen against the local game server: the time scale, the rows and what they
// write, the stage move with its gate passes, and leaving with or without a change.

#include <fstream>
#include <string>
#include <vector>

#include "PopupServerTest.h"
#include "ScopedGateStages.h"
#include "core/CCJson.h"
#include "core/LocalServerTest.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "core/VeskTimer.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/labels/LabelTTF.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/views/ScrollView.h"
#include "popups/CCControlStepperExt.h"
#include "popups/TestScene.h"
#include "support/TempDir.h"

namespace {

// Each test stands on a temporary folder of stage boards, a player seeded on the server and the
// scene that was running before the page. Usually a test installs the client's own user info with
// installPlayer, opens the page with push, turns its steppers and leaves with the back key, then
// checks globals, sent bodies and notifications. The client's play records may differ in number
// from the server's five, which lets a test tell whose record it is reading. installPlayer has to
// come before push, because the page is built from the user info it finds.
class TestSceneTest : public PopupServerTest {
protected:
    void SetUp() override
    {
        PopupServerTest::SetUp();
        // Boards of stages 1 to 12 and none of 13: the highest stage is 12.
        for (int n = 1; n <= 13; ++n) {
            if (n == 13) continue;
            std::ofstream(boards.path() + "stage" + std::to_string(n) + ".tmx") << "<map/>";
        }
        // The generated art has boards of its own; only the test's count, save for the picture.
        artPaths = engine::FileUtils::getInstance()->getSearchPaths();
        engine::FileUtils::getInstance()->setSearchPaths({boards.path()});
        NotificationNode::installIntoDirector();
        // The server's record holds five played stages whatever installPlayer later gives the
        // client; both carry the same udid.
        udid = seedPlayer(R"({"matatabi_num":5,"play_data":)" + plays(5) + "}");
        engine::UserDefault::getInstance()->setStringForKey("udid", udid);
        // Kept so that backAtTheMap can compare pointers: the page has gone once this very scene
        // is running again.
        base = director()->getRunningScene();
    }

    // Builds a JSON array of records for stages 1 to last, with the comma put before each record
    // but the first. plays(2) gives stages 1 and 2, plays(0) gives "[]".
    static std::string plays(int last)
    {
        std::string rows;
        for (int s = 1; s <= last; ++s)
            rows += (s > 1 ? "," : "") + std::string(R"({"stage_no":)") + std::to_string(s) + R"(,"score_time":0,"score_move":3})";
        return "[" + rows + "]";
    }
    // The text in more lands directly before "play_data", so it must be whole members ending in a
    // comma. The page then opens on lastStage + 1.
    void installPlayer(int lastStage, const std::string& more = "")
    {
        installUserInfo(R"([{"udid":")" + udid + R"(","matatabi_num":5,"life_num":5,"ticket_num":2,"niku9_num":1,)" +
                        more + R"("play_data":)" + plays(lastStage) + "}]");
    }

    // Returns the page as the first child of the running scene, or null after a failed
    // expectation. gtest's ASSERT macros return void and can't be used here, so a caller that
    // needs the page has to check it.
    TestScene* push()
    {
        director()->pushScene(TestScene::scene());
        run(2);
        engine::Scene* s = director()->getRunningScene();
        auto* page = s && s->getChildrenCount() ? dynamic_cast<TestScene*>(s->getChildren()->objectAtIndex(0)) : nullptr;
        EXPECT_NE(page, nullptr);
        return page;
    }
    // The row stepper whose user object names that key.
    static CCControlStepperExt* stepper(TestScene* page, const char* key)
    {
        for (engine::Object* o : *page->scrollView->getContainer()->getChildren()) {
            auto* s = dynamic_cast<CCControlStepperExt*>(o);
            // The life rows carry a String as user object instead of a Dictionary, so they drop
            // out here and need a search of their own.
            auto* info = s ? dynamic_cast<engine::Dictionary*>(s->getUserObject()) : nullptr;
            auto* k = info ? engine::objectForKeyAs<engine::String>(info, "key") : nullptr;
            if (k && k->str() == key) return s;
        }
        // Null when no row has the key; most callers use the result unchecked, so a renamed key
        // shows up as a crash.
        return nullptr;
    }
    static std::string shown(CCControlStepperExt* s)
    {
        // The cast is unchecked: tag 1 must be the row's value label.
        return static_cast<engine::LabelTTF*>(s->getChildByTag(1))->getString();
    }
    static float timeScale() { return director()->getScheduler()->getTimeScale(); }
    void backKey() { director()->getKeypadDispatcher()->dispatchBackClicked(); }
    bool backAtTheMap() { return director()->getRunningScene() == base; }

    testsupport::TempDir boards;
    std::vector<std::string> artPaths;
    std::string udid;
    engine::Scene* base = nullptr;
};

TEST_F(TestSceneTest, RunsFourTimesAsFastWhileShownAndNothingToSendPopsAtOnce)
{
    installPlayer(5);
    TestScene* page = push();
    ASSERT_TRUE(page && page->isBuilt);
    EXPECT_FLOAT_EQ(timeScale(), 4.f);
    EXPECT_EQ(page->topStage, 12u);
    // Five stages played, so the page opens on 5 + 1 = 6.
    EXPECT_EQ(page->entryStage, 6);
    EXPECT_EQ(stepper(page, "stage")->getValue(), 6);
    EXPECT_EQ(shown(stepper(page, "matatabi_num")), "5");
    backKey();
    // Read before the next step, so the back key itself must have restored the scale; the scene
    // change may follow later.
    EXPECT_FLOAT_EQ(timeScale(), 1.f);
    step();
    EXPECT_TRUE(backAtTheMap());
    EXPECT_TRUE(bodies("update_user_info.php").empty()) << "nothing was changed or saved";
}

TEST_F(TestSceneTest, AForcedReturnToTheTitleSetsTheTimeScaleBack)
{
    installPlayer(5);
    push();
    EXPECT_FLOAT_EQ(timeScale(), 4.f);
    // Leaves without the back key, so the scale has to be restored on this way out too.
    director()->replaceScene(engine::Scene::create());
    run(3);
    EXPECT_FLOAT_EQ(timeScale(), 1.f);
}

TEST_F(TestSceneTest, ASavedUpdateIsSentAndThePageLeavesWhenTheIndicatorCloses)
{
    installPlayer(5);
    // Nothing is edited on the page; the update saved here is the only reason it has something to
    // send.
    saveUserInfo(userInfo);
    TestScene* page = push();
    NotificationLog log({"16", "17", "20", "24", "22", "25"});
    backKey();
    // With a request to send, the page has to stay until the reply is in.
    EXPECT_FALSE(backAtTheMap());
    EXPECT_TRUE(pumpUntil([&] { return backAtTheMap(); }));
    EXPECT_EQ(bodies("update_user_info.php").size(), 1u);
    // "25" is watched but must not come, since no stage was moved; the stage move test expects it
    // last.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"16", "17", "20", "24", "22"}));
    (void)page;
}

TEST_F(TestSceneTest, ChoosingAStageWritesItEverywhereAndTheServerCutsThePlayRecords)
{
    installPlayer(8);
    TestScene* page = push();
    NotificationLog log({"20", "24", "22", "25"});
    stepper(page, "stage")->setValue(4);
    EXPECT_TRUE(page->isStageMoved);
    EXPECT_EQ(lastSelectedStageTag->getValue(), 4);
    EXPECT_EQ(currentStageIdx, 4);
    // The last cleared stage is one below the chosen one: 4 - 1 = 3. The saved icon position and
    // the index sent to the server below follow the same count.
    EXPECT_EQ(lastCleardStageTag->getValue(), 3);
    backKey();
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("currentIconPosition"), 3);
    EXPECT_TRUE(pumpUntil([&] { return backAtTheMap(); }));
    const std::vector<std::string> sent = bodies("update_user_info.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find(R"("update_stage_idx_for_test":3)"), std::string::npos) << sent[0];
    // The client sends only the stage index and leaves its play records out, so cutting them is
    // the server's work.
    EXPECT_EQ(sent[0].find("play_data"), std::string::npos);
    EXPECT_EQ(sent[0].find("vezu_data"), std::string::npos);
    auto* played = engine::objectForKeyAs<engine::Array>(userInfo, "play_data");
    ASSERT_NE(played, nullptr) << "the server's record is installed";
    // Three records can be neither the client's eight nor the five seeded, so the list must be the
    // server's cut one from the reply.
    EXPECT_EQ(played->count(), 3u);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"20", "24", "22", "25"}));
}

TEST_F(TestSceneTest, AFirstChangeOntoTheTopStageLeavesTheStageUnmoved)
{
    installPlayer(3);
    TestScene* page = push();
    // The entry stage is 4 and the top is 12. Going straight to the top marks the user info as
    // changed but not the stage as moved; only a later choice below the top sets that flag.
    stepper(page, "stage")->setValue(12);
    EXPECT_FALSE(page->isStageMoved);
    EXPECT_TRUE(page->isUserInfoChanged);
    stepper(page, "stage")->setValue(5);
    EXPECT_TRUE(page->isStageMoved);
    stepper(page, "stage")->setValue(12);
    EXPECT_TRUE(page->isStageMoved) << "never lowered again";
}

TEST_F(TestSceneTest, FewerLivesStartTheLifeTimerWithTheCurrentInterval)
{
    installPlayer(3);
    TestScene* page = push();
    CCControlStepperExt* minutes = nullptr;
    for (engine::Object* o : *page->scrollView->getContainer()->getChildren()) {
        auto* s = dynamic_cast<CCControlStepperExt*>(o);
        auto* name = s ? dynamic_cast<engine::String*>(s->getUserObject()) : nullptr;
        auto* part = s && s->getChildByTag(1) ? dynamic_cast<engine::Integer*>(s->getChildByTag(1)->getUserObject()) : nullptr;
        // Part 2 of the "life" row is the minutes, found through the Integer on the stepper's
        // label.
        if (name && name->str() == "life" && part && part->getValue() == 2) minutes = s;
    }
    ASSERT_NE(minutes, nullptr);
    minutes->setValue(5);  // 900 s at start: 0 h 5 min 0 s
    EXPECT_FLOAT_EQ(lifeInterval, 300);
    // Going from 5 lives to 3 starts the timer. The interval was set first, so the timer must show
    // 300 s and not the 900 s from the start.
    stepper(page, "life_num")->setValue(3);
    EXPECT_EQ(shown(stepper(page, "life_num")), "3");
    ASSERT_NE(lifeTimer, nullptr);
    EXPECT_FLOAT_EQ(lifeTimer->getInterval(), 300);
    EXPECT_TRUE(page->isUserInfoChanged);
}

TEST_F(TestSceneTest, ItemRowsCreateTheItemDictionaryOnTheirFirstChange)
{
    installPlayer(3);
    TestScene* page = push();
    EXPECT_FALSE(page->isUserInfoChanged) << "building changes nothing of the developer's";
    EXPECT_EQ(engine::objectForKeyAs<engine::Dictionary>(userInfo, "item_data"), nullptr);
    stepper(page, "ball")->setValue(4);
    auto* items = engine::objectForKeyAs<engine::Dictionary>(userInfo, "item_data");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(intReading(lookupValue(items, "ball")), 4);
    EXPECT_TRUE(page->isUserInfoChanged);
}

TEST_F(TestSceneTest, WithoutAUserInfoTheRowsAreReadOnlyAndLeavingSavesNothing)
{
    // No installPlayer here: the page is built without a user info.
    TestScene* page = push();
    ASSERT_NE(page, nullptr);
    CCControlStepperExt* catnip = stepper(page, "matatabi_num");
    ASSERT_NE(catnip, nullptr);
    EXPECT_FALSE(catnip->isEnabled());
    backKey();
    step();
    EXPECT_TRUE(backAtTheMap());
    engine::HttpRequest* saved = getSavedHttpRequestForTag("update_user_info");
    EXPECT_EQ(saved, nullptr);
    // Matters only when the expectation above fails and a request was returned.
    engine::safeRelease(saved);
}

// One stage move and the state expected after it. The lists are compared as vectors, so the order
// of their numbers counts.
struct GateCase {
    const char* name;
    int lastPlayed;  // entry stage = lastPlayed + 1
    int chosen;
    const char* gates;
    std::vector<int> deleted;    // "update_unlock_stage_info_del_info_for_test"
    std::vector<int> unlocked;   // "update_unlock_stage_info"
    std::vector<int> running;    // stages with an unlock timer afterwards
    std::vector<int> ended;      // stages whose timer existed and is gone
};

class TestSceneGates : public TestSceneTest, public ::testing::WithParamInterface<GateCase> {};

// A missing key reads as an empty list, so a case that expects {} also passes when the list was
// never created.
std::vector<int> numbers(const char* key)
{
    std::vector<int> out;
    if (auto* a = engine::objectForKeyAs<engine::Array>(userInfo, key))
        for (engine::Object* o : *a) out.push_back(intReading(o));
    return out;
}

TEST_P(TestSceneGates, MoveTheUnlockTimersAndLists)
{
    const GateCase c = GetParam();
    core::testing::ScopedGateStages gates(c.gates);
    installPlayer(c.lastPlayed);
    // The timers expected to end are put in place first; otherwise finding none afterwards would
    // prove nothing.
    for (int s : c.ended) {
        VeskTimer* t = VeskTimerHolder::getInstance()->createTimer(("stageUnLockTimer_" + std::to_string(s)).c_str());
        t->start(100, false, true);
        VeskTimerHolder::getInstance()->setTimer(t);
        t->release();
    }
    TestScene* page = push();
    stepper(page, "stage")->setValue(c.chosen == 12 ? 11 : 12);  // a first move off the top
    // In the last case the chosen stage is the entry stage, 6, so the detour above is what makes
    // this a change of value.
    stepper(page, "stage")->setValue(c.chosen);
    ASSERT_TRUE(page->isStageMoved);
    // Leaving sends the record; the lists are read before the reply replaces the user info.
    adminPost("fault", R"({"count":1,"endpoint":"update_user_info.php","delay_ms":200})");
    backKey();
    EXPECT_EQ(numbers("update_unlock_stage_info_del_info_for_test"), c.deleted) << c.name;
    EXPECT_EQ(numbers("update_unlock_stage_info"), c.unlocked) << c.name;
    for (int s : c.running)
        EXPECT_NE(VeskTimerHolder::getInstance()->getTimer(("stageUnLockTimer_" + std::to_string(s)).c_str()), nullptr)
            << c.name << " " << s;
    for (int s : c.ended)
        EXPECT_EQ(VeskTimerHolder::getInstance()->getTimer(("stageUnLockTimer_" + std::to_string(s)).c_str()), nullptr)
            << c.name << " " << s;
    EXPECT_TRUE(pumpUntil([&] { return backAtTheMap(); }));
}

// In the second case the entry stage is 10 and the move goes down to 4: gates 8 and 4 are listed
// as deleted in that order, 8 loses its timer and 4, the stage landed on, has one running. In the
// third the move goes up from 3 to 10: gate 5 is passed, so it is listed as unlocked and its timer
// ends, while 10 gets a running one.
INSTANTIATE_TEST_SUITE_P(
    Passes, TestSceneGates,
    ::testing::Values(GateCase{"no gates", 5, 3, "", {}, {}, {}, {}},
                      GateCase{"down past a gate onto another", 9, 4, "4,8", {8, 4}, {}, {4}, {8}},
                      GateCase{"up past a gate onto another", 2, 10, "5,10", {}, {5}, {10}, {5}},
                      GateCase{"back onto the entry gate", 5, 6, "6", {6}, {}, {6}, {}}));

TEST_F(TestSceneTest, ScreenshotOfThePage)
{
    if (!hasResources) GTEST_SKIP() << "no generated resources";
    // SetUp left only the boards in the search paths, so the art's folders are added back behind
    // them for the picture.
    std::vector<std::string> paths{boards.path()};
    paths.insert(paths.end(), artPaths.begin(), artPaths.end());
    engine::FileUtils::getInstance()->setSearchPaths(paths);
    installPlayer(5);
    push();
    run(3);
    EXPECT_TRUE(rgbNear(engine::Point(600, 1100), engine::Color3B(166, 166, 166), 2)) << "the page's ground";
    EXPECT_TRUE(harness().savePNG(shotPath("test_screen.png")));
}

}  // namespace
