// The item lessons played by injected touches against the local server: the guided drags, the
// message on the item, the item handed over at its button, placed, dropped on the player's cat
// and used with its cut-in, the last drags, the clear and the record's lesson on the server.

#include <functional>
#include <string>
#include <vector>

#include "core/VeskTimer.h"
#include "devserver/Json.h"
#include "engine/base/Array.h"
#include "engine/menus/MenuItem.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/popup/SimplePopup.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/ScoreLabel.h"
#include "library/values/CCScore.h"
#include "stage/ClearLayer.h"
#include "stage/CutinLayer.h"
#include "stage/EndOfPlayTest.h"
#include "stage/ItemsTest.h"
#include "stage/LessonTest.h"
#include "stage/TileGroup.h"
#include "stage/Tutorials.h"

using namespace engine;
using stagetest::EndOfPlayServerTest;
using stagetest::StandInMap;

namespace {

// A finger down on `from`, carrying the piece under it `mapDelta` map units.
struct Drag {
    Point from, mapDelta;
};

// What a play of one item lesson has to know of it.
struct ItemLesson {
    const char* name;
    int lesson;
    const char* item;
    int buttonTag;
    unsigned itemStep;  // the step that points at the item button
    const char* explanation;
    const char* cutIn;
    std::vector<Drag> before;  // the guided drags before the item's message
    std::vector<Drag> after;   // and after its use, the last onto the goal
    bool timeStage;
};

constexpr float T = 80;  // the boards' tile size

const ItemLesson kCatFood{"lesson3",
                          3,
                          "catfood",
                          10001,
                          5,
                          "mongon203.png",
                          "cut_in_item_catfood.png",
                          {{{3, 2}, {-3 * T, 0}}, {{4, 3}, {0, 4 * T}}},
                          {{{1, 3}, {7 * T, 0}}},
                          false};
const ItemLesson kBall{"lesson4",
                       4,
                       "ball",
                       10000,
                       8,
                       "mongon207.png",
                       "cut_in_item_ball.png",
                       {{{2, 5}, {-3 * T, 0}},
                        {{2, 6}, {-3 * T, 0}},
                        {{4, 5}, {0, 6 * T}},
                        {{5, 5}, {-4 * T, 0}},
                        {{5, 6}, {-4 * T, 0}}},
                       {{{5, 4}, {0, -2 * T}}, {{1, 3}, {7 * T, 0}}},
                       true};

class ItemLessons : public stagetest::LessonTest<EndOfPlayServerTest>, protected stagetest::ItemBoard {
protected:
    using EndOfPlayServerTest::tap;
    using LessonTest::tap;

    // A player whose record holds these members, as the map enters its lesson.
    TutorialAbstract* enter(const ItemLesson& c, const std::string& members)
    {
        seed(R"({"life_num":5,"my_vezu":"mike","tutorial_idx":)" + std::to_string(c.lesson - 1) +
             R"(,"play_data":[])" + members + "}");
        if (c.lesson == 3) return enterLesson<Tutorial3>(3);
        return enterLesson<Tutorial4>(4);
    }

    // Frames until the condition holds, at most `frames`; how many it took, -1 when it never did.
    static int framesUntil(const std::function<bool()>& done, int frames = 1200)
    {
        for (int i = 0; i < frames; ++i) {
            if (done()) return i;
            step();
        }
        return done() ? frames : -1;
    }

    void shootStep(const ItemLesson& c, unsigned step) { shoot(std::string(c.name) + "-step" + std::to_string(step)); }

    // From the first message through the guided drags and the item's message to its hand-over.
    void playToHandOver(const ItemLesson& c, TutorialAbstract* lesson, bool pictures)
    {
        ASSERT_TRUE(reachStep(lesson, 1));
        run(30);
        if (pictures) shootStep(c, 1);
        tap();
        unsigned n = 2;
        for (const Drag& d : c.before) {
            SCOPED_TRACE("step " + std::to_string(n));
            ASSERT_TRUE(reachStep(lesson, static_cast<int>(n)));
            ASSERT_NE(arrowOf(lesson), nullptr);
            if (pictures) {
                run(20);
                shootStep(c, n);
            }
            drag(lesson, d.from, d.mapDelta);
            ++n;
        }
        ASSERT_TRUE(reachStep(lesson, static_cast<int>(c.itemStep - 1)));
        run(30);
        if (pictures) shootStep(c, c.itemStep - 1);
        tap();
        ASSERT_TRUE(reachStep(lesson, static_cast<int>(c.itemStep)));
        run(30);  // the message's dismissal
    }

