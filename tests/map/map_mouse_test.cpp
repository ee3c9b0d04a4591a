// The rewarded-video mouse on the map: its introduction (seen once, then unseen), the roaming
// with its bounces, the leaving, the tap that plays the video, and the reward with its request
// and cut-in, against the local server.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../core/LocalServerTest.h"
#include "MapTest.h"
#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "core/VeskHttpClient.h"
#include "core/platform/VeskAdfurikunMovieReward.h"
#include "core/sound/SoundManager.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/Random.h"
#include "engine/director/Director.h"
#include "engine/network/HttpRequest.h"
#include "engine/sound/SoundBackend.h"
#include "engine/sound/SoundEngine.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "map/RewardedVideoMouse.h"
#include "platform/desktop/RewardedVideoStandIn.h"

namespace {

using engine::Node;
using engine::Point;
using platform::desktop::RewardedVideoStandIn;

constexpr const char* kVideoClass = "jp/vesk/android/adfurikun/VeskAdfurikunMovieReward";

// Joins the map fixture to the local server, so a test can check both ends of a reward: the
// client's userInfo, and what the server received and stored. Both sides start with the same udid
// and 12 catnip.
class MapMouse : public coretest::LocalServerTest<MapTest> {
protected:
    void SetUp() override
    {
        coretest::LocalServerTest<MapTest>::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the lines
        // below would go on to talk to a server that may not be there.
        if (IsSkipped()) return;
        useRoots({}, {"images/hd/cutin"});
        engine::SoundEngine::getInstance()->setBackend(std::make_unique<engine::RecordingSoundBackend>());
        for (const char* key : {"top_sannpobiyori", "nezumiAD"})
            SoundManager::getInstance()->setBGM(("Sounds/" + std::string(key) + ".ogg").c_str(), key);
        // The server makes the user and answers with an array whose first entry carries the new
        // udid. If it is missing, the assertion below is fatal inside SetUp, so the test body does
        // not run.
        auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(
            adminPost("seed_user", "{\"record\":{\"matatabi_num\":12,\"life_num\":5}}")));
        auto* ids = rows && !rows->empty() ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
        ASSERT_NE(ids, nullptr);
        udid = engine::objectForKeyAs<engine::String>(ids, "udid")->str();
        // The same udid goes into the defaults here and into the client's record in record(), so
        // updates reach the row that storedCatnip() reads back.
        engine::UserDefault::getInstance()->setStringForKey("udid", udid);
        record(12);
        isShowMovieAdMouse = true;
        movieAdTiming->setValue(1);
        java().rewardedVideo().setPrepared(true);
        // With the manual script the test decides when the video starts, by startPlaying(), or
        // skips playback and calls adfurikun_response itself.
        java().rewardedVideo().setPlayScript(RewardedVideoStandIn::PlayScript::Manual);
        engine::random::srand48(22);
    }
    void TearDown() override
    {
        // The random source is global. TheHeadingIsAWholeTenthOfATurnFromTheRandomDraw installs a
        // fixed one, which would otherwise carry over into later tests.
        engine::random::setSource({});
        coretest::LocalServerTest<MapTest>::TearDown();
    }

    void record(int catnip)
    {
        // Replaces the client's user info only. The server keeps its seeded 12 until an update
        // request arrives, which lets the tests tell a local grant from a stored one.
        coretest::CoreTest::installUserInfo("[{\"udid\":\"" + udid + "\",\"life_num\":5,\"matatabi_num\":" +
                                            std::to_string(catnip) + ",\"niku9_num\":3}]");
    }

