// The clear: stage 8 played to its goal against the local server (the rating by moves used, the
// record and the paw pads, the next stage that sends the record before it fades to the map, a
// replay that betters one score, a retry that starts the music again), and the clear popup's
// own cases built directly: replays, equal scores, the paw-pad cap, the tutorial and analytics
// events, the next gate stage's unlock countdown, a missing user info, the greyed buttons and
// the button the back key presses.

#include <climits>
#include <string>
#include <vector>

#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/StageGate.h"
#include "core/VeskTimer.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/nodes/RGBAProtocol.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/values/CCScore.h"
#include "stage/ClearLayer.h"
#include "stage/EndOfPlayTest.h"
#include "stage/TileGroup.h"

using namespace engine;
using stagetest::EndOfPlayServerTest;
using stagetest::EndOfPlayTest;
using stagetest::StandInMap;

namespace {

// The tests tell the popup's nodes apart by the picture they draw. For a label, that is the name
// of its digit strip, and labelText reads "none" where the popup has no such label.
const char* const kEarned = "stage_kaisi_clear_popnai_nikukyuu_kakutoku.png";
const char* const kNotEarned = "stage_kaisi_clear_popnai_nikukyuu_mikakutoku.png";
const char* const kNewRecord = "stage_newrecord_icon.png";
const char* const kGainStrip = "nikukyuget_number.png";

// The one row of "updated_play_data" as "stage/time/moves", or "none".
std::string updatedRow()
{
    // The row is null, and the answer "none", without a user info, without the array, when its
    // element is no dictionary, and also when the array holds two or more rows. A test that
    // expects a row therefore also proves that no second one was added.
    auto* rows = userInfo ? dynamic_cast<Array*>(userInfo->objectForKey("updated_play_data")) : nullptr;
    auto* row = rows && rows->count() == 1 ? dynamic_cast<Dictionary*>(rows->firstObject()) : nullptr;
    if (!row) return "none";
    return std::to_string(intReading(row->objectForKey("stage_no"))) + "/" +
           std::to_string(intReading(row->objectForKey("score_time"))) + "/" +
           std::to_string(intReading(row->objectForKey("score_move")));
}

// The -1 lies outside the counts the tests expect, so a missing user info cannot pass for a count
// of 0.
int userNumber(const char* key) { return userInfo ? intReading(userInfo->objectForKey(key)) : -1; }

// "0:SS.HH" of a move stage's clear as its time score: minutes, seconds and hundredths run together.
int scoreOfTimeText(const std::string& text)
{
    int m = 0, s = 0, h = 0;
    // All three parts must be read, otherwise the result is -1 and fails the caller's check for a
    // score above 0. "0:05.07" gives 0 * 10000 + 5 * 100 + 7 = 507, but "1:30.00" gives 13000, not
    // the 9000 hundredths it lasts, so these scores can be compared but not subtracted.
    if (std::sscanf(text.c_str(), "%d:%d.%d", &m, &s, &h) != 3) return -1;
    return m * 10000 + s * 100 + h;
}

// Eight records before stage 9, the eighth as given.
std::string playDataWithStage8(const std::string& row8)
{
    std::string rows;
    // A record is found by its place in the list, stage n at index n - 1, so the seven fillers put
    // the given row at index 7. Each filler ends in a comma, so row8 must be a whole object, or
    // the JSON does not parse.
    for (int i = 1; i <= 7; ++i) rows += R"({"stage_no":)" + std::to_string(i) + R"(,"score_time":100,"score_move":1},)";
    return "[" + rows + row8 + "]";
}

class StageClear : public EndOfPlayServerTest {};

// Each row enters the stage afresh and clears it in a set number of moves, so the rating, the
// gain, the paw pads owned and the record can all be checked against that one number.
TEST_F(StageClear, AFirstClearOfStage8IsRatedByTheMovesItTook)
{
    struct Row {
        int moves;
        int pads;
    } rows[] = {{1, 3}, {3, 2}, {4, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.moves) + " moves");
        // These globals outlive a row. The row before leaves 8 and true here, as checked further
        // down, and with 8 as the last cleared stage the next clear would count as a replay, with
        // the map button in place of next stage.
        lastCleardStageTag->setValue(0);
        isMoveToNextStage = false;
        seed(R"({"life_num":5,"niku9_num":10,"play_data":[]})");
        GameScene* stage = enterStage(8);
        ASSERT_NE(stage, nullptr);
        // Read after entering, because entering takes a life. The clear gives it back, hence the +
        // 1 below.
        const int livesInPlay = lives();
        // Forgets the sounds of entering, so the counts below belong to the clear alone.
        sound->clear();
        clearStage8In(stage, row.moves);
        ASSERT_TRUE(stage->isCleared);
        EXPECT_EQ(stage->usedMoves->getValue(), row.moves);
        EXPECT_NE(stage->getChildByTag(7878), nullptr);  // the clear cut-in
        EXPECT_EQ(stage->timeLimitTimer, nullptr);
        EXPECT_EQ(stage->elapsedTimer, nullptr);
        EXPECT_EQ(sound->count("stopMusic"), 1u);
        EXPECT_EQ(plays("stage_clear"), 1u);
        EXPECT_EQ(lives(), livesInPlay + 1);

        ClearLayer* popup = popupOn<ClearLayer>(stage);
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(waitShown(popup));
        EXPECT_EQ(picturesOf(popup, kEarned), row.pads);
        // The popup has three places for paw pads, each drawn either earned or not earned, so the
        // two counts add up to 3.
        EXPECT_EQ(picturesOf(popup, kNotEarned), 3 - row.pads);
        EXPECT_EQ(labelText(popup, kGainStrip), std::to_string(row.pads));
        EXPECT_EQ(labelText(popup, "map_pop_stagenumber.png"), "8");
        EXPECT_EQ(picturesOf(popup, kNewRecord), 0);
        // A first clear has no stored rating to set against the new one, so the whole rating is
        // paid: 10 becomes 13, 12 and 11 for 1, 3 and 4 moves.
        EXPECT_EQ(userNumber("niku9_num"), 10 + row.pads);
        EXPECT_EQ(lastCleardStageTag->getValue(), 8);
        EXPECT_TRUE(isMoveToNextStage);
        // The time shown is the play time; its score runs the parts together.
        const std::string time = labelText(popup, "map_pop_stagekiroku_number.png");
        const int score = scoreOfTimeText(time);
        EXPECT_GT(score, 0) << time;
        // How long the play took is not fixed, so the expected time is worked out from the popup's
        // own text. What is checked is that the label and the record agree.
        EXPECT_EQ(updatedRow(), "8/" + std::to_string(score) + "/" + std::to_string(row.moves));
        EXPECT_NE(savedBody().find("updated_play_data"), std::string::npos);
        EXPECT_NE(button(popup, ClearLayerMenuTagRetry), nullptr);
        EXPECT_NE(button(popup, ClearLayerMenuTagNextStage), nullptr);
        EXPECT_EQ(button(popup, ClearLayerMenuTagMap), nullptr);
        if (row.moves == 1) shoot("clear_popup_first_clear");
    }
}

