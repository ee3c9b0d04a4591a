// The stage lock popup: its unlock timer (started once, then reused), the countdown text, the
// friends' marks under a gate list that only tests set, and the buttons the map acts on.

#include <string>
#include <vector>

#include "PopupTestScene.h"
#include "ScopedGateStages.h"
#include "core/StageGate.h"
#include "core/VeskTimer.h"
#include "engine/menus/Menu.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "library/ui/ScoreLabel.h"
#include "popups/StageLimiterLayer.h"

namespace {

constexpr int kLockPopupTag = 345;  // where the map keeps it

// The popup takes its stage from the global selection, so the setup picks stage 30 before anything
// opens. The same number ends the timer's name, under which the tests look it up.
class StageLimiterLayerTest : public PopupTest {
protected:
    void SetUp() override
    {
        PopupTest::SetUp();
        lastSelectedStageTag->setValue(30);
    }

    StageLimiterLayer* open()
    {
        // The new popup starts with one reference held here. Once present() has put it in the
        // scene that reference is given up, so the returned pointer is good only while the popup
        // stays in the scene or the test holds a Ref.
        auto* popup = new StageLimiterLayer();
        EXPECT_TRUE(popup->init());
        present(popup, kLockPopupTag);
        popup->release();
        return popup;
    }