    static bool spotlit(GameScene* stage, Node* node)
    {
        return node && stage->spotLightTargets && stage->spotLightTargets->containsObject(node);
    }

    // Moves left on a move stage, whole seconds left on a time stage.
    static float limitLeft(GameScene* stage, const ItemLesson& c)
    {
        if (c.timeStage) return stage->timeLimitTimer ? stage->timeLimitTimer->getRemaining() : -1;
        return static_cast<float>(stage->remainingMoves->getValue());
    }

    // The number label drawn among the message popup's children, "none" without one.
    static std::string messageNumber(TutorialAbstract* lesson)
    {
        for (Object* o : *lesson->messagePopup->getChildren())
            if (auto* label = dynamic_cast<tavishe::ScoreLabel*>(o)) return label->getString();
        return "none";
    }

    void playToClear(const ItemLesson& c, const std::string& members)
    {
        TutorialAbstract* lesson = enter(c, members);
        ASSERT_NE(lesson, nullptr);
        ASSERT_NO_FATAL_FAILURE(playToHandOver(c, lesson, true));
        const unsigned s = c.itemStep;
        MenuItem* item = itemButton(lesson, c.buttonTag);
        ASSERT_NE(item, nullptr);
        auto* help = dynamic_cast<MenuItem*>(lesson->hudMenu->getChildByTag(2));
        ASSERT_NE(help, nullptr);

        // The message on the item showed the number handed over; now the item is the player's.
        EXPECT_TRUE(holds(lesson->messagePopup, c.explanation));
        EXPECT_TRUE(holds(lesson->messagePopup, "mongon206.png"));
        EXPECT_EQ(messageNumber(lesson), "5");
        EXPECT_FALSE(lesson->messagePopup->isVisible());
        EXPECT_EQ(badgeText(lesson, c.buttonTag), "5");
        EXPECT_EQ(ownedCount(c.item), 5);
        EXPECT_EQ(savedCount(c.item), 5);
        EXPECT_TRUE(item->isEnabled());
        for (Object* o : *lesson->hudMenu->getChildren())
            if (o != item) {
                EXPECT_FALSE(static_cast<MenuItem*>(o)->isEnabled()) << static_cast<Node*>(o)->getTag();
            }
        Node* pointer = lesson->tileMap->getChildByTag(kTutorialItemFingerTag);
        ASSERT_NE(pointer, nullptr);
        EXPECT_TRUE(spotlit(lesson, item));
        EXPECT_TRUE(spotlit(lesson, pointer));
        shootStep(c, s);

        // A touch on the board away from the button leaves the button and the finger lit.
        const Point away = testsupport::boardCellPoint(lesson, Point(6, 0));
        harness().touchBegin(1, away);
        harness().touchEnd(1, away);
        run(5);
        EXPECT_EQ(lesson->tutorialStep, static_cast<int>(s));
        EXPECT_TRUE(spotlit(lesson, item));
        EXPECT_TRUE(spotlit(lesson, pointer));

        // The press puts the item on the free cell the drop's arrow starts from; no help shows.
        tap(item);
        ASSERT_TRUE(reachStep(lesson, static_cast<int>(s + 1)));
        ASSERT_NE(lesson->placedItemSprite, nullptr);
        EXPECT_EQ(lesson->placedItemSprite->getPosition(),
                  tavishe::positionAt(lesson->tileMap, Point(2, 3)) +
                      Point(lesson->placedItemSprite->getContentSize().width * 0.5f,
                            lesson->placedItemSprite->getContentSize().height * 0.5f));
        EXPECT_EQ(lesson->missionCell, Point(1, 3));
        EXPECT_EQ(lesson->tileMap->getChildByTag(kTutorialItemFingerTag), nullptr);
        EXPECT_FALSE(help->isVisible());
        EXPECT_FALSE(item->isEnabled());
        EXPECT_TRUE(spotlit(lesson, lesson->placedItemSprite));
        run(30);
        shootStep(c, s + 1);

        // The drop alone changes no limit; the use a step later adds to it, with its cut-in.
        const float limitBefore = limitLeft(lesson, c);
        dragItemTo(lesson, Point(1, 3));
        const int toUse = framesUntil(
            [&] {
                if (lesson->getChildByTag(kCutInTag)) return true;
                EXPECT_LE(limitLeft(lesson, c), limitBefore) << "before the item's use";
                return false;
            },
            10);
        ASSERT_GE(toUse, 1);
        if (c.timeStage)
            EXPECT_NEAR(limitLeft(lesson, c), limitBefore + 30, 0.5f);
        else
            EXPECT_EQ(limitLeft(lesson, c), limitBefore + 5);
        EXPECT_EQ(badgeText(lesson, c.buttonTag), "4");
        EXPECT_EQ(ownedCount(c.item), 4);
        EXPECT_EQ(savedCount(c.item), 4);
        EXPECT_EQ(lesson->placedItemSprite, nullptr);
        EXPECT_FALSE(help->isVisible());
        EXPECT_FALSE(item->isEnabled());
        EXPECT_EQ(lesson->tutorialStep, static_cast<int>(s + 4));  // asked for, held by the cut-in
        run(40);
        EXPECT_EQ(picturesOf(lesson->getChildByTag(kCutInTag), c.cutIn), 1);
        shootStep(c, s + 3);

        // The last drags start half a second after the cut-in has gone at the earliest.
        ASSERT_GE(framesUntil([&] { return lesson->getChildByTag(kCutInTag) == nullptr; }), 0);
        const int toDrag = framesUntil([&] { return arrowOf(lesson) != nullptr; });
        ASSERT_GE(toDrag, 0);
        EXPECT_GE(toDrag, 30);
        EXPECT_EQ(lesson->tutorialStep, static_cast<int>(s + 6));
        unsigned n = s + 6;
        for (const Drag& d : c.after) {
            SCOPED_TRACE("step " + std::to_string(n));
            ASSERT_TRUE(reachStep(lesson, static_cast<int>(n)));
            ASSERT_NE(arrowOf(lesson), nullptr);
            run(20);
            shootStep(c, n);
            drag(lesson, d.from, d.mapDelta);
            ++n;
        }
        ASSERT_TRUE(lesson->isCleared);

        // Only the clear popup's next-stage button answers; it sends the lesson to the server.
        ClearLayer* popup = popupOn<ClearLayer>(lesson);
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(waitShown(popup));
        ASSERT_NE(button(popup, ClearLayerMenuTagNextStage), nullptr);
        EXPECT_TRUE(button(popup, ClearLayerMenuTagNextStage)->isEnabled());
        for (ClearLayerMenuTag tag : {ClearLayerMenuTagRetry, ClearLayerMenuTagMap})
            if (MenuItem* other = button(popup, tag)) {
                EXPECT_FALSE(other->isEnabled()) << tag;
            }
        shoot(std::string(c.name) + "-clear");
        tapButton(popup, ClearLayerMenuTagNextStage);
        ASSERT_TRUE(pump([] { return runningLayer<StandInMap>() != nullptr; }));
        devserver::json::Doc record;
        ASSERT_TRUE(serverRecord(record));
        EXPECT_EQ(devserver::json::integer(record, "tutorial_idx").value_or(-1), c.lesson);
        const devserver::json::Value* items = devserver::json::member(record, "item_data");
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(devserver::json::integer(*items, c.item).value_or(-1), 4);
    }
};

TEST_F(ItemLessons, LessonThreeGivesTheCatFoodAndPlaysToItsClear) { playToClear(kCatFood, R"(,"item_data":{"catfood":0})"); }

TEST_F(ItemLessons, LessonFourGivesTheBallAndPlaysToItsClear) { playToClear(kBall, ""); }

// Whatever was owned, the hand-over leaves five: a count above 0 becomes 5 (12 too).
TEST_F(ItemLessons, TheHandOverLeavesFiveOwned)
{
    const struct {
        const char* name;
        const char* members;
    } rows[] = {{"none", ""},
                {"0", R"(,"item_data":{"catfood":0})"},
                {"3", R"(,"item_data":{"catfood":3,"heater":2})"},
                {"12", R"(,"item_data":{"catfood":12})"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TutorialAbstract* lesson = enter(kCatFood, row.members);
        ASSERT_NE(lesson, nullptr);
        ASSERT_NO_FATAL_FAILURE(playToHandOver(kCatFood, lesson, false));
        EXPECT_EQ(ownedCount("catfood"), 5);
        EXPECT_EQ(badgeText(lesson, kCatFood.buttonTag), "5");
        EXPECT_EQ(savedCount("catfood"), 5);
    }
}

}  // namespace