TEST_F(StageClear, NextStageSendsTheRecordThenFadesToTheMap)
{
    seed(R"({"life_num":5,"niku9_num":0,"play_data":[]})");
    GameScene* stage = enterStage(8);
    ASSERT_NE(stage, nullptr);
    clearStage8In(stage, 1);
    ClearLayer* popup = popupOn<ClearLayer>(stage);
    ASSERT_TRUE(waitShown(popup));
    // Taken before the press, because the server's reply then replaces the user info that holds
    // this row.
    const std::string sent = updatedRow();
    tapButton(popup, ClearLayerMenuTagNextStage);
    // The server's record is read only after the map is running, so the update must have arrived
    // before the scene changed.
    ASSERT_TRUE(pump([] { return runningLayer<StandInMap>() != nullptr; }));
    EXPECT_TRUE(runningLayer<StandInMap>()->spotlightFlag);

    devserver::json::Doc record;
    ASSERT_TRUE(serverRecord(record));
    const devserver::json::Value* rows = devserver::json::member(record, "play_data");
    ASSERT_TRUE(rows && rows->IsArray());
    ASSERT_EQ(rows->Size(), 8u);
    // Index 7 is stage 8. The sent row and the stored one are compared as the same
    // "stage/time/moves" text.
    const devserver::json::Value& row = (*rows)[7];
    EXPECT_EQ("8/" + std::to_string(devserver::json::integer(row, "score_time").value_or(-1)) + "/" +
                  std::to_string(devserver::json::integer(row, "score_move").value_or(-1)),
              sent);
    EXPECT_EQ(devserver::json::integer(record, "niku9_num").value_or(-1), 3);
    // The reply is the user info now, with the server's "play_data".
    auto* played = dynamic_cast<Array*>(userInfo->objectForKey("play_data"));
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->count(), 8u);
    // Once delivered, the update is no longer kept for sending, and the server received it a
    // single time.
    EXPECT_FALSE(updateSaved());
    EXPECT_EQ(updatesReceived(), 1);
}

