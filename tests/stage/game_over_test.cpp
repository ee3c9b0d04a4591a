// The game over: by moves on stage 8 and by time on stage 7, shown once however many frames
// follow; its popup's buttons (the continue for 9 catnip, the shop when catnip is short, the
// out-of-lives popup when no life is left, nothing while it fades in); the popups it finds on
// the stage; and on the time stage the time score of a clear after a continue.

#include <string>

#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/VeskTimer.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "library/ui/ScoreLabel.h"
#include "library/values/CCScore.h"
#include "popups/LifeLimiterLayer.h"
#include "popups/PopupParts.h"
#include "popups/ShopLayer.h"
#include "stage/ClearLayer.h"
#include "stage/EndOfPlayTest.h"
#include "stage/GameOverLayer.h"

using namespace engine;
using stagetest::EndOfPlayServerTest;

namespace {

// The stage adds its game over popup under this tag. The lookup gives null again after a continue,
// once the popup has slid out.
constexpr int kGameOverTag = 123;

// Plays the stage to a loss, waits for the popup and presses its buttons. Stage 8 is lost by moves
// and stage 7 by time, so the helpers cover one way each.
class GameOver : public EndOfPlayServerTest {
protected:
    // Four moves that clear nothing: stage 8 is lost.
    static void loseStage8(GameScene* stage)
    {
        for (int i = 0; i < 4; ++i) nudgeBottomCat(stage, i);
    }
    // Quarter seconds until the countdown of stage 7 has run out.
    static bool runOutOfTime(GameScene* stage)
    {
        // Ends at the game over, or after 400 * 0.25 = 100 s if none comes, so a countdown that
        // stands still fails the test instead of hanging it. The first countdown is 45 s, the one
        // after a continue 90 s.
        for (int i = 0; i < 400 && !stage->isGameOver; ++i) step(0.25f);
        return stage->isGameOver;
    }
    // Waits until the popup has fully come in, since a press before that does nothing. It can
    // return null, so callers assert the result before they use it.
    GameOverLayer* shownGameOver(GameScene* stage)
    {
        auto* popup = dynamic_cast<GameOverLayer*>(stage->getChildByTag(kGameOverTag));
        EXPECT_TRUE(waitShown(popup));
        return popup;
    }
    static int catnip() { return userInfo ? intReading(userInfo->objectForKey("matatabi_num")) : -1; }
};

TEST_F(GameOver, OutOfMovesOnStage8)
{
    seed(R"({"life_num":5,"play_data":[]})");
    GameScene* stage = enterStage(8);
    ASSERT_NE(stage, nullptr);
    // Read after entering has taken its life. A loss must leave this number as it is, while a
    // clear would add one.
    const int livesInPlay = lives();
    sound->clear();
    loseStage8(stage);
    ASSERT_TRUE(stage->isGameOver);
    EXPECT_TRUE(stage->isGameOverLayerShown);
    EXPECT_NE(stage->getChildByTag(7878), nullptr);  // the game-over cut-in comes first
    auto* popup = dynamic_cast<GameOverLayer*>(stage->getChildByTag(kGameOverTag));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getZOrder(), 4);
    // The popup is on the stage from the moment of the loss but stays unshown while the cut-in has
    // its turn.
    EXPECT_FALSE(popup->getIsShowing());
    EXPECT_EQ(sound->count("stopMusic"), 1u);
    EXPECT_EQ(plays("stage_gameover"), 1u);
    // Paused and not dropped, as a clear does, because a continue lets the same timer run on.
    EXPECT_TRUE(stage->elapsedTimer->getIsPaused());

    // A press while it fades in does nothing.
    for (int i = 0; i < 600 && !popup->getIsShowActionRunning(); ++i) step();
    ASSERT_TRUE(popup->getIsShowActionRunning());
    tapButton(popup, GameOverLayer::kRetry);
    EXPECT_EQ(popupCount<LifeLimiterLayer>(stage), 0);
    EXPECT_FALSE(isRetry);

