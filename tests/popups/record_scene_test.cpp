// The play records: rows up to the last recorded stage (at least five), each record shown at its
// position in "play_data", the paws rated by the stage's kind, and the back button and back key.

#include <string>

#include "PopupTestScene.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/menus/Menu.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "library/ui/ScoreLabel.h"
#include "popups/RecordScene.h"

namespace {

// Feeds play records as JSON into the user info, pushes the records screen and reads its table
// back row by row. The order matters: installUserInfo comes first, then push(), which finds the
// table and keeps it in a member that row() and rowCount() use. Cells are inspected through their
// child tags: captions and numbers as text, paws by the sprite frame on display, stripes by their
// colour. Leaving the screen is checked by comparing the running scene with the one from before
// the push.
class RecordSceneTest : public PopupTest {
protected:
    // The records as "play_data": one {"stage_no", "score_time", "score_move"} per entry.
    static std::string records(int count, int lastStage = -1)
    {
        std::string rows;
        for (int i = 1; i <= count; ++i) {
            // Only the last entry's stage is replaced. records(6, 3) gives the stages 1, 2, 3, 4,
            // 5, 3 with times 1001 to 1006 and moves 1 to 6, so an entry's position and its stage
            // can disagree.
            const int stage = i == count && lastStage >= 0 ? lastStage : i;
            rows += (i > 1 ? "," : "") + std::string(R"({"stage_no":)") + std::to_string(stage) +
                    R"(,"score_time":)" + std::to_string(1000 + i) + R"(,"score_move":)" + std::to_string(i) + "}";
        }
        return R"([{"play_data":[)" + rows + "]}]";
    }

    // Uses EXPECT because ASSERT cannot stand in a function that returns a value; the layer can
    // therefore come back null.
    RecordScene* push()
    {
        director()->pushScene(RecordScene::scene());
        run(2);
        engine::Scene* s = director()->getRunningScene();
        auto* layer = s && s->getChildrenCount() ? dynamic_cast<RecordScene*>(s->getChildren()->objectAtIndex(0)) : nullptr;
        EXPECT_NE(layer, nullptr);
        table = layer ? dynamic_cast<engine::TableView*>(layer->getChildByTag(RecordScene::kTableTag)) : nullptr;
        EXPECT_NE(table, nullptr);
        return layer;
    }

    // Row i (from 0) brought into view.
    engine::TableViewCell* row(unsigned i)
    {
        const float h = table->getDataSource()->cellSizeForTable(table).height;
        const float content = table->getContainer()->getContentSize().height;
        const float view = table->getViewSize().height;
        // The lowest offset puts row 0 at the top, and each further row adds one row height. With
        // 12 rows of 100 in a view of 500, row 0 gives -700 and row 3 gives -400. Row 9 would give
        // 200 and is held at 0, so the last rows appear further down in the view.
        float y = -(content - view) + i * h;
        if (y > 0) y = 0;
        table->setContentOffset(engine::Point(0, y));
        // Scrolling can hand a cell to another row, so read what is needed from one row before
        // asking for the next.
        return table->cellAtIndex(i);
    }
    // The one button of the screen's menu.
    static engine::Node* backButton(RecordScene* screen)
    {
        for (engine::Object* o : *screen->getChildren())
            if (auto* m = dynamic_cast<engine::Menu*>(o)) return static_cast<engine::Node*>(m->getChildren()->objectAtIndex(0));
        return nullptr;
    }
    unsigned rowCount() const { return table->getDataSource()->numberOfCellsInTableView(table); }
    // A blank stripe is still a cell; its hidden stage caption is what marks it as having no
    // record.
    static bool shown(engine::TableViewCell* cell) { return cell->getChildByTag(RecordScene::kStageCaption)->isVisible(); }
    static std::string text(engine::TableViewCell* cell, int tag)
    {
        auto* label = dynamic_cast<tavishe::ScoreLabel*>(cell->getChildByTag(tag));
        // Keeps a missing label apart from one that is present but empty.
        return label ? label->getString() : "(none)";
    }
    static int litPaws(engine::TableViewCell* cell)
    {
        // A paw counts as lit when it displays this frame; each match adds one to the sum.
        engine::SpriteFrame* on = engine::SpriteFrameCache::getInstance()->spriteFrameByName("playdata_nikukyuu_on.png");
        int n = 0;
        for (engine::Object* o : *cell->getChildByTag(RecordScene::kPaws)->getChildren())
            n += static_cast<engine::Sprite*>(o)->isFrameDisplayed(on);
        return n;
    }
    static engine::Color3B colour(engine::TableViewCell* cell)
    {
        return static_cast<engine::LayerColor*>(cell->getChildByTag(RecordScene::kRowColour))->getColor();
    }