TEST_F(StageClear, AReplayThatBettersOneScoreShowsOnlyItsIconAndTheMapButton)
{
    // The stored time cannot be beaten; the stored 3 moves (2 paw pads) can.
    seed(R"({"life_num":5,"niku9_num":4,"play_data":)" +
         playDataWithStage8(R"({"stage_no":8,"score_time":1,"score_move":3})") + "}");
    lastCleardStageTag->setValue(8);
    GameScene* stage = enterStage(8);
    ASSERT_NE(stage, nullptr);
    clearStage8In(stage, 1);
    ClearLayer* popup = popupOn<ClearLayer>(stage);
    ASSERT_TRUE(waitShown(popup));
    EXPECT_EQ(picturesOf(popup, kNewRecord), 1);
    // It stands by the moves caption, its right edge at the caption's left.
    Sprite* icon = nullptr;
    Sprite* caption = nullptr;
    // addImage returns the cached texture for a name already loaded, so comparing pointers is
    // enough to recognise the sprites that draw it.
    Texture* iconTexture = TextureCache::getInstance()->addImage(kNewRecord);
    Texture* captionTexture = TextureCache::getInstance()->addImage("mongon132.png");
    for (Object* o : *popup->getChildren()) {
        auto* sprite = dynamic_cast<Sprite*>(o);
        if (sprite && sprite->getTexture() == iconTexture) icon = sprite;
        if (sprite && sprite->getTexture() == captionTexture) caption = sprite;
    }
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(caption, nullptr);
    EXPECT_NEAR(icon->boundingBox().getMaxX(), caption->boundingBox().getMinX(), 0.5f);
    EXPECT_NEAR(icon->boundingBox().getMidY(), caption->boundingBox().getMidY(), 0.5f);
    EXPECT_EQ(labelText(popup, kGainStrip), "1");
    // A replay is paid only for what it adds: 1 move rates 3, the stored 3 moves rate 2, so the
    // gain is 1 and 4 becomes 5.
    EXPECT_EQ(userNumber("niku9_num"), 5);
    // Each score keeps its own better value, so the row joins the stored time of 1 with the 1 move
    // of this play.
    EXPECT_EQ(updatedRow(), "8/1/1");
    EXPECT_NE(button(popup, ClearLayerMenuTagMap), nullptr);
    EXPECT_EQ(button(popup, ClearLayerMenuTagNextStage), nullptr);
    EXPECT_EQ(lastCleardStageTag->getValue(), 8);
    shoot("clear_popup_replay");
}

TEST_F(StageClear, RetryFromTheClearPopupStartsTheMusicAgain)
{
    seed(R"({"life_num":5,"play_data":[]})");
    GameScene* stage = enterStage(8);
    ASSERT_NE(stage, nullptr);
    clearStage8In(stage, 1);
    ClearLayer* popup = popupOn<ClearLayer>(stage);
    ASSERT_TRUE(waitShown(popup));
    // Cleared once the popup is up, so the one playMusic counted below comes from the new stage.
    sound->clear();
    tapButton(popup, ClearLayerMenuTagRetry);
    ASSERT_TRUE(waitForNewStage(stage));
    EXPECT_TRUE(isRetry);
    EXPECT_TRUE(isRetryAfterClear);
    // Two flags tell the new stage which popup the retry came from. Only the one for the clear may
    // be set here.
    EXPECT_FALSE(isRetryAfterGameover);
    EXPECT_EQ(sound->count("playMusic"), 1u);
    // Asks the running layer and not `stage`, which is the scene that was left.
    EXPECT_FALSE(runningLayer<GameScene>()->isCleared);
}

