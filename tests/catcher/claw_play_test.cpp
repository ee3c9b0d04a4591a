// A play of the claw game in the scene: the pay popup, the payment, the hold buttons, the
// claw's descent, the catch test, the judgement of a catch, the carry and the prize's fall.

#include <cmath>

#include "CatcherTest.h"
#include "catcher/CatcherPopups.h"
#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/sprites/Sprite.h"
#include "library/effects/CCLightingNode.h"
#include "library/util/Utils.h"

namespace {

// Drives the claw game at three levels. Some tests go through popup buttons and real touches, some
// put the claw over a cat and let the frame steps do the rest, and some call the judgement or the
// catch test directly with chosen offsets. A play begins only after the pay popup has gone, so
// startPlay() comes before anything that moves the claw. Timings are counted in frames, 60 to the
// second, and a few stages are saved as pictures in a folder beside the resources.
std::string screensFolder()
{
    const std::string dir = std::string(NEKO_RESOURCES_DIR) + "/../catcher_screens";
    std::system(("mkdir -p " + dir).c_str());
    return dir;
}

class ClawPlayTest : public ClawGameTest {
protected:
    void save(const char* name) { harness().savePNG(screensFolder() + "/" + name + ".png"); }
    // Pays with paw pads and runs until the play has started.
    void startPlay()
    {
        // The popup gets half a second before its button is used. Tag 1 pays with paw pads, tag 0
        // with a ticket.
        run(30);
        game->onSimplePopupMenuTouched(popupOf<StartLayer>(game), button(popupOf<StartLayer>(game), 1));
        untilPopupGone();
    }
    // Gives up after 120 frames without failing, so callers check the result. The last step lets
    // the game act on the popup's absence.
    void untilPopupGone()
    {
        for (int i = 0; i < 120 && popupOf<StartLayer>(game); ++i) step();
        step();
    }
    // The cat standing nearest the claw's home side that the player does not own.
    Enemy* catNotOwned()
    {
        // The cats stand on segments 9 to 19, and a segment without any may have no list at all.
        for (unsigned i = 9; i <= 19; ++i) {
            engine::Array* list = static_cast<Segment*>(segments->objectAtIndex(i))->getEnemies();
            if (!list) continue;
            for (engine::Object* o : *list) {
                auto* cat = static_cast<Enemy*>(o);
                auto* id = dynamic_cast<engine::String*>(cat->getUserObject());
                if (id && id->str() != "mike") return cat;
            }
        }
        return nullptr;
    }
    // Holds a button with a touch for `frames` frames; the touch ends on it or slides off first.
    void hold(engine::MenuItemSprite* item, int frames, bool slideOff)
    {
        // The item's position is relative to its menu, while touches are given in world
        // coordinates.
        const engine::Point at = item->getParent()->convertToWorldSpace(item->getPosition());
        harness().touchBegin(1, at);
        run(frames);
        // Moving 400 up takes the finger off the button before it is lifted, so the release does
        // not count as a tap.
        if (slideOff) harness().touchMove(1, engine::Point(at.x, at.y + 400));
        harness().touchEnd(1, slideOff ? engine::Point(at.x, at.y + 400) : at);
    }
    // Puts the claw straight over the cat, at its depth, and lets it come down.
    void aimExactlyAt(Enemy* cat, float dx, float dz)
    {
        game->arm->floorPosition.x = cat->floorPosition.x + dx;
        game->arm->z = cat->z + dz;
        game->armLastPosition = game->arm->floorPosition;
        // Claw and shadow are listed under the segment that holds their depth, 200 to a segment,
        // so z 1850 belongs to segment 9. Changing z alone would leave them listed under the old
        // one.
        Segment* s = game->findSegment(unsigned(truncNonNegative(game->arm->z)));
        game->moveEnemy(game->arm->segment, s, game->arm);
        game->moveEnemy(game->shadow->segment, s, game->shadow);
        game->shadow->z = game->arm->z;
        game->shadow->floorPosition.x = game->arm->floorPosition.x;
        // With both buttons disabled the aiming is over and the claw starts down on its own.
        game->rightButton->setEnabled(false);
        game->backButton->setEnabled(false);
    }
};

}  // namespace