    // The map entered with the mouse due; "isMouseDescriptionShowed" as given.
    MapScene* enterWithMouse(bool descriptionShown)
    {
        // Written before the map is entered, because the introduction is chosen on entry: 0 gives
        // the popup that fades in, 1 the unseen one that closes by itself.
        setSetting("isMouseDescriptionShowed", descriptionShown ? 1 : 0);
        map = enterMap();
        return map;
    }
    MoviewAdMouseLayer* introduction() const
    {
        for (engine::Object* o : *map->getChildren())
            if (auto* p = dynamic_cast<MoviewAdMouseLayer*>(o)) return p;
        return nullptr;
    }
    std::vector<MatatabiGotCutin*> cutins() const
    {
        std::vector<MatatabiGotCutin*> found;
        for (engine::Object* o : *map->getChildren())
            if (auto* p = dynamic_cast<MatatabiGotCutin*>(o)) found.push_back(p);
        return found;
    }
    // The mouse keeps one tag under two parents: a child of the map during its introduction, a
    // child of the page afterwards. Null here therefore means that it is not out yet or already
    // gone.
    Node* mouseOnPage() const { return map->getPageMap() ? map->getPageMap()->getChildByTag(kMapTagMouse) : nullptr; }
    // Taps take window positions, while the mouse's own position depends on its parent, so the
    // centre is taken from the world rectangle at the moment of the call.
    static Point centreOf(Node* node)
    {
        const engine::Rect r = tavishe::getNodeWorldRect(node);
        return Point(r.getMidX(), r.getMidY());
    }
    // Roaming on the page, its introduction over (the unseen one: about 3.5 s).
    Node* roamingMouse()
    {
        if (!enterWithMouse(true)) return nullptr;
        // 240 frames are 4 s, so the mouse has already roamed for about half a second when it is
        // returned. Tests that time its leaving must count from there.
        run(4 * 60);
        return mouseOnPage();
    }
    std::vector<std::string> journalEndpoints()
    {
        // Asks the server which requests it received, rather than what the client queued. A reply
        // of an unexpected shape gives an empty list.
        std::vector<std::string> out;
        auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(adminPost("journal", "{}")));
        auto* root = rows ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
        auto* requests = root ? dynamic_cast<engine::Array*>(root->objectForKey("requests")) : nullptr;
        if (requests)
            for (engine::Object* o : *requests)
                if (auto* r = dynamic_cast<engine::Dictionary*>(o))
                    out.push_back(engine::objectForKeyAs<engine::String>(r, "endpoint")->str());
        return out;
    }
    size_t updatesSent()
    {
        size_t n = 0;
        // The comparison adds 1 or 0. It matches part of the endpoint, so "update_user_info.php"
        // counts too.
        for (const std::string& e : journalEndpoints()) n += e.find("update_user_info") != std::string::npos;
        return n;
    }
    int storedCatnip()
    {
        auto* rows = dynamic_cast<engine::Array*>(
            tavishe2::CCJson::JSONObjectWithString(adminPost("get_user", "{\"udid\":\"" + udid + "\"}")));
        auto* stored = rows ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
        // A missing row gives -1, which cannot be mistaken for a real count of 0.
        return stored ? intReading(lookupValue(stored, "matatabi_num")) : -1;
    }
    static std::string music() { return SoundManager::getInstance()->getCurrentBGM(); }
    // Reports a finished video straight to the map, without a tap or any playback, so the reward
    // tests do not depend on where the mouse is.
    void finishVideo() { map->adfurikun_response(VeskAdfurikunMovieReward_Status_FinishedPlaying); }

    std::string udid;
    MapScene* map = nullptr;
};

TEST_F(MapMouse, TheFirstIntroductionFadesInAfterThreeSecondsAndATouchClosesItOnlyOnceOpaque)
{
    ASSERT_NE(enterWithMouse(false), nullptr);
    MoviewAdMouseLayer* popup = introduction();
    ASSERT_NE(popup, nullptr);
    // The reference keeps the popup alive after the map removes it, so that getParent() can still
    // be asked for null at the end.
    engine::Ref<MoviewAdMouseLayer> keep(popup);
    Node* mouse = map->getChildByTag(kMapTagMouse);
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(popup->getNezumi(), mouse);
    EXPECT_TRUE(map->getIsMovieAdMouseDue());
    EXPECT_EQ(music(), "nezumiAD");
    // The setting is written on entry, before anything is visible, not when the popup is closed.
    EXPECT_EQ(setting("isMouseDescriptionShowed"), 1);

    run(60);
    EXPECT_EQ(popup->popupBG()->getOpacity(), 0);
    // At 1 s both the popup and the mouse are tapped, since either could close it. The 30 frames
    // that follow give a wrongly started closing time to finish.
    harness().tap(0, centreOf(popup));
    harness().tap(0, centreOf(mouse));
    run(30);
    EXPECT_EQ(popup->getParent(), map) << "a touch before it is opaque closes nothing";
    harness().back();
    run(3 * 60);
    EXPECT_EQ(popup->getParent(), map) << "the back key never closes it";
    EXPECT_EQ(popup->popupBG()->getOpacity(), 255);
    EXPECT_EQ(map->getChildByTag(kMapTagMouse), mouse) << "it sits beside its popup until then";
    EXPECT_TRUE(harness().savePNG(screenshotPath("map_mouse_introduction.png")));

    // Once the popup is opaque, a touch on the mouse itself closes it too. Closing moves the same
    // mouse node from the map to the page and clears the due flag.
    harness().tap(0, centreOf(mouse));
    run(10);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(mouseOnPage(), mouse);
    EXPECT_FALSE(map->getIsMovieAdMouseDue());
}