    // This only looks the timer up: it gives null until an opening or a test has registered one.
    static VeskTimer* timer30() { return VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_30"); }

    // Which of the three marks show the open picture, left to right.
    static std::vector<bool> openMarks(StageLimiterLayer* popup)
    {
        // Marks are told apart by their texture: a sprite with either picture is a mark, and other
        // sprites in the frame are ignored.
        engine::Texture* open = engine::TextureCache::getInstance()->addImage("ori_poen.png");
        engine::Texture* shut = engine::TextureCache::getInstance()->addImage("ori_close.png");
        std::vector<std::pair<float, bool>> marks;
        // The frame has to be the popup's first child; adding another node before it would make
        // this read the wrong children.
        engine::Node* frame = static_cast<engine::Node*>(popup->getChildren()->objectAtIndex(0));
        for (engine::Object* o : *frame->getChildren()) {
            auto* s = dynamic_cast<engine::Sprite*>(o);
            if (s && (s->getTexture() == open || s->getTexture() == shut))
                marks.push_back({s->getPositionX(), s->getTexture() == open});
        }
        // Sorting by x gives the order from left to right, whatever the order in which the marks
        // were added.
        std::sort(marks.begin(), marks.end());
        std::vector<bool> out;
        for (auto& m : marks) out.push_back(m.second);
        return out;
    }
};

TEST_F(StageLimiterLayerTest, TheGameListLocksNoStage)
{
    for (int stage = 1; stage <= maxStageNo; ++stage) {
        // The count starts at 0 for each stage, so the check after the calls sees a change made
        // for this stage. The second call passes null, which the function has to accept from
        // callers that do not want the count.
        int friends = 0;
        ASSERT_FALSE(isLockedStage(stage, false, &friends)) << stage;
        ASSERT_FALSE(isLockedStage(stage, true, nullptr)) << stage;
        ASSERT_EQ(friends, 0);
    }
}

TEST_F(StageLimiterLayerTest, TheFirstOpeningStartsASavedOneShotTimerThatLaterOpeningsReuse)
{
    stageLockInterval = 86400;
    // The popup must find no timer here; one left by another test would be reused, and its start
    // would go untested.
    ASSERT_EQ(timer30(), nullptr);
    StageLimiterLayer* popup = open();
    VeskTimer* timer = timer30();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(popup->unlockTimer, timer);
    EXPECT_FALSE(timer->getIsRepeat());
    EXPECT_FLOAT_EQ(timer->getInterval(), 86400);
    EXPECT_TRUE(fileExists("stageUnLockTimer_30")) << "saved to its own file";

    run(30);
    const float left = timer->getRemaining();
    EXPECT_LT(left, 86400);
    popup->removeFromParent();
    // The new length is far from the old one, so a restart would be plain to see in the interval
    // checked below.
    stageLockInterval = 50;  // a later length does not restart it
    StageLimiterLayer* again = open();
    EXPECT_EQ(timer30(), timer);
    EXPECT_EQ(again->unlockTimer, timer);
    EXPECT_LE(timer->getRemaining(), left);
    // The remaining time alone would not reveal a restart, since 50 is also less than what was
    // left. The unchanged interval of 86400 is what rules it out.
    EXPECT_FLOAT_EQ(timer->getInterval(), 86400);
}

TEST_F(StageLimiterLayerTest, ATimerRestoredFromItsFileIsReusedAfterARestart)
{
    setClock(1800000000);
    stageLockInterval = 86400;
    // Closing the popup leaves the timer in the holder and its file on disk; the popup only refers
    // to it.
    open()->removeFromParent();
    advanceClock(100);  // the game's clock, which the file's save date is read against
    // A new process: the holder is empty until the title restores the listed timers. The old
    // object is kept alive, as a process that ends never destroys it.
    engine::Ref<VeskTimer> before(timer30());
    VeskTimerHolder::getInstance()->resetForTests();
    VeskTimer* restored = VeskTimer::createWithContentsOfFile("stageUnLockTimer_30");
    ASSERT_NE(restored, nullptr);
    // The restored timer has to be registered before the popup opens, since an opening that finds
    // none in the holder starts a new one.
    VeskTimerHolder::getInstance()->setTimer(restored);
    before->end();
    stageLockInterval = 50;
    StageLimiterLayer* popup = open();
    EXPECT_EQ(popup->unlockTimer, restored);
    // 100 of the 86400 seconds passed between the save and the restore, which leaves 86300; the
    // tolerance of 1 takes up the frames run meanwhile.
    EXPECT_NEAR(restored->getRemaining(), 86300, 1) << "counting from the first opening";
    EXPECT_FLOAT_EQ(restored->getInterval(), 86400);
}

TEST_F(StageLimiterLayerTest, CountdownText)
{
    // Seconds are cut, not rounded: 3661.9 counts as 3661, one hour, one minute and one second,
    // and 86399.98 is still 23:59:59. Hours do not wrap into days and may take three digits, as
    // 360000 s does.
    const std::pair<float, const char*> cases[] = {{86400, "24:00:00"}, {86399.98f, "23:59:59"},
                                                    {3661.9f, "01:01:01"},  {59.99f, "00:00:59"},
                                                    {0.5f, "00:00:00"},     {360000, "100:00:00"}};
    for (auto& c : cases) EXPECT_EQ(unlockCountdownText(c.first), c.second) << c.first;
}

TEST_F(StageLimiterLayerTest, TheLabelFollowsTheTimerAndReadsZeroOnceItIsGone)
{
    VeskTimer* timer = VeskTimerHolder::getInstance()->createTimer("stageUnLockTimer_30");
    // The extra 0.9 s keeps the text at 01:01:01 while the opening uses up a few frames; a start
    // at exactly 3661 would already read 01:01:00.
    timer->start(3661.9f, false, false);
    VeskTimerHolder::getInstance()->setTimer(timer);
    // The holder has the timer by now, so the reference from createTimer can be given up.
    // Releasing it before setTimer would risk destroying it.
    timer->release();
    StageLimiterLayer* popup = open();
    ASSERT_NE(popup->countdownLabel, nullptr);
    EXPECT_EQ(popup->countdownLabel->getString(), "01:01:01");
    EXPECT_EQ(popup->unlockTimer, timer) << "an existing timer is left as it is";
    VeskTimerHolder::getInstance()->removeTimer("stageUnLockTimer_30");
    // One frame has to be enough for the label to read zero after the timer has gone, so the
    // update must cope with a timer that no longer exists.
    step();
    EXPECT_EQ(popup->countdownLabel->getString(), "00:00:00");
}

TEST_F(StageLimiterLayerTest, AFreshDayReadsOneSecondLessOnceAnyTimeHasPassed)
{
    stageLockInterval = 86400;
    StageLimiterLayer* popup = open();
    ASSERT_NE(popup->countdownLabel, nullptr);
    // Opening takes some time, so slightly less than 86400 s remain, and cutting the fraction
    // gives 86399 s. The full 24:00:00 is therefore not what a player sees.
    EXPECT_EQ(popup->countdownLabel->getString(), "23:59:59");
}

TEST_F(StageLimiterLayerTest, WithoutAGateListAllThreeMarksAreShut)
{
    // The data does hold a friend's unlock for stage 30. The mark stays shut all the same, because
    // unlocks count only for a stage on the gate list.
    installUserInfo(R"([{"play_data":[{"stage_no":29,"score_time":0,"score_move":3}],
        "unlock_stage_info":[{"stage_no":30,"unlock_user_id":"fb_f1","enable_flag":1,"del_flag":0}]}])");
    EXPECT_EQ(openMarks(open()), (std::vector<bool>{false, false, false}));
}

class StageLimiterMarks : public StageLimiterLayerTest, public ::testing::WithParamInterface<int> {};