// The player's cat that reached its goal: a copy jumps off along its axis the way it was dragged
// and fades, and goes after 1.5 s.
TEST_F(StageClear, TheCatJumpsOffTheWayItWasDragged)
{
    struct Row {
        int stage;
        Point from, mapDelta;
        // The start is a map cell, whose rows count downwards, while the delta is in map points,
        // whose y grows upwards: from row 7, 8 * T leads up the board. The -90 turns the holder so
        // that its own x axis points that way too.
        float rotation;
    } rows[] = {{8, {0, 3}, {6 * T, 0}, 0}, {7, {4, 7}, {0, 8 * T}, -90}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stage);
        seed(R"({"life_num":5,"play_data":[]})");
        GameScene* stage = enterStage(row.stage);
        ASSERT_NE(stage, nullptr);
        if (row.stage == 7) drag(stage, Point(2, 3), Point(3 * T, 0));  // out of the player's way
        const Point start = testsupport::boardCellPoint(stage, row.from);
        const Point finger = row.mapDelta * testsupport::fingerTravelFor(stage, 1);
        harness().touchBegin(1, start);
        // The cast matters: with whole numbers i / 4 would stay 0 until the last step, and the
        // drag would be one jump instead of four equal parts.
        for (int i = 1; i <= 4; ++i) harness().touchMove(1, start + finger * (float(i) / 4));
        harness().touchEnd(1, start + finger);
        ASSERT_TRUE(stage->isCleared);
        Node* holder = nullptr;
        // The holder has no tag to find it by here, so it is recognised by its z order, the
        // highest there is, which keeps it above the rest of the map.
        for (Object* o : *stage->tileMap->getChildren())
            if (static_cast<Node*>(o)->getZOrder() == INT_MAX) holder = static_cast<Node*>(o);
        ASSERT_NE(holder, nullptr);
        Ref<Node> keep(holder);  // it frees itself once it leaves
        EXPECT_EQ(holder->getRotation(), row.rotation);
        auto* copy = dynamic_cast<Sprite*>(holder->getChildren()->firstObject());
        ASSERT_NE(copy, nullptr);
        // The copy moves along the turned holder's x axis, so x must grow for the drag to the
        // right and for the drag upwards alike.
        const float x0 = copy->getPositionX();
        // At 60 frames a second this is 0.75 s, half of the copy's 1.5 s, so it must be both on
        // its way and partly faded.
        run(45);
        EXPECT_GT(copy->getPositionX(), x0 + 50);
        EXPECT_LT(copy->getOpacity(), 255);
        // Makes 105 frames, or 1.75 s, which is past the end.
        run(60);
        EXPECT_EQ(holder->getParent(), nullptr);
    }
}

// ---- the popup's own cases ------------------------------------------------------------------------

class ClearPopup : public EndOfPlayTest {
protected:
    // Builds the popup without a stage scene. The stage number reaches it through the global,
    // which must be set before init, and init itself settles the record, so a test that needs only
    // the settling can drop the result. A failed init is reported with EXPECT, since ASSERT cannot
    // be used in a function that returns a value.
    Ref<ClearLayer> build(int stage, int moves, int timeScore, const std::string& timeText = "00:05.00")
    {
        lastSelectedStageTag->setValue(stage);
        Ref<ClearLayer> popup = Ref<ClearLayer>::adopt(new ClearLayer());
        Ref<tavishe::CCScoreInt> m = Ref<tavishe::CCScoreInt>::adopt(new tavishe::CCScoreInt(moves));
        Ref<tavishe::CCScoreInt> t = Ref<tavishe::CCScoreInt>::adopt(new tavishe::CCScoreInt(timeScore));
        EXPECT_TRUE(popup->init(m.get(), t.get(), timeText));
        return popup;
    }
};

// One clear as a row: the state before it (user, lastCleared), the play itself (moves, timeScore),
// then what must come of it. The table fills the fields by position and several neighbours are
// ints, so two swapped values would still compile.
struct PopupCase {
    const char* what;
    int stage;
    const char* user;
    int lastCleared;
    int moves;
    int timeScore;
    // The rating of this play, whatever was stored before; a replay with equal scores still shows
    // 3 here while its gain is "none".
    int earned;
    // The rating less the stored one, not cut by the cap: from 9998 the line still says 3 although
    // only 1 fits.
    const char* gain;  // the gain line, "none" without one
    int niku9;
    const char* record;  // "updated_play_data", "none" without one
    // One for each bettered score on a replay, so 0 to 2. A first clear shows none, though both
    // its scores are new.
    int newRecordIcons;
    // False means that the map button stands in its place.
    bool nextStageButton;
    bool saved;
    int event;  // sent once, 0 for none
};

