// The stage's limits by the limit's text: the countdown's length, its label, what continues
// grant, a stage without a limit, and time away from the game that the clocks do not count.

#include <string>

#include "core/Globals.h"
#include "core/VeskTimer.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "library/ui/ScoreLabel.h"
#include "library/values/CCScore.h"
#include "stage/StageSceneTest.h"
#include "support/BoardCells.h"

using namespace engine;
using stagetest::StageSceneTest;

namespace {

class Limits : public StageSceneTest {
protected:
    void SetUp() override
    {
        StageSceneTest::SetUp();
        installUser(R"({"udid":"u1","life_num":5,"my_vezu":"mike","play_data":[]})");
    }

    // The stage's info with its "limit" text, or without one for null.
    static void giveLimit(GameScene* stage, const char* type, const char* limit)
    {
        Dictionary* info = Dictionary::create();
        info->setObject(String::create(type), "type");
        if (limit) info->setObject(String::create(limit), "limit");
        assignRetained(stage->stageInfo, info);
    }
};

TEST_F(Limits, ATimeLimitByItsTextAndWhatEachContinueGrants)
{
    struct Row {
        const char* limit;
        float start;         // the countdown's seconds at the start
        const char* shown;   // the label at the start
        float firstContinue;  // the countdown's seconds after one continue
        float bonus;          // bonusSeconds per continue
    };
    for (const Row& row : {Row{"1:00.00", 60, "01:00.00", 120, 60},
                           // The hundredths are dropped at the start and counted at a continue.
                           Row{"1:30.50", 90, "01:30.00", 181, 90},
                           // Minutes from 60 on show modulo 60; the countdown runs the whole time.
                           Row{"75:00.00", 4500, "15:00.00", 9000, 4500}}) {
        SCOPED_TRACE(row.limit);
        GameScene* stage = enterStage(7);
        ASSERT_NE(stage, nullptr);
        ASSERT_TRUE(isStageTypeTimeLimit);
        giveLimit(stage, "time", row.limit);
        stage->bonusSeconds = 0;
        stage->initLimitLabel(1);
        EXPECT_FLOAT_EQ(stage->timeLimitTimer->getInterval(), row.start);
        EXPECT_EQ(stage->limitLabel->getString(), row.shown);
        EXPECT_FLOAT_EQ(stage->bonusSeconds, 0);

        run(120);  // 2 s
        stage->initLimitLabel(2);
        EXPECT_FLOAT_EQ(stage->timeLimitTimer->getInterval(), row.firstContinue);
        EXPECT_FLOAT_EQ(stage->bonusSeconds, row.bonus);
        EXPECT_NEAR(stage->secondsUsedBeforeContinue, 2, 0.05f);

        // A second continue adds as much again and overwrites the time used before it.
        run(180);  // 3 s
        stage->initLimitLabel(2);
        EXPECT_FLOAT_EQ(stage->timeLimitTimer->getInterval(), row.firstContinue);
        EXPECT_FLOAT_EQ(stage->bonusSeconds, 2 * row.bonus);
        EXPECT_NEAR(stage->secondsUsedBeforeContinue, 3, 0.05f);
        EXPECT_FALSE(stage->isGameOver);
    }
}

TEST_F(Limits, WithoutALimitATimeStageIsLostInItsFirstFrameAMoveStageOnItsFirstCountedMove)
{
    GameScene* timed = enterStage(7);
    ASSERT_NE(timed, nullptr);
    giveLimit(timed, "time", nullptr);
    timed->initLimitLabel(1);
    EXPECT_EQ(timed->limitLabel->getString(), "00:00.00");
    EXPECT_FALSE(timed->isGameOver);
    step();
    EXPECT_TRUE(timed->isGameOver);

    GameScene* moves = enterStage(1);
    ASSERT_NE(moves, nullptr);
    ASSERT_FALSE(isStageTypeTimeLimit);
    giveLimit(moves, "move", nullptr);
    moves->initLimitLabel(1);
    EXPECT_EQ(moves->remainingMoves->getValue(), 0);
    EXPECT_EQ(moves->limitLabel->getString(), "0");
    run(30);
    EXPECT_FALSE(moves->isGameOver);
    // The player one cell right: the first counted move.
    const Point from = testsupport::boardCellPoint(moves, Point(0, 3));
    harness().touchBegin(1, from);
    harness().touchMove(1, testsupport::boardCellPoint(moves, Point(1, 3)));
    harness().touchEnd(1, testsupport::boardCellPoint(moves, Point(1, 3)));
    EXPECT_EQ(moves->usedMoves->getValue(), 1);
    EXPECT_TRUE(moves->isGameOver);
}

TEST_F(Limits, TimeInTheBackgroundIsNotCountedByEitherClock)
{
    setClock(1700000000);
    GameScene* stage = enterStage(7);
    ASSERT_NE(stage, nullptr);
    // A timer that does count time away, so the clock is seen to move.
    auto counting = Ref<VeskTimer>::adopt(new VeskTimer("counting"));
    counting->start(3600, false, true);
    // Before and after a sharpener's or a continue's new countdown.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) stage->initLimitLabel(2);
        step();
        const float left = stage->timeLimitTimer->getRemaining();
        const float played = stage->elapsedTimer->getRemaining();
        const float counted = counting->getRemaining();
        NotificationCenter::getInstance()->postNotification(notificationName_appComeToBackground);
        advanceClock(600);
        NotificationCenter::getInstance()->postNotification(notificationName_appComeToForeground);
        step();
        EXPECT_NEAR(counting->getRemaining(), counted - 600, 1.0f);
        EXPECT_NEAR(stage->timeLimitTimer->getRemaining(), left - 1.0f / 60, 0.01f);
        // A day in a float: steps of 1/128 s.
        EXPECT_NEAR(stage->elapsedTimer->getRemaining(), played, 0.02f);
        EXPECT_FALSE(stage->isGameOver);
    }
    counting->end();
}

}  // namespace