    ASSERT_TRUE(waitShown(popup));
    // Two more seconds of frames with the moves still used up: neither the popup nor its sound may
    // come a second time.
    run(120);
    EXPECT_EQ(popupCount<GameOverLayer>(stage), 1);
    EXPECT_EQ(plays("stage_gameover"), 1u);
    EXPECT_EQ(lives(), livesInPlay);  // a lost stage keeps the life it took
    // The two pictures tell the reasons apart: this one for moves, the other for time. The test on
    // stage 7 expects them the other way round.
    EXPECT_EQ(picturesOf(popup, "mongon190.png"), 1);
    EXPECT_EQ(picturesOf(popup, "mongon187.png"), 0);
    EXPECT_EQ(labelText(popup, "stageseigen_count_number.png"), "9");
    shoot("game_over_popup_moves");
}

TEST_F(GameOver, OutOfTimeOnStage7ShowsThePopupOnce)
{
    seed(R"({"life_num":5,"play_data":[]})");
    GameScene* stage = enterStage(7);
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(isStageTypeTimeLimit);
    sound->clear();
    ASSERT_TRUE(runOutOfTime(stage));
    EXPECT_TRUE(stage->timeLimitTimer->getIsEnded());
    GameOverLayer* popup = shownGameOver(stage);
    ASSERT_NE(popup, nullptr);
    // Another 50 s, longer than the first countdown, with the time already at zero. The label must
    // stay at zero as well.
    for (int i = 0; i < 200; ++i) step(0.25f);
    EXPECT_EQ(popupCount<GameOverLayer>(stage), 1);
    EXPECT_EQ(plays("stage_gameover"), 1u);
    EXPECT_EQ(stage->limitLabel->getString(), "00:00.00");
    EXPECT_EQ(picturesOf(popup, "mongon187.png"), 1);
    EXPECT_EQ(picturesOf(popup, "mongon190.png"), 0);
    shoot("game_over_popup_time");
}

TEST_F(GameOver, AContinueFor9CatnipGivesTwiceTheLimit)
{
    struct Row {
        int stage;
        // Twice the first limit: 4 moves become 8, and 45 s become 90 s, shown as "01:30.00".
        const char* limit;  // the label after the continue
    } rows[] = {{8, "8"}, {7, "01:30.00"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stage);
        // Exactly the price, so the continue must be allowed and leave 0.
        seed(R"({"life_num":5,"matatabi_num":9,"play_data":[]})");
        GameScene* stage = enterStage(row.stage);
        ASSERT_NE(stage, nullptr);
        if (row.stage == 8)
            loseStage8(stage);
        else
            ASSERT_TRUE(runOutOfTime(stage));
        GameOverLayer* popup = shownGameOver(stage);
        ASSERT_NE(popup, nullptr);
        // Must exist before the press, as it counts only what is posted while it listens.
        coretest::NotificationLog posts({notificationName_matatabiNumUpdated});
        sound->clear();
        tapButton(popup, GameOverLayer::kContinue);
        EXPECT_EQ(catnip(), 0);
        EXPECT_EQ(posts.count(notificationName_matatabiNumUpdated), 1);
        EXPECT_NE(savedBody().find("\"matatabi_num\":0"), std::string::npos);
        EXPECT_FALSE(stage->isGameOver);
        // Both flags have to be lowered, or the stage could not go on and raise the popup at a
        // later loss.
        EXPECT_FALSE(stage->isGameOverLayerShown);
        EXPECT_EQ(stage->limitLabel->getString(), row.limit);
        EXPECT_FALSE(stage->elapsedTimer->getIsPaused());
        EXPECT_EQ(sound->count("playMusic"), 1u);
        // The popup slides out and goes; play goes on.
        run(120);
        EXPECT_EQ(stage->getChildByTag(kGameOverTag), nullptr);
        // Still in play after two seconds, so the new limit is not judged lost by the moves or the
        // time used before.
        EXPECT_FALSE(stage->isGameOver);
    }
}