    // Set by push() and null until then; it belongs to the screen and is not released here.
    engine::TableView* table = nullptr;
};

TEST_F(RecordSceneTest, WithoutPlayDataFiveBlankStripesAlternateFromTheTop)
{
    installUserInfo(R"([{"matatabi_num":3}])");
    RecordScene* screen = push();
    ASSERT_NE(screen, nullptr);
    // The limit is one past the last stage, so no records at all give 1.
    EXPECT_EQ(screen->recordStageLimit, 1);
    EXPECT_EQ(rowCount(), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        engine::TableViewCell* cell = row(i);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_FALSE(shown(cell)) << i;
        EXPECT_EQ(colour(cell), i % 2 == 0 ? engine::Color3B(246, 213, 228) : engine::Color3B(245, 237, 238)) << i;
    }
    EXPECT_TRUE(rgbNear(table->convertToWorldSpace(engine::Point(20, 40)), engine::Color3B(246, 213, 228), 2))
        << "the top stripe";
}

struct RowsCase {
    const char* name;
    int entries;
    int lastStage;   // the last entry's own "stage_no"; -1: its position
    unsigned rows;   // rows in the table
    // Rows from the top expected to show a record, as far as the test looks, which is the first
    // eight.
    unsigned shownRows;
};

class RecordSceneRows : public RecordSceneTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(RecordSceneRows, ShowRecordsUpToTheLastRecordedStage)
{
    const RowsCase c = GetParam();
    installUserInfo(records(c.entries, c.lastStage));
    push();
    ASSERT_EQ(rowCount(), c.rows);
    // At most eight rows are visited, so the case of twelve records expects 8. Three records leave
    // rows 3 and 4 of the minimum five blank.
    for (unsigned i = 0; i < std::min(c.rows, 8u); ++i) EXPECT_EQ(shown(row(i)), i < c.shownRows) << c.name << " row " << i;
}

INSTANTIATE_TEST_SUITE_P(Records, RecordSceneRows,
                         ::testing::Values(RowsCase{"three", 3, -1, 5, 3}, RowsCase{"six ending at 3", 6, 3, 5, 4},
                                           RowsCase{"twelve", 12, -1, 12, 8}));

TEST_F(RecordSceneTest, ALastStageBeyondTheTableGivesOneRowPerStage)
{
    // The second entry names a stage far beyond the table, so the row count is held at maxStageNo
    // and the limit at one more. With two entries in all, the last row has nothing to show.
    installUserInfo(R"([{"play_data":[{"stage_no":1,"score_time":5,"score_move":3},{"stage_no":9999}]}])");
    RecordScene* screen = push();
    EXPECT_EQ(rowCount(), static_cast<unsigned>(maxStageNo));
    EXPECT_EQ(screen->recordStageLimit, maxStageNo + 1);
    engine::TableViewCell* last = row(maxStageNo - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(shown(last));
}

TEST_F(RecordSceneTest, AHundredAndTwentyRecordsDrawStagesFromAHundredNarrower)
{
    installUserInfo(records(120));
    push();
    ASSERT_EQ(rowCount(), 120u);
    // These indices are stages 99, 100 and 120: the last number with two digits keeps its full
    // width, and those with three are drawn at 0.8.
    for (unsigned i : {98u, 99u, 119u}) {
        engine::TableViewCell* cell = row(i);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(text(cell, RecordScene::kStageNumber), std::to_string(i + 1));
        EXPECT_FLOAT_EQ(cell->getChildByTag(RecordScene::kStageNumber)->getScaleX(), i >= 99 ? 0.8f : 1.f) << i;
    }
    // A reused row shows its own record.
    engine::TableViewCell* top = row(0);
    EXPECT_EQ(text(top, RecordScene::kStageNumber), "1");
    EXPECT_EQ(text(top, RecordScene::kMoves), "1");
}

TEST_F(RecordSceneTest, TimeAndMovesTexts)
{
    // Times are in hundredths of a second: 12345 is 123.45 s, which is 2 minutes and 3.45 s.
    // 600000 is 6000 s or 100 minutes, and the minutes run on past two digits without turning into
    // hours. The second entry's moves are a string, which must read the same as a number.
    installUserInfo(R"([{"play_data":[{"stage_no":1,"score_time":12345,"score_move":17},
        {"stage_no":2,"score_time":600000,"score_move":"8"},{"stage_no":3,"score_move":2},
        {"stage_no":4,"score_time":-50,"score_move":1}]}])");
    push();
    EXPECT_EQ(text(row(0), RecordScene::kTime), "02:03.45");
    EXPECT_EQ(text(row(0), RecordScene::kMoves), "17");
    EXPECT_EQ(text(row(1), RecordScene::kTime), "100:00.00");
    EXPECT_EQ(text(row(1), RecordScene::kMoves), "8");
    EXPECT_EQ(text(row(2), RecordScene::kTime), "00:00.00") << "no score_time";
    EXPECT_EQ(text(row(3), RecordScene::kTime), "00:00.00") << "a negative time";
}