TEST_F(ClawPlayTest, ThePayPopupGatesEachPlayButtonByTheCount)
{
    struct Case {
        const char* name;
        engine::Object* pawPads;  // null: none
        engine::Object* tickets;
        bool pawPadPlay, ticketPlay;
    };
    // A play costs 30 paw pads or 1 ticket, so 29 is one short and 30 just enough. Counts stored
    // as text work like numbers, and missing ones count as zero.
    const Case cases[] = {
        {"29 and 0", engine::Float::create(29), engine::Float::create(0), false, false},
        {"30 and 1", engine::Float::create(30), engine::Float::create(1), true, true},
        {"text 45", engine::String::create("45"), engine::String::create("1"), true, true},
        {"no counts", nullptr, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCDictionaryNoCheat* record = CCDictionaryNoCheat::create();
        if (c.pawPads) record->setObject(c.pawPads, "niku9_num");
        if (c.tickets) record->setObject(c.tickets, "ticket_num");
        updateUserInfo(record);
        StartLayer* popup = new StartLayer();
        ASSERT_TRUE(popup->init());
        popup->autorelease();
        for (auto [tag, enabled] : {std::pair<int, bool>{1, c.pawPadPlay}, {0, c.ticketPlay}}) {
            auto* item = static_cast<engine::MenuItemSprite*>(button(popup, tag));
            EXPECT_EQ(item->isEnabled(), enabled) << tag;
            const engine::Color3B tint = static_cast<engine::Sprite*>(item->getNormalImage())->getColor();
            // A disabled button is also darkened, from 255 to 166.
            EXPECT_EQ(tint.r, enabled ? 255 : 166) << tag;
        }
        // Tag 2 leaves the game and must work even for a player who can pay for nothing.
        EXPECT_TRUE(button(popup, 2)->isEnabled());
    }
    // Even without any user info the count has to read as zero.
    engine::safeRelease(userInfo);
    EXPECT_EQ(catcherCountOf("niku9_num"), 0);
}

TEST_F(ClawPlayTest, PayingSavesTheNewCountAndStartsThePlayWhenThePopupHasGone)
{
    save("pay_popup");
    run(30);
    StartLayer* popup = popupOf<StartLayer>(game);
    ASSERT_TRUE(popup);
    // The event belongs to the start of the play, not to the payment, so it is counted here and
    // again once the popup has gone.
    EXPECT_EQ(eventsSent(1008), 0u);
    game->onSimplePopupMenuTouched(popup, button(popup, 1));
    // The price is taken at the touch itself: 45 - 30 = 15.
    EXPECT_EQ(catcherCountOf("niku9_num"), 15);
    EXPECT_EQ(userInfo->objectForKey("play_data"), nullptr);
    const std::string body = savedUpdateBody();
    EXPECT_NE(body.find("\"niku9_num\":15"), std::string::npos) << body;
    EXPECT_EQ(body.find("play_data"), std::string::npos);
    EXPECT_TRUE(httpReqestQueue == nullptr || httpReqestQueue->count() == 0u) << "nothing is sent now";
    untilPopupGone();
    EXPECT_EQ(popupOf<StartLayer>(game), nullptr);
    EXPECT_EQ(eventsSent(1008), 1u);
    // A ticket with exactly one leaves none.
    installPlayer(0, 1, {});
    // This popup is never shown; it only supplies the ticket button for the game's handler.
    StartLayer* second = new StartLayer();
    second->init();
    second->autorelease();
    game->onSimplePopupMenuTouched(second, button(second, 0));
    EXPECT_EQ(catcherCountOf("ticket_num"), 0);
}

TEST_F(ClawPlayTest, TheClawMovesRightByTheCappedFrameTimeAndBackByItsDepthSpeed)
{
    startPlay();
    struct Case {
        float dt, step;
    };
    // The claw moves 150 a second: 0.02 s gives 3 and a sixtieth gives 2.5. A frame of 0.1 s would
    // give 15 but counts as 0.04 s, which gives 6.
    for (const Case& c : {Case{0.1f, 6}, Case{0.02f, 3}, Case{1.f / 60, 2.5f}}) {
        SCOPED_TRACE(c.dt);
        // The step comes first because right() moves by the time of the frame just run.
        step(c.dt);
        const float before = game->arm->floorPosition.x;
        game->arm->right();
        EXPECT_NEAR(game->arm->floorPosition.x - before, c.step, 1e-4);
    }
    // Holding the right button, then sliding off it: the back button takes over.
    const float x0 = game->arm->floorPosition.x;
    hold(game->rightButton, 30, true);
    step();
    EXPECT_NEAR(game->arm->floorPosition.x - x0, 30 * 2.5f, 0.01);
    EXPECT_FALSE(game->rightButton->isEnabled());
    EXPECT_TRUE(game->backButton->isEnabled());
    save("aim_right");
    const float z0 = game->arm->z;
    hold(game->backButton, 12, false);
    // The claw goes 5 deeper each frame, 60 in all; the tolerance allows for one frame more or
    // less at the release.
    EXPECT_NEAR(game->arm->z - z0, 12 * 5.f, 5.01);
    EXPECT_TRUE(game->arm->getIsDownStarted()) << "a tap release of the back button starts the descent";
    // Touching the right button again does nothing.
    const float x1 = game->arm->floorPosition.x;
    // Letting go of the right button disabled it for the rest of the play, so this touch must not
    // move the claw.
    hold(game->rightButton, 10, false);
    EXPECT_FLOAT_EQ(game->arm->floorPosition.x, x1);
    EXPECT_FLOAT_EQ(game->shadow->floorPosition.y, 0) << "the shadow follows sideways only";
}

TEST_F(ClawPlayTest, AClawComingDownOnNoCatEndsWithOneFailurePopup)
{
    startPlay();
    // The claw's home stays clear of every cat: far left, on its own segment.
    game->rightButton->setEnabled(false);
    // Neither button is left to wait for, so the descent starts at once from the home position.
    game->backButton->setEnabled(false);
    run(2);
    ASSERT_TRUE(game->arm->getIsDownStarted());
    const float top = game->arm->floorPosition.y;
    run(120);  // opening: 2 s
    EXPECT_NEAR(game->arm->floorPosition.y, top, 3);
    run(180);  // sinking: 3 s
    EXPECT_NEAR(game->arm->floorPosition.y, 0, 3);
    EXPECT_EQ(game->failPopup, nullptr);
    // Opening, sinking and waiting take 2 + 3 + 2 s, or 420 frames. This check comes about 5
    // frames before the end and the next about 5 after it.
    run(115);
    EXPECT_EQ(game->failPopup, nullptr);
    run(10);  // the wait of 2 s is over
    ASSERT_NE(game->failPopup, nullptr);
    run(60);
    save("fail_popup");
    EXPECT_EQ(plays("playEffect", "cat_catcher_sippai"), 1u);
    // Only a cat found by the catch test stops the claw; here it went all the way down.
    EXPECT_FALSE(game->arm->getIsStop());
}

TEST_F(ClawPlayTest, AHeldCatIsCarriedToTheFrontAndWonWithTheSuccessPopup)
{
    startPlay();
    Enemy* cat = catNotOwned();
    ASSERT_TRUE(cat);
    const std::string id = static_cast<engine::String*>(cat->getUserObject())->str();
    aimExactlyAt(cat, 0, 0);
    // The claw is still opening above the cat at this point, which is when the silhouette shows.
    run(45);
    save("aim_highlight");
    // The pulsing silhouette lies over the cat, in the floor layer.
    bool highlighted = false;
    // Obstacles are passed over, because the cat itself would otherwise match its own position.
    for (engine::Object* o : *game->floorLayer->getChildren())
        if (!dynamic_cast<Obstacle*>(o) &&
            static_cast<engine::Node*>(o)->getPosition().distance(cat->getPosition()) < 0.01f)
            highlighted = true;
    EXPECT_TRUE(highlighted);
    // Down until the catch test stops the claw.
    int frames = 0;
    // The limit of 8 s keeps a claw that never stops from hanging the test.
    while (!game->arm->getIsStop() && frames < 60 * 8) {
        step();
        ++frames;
    }
    ASSERT_TRUE(game->arm->getIsStop());
    EXPECT_EQ(game->targetVezu, cat);
    // Stopping only chooses the target; the cat counts as caught after the judgement.
    EXPECT_EQ(game->caughtVezu, nullptr);
    // 88 frames are just short of the 90 that make 1.5 s, and the 4 after them go just past.
    run(88);
    EXPECT_EQ(game->caughtVezu, nullptr);
    run(4);  // 1.5 s after the stop
    ASSERT_EQ(game->caughtVezu, cat);
    // Grades 0 and 1 never drop the prize, so the rest of the carry cannot end in a failure.
    EXPECT_LE(game->catchGrade, 1);
    // The anchor moves to three quarters of the picture's height, the point by which the cat
    // hangs.
    EXPECT_FLOAT_EQ(cat->getAnchorPoint().y, 0.75f);
    run(60 * 3);
    save("hanging_cat");
    // Lift (3 s), wait (1 s), carry right, then to the front and the release.
    int guard = 0;
    // Stops at the popup, or after 40 s if none comes.
    while (!game->successPopup && guard < 60 * 40) {
        step();
        ++guard;
    }
    ASSERT_NE(game->successPopup, nullptr);
    EXPECT_TRUE(game->isVezuReleaseScheduled);
    EXPECT_FLOAT_EQ(game->arm->floorPosition.x, 225);
    EXPECT_LE(game->arm->segment->index, 6);
    EXPECT_GE(game->stateTime, 8);
    EXPECT_EQ(plays("playEffect", "cat_catcher_seikou"), 1u);
    EXPECT_NE(savedUpdateBody().find("\"" + id + "\""), std::string::npos);
    run(60);
    save("success_popup");
}

TEST_F(ClawPlayTest, TheJudgementGradesTheAimAndAMissTipsTheCatOver)
{
    startPlay();
    struct Case {
        float dx, dz;
        int grade;
    };
    // Sideways, 4 is still perfect, 8 gives grade 1, 12 gives 2 and 15 gives 3, while 15.02 is
    // already a miss. In depth, 98 holds with grade 2 and 99 misses.
    const Case cases[] = {{0, 0, 0}, {4, 0, 0}, {8, 0, 1}, {12, 0, 2}, {20, 0, 4}, {15, 0, 3},
                          {0, 98, 2}, {0, 99, 4}, {15.02f, 0, 4}};
    Enemy* cat = catNotOwned();
    ASSERT_TRUE(cat);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dz);
        game->targetVezu = cat;
        // The same cat serves every case, so the last catch and the actions it started are cleared
        // first.
        game->caughtVezu = nullptr;
        cat->stopAllActions();
        // The sideways error is set on the drawn position and the depth error on z, so each can be
        // tested alone.
        game->arm->setPosition(cat->getPosition() + engine::Point(c.dx, 0));
        game->arm->z = cat->z + c.dz;
        const engine::Point before = cat->floorPosition;
        game->catchTheVezu();
        EXPECT_EQ(game->catchGrade, c.grade);
        if (c.grade == 4) {
            EXPECT_EQ(game->caughtVezu, nullptr);
            // This value, 2 to the power of 31, is far beyond any time a play reaches, so no fall
            // comes from it.
            EXPECT_FLOAT_EQ(game->vezuFallTime, 2147483648.f);
        } else {
            EXPECT_EQ(game->caughtVezu, cat);
            if (c.grade <= 1) {
                EXPECT_FLOAT_EQ(game->vezuFallTime, 2147483648.f);
            }
            // Holding the cat changed its floor offset, and the next case needs the original one.
            cat->floorPosition = before;
        }
    }
}