// Stage 8 is looked up at index 7, which is why seven empty objects come before its record. A
// replay is also recognised by lastCleared alone: with 8 there and an empty list, the popup offers
// the map, yet pays all 3 paw pads because no rating is stored. A record without moves rates 1, so
// 4 moves gain nothing, but they still count as a bettered score and are saved.
const PopupCase kPopupCases[] = {
    {"first clear with 3 paw pads", 8, R"({"niku9_num":0,"play_data":[]})", 0, 1, 507, 3, "3", 3, "8/507/1", 0, true,
     true, 0},
    {"first clear with 1 paw pad", 8, R"({"niku9_num":0,"play_data":[]})", 0, 4, 507, 1, "1", 1, "8/507/4", 0, true,
     true, 0},
    {"replay earning 3 over a stored 2, slower", 8,
     R"({"niku9_num":7,"play_data":[{},{},{},{},{},{},{},{"stage_no":8,"score_time":300,"score_move":3}]})", 8, 1,
     900, 3, "1", 8, "8/300/1", 1, false, true, 0},
    {"replay with equal scores", 8,
     R"({"niku9_num":7,"play_data":[{},{},{},{},{},{},{},{"stage_no":8,"score_time":507,"score_move":1}]})", 8, 1,
     507, 3, "none", 7, "none", 0, false, false, 0},
    {"a stored record without moves rates 1", 8,
     R"({"niku9_num":7,"play_data":[{},{},{},{},{},{},{},{"stage_no":8,"score_time":507}]})", 8, 4, 507, 1, "none",
     7, "8/507/4", 1, false, true, 0},
    {"a stored element that is no record", 8,
     R"({"niku9_num":7,"play_data":[{},{},{},{},{},{},{},"not a record"]})", 8, 1, 507, 3, "3", 10, "8/507/1", 2,
     false, true, 0},
    {"a clear earlier in this run, play_data behind", 8, R"({"niku9_num":3,"play_data":[]})", 8, 1, 507, 3, "3", 6,
     "8/507/1", 2, false, true, 0},
    {"paw pads stop at 9999", 8, R"({"niku9_num":9998,"play_data":[]})", 0, 1, 507, 3, "3", 9999, "8/507/1", 0, true,
     true, 0},
    {"the tutorial 6 stage raises tutorial_idx", 6, R"({"tutorial_idx":5,"play_data":[{},{},{},{},{}]})", 5, 9, 507,
     3, "3", 3, "6/507/9", 0, true, true, 1001},
    {"first clear of stage 29", 29, R"({"play_data":[]})", 28, 0, 4000, 3, "3", 3, "29/4000/0", 0, true, true, 1002},
    {"replay of stage 29", 29, R"({"play_data":[]})", 29, 0, 4000, 3, "3", 3, "29/4000/0", 2, false, true, 0},
};

TEST_F(ClearPopup, SettlesTheClearInTheRecord)
{
    for (const PopupCase& c : kPopupCases) {
        SCOPED_TRACE(c.what);
        java().clearCalls();
        // Drops the update the row before may have left, so updateSaved speaks for this row only.
        purgetAllSavedHttpRequest();
        installUser(c.user);
        lastCleardStageTag->setValue(c.lastCleared);
        Ref<ClearLayer> popup = build(c.stage, c.moves, c.timeScore);
        EXPECT_EQ(picturesOf(popup.get(), kEarned), c.earned);
        EXPECT_EQ(labelText(popup.get(), kGainStrip), c.gain);
        EXPECT_EQ(userNumber("niku9_num"), c.niku9);
        EXPECT_EQ(updatedRow(), c.record);
        EXPECT_EQ(picturesOf(popup.get(), kNewRecord), c.newRecordIcons);
        EXPECT_EQ(button(popup.get(), ClearLayerMenuTagNextStage) != nullptr, c.nextStageButton);
        EXPECT_EQ(button(popup.get(), ClearLayerMenuTagMap) != nullptr, !c.nextStageButton);
        EXPECT_NE(button(popup.get(), ClearLayerMenuTagRetry), nullptr);
        EXPECT_EQ(updateSaved(), c.saved);
        // Both events are checked for each row, so one sent for the wrong stage is noticed too. A
        // row with 0 matches neither and demands that none was sent.
        for (int event : {1001, 1002}) EXPECT_EQ(eventsSent(event), c.event == event ? 1u : 0u) << event;
        // The replay rows start with this number already set, so the check would prove nothing for
        // them.
        if (c.nextStageButton) {
            EXPECT_EQ(lastCleardStageTag->getValue(), c.stage);
        }
    }
}

