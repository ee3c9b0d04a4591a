// The lesson framework and the dragging lessons, played by injected touches: the message
// popup's touch gate, the step requests, the drag hint's geometry and the mission cell.

#include <string>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/sound/SoundBackend.h"
#include "engine/textures/Texture.h"
#include "library/ui/ScoreLabel.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/popup/SimplePopup.h"
#include "library/tilemap/TMXUtils.h"
#include "library/values/CCScore.h"
#include "core/Globals.h"
#include "stage/LessonTest.h"
#include "stage/StageSceneTest.h"
#include "stage/TileGroup.h"
#include "stage/Tutorials.h"
#include "support/AnalyticsEvents.h"
#include "support/BoardCells.h"

using namespace engine;
using stagetest::StageSceneTest;
using testsupport::boardCellPoint;
using testsupport::fingerTravelFor;

namespace {

// A lesson whose script only records the steps it is asked to run.
class RecordingLesson : public TutorialAbstract {
public:
    static Scene* scene() { return sceneHolding(new RecordingLesson()); }
    void onPopupTouched() override { nextTutorial(); }
    void onOneMissionClear() override { nextTutorial(); }
    // Records the step when it runs, not when it is asked for, so a test can tell a queued request
    // from a step already carried out. Nothing else is built here, so a lesson of this kind shows
    // no message and no arrow.
    void tutorialForIdx(unsigned step) override { steps.push_back(step); }
    std::vector<unsigned> steps;
};

// Fixture for the lessons: it starts each test with a user at tutorial index 0 and an empty record
// of analytics events, so event counts can be compared with absolute numbers.
class Lessons : public stagetest::LessonTest<StageSceneTest> {
protected:
    void SetUp() override
    {
        StageSceneTest::SetUp();
        installUser(R"({"udid":"u1","life_num":5,"my_vezu":"mike","tutorial_idx":0,"play_data":[]})");
        // The analytics events go to the Java side's stand-in, which records them.
        platform::desktop::DesktopJava::instance().reset();
        // Installed only after the reset, so an event recorded by an earlier test cannot enter
        // this test's counts.
        platform::desktop::DesktopJava::instance().install();
    }
    // Undoes SetUp in reverse order: the event recorder goes first, then the stage fixture beneath
    // it.
    void TearDown() override
    {
        platform::desktop::DesktopJava::instance().reset();
        StageSceneTest::TearDown();
    }
};

TEST_F(Lessons, LessonOneGatesItsMessagesAndEndsWithTheDragAcrossTheBoard)
{
    Tutorial1* lesson = enterLesson<Tutorial1>(1);
    ASSERT_NE(lesson, nullptr);
    EXPECT_TRUE(lesson->isTutorialScene);
    EXPECT_TRUE(isTutorial);
    ASSERT_TRUE(reachStep(lesson, 1));
    ASSERT_NE(lesson->messagePopup, nullptr);
    EXPECT_EQ(lesson->messagePopup->getParent(), lesson);
    EXPECT_TRUE(shows(lesson->messagePopup, kTutorialMessageTag, "mongon138.png"));
    EXPECT_FALSE(lesson->isKeypadEnabled());

    tap();  // inside the gate's half second
    EXPECT_EQ(lesson->tutorialStep, 1);
    // Thirty frames at 60 a second are the gate's half second, so the next tap is the first one
    // that counts. The gate shuts again with the second message, which is why the tap right after
    // step 2 is lost too.
    run(30);
    tap();
    ASSERT_TRUE(reachStep(lesson, 2));
    EXPECT_TRUE(shows(lesson->messagePopup, kTutorialMessageTag, "mongon139.png"));
    tap();
    EXPECT_EQ(lesson->tutorialStep, 2);
    run(30);
    tap();
    ASSERT_TRUE(reachStep(lesson, 3));
    run(60);
    EXPECT_FALSE(lesson->messagePopup->isVisible());
    EXPECT_EQ(lesson->messagePopup->getParent(), lesson);  // kept to be shown again
    EXPECT_EQ(lesson->missionCell, Point(6, 3));
    ASSERT_NE(arrowOf(lesson), nullptr);
    EXPECT_NE(lesson->tileMap->getChildByTag(kTutorialFingerTag), nullptr);
    TileGroup* player = pieceAt(lesson, Point(0, 3));
    ASSERT_NE(player, nullptr);
    // The step locks the board piece by piece. The flag must be false for the player alone, so
    // comparing it with o != player checks both sides in one pass.
    for (Object* o : *lesson->tileGroups)
        EXPECT_EQ(static_cast<TileGroup*>(o)->getIsNotMovable(), o != player);

    // Short of the arrow's end the step waits, its hint still up.
    drag(lesson, Point(1, 3), Point(2 * T, 0));
    // Gripped on column 1 and carried two tiles, the piece now has that cell on column 3, three
    // short of the mission cell on column 6.
    EXPECT_EQ(pieceAt(lesson, Point(3, 3)), player);
    EXPECT_EQ(lesson->tutorialStep, 3);
    EXPECT_NE(arrowOf(lesson), nullptr);
    // Seven tiles from column 3 would end on column 10. The overshoot is deliberate: the board
    // ends at column 6, so the piece stops there whatever the rounding of the finger's travel.
    drag(lesson, Point(3, 3), Point(7 * T, 0));
    EXPECT_EQ(pieceAt(lesson, Point(6, 3)), player);
    EXPECT_EQ(arrowOf(lesson), nullptr);
    EXPECT_EQ(lesson->tileMap->getChildByTag(kTutorialFingerTag), nullptr);
    EXPECT_EQ(lesson->tutorialStep, 4);
    EXPECT_TRUE(lesson->isCleared);
}

// Plays the script in order: one message, then seven drags for steps 2 to 8. Each drag starts from
// the board the previous one left, so the rows of the table cannot be reordered.
TEST_F(Lessons, LessonTwoLetsOnlyEachStepsCatMoveInItsOrder)
{
    Tutorial2* lesson = enterLesson<Tutorial2>(2);
    ASSERT_NE(lesson, nullptr);
    ASSERT_TRUE(reachStep(lesson, 1));
    EXPECT_TRUE(shows(lesson->messagePopup, kTutorialMessageTag, "mongon140.png"));
    run(30);
    tap();
    ASSERT_TRUE(reachStep(lesson, 2));

    // Step 2's arrow points left from one tile right of the centre of (3, 0).
    Sprite* arrow = arrowOf(lesson);
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->isFlipX());
    // The centre of column 3 lies 3.5 tiles from the left edge, so the arrow's right end is
    // expected at 4.5 tiles.
    EXPECT_FLOAT_EQ(arrow->boundingBox().getMaxX(), tavishe::tileRectMake(lesson->tileMap, Point(3, 0)).getMidX() + T);
    // Another cat does not move.
    TileGroup* player = pieceAt(lesson, Point(0, 3));
    drag(lesson, Point(0, 3), Point(2 * T, 0));
    EXPECT_EQ(pieceAt(lesson, Point(0, 3)), player);
    EXPECT_EQ(lesson->tutorialStep, 2);

