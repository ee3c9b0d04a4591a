// The claw machine's floor: the camera, the projected segment edges, the objects' places and
// scales on them, the segment lookups, the cat grid and the depth movement. The expected values
// were worked out apart from the code, from the formulas with their float and double rules.

#include <cmath>
#include <set>

#include "CatcherTest.h"

namespace {

class ClawFloorTest : public CatcherTest {
protected:
    CatCatcherScene* game = nullptr;
    void SetUp() override
    {
        CatcherTest::SetUp();
        installPlayer(45, 0, {"mike"});
        game = buildUnparented();
    }
    Segment* segmentAt(unsigned i) { return static_cast<Segment*>(segments->objectAtIndex(i)); }

    // A plain object standing on segment i at the depth ratio, laid out for one frame with its
    // anchor at its bottom, so its position is the projected floor point.
    Enemy* layOut(unsigned i, float ratio)
    {
        Enemy* e = new Enemy();
        e->initWithFile("cat_cathcher_shadow.png");
        e->autorelease();
        e->depthRatio = ratio;
        game->addEnemy(segmentAt(i), e);
        e->setAnchorPoint(engine::Point(0.5f, 0));
        float zero = 0, full = 255;
        unsigned n = i, count = drawDistance;
        game->updateObstacle(&n, &count, e, segmentAt(i), segmentAt(i), segmentAt(i), &zero, &zero, &zero, &full, 0);
        return e;
    }
};

}  // namespace

TEST_F(ClawFloorTest, CameraDepthHalvesTheFieldOfViewAsAWholeNumber)
{
    EXPECT_NEAR(cameraDepthForFieldOfView(176), 0.0349208f, 1e-7);
    EXPECT_FLOAT_EQ(cameraDepthForFieldOfView(177), cameraDepthForFieldOfView(176));
    EXPECT_NEAR(cameraDepth, 0.034920767f, 1e-9);
    EXPECT_FLOAT_EQ(float(roadWidth) * spriteScale, 145.25f);
}

TEST_F(ClawFloorTest, SegmentEdgesProjectOntoTheFlippedFloor)
{
    ASSERT_EQ(segments->count(), 21u);
    struct Edge {
        unsigned segment;
        bool far;
        float flippedY;
        float halfWidth;
    };
    for (const Edge& e : {Edge{10, false, 304.14f, 39}, Edge{20, true, 529.83f, 19}, Edge{1, false, -3573.59f, 391}}) {
        SCOPED_TRACE(e.segment);
        const SegmentPoint& p = e.far ? segmentAt(e.segment)->p2 : segmentAt(e.segment)->p1;
        EXPECT_NEAR(1400 - p.screen.y, e.flippedY, 0.01);
        EXPECT_EQ(p.screen.w, e.halfWidth);
    }
    // The segment at the camera divides by zero, on purpose; nothing stands on it.
    EXPECT_TRUE(std::isinf(segmentAt(0)->p1.scale));
}

TEST_F(ClawFloorTest, ObjectsAQuarterIntoTheirSegmentStandAndScaleByDepth)
{
    const float y[] = {268.24f, 313.93f, 351.47f, 382.86f, 409.49f, 432.37f, 452.25f, 469.67f, 485.07f, 498.78f, 511.07f};
    const float w[] = {0.8792f, 0.7931f, 0.7224f, 0.6633f, 0.6131f, 0.5700f, 0.5326f, 0.4998f, 0.4708f, 0.4449f, 0.4218f};
    for (unsigned i = 9; i <= 19; ++i) {
        SCOPED_TRACE(i);
        Enemy* e = layOut(i, 0.25f);
        EXPECT_NEAR(e->getPositionY(), y[i - 9], 0.01);
        EXPECT_NEAR(e->getScaleX(), w[i - 9], 0.0001);
        EXPECT_EQ(e->getParent(), game->floorLayer);
        EXPECT_FLOAT_EQ(e->getVertexZ(), -2.f * float(i));
    }
    // Too near the camera: hidden, not attached.
    Enemy* nearOne = layOut(3, 0.25f);
    EXPECT_NEAR(nearOne->getScaleX(), 2.5361f, 0.0001);
    EXPECT_FALSE(nearOne->isVisible());
    EXPECT_EQ(nearOne->getParent(), nullptr);
    Enemy* shown = layOut(4, 0.25f);
    EXPECT_NEAR(shown->getScaleX(), 1.9275f, 0.0001);
    EXPECT_TRUE(shown->isVisible());
    // The fade never shows on the floor: its largest value stays under the threshold.
    EXPECT_NEAR(segmentAt(1)->p1.scale * 1500, 0.2619f, 0.0001);
    EXPECT_LT(segmentAt(1)->p1.scale * 1500, 0.125f + (2.5f - 0.125f) * 0.5f);
    EXPECT_EQ(shown->getOpacity(), 255);
}

TEST_F(ClawFloorTest, TheClawAndItsShadowStartOnTheHomeSegment)
{
    ASSERT_TRUE(game->arm);
    EXPECT_EQ(game->armSegmentIndex, 8u);
    EXPECT_EQ(game->arm->segment, segmentAt(8));
    EXPECT_NEAR(game->arm->getScaleX(), 1.0144f * 1.25f, 0.0001 * 1.25);
    EXPECT_FLOAT_EQ(game->arm->getVertexZ(), -16);
    EXPECT_FLOAT_EQ(game->shadow->getVertexZ(), -1000);
    EXPECT_FLOAT_EQ(game->arm->floorPosition.x, -225);
    EXPECT_FLOAT_EQ(game->arm->floorPosition.y, 2 * 240 - 40 - 50);
    EXPECT_FLOAT_EQ(game->shadow->floorPosition.y, 0);
    // The shadow stands at the claw's home point on the floor.
    EXPECT_NEAR(game->shadow->getPositionY() - 40 * game->shadow->getScaleY() * 0.5f, 196.43, 0.01);
}