TEST_F(MapMouse, ALaterIntroductionStaysUnseenSwallowsTouchesAndClosesByItself)
{
    ASSERT_NE(enterWithMouse(true), nullptr);
    MoviewAdMouseLayer* popup = introduction();
    ASSERT_NE(popup, nullptr);
    engine::Ref<MoviewAdMouseLayer> keep(popup);
    // Opacity is checked on each of the 180 frames, so even a brief flash would fail. The tap at
    // frame 120, 2 s in, must not close the popup early.
    for (int frame = 0; frame < 3 * 60; ++frame) {
        if (frame == 120) harness().tap(0, centreOf(popup));
        step();
        ASSERT_EQ(popup->popupBG()->getOpacity(), 0) << frame;
    }
    EXPECT_EQ(popup->getParent(), map);
    EXPECT_NE(map->getDimLayer()->getParent(), nullptr);
    // Still there at 3 s and gone at 4 s: the two checks bracket the closing at about 3.5 s.
    run(60);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_NE(mouseOnPage(), nullptr);
    EXPECT_EQ(map->getChildByTag(kMapTagMouse), nullptr);
}

TEST_F(MapMouse, AMouseAlreadyOutOnTheMapOrOnThePageBlocksASecond)
{
    ASSERT_NE(enterWithMouse(true), nullptr);
    // The first extra call comes while the mouse is a child of the map, the later one when it is
    // on the page; these are two separate places the guard has to look.
    map->showMovieAdMouse();
    size_t mice = 0, popups = 0;
    for (engine::Object* o : *map->getChildren()) {
        mice += static_cast<Node*>(o)->getTag() == kMapTagMouse;
        popups += dynamic_cast<MoviewAdMouseLayer*>(o) != nullptr;
    }
    EXPECT_EQ(mice, 1u);
    EXPECT_EQ(popups, 1u);
    run(4 * 60);
    ASSERT_NE(mouseOnPage(), nullptr);
    map->showMovieAdMouse();
    EXPECT_EQ(map->getChildByTag(kMapTagMouse), nullptr);
    EXPECT_EQ(introduction(), nullptr);
}

// One run step from a point near a side: the side hit reverses its own component only, and the
// mouse is put back inside.
TEST_F(MapMouse, ABounceReversesOnlyTheComponentOfTheSideHit)
{
    Node* mouse = roamingMouse();
    ASSERT_NE(mouse, nullptr);
    // Both the mouse's actions and the scheduled update are stopped, so the single updateMouse
    // call below is the only thing that moves it.
    mouse->stopAllActions();
    map->unschedule(engine::sel(&MapScene::updateMouse));
    engine::TMXTiledMap* page = map->getPageMap();
    const float w = engine::Director::getInstance()->getWinSize().width;
    const float h = tavishe::mapHeight(page);
    // The sides are not alike: at the left and bottom the mouse must stay this scaled 40 away,
    // while at the right and top its position may reach w and h themselves.
    const float probe = tavishe::CCPScaleUtil::xWithScale(40, true);
    const float dt = 1.f / 60;
    struct Case {
        int angle;      // tens of degrees
        float worldX;   // where the mouse starts, world x
        float pageY;    // and y on the page
        float dirX, dirY;
    };
    // Each of the first four rows starts one unit inside a limit and heads straight for it, so one
    // frame crosses it. Angle 18 is 180 degrees: x falls from probe + 1 past probe, dirX turns to
    // -1 and dirY stays 1.
    const Case cases[] = {
        {18, probe + 1, h / 2, -1, 1},   // runs left into the left side
        {0, w - 1, h / 2, -1, 1},        // right side
        {27, w / 2, probe + 1, 1, -1},   // down into the page's bottom
        {9, w / 2, h - 1, 1, -1},        // up into its top
        {4, w / 2, h / 2, 1, 1},         // open ground: no bounce
    };
    for (const Case& c : cases) {
        map->mouseRunStart(engine::Float::create(100));  // resets the heading and directions
        // mouseRunStart sets the mouse moving again and draws a random heading, so everything is
        // stopped once more and the heading is then overwritten with the row's own.
        mouse->stopAllActions();
        map->unschedule(engine::sel(&MapScene::updateMouse));
        map->setMouseRunAngle(c.angle);
        // Only x is converted, because the left and right limits are those of the window, while
        // the bottom and top limits belong to the page.
        const Point start(page->convertToNodeSpace(Point(c.worldX, 0)).x, c.pageY);
        mouse->setPosition(start);
        map->updateMouse(dt);
        EXPECT_EQ(map->getMouseDirX(), c.dirX) << c.angle;
        EXPECT_EQ(map->getMouseDirY(), c.dirY) << c.angle;
        const Point world = page->convertToWorldSpace(mouse->getPosition());
        // The 0.01 allows for float rounding in the conversion to the page and back.
        EXPECT_GE(world.x - probe, -0.01f) << c.angle;
        EXPECT_LE(world.x, w + 0.01f) << c.angle;
        EXPECT_GE(mouse->getPositionY() - probe, -0.01f) << c.angle;
        EXPECT_LE(mouse->getPositionY(), h + 0.01f) << c.angle;
        if (c.dirX == 1 && c.dirY == 1) {
            // The heading itself: 40 degrees.
            const Point moved = mouse->getPosition() - start;
            EXPECT_NEAR(std::atan2(moved.y, moved.x) * 180 / M_PI, 40, 0.01) << c.angle;
        }
    }
}