    // Start cell and travel for each step. Map units grow upwards while rows are numbered
    // downwards, so a positive y leads towards row 0. The travels are longer than the room there
    // is: three tiles up from row 2, for example, where only two rows lie above.
    const struct {
        Point from, delta;
        bool up;  // the step's arrow points up
    } drags[] = {
        {{4, 0}, {-5 * T, 0}, false}, {{4, 1}, {-5 * T, 0}, false}, {{3, 2}, {0, 3 * T}, true},
        {{4, 2}, {0, 3 * T}, true},   {{5, 2}, {0, 3 * T}, true},   {{6, 2}, {0, 3 * T}, true},
        {{1, 3}, {7 * T, 0}, false},
    };
    int step = 2;
    for (const auto& d : drags) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_NE(arrowOf(lesson), nullptr);
        if (d.up) {
            // Left is drawn by flipping the picture and up by turning it a quarter, so an upward
            // arrow has the rotation and must not carry the flip as well.
            EXPECT_EQ(arrowOf(lesson)->getRotation(), -90);
            EXPECT_FALSE(arrowOf(lesson)->isFlipX());
        }
        drag(lesson, d.from, d.delta);
        // The increment comes before the wait, so the first drag, made in step 2, must lead to
        // step 3 and the seventh to step 9. A failed wait ends the test, since the later drags
        // would meet the wrong board.
        ASSERT_TRUE(reachStep(lesson, ++step));
    }
    EXPECT_TRUE(lesson->isCleared);
    // Past the script further drags change nothing.
    drag(lesson, Point(0, 0), Point(3 * T, 0));
    EXPECT_EQ(lesson->tutorialStep, 9);
}