TEST_P(StageLimiterMarks, EachFriendOpensOneMarkFromTheLeft)
{
    const int friends = GetParam();
    // The gate has to be in place before the lock check and before the popup opens, as both depend
    // on it.
    core::testing::ScopedGateStages gates("30");
    std::string unlocks;
    // The rows differ only in the friend's id, so each counts as another friend. With 0 friends
    // the loop adds nothing and the list stays empty but valid.
    for (int i = 1; i <= friends; ++i)
        unlocks += std::string(i > 1 ? "," : "") + R"({"stage_no":30,"unlock_user_id":"fb_f)" + std::to_string(i) +
                   R"(","enable_flag":1,"del_flag":0})";
    installUserInfo(R"([{"play_data":[{"stage_no":29,"score_time":0,"score_move":3}],"unlock_stage_info":[)" +
                    unlocks + "]}]");
    // The stage must still be locked with this many friends, as this is the state in which a
    // player meets the popup.
    ASSERT_TRUE(isLockedStage(30, false, nullptr));
    std::vector<bool> expected(3, false);
    // For 2 friends this gives open, open, shut. The vector has three places, so a parameter above
    // 3 would write past its end.
    for (int i = 0; i < friends; ++i) expected[i] = true;
    EXPECT_EQ(openMarks(open()), expected);
}

INSTANTIATE_TEST_SUITE_P(Friends, StageLimiterMarks, ::testing::Values(0, 1, 2));

TEST_F(StageLimiterLayerTest, EveryButtonGoesToTheOpenerAndCloseIsMenuChildThree)
{
    StageLimiterLayer* popup = open();
    engine::Menu* menu = popup->getMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->getChildByTag(StageLimiterLayer::kClose), nullptr);
    engine::Node* ask = menu->getChildByTag(StageLimiterLayer::kAskFriends);
    engine::Node* spend = menu->getChildByTag(StageLimiterLayer::kSpendCatnip);
    engine::Node* back = menu->getChildByTag(StageLimiterLayer::kBack);
    ASSERT_TRUE(ask && spend && back);
    EXPECT_GT(ask->getPositionY(), spend->getPositionY());
    EXPECT_GT(spend->getPositionY(), back->getPositionY());
    // The middle button's height is fixed at 24% of the popup's height; the other two are only
    // checked to lie above and below it.
    EXPECT_FLOAT_EQ(spend->getPositionY(), popup->getContentSize().height * 0.24f);
    opener->calls.clear();
    for (engine::Node* b : {ask, spend, back, menu->getChildByTag(StageLimiterLayer::kClose)}) {
        tap(b);
        run(10);
    }
    // The taps go down the screen but the numbers do not: the middle button reports 2 and the
    // lowest 1. The opener acts on these numbers, so moving a button must not renumber it.
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"menu 0", "menu 2", "menu 1", "menu 3"}));
    EXPECT_EQ(tapSounds(), 4u);
}

TEST_F(StageLimiterLayerTest, ScreenshotWithOneFriend)
{
    if (!hasResources) GTEST_SKIP() << "no generated resources";
    core::testing::ScopedGateStages gates("30");
    // One unlock against a gate on stage 30 gives a picture with both kinds of mark: the leftmost
    // open and the other two shut.
    installUserInfo(R"([{"play_data":[{"stage_no":29,"score_time":0,"score_move":3}],
        "unlock_stage_info":[{"stage_no":30,"unlock_user_id":"fb_f1","enable_flag":1,"del_flag":0}]}])");
    stageLockInterval = 86400;
    open();
    run(2);
    EXPECT_TRUE(rgbNear(engine::Point(60, 568), engine::Color3B(0xff, 0xf4, 0xe0), 3)) << "the frame at mid-height";
    EXPECT_TRUE(harness().savePNG(shotPath("stage_lock.png")));
}

}  // namespace

// The label is set only when the countdown's text changes: a size the test gives the label
// survives the frames within one second and goes with the next second's text, which lays the
// label out anew.
TEST_F(StageLimiterLayerTest, TheLabelIsRewrittenOnlyWhenItsTextChanges)
{
    VeskTimer* timer = VeskTimerHolder::getInstance()->createTimer("stageUnLockTimer_30");
    // 100.8 s is cut to 100, shown as 00:01:40. The 0.2 s run below leaves about 100.6 and the
    // same text; another 60 frames, one second, bring it to about 99.6 and 00:01:39.
    timer->start(100.8f, false, false);
    VeskTimerHolder::getInstance()->setTimer(timer);
    timer->release();
    StageLimiterLayer* popup = open();
    ASSERT_NE(popup->countdownLabel, nullptr);
    ASSERT_EQ(popup->countdownLabel->getString(), "00:01:40");
    const engine::Size laidOut = popup->countdownLabel->getContentSize();
    const engine::Size marker(1, 1);
    // This size is one that no real text would give. It works as a trace: setting the text lays
    // the label out again and wipes it, so while it lasts the text has not been set.
    popup->countdownLabel->setContentSize(marker);
    run(12);  // 0.2 s: the same text
    EXPECT_EQ(popup->countdownLabel->getString(), "00:01:40");
    EXPECT_EQ(popup->countdownLabel->getContentSize(), marker) << "an unchanged text is not set again";
    run(60);
    EXPECT_EQ(popup->countdownLabel->getString(), "00:01:39");
    EXPECT_EQ(popup->countdownLabel->getContentSize(), laidOut);
}
