// The stage detail popup: what it shows of the tapped stage and the player's record, the layout
// logged in and out, the buttons, and the chosen cat changing while it is open.

#include "StageDetailTest.h"
#include "engine/data/FileUtils.h"
#include "engine/events/NotificationCenter.h"
#include "engine/views/ScrollView.h"

namespace {

// "play_data" with `count` entries, entry `at` (from 0) replaced by `record`.
std::string playData(int count, int at, const std::string& record)
{
    // Entries that are not replaced are fillers numbered from stage 1, each with time 500 and 4
    // moves. playData(7, 6, r) gives fillers for stages 1 to 6 and then r. The record goes in as
    // raw JSON, so it has to be a whole object and carry its own stage_no; an `at` outside the
    // range leaves fillers only.
    std::string rows;
    for (int i = 0; i < count; ++i)
        rows += (i ? "," : "") + (i == at ? record
                                          : R"({"stage_no":)" + std::to_string(i + 1) +
                                                R"(,"score_time":500,"score_move":4})");
    return R"([{"play_data":[)" + rows + "]}]";
}

TEST_F(StageDetailTest, LoggedOutThereIsNoPanelAndNoFetch)
{
    // The login is set before openDetail because the popup settles its layout while it is built; a
    // change made afterwards would not move anything.
    fb().setLoggedIn(false);
    installUserInfo(playData(1, 0, R"({"stage_no":1,"score_time":0,"score_move":6})"));
    StageDetailLayer* popup = openDetail(1);
    EXPECT_FALSE(popup->isFacebookLogIn);
    engine::Node* frame = popup->getChildByTag(StageDetailLayer::kStageFrameTag);
    engine::Node* panel = popup->getChildByTag(StageDetailLayer::kFriendsPanelTag);
    ASSERT_TRUE(frame && panel);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FLOAT_EQ(frame->boundingBox().getMidY(), winSize().height / 2);
    // The friends panel is still a child when logged out, only hidden, so the popup's box has to
    // leave it out and equal the frame alone.
    EXPECT_EQ(popup->boundingBox(), frame->boundingBox());
    EXPECT_EQ(popup->getChildByTag(StageDetailLayer::kLoadingTag), nullptr);
    // A few frames pass first, so that a fetch put off until after the opening would have shown up
    // before the check for none.
    run(5);
    EXPECT_EQ(fb().lastRequest("api"), nullptr) << "no friends fetched";
    EXPECT_FALSE(popup->rankingScrollView->isVisible());
}

TEST_F(StageDetailTest, LoggedInTheBoxCoversBothPanelsAndTheIndicatorWaits)
{
    fb().setLoggedIn(true);
    // With an outcome of Never the friends request stays unanswered, which holds the popup in its
    // waiting state long enough to look at the loading indicator.
    fb().setGraphOutcome("me/friends", platform::desktop::FacebookStandIn::Outcome::Never);
    StageDetailLayer* popup = openDetail(1);
    EXPECT_TRUE(popup->isFacebookLogIn);
    engine::Node* frame = popup->getChildByTag(StageDetailLayer::kStageFrameTag);
    engine::Node* panel = popup->getChildByTag(StageDetailLayer::kFriendsPanelTag);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(popup->boundingBox(), tavishe::rectConcat(frame->boundingBox(), panel->boundingBox()));
    EXPECT_GT(frame->boundingBox().getMinY(), panel->boundingBox().getMaxY()) << "the frame above the panel";
    EXPECT_NE(popup->getChildByTag(StageDetailLayer::kLoadingTag), nullptr);
    ASSERT_NE(fb().lastRequest("api"), nullptr) << "the friends are fetched once the show ends";
    // Logging out under an open popup must leave the box as it was. If the box were worked out
    // from the current login, it would shrink to the frame while the panel is still on screen.
    fb().setLoggedIn(false);
    EXPECT_EQ(popup->boundingBox(), tavishe::rectConcat(frame->boundingBox(), panel->boundingBox()))
        << "fixed when the popup was built";
}

TEST_F(StageDetailTest, ATimeRecordShowsItsTimeBesideTheTimeCaption)
{
    // Stage 7 is a time stage with a "0:45.00" limit.
    installUserInfo(playData(7, 6, R"({"stage_no":7,"score_time":4523,"score_move":30})"));
    StageDetailLayer* popup = openDetail(7);
    const std::vector<std::string> texts = digitTexts(popup);
    // score_time counts hundredths of a second: 4523 is 45.23 s, written with two minute digits.
    // The limit text has a single minute digit, so the two strings cannot be mistaken for each
    // other.
    EXPECT_TRUE(has(texts, "00:45.23"));
    EXPECT_TRUE(has(texts, "0:45.00")) << "the table's limit text";
    EXPECT_TRUE(has(texts, "7"));
    std::vector<engine::Sprite*> caption = spritesOf(popup, "mongon75.png");
    ASSERT_EQ(caption.size(), 1u);
    const engine::Rect b = popup->getChildByTag(StageDetailLayer::kStageFrameTag)->boundingBox();
    // The caption is placed relative to the frame, at 40% of its width from the left edge, so it
    // follows the frame wherever the layout puts it.
    EXPECT_FLOAT_EQ(caption[0]->getPositionX(), b.origin.x + b.size.width * 0.4f);
    EXPECT_EQ(spritesOf(popup, "mongon52.png").size(), 1u);
}

// One player record for stage 1 and what the popup should make of it. Empty strings stand for
// "none" here, so the pointers must not be null: the test reads their first character.
struct PawCase {
    const char* name;
    const char* record;  // the entry of stage 1 (thresholds 5 and 7 moves), or "" for none
    int earned;
    bool bestShown;
    // The expected best text; an empty one skips the text check, as there is nothing to look for
    // without a record.
    const char* best;
};

class StageDetailPaws : public StageDetailTest, public ::testing::WithParamInterface<PawCase> {};

TEST_P(StageDetailPaws, TheRecordEarnsItsPaws)
{
    const PawCase c = GetParam();
    // Without a record the user info still holds a play_data list, just an empty one. This tests a
    // stage that is missing from the list, not user info that is missing altogether.
    installUserInfo(*c.record ? playData(1, 0, c.record) : std::string(R"([{"play_data":[]}])"));
    StageDetailLayer* popup = openDetail(1);
    EXPECT_EQ(earnedPaws(popup), c.earned) << c.name;
    // The popup shows three paws in every case, so those not earned must appear in their unearned
    // form and not be left out.
    EXPECT_EQ(unearnedPaws(popup), 3 - c.earned) << c.name;
    EXPECT_EQ(spritesOf(popup, "mongon132.png").size(), c.bestShown ? 1u : 0u) << c.name;
    if (*c.best) {
        EXPECT_TRUE(has(digitTexts(popup), c.best)) << c.name;
    }
    EXPECT_TRUE(has(digitTexts(popup), "10")) << "the move limit";
}

// With thresholds 5 and 7, 5 moves earn three paws, 7 earn two and 17 earn one, so a threshold
// counts as met when it is equalled. A record without score_move reads as 0 moves and earns three,
// moves given as text are read as a number, and only a missing record earns none.
INSTANTIATE_TEST_SUITE_P(
    Records, StageDetailPaws,
    ::testing::Values(PawCase{"at the first threshold", R"({"stage_no":1,"score_time":0,"score_move":5})", 3, true, "5"},
                      PawCase{"no score", R"({"stage_no":1})", 3, true, "0"},
                      PawCase{"text moves", R"({"stage_no":1,"score_move":"17"})", 1, true, "17"},
                      PawCase{"second threshold", R"({"stage_no":1,"score_move":7})", 2, true, "7"},
                      PawCase{"no record", "", 0, false, ""}));

TEST_F(StageDetailTest, AStageWithoutABoardShowsItsNumberAndThresholdsWithStageOnesRecord)
{
    // Stage 13 (thresholds 2 and 3 moves, limit 3) tapped, opened as stage 1 (limit 10).
    installUserInfo(playData(13, 0, R"({"stage_no":1,"score_move":3})"));
    // The first argument is the tapped stage and the second the stage it opens as. The number and
    // the thresholds come from the first, the limit and the player's record from the second.
    StageDetailLayer* popup = openDetail(13, 1);
    const std::vector<std::string> texts = digitTexts(popup);
    EXPECT_TRUE(has(texts, "13"));
    EXPECT_TRUE(has(texts, "10")) << "stage 1's limit";
    EXPECT_TRUE(has(texts, "3")) << "stage 1's record";
    // Three moves miss stage 13's first threshold of 2 but meet its second of 3, which makes two
    // paws. Stage 1's thresholds of 5 and 7 would give three, so the count shows which stage's
    // thresholds were used.
    EXPECT_EQ(earnedPaws(popup), 2) << "stage 13's thresholds";
}

TEST_F(StageDetailTest, EveryButtonGoesToTheOpener)
{
    StageDetailLayer* popup = openDetail(1);
    // Calls recorded while the popup was opening are dropped, so the list compared below holds the
    // taps alone.
    opener->calls.clear();
    for (int tag : {StageDetailLayer::kCloseTag, StageDetailLayer::kPlayTag, StageDetailLayer::kCatTag}) {
        tap(popup->getMenu()->getChildByTag(tag));
        run(10);
    }
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"menu 0", "menu 1", "menu 2"}));
    // Even the close button only reports to the opener. The popup does not dismiss itself, so it
    // is still showing after all three taps.
    EXPECT_TRUE(popup->getIsShowing());
}