// Calls the hint's method directly, so its geometry is checked apart from the cells that the
// lesson's own script uses.
TEST_F(Lessons, TheArrowRunsBetweenItsCellsAndIgnoresCellsOffTheBoard)
{
    Tutorial1* lesson = enterLesson<Tutorial1>(1);
    ASSERT_NE(lesson, nullptr);
    ASSERT_TRUE(reachStep(lesson, 1));
    TMXTiledMap* map = lesson->tileMap;

    // Left: the right end one tile right of the start cell's centre, the tip 0.3 tiles in.
    lesson->setArrowWithCoord(Point(3, 0), Point(0, 0));
    Sprite* arrow = arrowOf(lesson);
    ASSERT_NE(arrow, nullptr);
    EXPECT_NEAR(arrow->boundingBox().getMaxX(), 4.5f * T, 0.01f);
    EXPECT_NEAR(arrow->boundingBox().getMinX(), 0.3f * T, 0.01f);
    // The mission cell follows the second argument, so drawing a hint also changes where the step
    // expects the piece.
    EXPECT_EQ(lesson->missionCell, Point(0, 0));

    // Right: from the start cell's right edge exactly to the end cell's centre.
    lesson->setArrowWithCoord(Point(0, 3), Point(6, 3));
    arrow = arrowOf(lesson);
    ASSERT_NE(arrow, nullptr);
    // In tiles, the arrow runs from 1, the right edge of column 0, to 6.5, the centre of column 6.
    EXPECT_FLOAT_EQ(arrow->boundingBox().getMinX(), tavishe::tileRectMake(map, Point(0, 3)).getMaxX());
    EXPECT_FLOAT_EQ(arrow->boundingBox().getMaxX(), tavishe::tileRectMake(map, Point(6, 3)).getMidX());
    EXPECT_EQ(map->getChildByTag(kTutorialFingerTag)->getZOrder(), 11);

    // A cell off the board changes nothing.
    lesson->setArrowWithCoord(Point(0, 3), Point(7, 3));
    // The same pointer shows that the old arrow was left alone, not removed and drawn again.
    // Columns run from 0 to 6, so column 7 is refused before either the hint or the mission cell
    // is touched.
    EXPECT_EQ(arrowOf(lesson), arrow);
    EXPECT_EQ(lesson->missionCell, Point(6, 3));

    // The same cell twice takes the hint away and draws none.
    lesson->setArrowWithCoord(Point(2, 2), Point(2, 2));
    // Equal cells are not refused like a cell off the board: the old hint is removed and the
    // mission cell is set, and only the drawing is left out.
    EXPECT_EQ(arrowOf(lesson), nullptr);
    EXPECT_EQ(map->getChildByTag(kTutorialFingerTag), nullptr);
    EXPECT_EQ(lesson->missionCell, Point(2, 2));
}

// Requests have to be counted, not merely flagged: a single flag would merge the two calls and the
// record would end at step 2.
TEST_F(Lessons, TwoRequestsInOneFrameRunTwoStepsInOrderOnTheNextTick)
{
    RecordingLesson* lesson = enterLesson<RecordingLesson>(1);
    ASSERT_NE(lesson, nullptr);
    ASSERT_TRUE(reachStep(lesson, 1));
    EXPECT_EQ(lesson->steps, (std::vector<unsigned>{1}));
    lesson->nextTutorial();
    lesson->nextTutorial();
    // Still only step 1: a request does not run its step inside the call, so a caller may finish
    // its own work before the script moves on.
    EXPECT_EQ(lesson->steps, (std::vector<unsigned>{1}));
    run(2);
    EXPECT_EQ(lesson->steps, (std::vector<unsigned>{1, 2, 3}));
}