TEST_F(ClawFloorTest, SegmentsAreFoundByWholeDepth)
{
    struct Case {
        double depth;
        int index;  // -1: none
    };
    for (const Case& c : {Case{4199, 20}, Case{4200, -1}, Case{199, 0}, Case{-50, 0}, Case{200, 1}}) {
        SCOPED_TRACE(c.depth);
        Segment* s = game->findSegment(unsigned(truncNonNegative(c.depth)));
        if (c.index < 0)
            EXPECT_EQ(s, nullptr);
        else
            EXPECT_EQ(s, segmentAt(unsigned(c.index)));
    }
}

TEST_F(ClawFloorTest, NewSegmentsStartWhereTheLastOneEnds)
{
    engine::Array* list = engine::Array::create();
    Segment* first = game->createSegment(list, 0, 12);
    EXPECT_EQ(first->index, 0);
    EXPECT_FLOAT_EQ(first->p1.world.y, 0);
    list->addObject(first);
    first->release();
    Segment* second = game->createSegment(list, 0, 0);
    EXPECT_EQ(second->index, 1);
    EXPECT_FLOAT_EQ(second->p1.world.y, 12);
    EXPECT_FLOAT_EQ(second->p1.world.z, 200);
    EXPECT_FLOAT_EQ(second->p2.world.z, 400);
    second->release();
    EXPECT_FLOAT_EQ(game->lastY(list), 12);
    EXPECT_FLOAT_EQ(game->lastY(nullptr), 0);
}

TEST_F(ClawFloorTest, TheCatGridHasTwentySevenCellsInAlternatingRows)
{
    // The cats took their cells; the rows' counts remain.
    int cells = 0;
    for (int row = 10; row <= 20; ++row) {
        const int n = intReading(rowCellCounts->objectForKey(row));
        EXPECT_EQ(n, row % 2 == 0 ? 2 : 3) << row;
        cells += n;
    }
    EXPECT_EQ(cells, 27);
    EXPECT_EQ(freeCells->count(), 27u - 19u);
    // Every cat once, each on a cell of its row's lateral offsets.
    std::set<std::string> ids;
    for (unsigned i = 9; i <= 19; ++i) {
        engine::Array* enemies = segmentAt(i)->getEnemies();
        if (!enemies) continue;
        for (engine::Object* o : *enemies) {
            auto* cat = static_cast<Enemy*>(o);
            ids.insert(static_cast<engine::String*>(cat->getUserObject())->str());
            const float x = cat->floorPosition.x;
            const unsigned row = i + 1;
            if (row == 10)
                EXPECT_TRUE(x == 0 || x == -200) << x;
            else if (row % 2 == 0)
                EXPECT_TRUE(x == 0 || x == 200) << x;
            else
                EXPECT_TRUE(x == -225 || x == -100 || x == 100) << x;
            EXPECT_FLOAT_EQ(cat->depthRatio, 0.25f);
            // Every cat as tall as the reference picture before the floor's scale.
            EXPECT_NEAR(cat->scaleFactorY * cat->getTextureRect().size.height, 240, 0.01);
        }
    }
    EXPECT_EQ(ids.size(), 19u);
}

TEST_F(ClawFloorTest, AnOlderAppVersionPlacesTheFirstNineCats)
{
    unparented.reset();
    java().setAppVersion("1.4");
    appVersion.clear();
    gametables::resetForTests();
    game = buildUnparented();
    EXPECT_EQ(freeCells->count(), 27u - 9u);
}

TEST_F(ClawFloorTest, EnemiesMoveThroughTheSegmentsByTheirDepthSpeed)
{
    struct Case {
        float z, speed, after;
        unsigned segment;
    };
    for (const Case& c : {Case{4150, 300, 4150, 20}, Case{50, -300, -100, 0}, Case{1850, 300, 2000, 10}}) {
        SCOPED_TRACE(c.z);
        Enemy* e = new Enemy();
        e->autorelease();
        Segment* from = game->findSegment(unsigned(truncNonNegative(c.z)));
        game->addEnemy(from, e);
        e->z = c.z;
        e->zSpeed = c.speed;
        game->enemiesArray->addObject(e);
        game->updateEnemies(0.5f, game->baseSegment, 0.3f);
        EXPECT_FLOAT_EQ(e->z, c.after);
        EXPECT_EQ(e->segment, segmentAt(c.segment));
        game->enemiesArray->removeObject(e);
    }
}

TEST_F(ClawFloorTest, AnEnemyTakesItsDepthOnceWhenItsSegmentIsFirstProjected)
{
    Enemy* e = new Enemy();
    e->autorelease();
    game->addEnemy(segmentAt(9), e);
    e->depthRatio = 0.25f;
    engine::Array* entered = engine::Array::create();
    e->enterToEnemiesAry(entered, segmentAt(9));
    EXPECT_FLOAT_EQ(e->z, 1850);
    e->z = 1900;
    e->enterToEnemiesAry(entered, segmentAt(9));
    EXPECT_FLOAT_EQ(e->z, 1900);
    EXPECT_EQ(entered->count(), 1u);
    EXPECT_FLOAT_EQ(e->depthOffset, 0);
}