TEST_F(GameOver, ShortOfCatnipTheShopRisesAboveOnce)
{
    // One short of the price of 9.
    seed(R"({"life_num":5,"matatabi_num":8,"play_data":[]})");
    GameScene* stage = enterStage(8);
    ASSERT_NE(stage, nullptr);
    loseStage8(stage);
    GameOverLayer* popup = shownGameOver(stage);
    ASSERT_NE(popup, nullptr);
    tapButton(popup, GameOverLayer::kContinue);
    auto* shop = dynamic_cast<ShopLayer*>(stage->getChildByTag(3333));
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getZOrder(), 5);
    // A lower number is served first, so the shop gets touches before the popup beneath it.
    EXPECT_EQ(shop->getTouchPriority(), popup->getTouchPriority() - 1);
    EXPECT_EQ(shop->getShopLayerDelegate(), static_cast<ShopLayerDelegate*>(stage));
    // Pressed again while the shop is up: nothing more.
    stage->onSimplePopupMenuTouched(popup, button(popup, GameOverLayer::kContinue));
    run(60);
    EXPECT_EQ(popupCount<ShopLayer>(stage), 1);
    EXPECT_EQ(catnip(), 8);
    EXPECT_TRUE(stage->isGameOverLayerShown);
    EXPECT_EQ(stage->getChildByTag(kGameOverTag), popup);
}

TEST_F(GameOver, WithoutALifeRetryAndContinueOpenTheOutOfLivesPopup)
{
    for (int tag : {GameOverLayer::kRetry, GameOverLayer::kContinue}) {
        SCOPED_TRACE(tag);
        // Entering takes the only life. The 20 catnip would pay for a continue, so it is the
        // missing life that decides.
        seed(R"({"life_num":1,"matatabi_num":20,"play_data":[]})");
        GameScene* stage = enterStage(8);
        ASSERT_NE(stage, nullptr);
        ASSERT_EQ(lives(), 0);
        loseStage8(stage);
        GameOverLayer* popup = shownGameOver(stage);
        ASSERT_NE(popup, nullptr);
        tapButton(popup, tag);
        auto* outOfLives = popupOn<LifeLimiterLayer>(stage);
        ASSERT_NE(outOfLives, nullptr);
        EXPECT_EQ(outOfLives->getTouchPriority(), popup->getTouchPriority() - 1);
        // The menu goes one further ahead, so its buttons get a touch before their own popup takes
        // it.
        EXPECT_EQ(outOfLives->getMenu()->getTouchPriority(), outOfLives->getTouchPriority() - 1);
        EXPECT_EQ(outOfLives->getZOrder(), 4);
        run(120);
        EXPECT_TRUE(outOfLives->getIsShowing());
        EXPECT_EQ(runningLayer<GameScene>(), stage);
        EXPECT_EQ(stage->getChildByTag(kGameOverTag), popup);
        // A refused continue must cost nothing.
        EXPECT_EQ(catnip(), 20);
        EXPECT_FALSE(isRetry);
    }
}

// Two popup classes of their own, since the stage keeps one popup of a class.
class StillComing : public tavishe::SimplePopup {};
class AlreadyUp : public tavishe::SimplePopup {};
// Added to the stage but not shown, to check that the game over leaves such a popup where it is.
class NeverShown : public tavishe::SimplePopup {};