TEST_F(Lessons, RunningOutOfMovesChangesNothingAndTheBackKeyLeavesTheMessage)
{
    Tutorial1* lesson = enterLesson<Tutorial1>(1);
    ASSERT_NE(lesson, nullptr);
    ASSERT_TRUE(reachStep(lesson, 1));
    // On an ordinary stage this would end the game. A lesson must ignore it, as its script could
    // not go on after a loss.
    lesson->gameOver();
    EXPECT_FALSE(lesson->isGameOver);

    director()->getKeypadDispatcher()->dispatchBackClicked();
    // Gives a delayed reaction to the key time to show before the popup and the layer are checked.
    run(30);
    EXPECT_TRUE(lesson->messagePopup->isVisible());
    EXPECT_EQ(stageLayer(), lesson);

    // The last move of the lesson's limit loses nothing either.
    run(30);
    tap();
    run(30);
    tap();
    ASSERT_TRUE(reachStep(lesson, 3));
    // Leaves one move, so the next drag uses up the limit. That drag ends short of the arrow's
    // end, so step 3 has to stay open and the game must not be lost.
    lesson->remainingMoves->setValue(1);
    drag(lesson, Point(1, 3), Point(2 * T, 0));
    EXPECT_FALSE(lesson->isGameOver);
    EXPECT_EQ(lesson->tutorialStep, 3);
}

TEST_F(Lessons, LessonSevenAdvancesOnceADoubleTapAndThenLeavesTheBoardFree)
{
    Tutorial7* lesson = enterLesson<Tutorial7>(9);
    ASSERT_NE(lesson, nullptr);
    ASSERT_TRUE(reachStep(lesson, 1));
    // The first page is built from three children with tags of their own and leaves the usual
    // message tag unused.
    for (int tag : {1, 2, 3}) EXPECT_NE(lesson->messagePopup->getChildByTag(tag), nullptr) << tag;
    EXPECT_EQ(lesson->messagePopup->getChildByTag(kTutorialMessageTag), nullptr);
    run(30);
    // Both taps fall into one opening of the gate: the first is taken and shuts it, so the second
    // must be lost.
    tap();
    tap();
    // Two frames are enough for two queued requests to run, so a second tap that had slipped
    // through would show here as step 3.
    run(2);
    EXPECT_EQ(lesson->tutorialStep, 2);
    for (int tag : {1, 2, 3}) EXPECT_EQ(lesson->messagePopup->getChildByTag(tag), nullptr) << tag;
    run(30);
    tap();
    ASSERT_TRUE(reachStep(lesson, 3));
    run(60);
    EXPECT_FALSE(lesson->messagePopup->isVisible());
    EXPECT_EQ(lesson->tileMap->getChildByTag(kTutorialArrowTag), nullptr);
    EXPECT_EQ(lesson->tileMap->getChildByTag(kTutorialFingerTag), nullptr);
    // Every cat moves as on any stage.
    TileGroup* cat = pieceAt(lesson, Point(4, 5));
    ASSERT_NE(cat, nullptr);
    // Five tiles from column 4 overshoot the left edge, which stops the cat on column 0.
    drag(lesson, Point(4, 5), Point(-5 * T, 0));
    EXPECT_EQ(pieceAt(lesson, Point(0, 5)), cat);
}