TEST_F(MapMouse, TheHeadingIsAWholeTenthOfATurnFromTheRandomDraw)
{
    Node* mouse = roamingMouse();
    ASSERT_NE(mouse, nullptr);
    // The expected angles are those of the draw scaled by 36 / 2^31 and cut to a whole number. The
    // largest draw gives 35, never 36. In the last row 2^31 / 36 is cut to 59652323, and seven
    // times that falls just short of 7; adding 5 lifts it over the step, where 6 would otherwise
    // come out.
    const struct {
        long draw;
        int angle;
    } draws[] = {{0, 0}, {(1L << 31) / 2, 18}, {(1L << 31) - 1, 35}, {(1L << 31) / 36 * 7 + 5, 7}};
    for (const auto& d : draws) {
        const long value = d.draw;
        engine::random::Source source;
        source.lrand48 = [value] { return value; };
        engine::random::setSource(source);
        map->mouseRunStart(engine::Float::create(0));
        EXPECT_EQ(map->getMouseRunAngle(), d.angle) << d.draw;
    }
}

TEST_F(MapMouse, TheMouseLeavesAfterFiveSecondsOfRoamingAndGoesTenSecondsLaterWithItsMusic)
{
    Node* mouse = roamingMouse();
    ASSERT_NE(mouse, nullptr);
    engine::Ref<Node> keep(mouse);
    // "Running" means leaving, not moving: it stays false while the mouse roams.
    EXPECT_FALSE(map->getIsMouseRunning());
    EXPECT_EQ(music(), "nezumiAD");
    run(5 * 60);  // 5 s since it reached the page
    EXPECT_TRUE(map->getIsMouseRunning());
    // Counted from entry, the mouse arrives at about 3.5 s, leaves at about 8.5 s and is gone at
    // about 18.5 s. The checks fall at 9, 18 and 20 s, one on each side of its going.
    run(9 * 60);
    EXPECT_EQ(mouse->getParent(), map->getPageMap());
    EXPECT_EQ(music(), "nezumiAD");
    run(2 * 60);
    EXPECT_EQ(mouse->getParent(), nullptr);
    EXPECT_EQ(music(), "top_sannpobiyori");
    EXPECT_FALSE(map->getIsMouseRunning());
}