TEST_F(GameOver, APopupComingInGoesAtOnceAShownOneLeaves)
{
    seed(R"({"life_num":5,"play_data":[]})");
    GameScene* stage = enterStage(8);
    ASSERT_NE(stage, nullptr);
    // The Refs keep the three popups alive after the stage removes them, so getParent can still be
    // asked.
    Ref<AlreadyUp> up(createAutoreleased<AlreadyUp>(&AlreadyUp::init));
    Ref<StillComing> coming(createAutoreleased<StillComing>(&StillComing::init));
    Ref<NeverShown> never(createAutoreleased<NeverShown>(&NeverShown::init));
    for (tavishe::SimplePopup* p : {static_cast<tavishe::SimplePopup*>(up.get()), static_cast<tavishe::SimplePopup*>(coming.get()),
                                    static_cast<tavishe::SimplePopup*>(never.get())}) {
        p->setDelegate(stage);
        stage->addChild(p, 4);
    }
    up->show(nullptr, true);
    ASSERT_TRUE(waitShown(up.get()));
    // The five-second delay keeps the show action running, so the game over finds this popup still
    // on its way in.
    coming->show(DelayTime::create(5), true);
    for (int i = 0; i < 10 && !coming->getIsShowActionRunning(); ++i) step();
    ASSERT_TRUE(coming->getIsShowActionRunning());

    // Called directly, since only the treatment of the popups matters and no play is needed. One
    // frame later the incoming popup is gone, while the shown one is still leaving and needs a few
    // frames more.
    stage->gameOver();
    step();
    EXPECT_EQ(coming->getParent(), nullptr);
    EXPECT_EQ(never->getParent(), stage);
    ASSERT_EQ(up->getParent(), stage);
    run(10);
    EXPECT_EQ(up->getParent(), nullptr);
    EXPECT_NE(stage->getChildByTag(kGameOverTag), nullptr);
}

// On the time stage the clear scores the countdown time played, a continue's lost countdown
// counted once.
TEST_F(GameOver, TheTimeScoreIsTheTimePlayed)
{
    for (bool continued : {false, true}) {
        SCOPED_TRACE(continued ? "after a game over and a continue" : "straight");
        seed(R"({"life_num":5,"matatabi_num":9,"play_data":[]})");
        GameScene* stage = enterStage(7);
        ASSERT_NE(stage, nullptr);
        int before = 0;
        if (continued) {
            ASSERT_TRUE(runOutOfTime(stage));
            GameOverLayer* popup = shownGameOver(stage);
            ASSERT_NE(popup, nullptr);
            tapButton(popup, GameOverLayer::kContinue);
            // The whole first countdown, 45 s in hundredths, was used up before the continue.
            before = 4500;
        }
        // Ten seconds of play, so at least 1000 hundredths must be missing from the countdown, as
        // checked below.
        for (int i = 0; i < 40; ++i) step(0.25f);
        // The row-3 cat out of the player's way, then the player up onto the goal.
        drag(stage, Point(2, 3), Point(3 * T, 0));
        drag(stage, Point(4, 7), Point(0, 8 * T));
        ASSERT_TRUE(stage->isCleared);
        const int interval = continued ? 9000 : 4500;
        // Here the time left is counted in plain hundredths, 6000 to the minute, so it can be
        // subtracted, unlike a move stage's score with its parts run together.
        const int shownLeft =
            stage->timeMinutes->getValue() * 6000 + stage->timeSeconds->getValue() * 100 + stage->timeHundredths->getValue();
        EXPECT_LT(shownLeft, interval - 1000);
        // With 34 s left, a straight clear gives 0 + 4500 - 3400 = 1100. With 79 s left after a
        // continue it is 4500 + 9000 - 7900 = 5600, the lost countdown counted once.
        const int played = before + interval - shownLeft;
        auto* rows = dynamic_cast<Array*>(userInfo->objectForKey("updated_play_data"));
        ASSERT_TRUE(rows && rows->count() == 1);
        EXPECT_EQ(intReading(lookupValue(static_cast<Dictionary*>(rows->firstObject()), "score_time")), played);
        ClearLayer* popup = popupOn<ClearLayer>(stage);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(labelText(popup, "map_pop_stagekiroku_number.png"), popupparts::recordTimeText(played));
    }
}

}  // namespace