// Reaching the goal does not clear the stage at once here. The piece is kept in goalPiece while
// the message pages run, and the clear with its event follows only after the last page.
TEST_F(Lessons, LessonSixHoldsTheGoalForItsPagesAndPicturesTheClawGameAndTheCatRoom)
{
    Tutorial6* lesson = enterLesson<Tutorial6>(6);
    ASSERT_NE(lesson, nullptr);
    ASSERT_TRUE(reachStep(lesson, 1));
    run(30);
    tap();
    ASSERT_TRUE(reachStep(lesson, 2));
    run(60);
    // The blocker up two cells, then the player to the goal.
    drag(lesson, Point(3, 3), Point(0, 2 * T));
    TileGroup* player = pieceAt(lesson, Point(0, 3));
    ASSERT_NE(player, nullptr);
    drag(lesson, Point(1, 3), Point(7 * T, 0));
    ASSERT_EQ(lesson->goalPiece, player);
    // The board must stay shut while the goal is held, or another drag could change it beneath the
    // pages.
    EXPECT_FALSE(lesson->boardReady);
    EXPECT_FALSE(lesson->isCleared);
    EXPECT_EQ(lesson->tutorialStep, 2);  // the cat still jumps in place
    ASSERT_TRUE(reachStep(lesson, 3, 120));
    EXPECT_TRUE(shows(lesson->messagePopup, kTutorialMessageTag, "mongon150.png"));
    run(30);

    // Taken before either picture is made, so the comparisons further down cover the claw game and
    // the cat room together.
    const size_t musicBefore = sound->count("playMusic");
    const Projection projection = director()->getProjection();
    tap();
    ASSERT_TRUE(reachStep(lesson, 4));
    Node* group = lesson->messagePopup->getChildByTag(kTutorialMessageTag);
    ASSERT_NE(group, nullptr);
    bool costShown = false;
    // Children that are not score labels are skipped by the cast. With several labels the last one
    // decides the result, since each overwrites the flag.
    for (Object* o : *group->getChildren())
        if (auto* label = dynamic_cast<tavishe::ScoreLabel*>(o)) costShown = label->getString() == "30";
    EXPECT_TRUE(costShown);
    auto* claw = dynamic_cast<Sprite*>(lesson->messagePopup->getChildByTag(kTutorialSecondMessageTag));
    ASSERT_NE(claw, nullptr);
    EXPECT_EQ(claw->getTexture()->getPixelsWide(), 160);
    EXPECT_EQ(claw->getTexture()->getPixelsHigh(), 225);
    // The stage's projection and depth test again, and neither screen's music.
    EXPECT_EQ(director()->getProjection(), projection);
    EXPECT_FALSE(director()->isDepthTest());

    run(30);
    // Still zero just before the tap, which ties the one event counted below to the making of the
    // cat room's picture.
    EXPECT_EQ(testsupport::partyTrackEventsSent(1009), 0u);
    tap();
    ASSERT_TRUE(reachStep(lesson, 5));
    // The cat room built for its picture sends its entry's event, once.
    EXPECT_EQ(testsupport::partyTrackEventsSent(1009), 1u);
    auto* room = dynamic_cast<Sprite*>(lesson->messagePopup->getChildByTag(kTutorialSecondMessageTag));
    ASSERT_NE(room, nullptr);
    EXPECT_NE(room, claw);
    EXPECT_EQ(director()->getProjection(), projection);
    EXPECT_EQ(sound->count("playMusic"), musicBefore);

    run(30);
    tap();
    ASSERT_TRUE(reachStep(lesson, 6));
    auto* cat = dynamic_cast<Sprite*>(lesson->messagePopup->getChildByTag(kTutorialSecondMessageTag));
    ASSERT_NE(cat, nullptr);
    EXPECT_FLOAT_EQ(cat->getScale(), 0.8f);
    // The texture cache returns the same object for a file it already holds, so equal pointers
    // prove which picture is shown.
    EXPECT_EQ(cat->getTexture(), TextureCache::getInstance()->addImage("mike_s02.png"));

    run(30);
    EXPECT_EQ(testsupport::partyTrackEventsSent(1001), 0u);  // held back with the goal
    tap();
    ASSERT_TRUE(reachStep(lesson, 7));
    run(60);
    EXPECT_TRUE(lesson->isCleared);
    // The clear records the lesson; its event goes out once, the cat room's no more.
    EXPECT_EQ(testsupport::partyTrackEventsSent(1001), 1u);
    // Still one: the clear must not send the cat room's event again.
    EXPECT_EQ(testsupport::partyTrackEventsSent(1009), 1u);
}