TEST_F(MapMouse, ATapOnTheMousePlaysTheVideoOnceAndATapEndingOffItNothing)
{
    Node* mouse = roamingMouse();
    ASSERT_NE(mouse, nullptr);
    // Held still in the middle of the window, where a finger reaches it.
    mouse->stopActionByTag(951);
    map->unschedule(engine::sel(&MapScene::updateMouse));
    mouse->setPosition(map->getPageMap()->convertToNodeSpace(Point(320, 568)));
    const Point on = centreOf(mouse);
    harness().touchBegin(0, on);
    // The finger goes down on the mouse but lifts 300 away in both directions, so it neither plays
    // the video nor sends the mouse off.
    harness().touchEnd(0, on + Point(300, 300));
    EXPECT_EQ(java().count(kVideoClass, "play"), 0u);
    EXPECT_FALSE(map->getIsMouseRunning());

    harness().tap(0, centreOf(mouse));
    EXPECT_EQ(java().count(kVideoClass, "play"), 1u);
    EXPECT_EQ(VeskAdfurikunMovieReward::getInstance()->getTarget(), map);
    EXPECT_TRUE(map->getIsMouseRunning()) << "a tapped mouse leaves";
    // The script is manual, so the start has to be reported by hand. After it the mouse carries a
    // user object, and a further tap leaves the play count at 1.
    java().rewardedVideo().startPlaying();
    run(2);
    EXPECT_NE(mouse->getUserObject(), nullptr);
    harness().tap(0, centreOf(mouse));
    EXPECT_EQ(java().count(kVideoClass, "play"), 1u) << "a second tap after the start plays nothing";
}

