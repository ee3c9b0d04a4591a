// The judgement's effects on the caught cat (its hanging picture and height, a miss tipping it
// over to one side), a prize falling off the claw, what a win records, and a game without
// the claw's picture.

#include "CatcherTest.h"
#include "catcher/CatcherPopups.h"
#include "engine/director/Director.h"
#include "engine/textures/TextureCache.h"

namespace {

// Puts the claw over a chosen cat by hand and calls the judgement directly, so neither payment nor
// descent has to run first. The tests then read the cat's own fields and the popups. The frame
// step is not running at that point: a test that needs time to pass schedules it after judging and
// then counts frames. Tests that need a fresh scene for each case call TearDown and SetUp
// themselves inside the loop.
class ClawCatchTest : public ClawGameTest {
protected:
    void SetUp() override
    {
        ClawGameTest::SetUp();
        run(5);
    }
    // The claw closed on the cat, dx beside its middle at its depth; judged at once.
    void judge(Enemy* cat, float dx)
    {
        game->targetVezu = cat;
        game->arm->setPosition(cat->getPosition() + engine::Point(dx, 0));
        // The grade also depends on the gap in depth, so the claw takes the cat's z and dx is the
        // only error left.
        game->arm->z = cat->z;
        game->catchTheVezu();
    }
};

}  // namespace

TEST_F(ClawCatchTest, AHeldCatHangsByItsOwnOffsetOrLowered)
{
    struct Case {
        const char* id;
        float y;
    };
    for (const Case& c : {Case{"ekizo", 0}, Case{"singa", 50}, Case{"syam", -150}}) {
        SCOPED_TRACE(c.id);
        Enemy* cat = catWithId(c.id);
        ASSERT_TRUE(cat);
        // Read before the judgement, which multiplies the factor by 1.2.
        const float factor = cat->scaleFactorX;
        judge(cat, 0);
        EXPECT_EQ(game->catchGrade, 0);
        EXPECT_FLOAT_EQ(cat->floorPosition.y, c.y);
        EXPECT_NEAR(cat->scaleFactorX, factor * 1.2f, 1e-5);
        EXPECT_FLOAT_EQ(cat->getTextureRect().size.height, 260) << "the hanging picture";
    }
}

TEST_F(ClawCatchTest, AMissTipsTheCatAwayFromTheClaw)
{
    struct Case {
        float dx;
        float turn, moveX;
    };
    // An offset of 16 is just past the 15 that still holds a cat. A positive dx gives a turn of
    // +90 and a shift of +100, and a negative one mirrors both.
    for (const Case& c : {Case{16, 90, 100}, Case{-16, -90, -100}}) {
        SCOPED_TRACE(c.dx);
        TearDown();
        SetUp();
        Enemy* cat = catWithId("syam");
        const engine::Point before = cat->floorPosition;
        judge(cat, c.dx);
        game->scheduleUpdate();
        EXPECT_EQ(game->catchGrade, 4);
        run(20);
        EXPECT_FLOAT_EQ(cat->getRotation(), c.turn);
        EXPECT_FLOAT_EQ(cat->floorPosition.x, before.x + c.moveX);
        EXPECT_FLOAT_EQ(cat->floorPosition.y, before.y - 50);
        EXPECT_FALSE(game->isCatchFailed);
        // With the 20 frames above this makes 145, about 2.42 s, past the 135 frames of the 2.25 s
        // wait.
        run(125);
        EXPECT_TRUE(game->isCatchFailed) << "2.25 s after the judgement";
        step();
        EXPECT_NE(game->failPopup, nullptr);
        EXPECT_EQ(plays("playEffect", "cat_catcher_sippai"), 1u);
    }
}

TEST_F(ClawCatchTest, APrizeThatFallsOffLandsOnItsStandingPictureAndEndsInFailure)
{
    Enemy* cat = catWithId("syam");
    const float factor = cat->scaleFactorX;
    judge(cat, 0);
    game->scheduleUpdate();
    run(60 * 2);
    // A perfectly aimed cat gets no fall time within reach, so the fall is scheduled by hand.
    game->schedule(engine::sel(&CatCatcherScene::scheduleVezuFall));
    run(60 * 3);
    EXPECT_TRUE(game->isVezuFalling);
    EXPECT_FLOAT_EQ(cat->floorPosition.y, 0);
    // Hanging enlarged the cat by 1.2 and landing leaves 0.8 of that: 1.2 * 0.8 = 0.96.
    EXPECT_NEAR(cat->scaleFactorX, factor * 0.96f, 1e-5);
    EXPECT_EQ(cat->getTexture(), engine::Director::getInstance()->getTextureCache()->addImage("syam-s01.png"))
        << "the standing picture";
    for (int i = 0; i < 60 * 8 && !game->failPopup; ++i) step();
    EXPECT_NE(game->failPopup, nullptr);
    EXPECT_GE(game->stateTime, 8);
    EXPECT_EQ(game->successPopup, nullptr);
}

TEST_F(ClawCatchTest, AWinRecordsANewCatOnceAndAnOwnedOneNotAtAll)
{
    struct Case {
        const char* id;
        bool hadList;
        bool saves;
    };
    // A new cat joins mike and makes two, mike again changes nothing, and without a list one is
    // created that holds just the new cat.
    for (const Case& c : {Case{"syam", true, true}, Case{"mike", true, false}, Case{"syam", false, true}}) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.hadList);
        TearDown();
        SetUp();
        if (!c.hadList) userInfo->removeObjectForKey("vezu_data");
        purgetAllSavedHttpRequest();
        Enemy* cat = catWithId(c.id);
        judge(cat, 0);
        // With the release flagged and 8 s reached, one direct call ends in the success popup
        // without the carry being played.
        game->isVezuReleaseScheduled = true;
        game->stateTime = 8;
        game->scheduleVezuFall(0);
        ASSERT_NE(game->successPopup, nullptr);
        EXPECT_EQ(plays("playEffect", "cat_catcher_seikou"), 1u);
        auto* owned = dynamic_cast<engine::Array*>(userInfo->objectForKey("vezu_data"));
        if (c.saves) {
            ASSERT_TRUE(owned);
            EXPECT_EQ(owned->count(), c.hadList ? 2u : 1u);
            EXPECT_NE(savedUpdateBody().find("\"syam\""), std::string::npos);
        } else {
            EXPECT_EQ(owned->count(), 1u);
            EXPECT_EQ(savedUpdateBody(), "");
        }
    }
}

TEST_F(ClawCatchTest, AGameWithoutTheClawsPictureCanStillBeLeft)
{
    TearDown();
    CatcherTest::SetUp();
    // Set before the scene is built, so the claw's picture is not found and arm stays null.
    engine::FileUtils::getInstance()->setSearchPaths({"images/hd/mongon"});
    installPlayer(45, 0, {"mike"});
    engine::Scene* below = engine::Scene::create();
    director()->runWithScene(below);
    step();
    director()->pushScene(CatCatcherScene::scene());
    step();
    auto* bare = static_cast<CatCatcherScene*>(director()->getRunningScene()->getChildren()->objectAtIndex(0));
    EXPECT_EQ(bare->arm, nullptr);
    bare->scheduleUpdate();
    run(60);
    harness().back();
    run(2);
    EXPECT_EQ(director()->getRunningScene(), below);
}