TEST_F(RecordSceneTest, TimeStagesAreRatedByTimeAndMoveStagesByMoves)
{
    // Stage 1 moves (thresholds 5 and 7 moves), stage 7 time (20 s and 30 s).
    std::string plays = R"({"stage_no":1,"score_time":100,"score_move":9})";
    // Records are taken by position, so stage 7 has to be the seventh entry; these five only fill
    // the places before it.
    for (int s = 2; s <= 6; ++s) plays += R"(,{"stage_no":)" + std::to_string(s) + R"(,"score_time":0,"score_move":0})";
    // 1500 is 15 s, under the first threshold of 20 s, so all three paws light up in spite of 99
    // moves.
    plays += R"(,{"stage_no":7,"score_time":1500,"score_move":99})";
    installUserInfo("[{\"play_data\":[" + plays + "]}]");
    push();
    EXPECT_EQ(litPaws(row(0)), 1) << "nine moves on stage 1, however short the time";
    EXPECT_EQ(litPaws(row(6)), 3) << "15 seconds on stage 7, however many moves";
}

TEST_F(RecordSceneTest, TheBackButtonAndTheBackKeyPopAtOnce)
{
    // Taken before the push, to have the scene that both ways back must return to.
    engine::Scene* map = director()->getRunningScene();
    installUserInfo(records(3));
    RecordScene* screen = push();
    engine::Node* button = backButton(screen);
    ASSERT_NE(button, nullptr);
    tap(button);
    // A single frame is allowed, so a pop that ran through a longer transition would fail.
    step();
    EXPECT_EQ(director()->getRunningScene(), map);

    // The button has already popped the first screen, so the key needs a new one.
    push();
    director()->getKeypadDispatcher()->dispatchBackClicked();
    step();
    EXPECT_EQ(director()->getRunningScene(), map);
}

TEST_F(RecordSceneTest, OnAShortWindowTheBackButtonShrinksInTwoSteps)
{
    // Set before the push so that the screen is built for the short window.
    harness().setDesignSize(engine::Size(640, 1024));
    installUserInfo(records(3));
    engine::Node* button = backButton(push());
    ASSERT_NE(button, nullptr);
    EXPECT_NEAR(button->getScale(), 0.9f, 1e-4);
}

TEST_F(RecordSceneTest, AtFullHeightTheBackButtonFits)
{
    installUserInfo(records(3));
    engine::Node* button = backButton(push());
    ASSERT_NE(button, nullptr);
    EXPECT_FLOAT_EQ(button->getScale(), 1.f);
}

TEST_F(RecordSceneTest, ScreenshotWithTwelveRecords)
{
    // The page colour and the picture depend on the image resources, so without them the test is
    // skipped, not failed.
    if (!hasResources) GTEST_SKIP() << "no generated resources";
    installUserInfo(records(12));
    push();
    run(2);
    EXPECT_TRUE(rgbNear(engine::Point(320, 980), engine::Color3B(0xfb, 0xe3, 0xee), 3)) << "the page above the table";
    EXPECT_TRUE(harness().savePNG(shotPath("play_records.png")));
}

}  // namespace