TEST_F(ClearPopup, TheTutorialEventIsSentOnce)
{
    installUser(R"({"tutorial_idx":5,"play_data":[{},{},{},{},{}]})");
    build(6, 9, 507);
    EXPECT_EQ(userNumber("tutorial_idx"), 6);
    // The user info is not installed anew, so this build meets the tutorial_idx of 6 that the
    // first one wrote, and must neither send the event nor raise the number.
    build(6, 9, 507);
    EXPECT_EQ(eventsSent(1001), 1u);
    EXPECT_EQ(userNumber("tutorial_idx"), 6);
}

TEST_F(ClearPopup, TheNextGateStageStartsItsUnlockCountdownOnce)
{
    installUser(R"({"play_data":[]})");
    // Makes stage 9 the gate, so that clearing stage 8 is what starts its countdown.
    stagegate::setGateStageListForTests("9");
    ASSERT_TRUE(isLockedStage(9u, false, nullptr));
    build(8, 1, 507);
    // The timer's name carries the number of the gate stage, not of the stage just cleared.
    VeskTimer* timer = VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_9");
    ASSERT_NE(timer, nullptr);
    EXPECT_FLOAT_EQ(timer->getInterval(), stageLockInterval);
    EXPECT_TRUE(timer->getIsStarted());
    // Lets some of the countdown pass. A timer still at its full interval could not be told from
    // one that the second clear had started again.
    run(60);
    const float left = timer->getRemaining();
    ASSERT_LT(left, stageLockInterval);
    build(8, 1, 507);
    EXPECT_EQ(VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_9"), timer);
    EXPECT_FLOAT_EQ(timer->getRemaining(), left);
    // A stage that is no gate starts none.
    build(9, 1, 507);
    EXPECT_EQ(VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_10"), nullptr);
}

TEST_F(ClearPopup, WithoutAUserInfoNothingIsWrittenOrSaved)
{
    safeRelease(userInfo);
    purgetAllSavedHttpRequest();
    Ref<ClearLayer> popup = build(8, 1, 507);
    // The popup must do without a user info and not create one.
    EXPECT_EQ(userInfo, nullptr);
    EXPECT_FALSE(updateSaved());
    // The rating needs only the moves of this play, so it is shown all the same.
    EXPECT_EQ(picturesOf(popup.get(), kEarned), 3);
}

TEST_F(ClearPopup, GreyedButtonsAndTheButtonTheBackKeyPresses)
{
    installUser(R"({"play_data":[]})");
    Ref<ClearLayer> first = build(8, 1, 507);
    MenuItem* next = button(first.get(), ClearLayerMenuTagNextStage);
    ASSERT_NE(next, nullptr);
    // A first clear has no map button: the back key presses next stage, never nothing.
    EXPECT_EQ(first->mapMenuItem(), next);
    // mapMenuItem falls back to next stage, but setEnableMenuItem goes by the tag itself: with no
    // map button there, the call must not disable next stage in its stead.
    first->setEnableMenuItem(false, ClearLayerMenuTagMap);
    EXPECT_TRUE(next->isEnabled());
    first->setEnableMenuItem(false, ClearLayerMenuTagRetry);
    MenuItem* retry = button(first.get(), ClearLayerMenuTagRetry);
    EXPECT_FALSE(retry->isEnabled());
    auto* picture = dynamic_cast<RGBAProtocol*>(static_cast<MenuItemSprite*>(retry)->getNormalImage());
    ASSERT_NE(picture, nullptr);
    // Disabling also tints the button's normal picture, and enabling must bring the full 255 back.
    // The red part stands for the whole colour.
    EXPECT_EQ(picture->getColor().r, 166);
    first->setEnableMenuItem(true, ClearLayerMenuTagRetry);
    EXPECT_TRUE(retry->isEnabled());
    EXPECT_EQ(picture->getColor().r, 255);

    // The first build left stage 8 as the last cleared, and eight records now stand as well, so
    // this one is a replay and has a real map button to return.
    installUser(R"({"play_data":[{},{},{},{},{},{},{},{}]})");
    Ref<ClearLayer> replay = build(8, 1, 507);
    EXPECT_EQ(replay->mapMenuItem(), button(replay.get(), ClearLayerMenuTagMap));
}

}  // namespace