TEST_F(MapMouse, AWatchedVideoGivesOneCatnipUpTo9999AndTheCounterChangesWhenTheCutInLands)
{
    // At the cap of 9999 nothing is added, yet the request and the cut-in are expected just as for
    // 12.
    const struct {
        int before, after;
    } cases[] = {{12, 13}, {9999, 9999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        record(c.before);
        map = enterMap();
        ASSERT_NE(map, nullptr);
        run(5 * 60);  // the unseen introduction is over
        const std::string shown = map->getMatatabiNumLabel()->getString();
        NotificationLog posts({notificationName_matatabiNumUpdated});
        const size_t sent = updatesSent();
        finishVideo();
        // The user info changes within the call itself, before any reply. The label and the
        // notification wait for the cut-in.
        EXPECT_EQ(intReading(lookupValue(userInfo, "matatabi_num")), c.after);
        ASSERT_TRUE(pumpUntil([&] { return !cutins().empty(); }));
        EXPECT_EQ(updatesSent(), sent + 1);
        EXPECT_EQ(storedCatnip(), c.after);
        MatatabiGotCutin* cutin = cutins().front();
        engine::Ref<MatatabiGotCutin> keep(cutin);
        EXPECT_EQ(map->getMatatabiNumLabel()->getString(), shown) << "not before the cut-in lands";
        EXPECT_EQ(posts.count(notificationName_matatabiNumUpdated), 0);
        // Landed means showing with its entry action over. Only then is the notification posted,
        // once, and the label takes the new number.
        ASSERT_TRUE(pumpUntil([&] { return cutin->getIsShowing() && !cutin->getIsShowActionRunning(); }));
        EXPECT_EQ(posts.count(notificationName_matatabiNumUpdated), 1);
        EXPECT_EQ(map->getMatatabiNumLabel()->getString(), std::to_string(c.after));
        EXPECT_TRUE(harness().savePNG(screenshotPath("map_mouse_cutin_" + std::to_string(c.before) + ".png")));
        EXPECT_EQ(music(), "top_sannpobiyori");
        // A touch on it closes it.
        harness().tap(0, centreOf(cutin));
        run(60);
        EXPECT_EQ(cutin->getParent(), nullptr);
    }
}

TEST_F(MapMouse, AFailedVideoGivesNothingAndEndsTheVisit)
{
    ASSERT_NE(enterWithMouse(true), nullptr);
    const size_t sent = updatesSent();
    map->adfurikun_response(VeskAdfurikunMovieReward_Status_FailedPlaying);
    EXPECT_FALSE(map->getIsMovieAdMouseDue());
    EXPECT_EQ(music(), "top_sannpobiyori");
    // Time for an unwanted request or cut-in to turn up, since the checks below are all that
    // nothing happened.
    pumpFor(300);
    EXPECT_EQ(intReading(lookupValue(userInfo, "matatabi_num")), 12);
    EXPECT_EQ(updatesSent(), sent);
    EXPECT_TRUE(cutins().empty());
}

TEST_F(MapMouse, AFailingRewardReplyReportsTheErrorAndKeepsTheCatnipAndTheSavedRequest)
{
    map = enterMap();
    ASSERT_NE(map, nullptr);
    run(5 * 60);
    // Only the next update is answered with status 500, so the reward's own request is the one
    // that fails.
    adminPost("fault", "{\"count\":1,\"endpoint\":\"update_user_info.php\",\"status\":500}");
    NotificationLog posts({notificationName_showNetworkErrorPopup});
    finishVideo();
    ASSERT_TRUE(pumpUntil([&] { return posts.count(notificationName_showNetworkErrorPopup) > 0; }));
    pumpFor(200);
    // The client keeps 13 while the server still has 12. The saved request carries the 13, so the
    // catnip can still reach the server later.
    EXPECT_EQ(intReading(lookupValue(userInfo, "matatabi_num")), 13);
    auto saved = engine::adoptRef(getSavedHttpRequestForTag(kUpdateUserInfoTag));
    ASSERT_NE(saved.get(), nullptr);
    // The body is raw bytes without a closing zero, so the string is built from its range.
    const std::vector<char> body = saved->getRequestData();
    EXPECT_NE(std::string(body.begin(), body.end()).find("\"matatabi_num\":13"), std::string::npos);
    EXPECT_TRUE(cutins().empty());
    EXPECT_EQ(storedCatnip(), 12);
}

TEST_F(MapMouse, ARewardBehindAnotherUpdateInFlightStillShowsItsCutInAfterItsOwnReply)
{
    map = enterMap();
    ASSERT_NE(map, nullptr);
    run(5 * 60);
    // The delay holds the first update for 300 ms, so the video finishes while it is still in
    // flight and the reward has to queue behind it.
    adminPost("fault", "{\"count\":1,\"endpoint\":\"update_user_info.php\",\"delay_ms\":300}");
    userInfo->setObject(engine::Float::create(4), "niku9_num");
    saveAndQueueUserInfo();
    engine::HttpRequest* first = sendHttpRequestQueueHead(map->mapQueueHook());
    ASSERT_NE(first, nullptr);
    // Read while the first update is still held back, so that one is not counted yet. Both then
    // add up to sent + 2; a cut-in shown on the first reply would find only sent + 1.
    const size_t sent = updatesSent();
    finishVideo();
    ASSERT_TRUE(pumpUntil([&] { return !cutins().empty(); }));
    EXPECT_EQ(updatesSent(), sent + 2) << "the cut-in waits for the reward's own reply";
    EXPECT_EQ(storedCatnip(), 13);
    // Two updates were answered, but only one was a reward, so no second cut-in may follow.
    pumpFor(300);
    EXPECT_EQ(cutins().size(), 1u);
}

TEST_F(MapMouse, AVideoFinishedWithoutAUserInfoIsSavedAndGrantedOnceThereIsOne)
{
    ASSERT_NE(enterWithMouse(true), nullptr);
    // Releases the user info and leaves the pointer null, so the finished video has no record to
    // add to and the reward goes to the saved rewards file instead.
    engine::safeRelease(userInfo);
    const size_t sent = updatesSent();
    finishVideo();
    EXPECT_EQ(userInfo, nullptr);
    engine::Dictionary* rewards = readPlist(kSavedRewardsFile);
    ASSERT_NE(rewards, nullptr);
    auto* list = dynamic_cast<engine::Array*>(rewards->objectForKey("rewards"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1u);
    auto* entry = dynamic_cast<engine::Dictionary*>(list->firstObject());
    EXPECT_EQ(engine::objectForKeyAs<engine::String>(entry, "name")->str(), "matatabi");
    EXPECT_EQ(engine::objectForKeyAs<engine::String>(entry, "num")->str(), "1");
    EXPECT_EQ(updatesSent(), sent);

    // The next reply that leaves the client idle with a user info grants it.
    record(12);
    saveAndQueueUserInfo();
    // This update carries 12. Its reply triggers the grant, which makes the client's count 13 and
    // queues a second update.
    sendHttpRequestQueueHead(map->mapQueueHook());
    ASSERT_TRUE(pumpUntil([] { return intReading(lookupValue(userInfo, "matatabi_num")) == 13; }));
    ASSERT_TRUE(pumpUntil([] { return VeskHttpClient::getInstance()->isIdle(); }));
    // Sends the queued update with the 13. Its reply also leaves the client idle, so a saved
    // reward not removed after the grant would show up as 14 below.
    sendHttpRequestQueueHead(map->mapQueueHook());
    ASSERT_TRUE(pumpUntil([&] { return storedCatnip() == 13; }));
    EXPECT_EQ(intReading(lookupValue(userInfo, "matatabi_num")), 13) << "granted once";
}

}  // namespace