TEST_F(StageDetailTest, ANewCatSwapsThePictureInPlaceAndReachesNothingAfterExit)
{
    installUserInfo(R"([{"my_vezu":"mike"}])");
    StageDetailLayer* popup = openDetail(1);
    auto* button = dynamic_cast<engine::MenuItemSprite*>(popup->getMenu()->getChildByTag(StageDetailLayer::kCatTag));
    ASSERT_NE(button, nullptr);
    // The sprite is fetched once and checked after each notification. The swap therefore has to
    // change the texture of this same sprite; giving the button a new image would leave the
    // pointer on the old one.
    auto* picture = static_cast<engine::Sprite*>(button->getNormalImage());
    const engine::Rect rect = picture->getTextureRect();
    const float scale = button->getScale();
    const engine::Point where = button->getPosition();
    engine::NotificationCenter::getInstance()->postNotification(notificationName_myVezuUpdated,
                                                                engine::String::create("syam"));
    // Pictures are compared by texture pointer, which works because the cache gives the same
    // texture object for the same file name.
    engine::Texture* syam = engine::TextureCache::getInstance()->addImage("syam-s01.png");
    EXPECT_EQ(picture->getTexture(), syam);
    EXPECT_EQ(picture->getTextureRect(), rect);
    EXPECT_FLOAT_EQ(button->getScale(), scale);
    EXPECT_EQ(button->getPosition(), where);

    // A cat whose picture does not load keeps the old one: here no search path finds it.
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The search paths are shared by the whole process, so they are saved here and put back right
    // after the notification, before any check can fail.
    const std::vector<std::string> searched = files->getSearchPaths();
    files->setSearchPaths({});
    engine::NotificationCenter::getInstance()->postNotification(notificationName_myVezuUpdated,
                                                                engine::String::create("suco"));
    files->setSearchPaths(searched);
    EXPECT_EQ(picture->getTexture(), syam);

    // The extra reference keeps the popup alive once its parent lets go; without it the reads
    // below would touch a destroyed object. It also keeps the button and its picture alive.
    engine::Ref<StageDetailLayer> kept(popup);
    popup->removeFromParent();
    EXPECT_EQ(popup->stageNumber, nullptr) << "released on exit";
    // The name differs from the cat now shown, so a popup still listening after its exit would
    // change the texture and be caught.
    engine::NotificationCenter::getInstance()->postNotification(notificationName_myVezuUpdated,
                                                                engine::String::create("mike"));
    EXPECT_EQ(picture->getTexture(), syam);
}

TEST_F(StageDetailTest, ScreenshotLoggedOutOnAMoveStageWithARecord)
{
    if (!hasResources) GTEST_SKIP() << "no generated resources";
    installUserInfo(playData(1, 0, R"({"stage_no":1,"score_time":0,"score_move":6})"));
    StageDetailLayer* popup = openDetail(1);
    run(2);
    const engine::Rect b = popup->getChildByTag(StageDetailLayer::kStageFrameTag)->boundingBox();
    // The sample point lies 20 units inside the frame's left edge, and each colour channel may be
    // off by 3. A mismatch does not end the test, so the picture is still saved for a look.
    EXPECT_TRUE(rgbNear(engine::Point(b.origin.x + 20, b.getMidY()), engine::Color3B(0xff, 0xf4, 0xe0), 3))
        << "the frame at mid-height";
    EXPECT_TRUE(harness().savePNG(shotPath("stage_detail_logged_out.png")));
}

}  // namespace