TEST_F(ClawPlayTest, ACatIsACandidateOnlyCloseEnoughToTheClaw)
{
    startPlay();
    Enemy* cat = catNotOwned();
    ASSERT_TRUE(cat);
    struct Case {
        float dz, dx;
        bool returning;
        bool candidate;
    };
    // Both limits are exclusive: a depth gap of 149 passes and 150 does not, 49 sideways passes
    // and 50 does not. A returning claw takes no cat, even straight below it.
    for (const Case& c : {Case{149, 0, false, true}, Case{150, 0, false, false}, Case{0, 49, false, true},
                          Case{0, 50, false, false}, Case{0, 0, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.dz << " " << c.dx);
        game->arm->z = cat->z + c.dz;
        game->arm->setPosition(cat->getPosition() + engine::Point(c.dx, 0));
        game->isArmReturning = c.returning;
        // A candidate left from the case before would hide a failed test in this one.
        game->catchCandidates->removeAllObjects();
        game->collisionCheckWithSegment(cat->segment);
        EXPECT_EQ(game->catchCandidates->containsObject(cat), c.candidate);
        EXPECT_FALSE(game->catchCandidates->containsObject(game->arm));
        EXPECT_FALSE(game->catchCandidates->containsObject(game->shadow));
    }
}

TEST_F(ClawPlayTest, TheClawIsPulledBackInsideTheWindowsRightEdge)
{
    startPlay();
    // Well past 225, where a carry normally ends, so that the limit has to act within one frame.
    game->arm->floorPosition.x = 350;
    step();
    // The limit holds for the claw's middle, which comes to rest on the window's edge at 640.
    const float mid = tavishe::getNodeWorldRect(game->arm).getMidX();
    EXPECT_NEAR(mid, 640, 0.5);
    EXPECT_LT(game->arm->floorPosition.x, 350);
}

TEST_F(ClawPlayTest, HoldingTheBackButtonOverEveryRowNeverStopsTheClaw)
{
    for (float height : {1024.f, 1080.f, 1136.f}) {
        SCOPED_TRACE(height);
        TearDown();
        CatcherTest::SetUp();
        // The size has to be set before the game is entered, because the scene is laid out for it.
        harness().setDesignSize(engine::Size(640, height));
        installPlayer(45, 0, {"mike"});
        game = enterClawGame();
        ASSERT_FLOAT_EQ(winSize().height, height);
        startPlay();
        // Zero is a column where cats stand, so the claw passes right over some of them.
        game->arm->floorPosition.x = 0;
        game->armLastPosition = game->arm->floorPosition;
        game->rightButton->setEnabled(false);
        game->backButton->setEnabled(true);
        // Presses the button without a touch and keeps it pressed until unselected() below.
        game->backButton->selected();
        // Every row, to the far end of the floor, with no cat close enough below the claw.
        for (int i = 0; i < 60 * 9; ++i) {
            step();
            ASSERT_FALSE(game->arm->getIsStop()) << "at depth " << game->arm->z;
        }
        EXPECT_GE(game->arm->z, 4000);
        game->backButton->unselected();
    }
}

// The route after a catch, timed frame by frame: 2 s on, the rise to 50 above the descent's
// start in 3 s, the start to the right 1 s after it, just over 0.75 s at the right end, the arrival at
// the front by segment 6, the release 0.75 s later; the shadow keeps its height throughout.
TEST_F(ClawPlayTest, TheCarryAfterACatchKeepsItsTimings)
{
    startPlay();
    Enemy* cat = catNotOwned();
    ASSERT_TRUE(cat);
    aimExactlyAt(cat, 0, 0);
    for (int i = 0; i < 60 * 10 && !game->caughtVezu; ++i) step();
    ASSERT_EQ(game->caughtVezu, cat);
    const float shadowHeight = game->shadow->floorPosition.y;
    // The rise is measured from the height at which the descent began, not from the claw's height
    // at the catch.
    const float riseTo = game->arm->startY + 50;
    const float homeX = game->arm->floorPosition.x;
    // The frame (counted from the catch) each stage of the route was first seen in.
    int risen = -1, upFinished = -1, movedRight = -1, atRightEnd = -1, towardsFront = -1, arrived = -1,
        released = -1;
    for (int frame = 1; frame <= 60 * 30 && released < 0; ++frame) {
        step();
        ASSERT_FLOAT_EQ(game->shadow->floorPosition.y, shadowHeight) << frame;
        // Each mark is set once and stays at -1 until its stage is seen, so a stage that never
        // comes shows up in the differences below.
        if (risen < 0 && std::fabs(game->arm->floorPosition.y - riseTo) < 0.01f) risen = frame;
        if (upFinished < 0 && game->arm->getIsVezuUpFinished()) upFinished = frame;
        if (movedRight < 0 && game->arm->floorPosition.x > homeX) movedRight = frame;
        if (atRightEnd < 0 && game->arm->floorPosition.x >= 225) atRightEnd = frame;
        if (towardsFront < 0 && game->isArmMovingFront) towardsFront = frame;
        if (arrived < 0 && game->isArmAtFront) {
            arrived = frame;
            EXPECT_LE(game->arm->segment->index, 6);
        }
        if (released < 0 && game->arm->getIsVezuReleased()) released = frame;
    }
    // 2 s and 3 s at 60 frames a second make 300.
    EXPECT_NEAR(risen, 300, 2) << "a wait of 2 s after the catch, then a rise of 3 s";
    EXPECT_NEAR(upFinished - risen, 60, 2) << "then a wait of 1 s";
    EXPECT_NEAR(movedRight - upFinished, 1, 1);
    EXPECT_FLOAT_EQ(game->arm->floorPosition.x, 225);
    // 0.75 s is 45 frames and has to be exceeded, so the 46th is the first that counts.
    EXPECT_NEAR(towardsFront - atRightEnd, 46, 1) << "just over 0.75 s at the right end";
    // Also fails when the claw never arrived, since arrived is then still -1.
    ASSERT_GT(arrived, towardsFront);
    EXPECT_NEAR(released - arrived, 45, 2) << "it opens 0.75 s after its arrival";
}