TEST_F(Lessons, LessonFiveLeadsOneCatOntoTheBoardItemThenShowsTheCatalogue)
{
    Tutorial5* lesson = enterLesson<Tutorial5>(5);
    ASSERT_NE(lesson, nullptr);
    ASSERT_TRUE(reachStep(lesson, 1));
    run(30);
    tap();
    ASSERT_TRUE(reachStep(lesson, 2));
    // Steps 2 and 3 are drags that clear the way and need no tap between them. Both travels
    // overshoot, so the pieces end against whatever stops them.
    drag(lesson, Point(4, 2), Point(-5 * T, 0));
    ASSERT_TRUE(reachStep(lesson, 3));
    drag(lesson, Point(3, 3), Point(0, 4 * T));
    ASSERT_TRUE(reachStep(lesson, 4));
    EXPECT_TRUE(shows(lesson->messagePopup, kTutorialMessageTag, "mongon143.png"));
    run(30);
    tap();
    ASSERT_TRUE(reachStep(lesson, 5));
    run(30);

    // Only the cat on (4, 3) moves; short of the board item the step waits.
    TileGroup* cat = pieceAt(lesson, Point(4, 3));
    ASSERT_NE(cat, nullptr);
    for (Object* o : *lesson->tileGroups)
        EXPECT_EQ(static_cast<TileGroup*>(o)->getIsNotMovable(), o != cat);
    // A fifth of a tile is less than half a cell, so the cat snaps back to (4, 3). The next drag
    // can therefore start from the same cell.
    drag(lesson, Point(4, 3), Point(0, 0.2f * T));
    EXPECT_EQ(lesson->tutorialStep, 5);
    // Four tiles from row 3 would pass the top edge, so the cat is stopped on row 0.
    drag(lesson, Point(4, 3), Point(0, 4 * T));
    EXPECT_EQ(pieceAt(lesson, Point(4, 0)), cat);
    // Steps 6 and 7 pass without a touch, so the wait goes straight from 5 to 8 and is given a far
    // larger limit than the others.
    ASSERT_TRUE(reachStep(lesson, 8, 600));

    Node* rows = lesson->messagePopup->getChildByTag(kTutorialSecondMessageTag);
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(lesson->itemCatalogMap, nullptr);
    for (int tag : {1, 2}) {
        Node* row = rows->getChildByTag(tag);
        ASSERT_NE(row, nullptr);
        // Two children to a row: the item's picture and the image of its text. A third would mean
        // that an old page was left in place.
        EXPECT_EQ(row->getChildrenCount(), 2u) << tag;
    }
    EXPECT_TRUE(shows(lesson->messagePopup, kTutorialMessageTag, "mongon144.png"));
    EXPECT_TRUE(holds(rows->getChildByTag(1), "mongon145.png"));
    EXPECT_TRUE(holds(rows->getChildByTag(2), "mongon146.png"));
    run(30);
    tap();
    ASSERT_TRUE(reachStep(lesson, 9));
    // The second page changes the rows and keeps the heading.
    EXPECT_TRUE(shows(lesson->messagePopup, kTutorialMessageTag, "mongon144.png"));
    // The container fetched at step 8 is used again on purpose: turning the page must refill its
    // rows, not replace the node.
    EXPECT_TRUE(holds(rows->getChildByTag(1), "mongon147.png"));
    EXPECT_TRUE(holds(rows->getChildByTag(2), "mongon148.png"));
    // The old text has to be gone from the row, not just covered by the new one.
    EXPECT_FALSE(holds(rows->getChildByTag(2), "mongon146.png"));
    run(30);
    tap();
    ASSERT_TRUE(reachStep(lesson, 10));
    drag(lesson, Point(1, 3), Point(7 * T, 0));
    EXPECT_TRUE(lesson->isCleared);
}

TEST_F(Lessons, TheCatalogueShowsTheBoardItemFoundLast)
{
    FileUtils* files = FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    // Put at the front because the search paths are tried in order, so this folder's files win
    // over others of the same name.
    paths.insert(paths.begin(), testsupport::fixtureFolder(__FILE__) + "catalogue/twomice/");
    files->setSearchPaths(paths);
    Tutorial5* lesson = enterLesson<Tutorial5>(5);
    ASSERT_NE(lesson, nullptr);
    ASSERT_TRUE(reachStep(lesson, 1));
    // Runs the catalogue's step directly, without playing the drags before it, as only the choice
    // of the picture matters here.
    lesson->tutorialForIdx(8);
    Node* rows = lesson->messagePopup->getChildByTag(kTutorialSecondMessageTag);
    ASSERT_NE(rows, nullptr);
    Node* row = rows->getChildByTag(1);
    ASSERT_NE(row, nullptr);
    // Checked first, since the next lines take the row's first child as the item's picture.
    ASSERT_EQ(row->getChildrenCount(), 2u);
    // The lowest row first, then the rightest column short of the last: the fourth tile.
    auto* mouse = dynamic_cast<Sprite*>(row->getChildren()->firstObject());
    ASSERT_NE(mouse, nullptr);
    // Tiles in the texture are counted from 0, so the fourth one starts three tile widths from the
    // left.
    EXPECT_EQ(mouse->getTextureRect().origin.x, 3 * T);
}

}  // namespace
