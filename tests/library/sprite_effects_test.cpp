// Sprites with a behaviour of their own: loaded in the background, trailed by phantoms,
// shattered into flying triangles.

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/Random.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"
#include "library/effects/CCSpriteAsync.h"
#include "library/effects/CCSpritePhantomMove.h"
#include "library/effects/ShatteredSprite.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/SceneTest.h"
#include "support/Textures.h"

using namespace engine;
using namespace tavishe;
using namespace testsupport;

namespace {

// Base of the fixtures below. It seeds the engine's generator before each test, so that random
// cuts and speeds repeat from run to run, and empties the static picture cache afterwards, since
// that cache belongs to the class and would outlive the scene.
class SpriteEffectsTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        engine::random::srand(7);
    }
    void TearDown() override
    {
        // Both calls reset static state that ScalesAndCachesThePicture turns on. Without them a
        // later test could be handed a picture cached by an earlier one.
        ShatteredSprite::setCacheEnable(false);
        ShatteredSprite::purseTextureCache();
        SceneTest::TearDown();
    }
    // Builds a one-colour RGBA picture, four bytes a pixel, and writes it as a PNG: 6 by 4 gives
    // 24 pixels and 96 bytes. A failed write is recorded as a test failure, but the path is
    // returned either way.
    static std::string writePicture(const std::string& name, int w, int h, const Color4B& c)
    {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        const std::string path = engine::testing::Harness::scratchFolder() + name;
        EXPECT_TRUE(Image::writePNGFile(path, pixels.data(), w, h, 4));
        return path;
    }
};

// ---- background-loaded sprite --------------------------------------------------------------

class Receiver : public Object {
public:
    // Each call adds an entry, so the length of the list tells how often the callback ran and the
    // entries tell for which sprite.
    void loaded(CCSpriteAsync* sprite) { calls.push_back(sprite); }
    std::vector<CCSpriteAsync*> calls;
};

// Drives background loading by hand. Deferred mode leaves a load in the cache's pending list until
// finishLoads completes it, so a test can look at the sprite before and after without depending on
// thread timing.
class SpriteAsyncTest : public SpriteEffectsTest {
protected:
    void SetUp() override
    {
        SpriteEffectsTest::SetUp();
        TextureCache::getInstance()->setDeferredMode(true);
        receiver = new Receiver();
    }
    void TearDown() override
    {
        receiver->release();
        SpriteEffectsTest::TearDown();
    }
    // Starts a load with the receiver as target. The sprite comes from new with one reference,
    // which adoptRef hands to kept; the returned pointer is borrowed from there.
    CCSpriteAsync* start(const std::string& path)
    {
        auto* sprite = new CCSpriteAsync();
        EXPECT_TRUE(sprite->initWithFile(path, receiver, selSpriteAsync(&Receiver::loaded)));
        kept.push_back(adoptRef(sprite));  // the frames below drain the pool
        return sprite;
    }
    // Completes the pending loads from the front until the list is empty, then runs one frame. It
    // relies on a completion taking its entry out of the list, for a failed load too, or the loop
    // would not end.
    static void finishLoads()
    {
        TextureCache* cache = TextureCache::getInstance();
        while (!cache->pendingAsyncLoads().empty()) cache->completeAsyncLoad(0);
        step();
    }
    Receiver* receiver = nullptr;
    std::vector<Ref<CCSpriteAsync>> kept;
};

TEST_F(SpriteAsyncTest, ShowsThePictureWholeAndCallsBackOnce)
{
    const std::string path = writePicture("async.png", 6, 4, kRed);
    CCSpriteAsync* sprite = start(path);
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getSelectorTarget(), receiver);
    EXPECT_EQ(receiver->retainCount(), 2u) << "held while the load is pending";
    finishLoads();
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTextureRect(), Rect(0, 0, 6, 4));
    EXPECT_EQ(sprite->getContentSize(), Size(6, 4));
    EXPECT_EQ(receiver->calls, (std::vector<CCSpriteAsync*>{sprite}));
    EXPECT_EQ(sprite->getSelectorTarget(), nullptr);
    // Back to the fixture's own reference: after its one call the sprite drops the target, so a
    // finished sprite cannot keep the receiver alive.
    EXPECT_EQ(receiver->retainCount(), 1u);
}

// The picture is already cached and on the sprite, cut to 3 by 3. Loading the same path yields the
// same texture, so the cut must survive instead of growing to the full 8 by 8, and the callback
// still comes once.
TEST_F(SpriteAsyncTest, TheTextureItAlreadyHasKeepsItsRectangle)
{
    const std::string path = writePicture("same.png", 8, 8, kGreen);
    Texture* texture = TextureCache::getInstance()->addImage(path);
    ASSERT_NE(texture, nullptr);
    auto* sprite = new CCSpriteAsync();
    kept.push_back(adoptRef(sprite));
    sprite->initWithTexture(texture, Rect(2, 2, 3, 3));
    sprite->setSelectorTarget(receiver);
    sprite->setSelector(selSpriteAsync(&Receiver::loaded));
    sprite->load(path);
    finishLoads();
    EXPECT_EQ(sprite->getTextureRect(), Rect(2, 2, 3, 3));
    EXPECT_EQ(receiver->calls.size(), 1u);
}

// A failed load must also give back the reference it took on the target. The count is 2 while the
// load is pending and has to return to 1 although the callback is skipped.
TEST_F(SpriteAsyncTest, NoPictureNoCallbackButTheTargetIsLetGo)
{
    CCSpriteAsync* sprite = start(engine::testing::Harness::scratchFolder() + "missing.png");
    finishLoads();
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_TRUE(receiver->calls.empty());
    EXPECT_EQ(sprite->getSelectorTarget(), nullptr);
    EXPECT_EQ(receiver->retainCount(), 1u);
}

// ---- phantom trail ---------------------------------------------------------------------------

class PhantomTest : public SpriteEffectsTest {
protected:
    void SetUp() override
    {
        SpriteEffectsTest::SetUp();
        mainSprite = Sprite::createWithTexture(solidTexture(10, 10, kRed));
        mainSprite->setPosition(Point(10, 300));
        // From here the scene owns the sprite and mainSprite is a borrowed pointer, so a test that
        // takes it out of its parent has to hold it meanwhile.
        scene->addChild(mainSprite);
    }
    // 100 points to the right, then one frame.
    void moveAndStep()
    {
        // With a phantom distance of 12, one call leaves 100 - 12 = 88 points unspent, the figure
        // behind the moved distances expected below.
        mainSprite->setPosition(mainSprite->getPosition() + Point(100, 0));
        step();
    }
    Sprite* mainSprite = nullptr;
};

TEST_F(PhantomTest, DistanceIsAnEightiethOfTheLongerSide)
{
    CCSpritePhantomMove* trail = CCSpritePhantomMove::create(mainSprite);
    ASSERT_NE(trail, nullptr);
    // The default spacing comes to 14.2 points. The tests below set 12 instead, to keep their sums
    // whole.
    EXPECT_FLOAT_EQ(trail->getPhantomDistance(), 1136 / 80.f);
    EXPECT_FLOAT_EQ(trail->getDuration(), 0.5f);
    EXPECT_TRUE(trail->getEnable());
    EXPECT_EQ(trail->getRender()->getParent(), trail);
    EXPECT_EQ(CCSpritePhantomMove::create(nullptr), nullptr);
}

// Ten moves of 100 points would pay for far more than ten phantoms at 12 points each, but an
// update makes one at most. Lifetimes are then counted in frames of 1/60 s, so 0.5 s is 30 frames.
TEST_F(PhantomTest, OnePhantomAFrameThatFadesOutInHalfASecond)
{
    CCSpritePhantomMove* trail = CCSpritePhantomMove::create(mainSprite);
    trail->setPhantomDistance(12);
    scene->addChild(trail);
    moveAndStep();
    ASSERT_EQ(trail->getPhantomCount(), 1u);
    auto* first = static_cast<Sprite*>(trail->getRender()->getChildren()->objectAtIndex(0));
    EXPECT_EQ(first->getPosition(), Point(110, 300)) << "where the sprite was, in the batch's space";
    EXPECT_EQ(first->getTexture(), mainSprite->getTexture());
    // Starts at 1 because the first move is already made; the loop brings the total to ten frames
    // and ten phantoms.
    for (int i = 1; i < 10; ++i) moveAndStep();
    EXPECT_EQ(trail->getPhantomCount(), 10u) << "at most one an update";
    EXPECT_FLOAT_EQ(trail->getMovedDistance(), 10 * 88.f) << "the surplus keeps growing";
    EXPECT_LT(first->getOpacity(), 255);

    // Switched off: no new phantoms (the surplus would go on making them), and the old ones
    // fade out 0.5 s after they came.
    // The update that makes a phantom gives it its first step: the one of frame 1 is gone
    // after frame 30, the one of frame 10 after frame 39.
    trail->setEnable(false);
    // Ten frames have passed, so 19 more reach frame 29, the last on which all ten phantoms live.
    // The single step after that is frame 30, and nine more reach frame 39.
    run(19);
    EXPECT_EQ(trail->getPhantomCount(), 10u);
    // The trail's count and the batch's children must fall together; a spent phantom left in the
    // batch would pile up there.
    EXPECT_EQ(trail->getRender()->getChildrenCount(), 10u);
    step();
    EXPECT_EQ(trail->getPhantomCount(), 9u);
    run(9);
    EXPECT_EQ(trail->getPhantomCount(), 0u);
    EXPECT_EQ(trail->getRender()->getChildrenCount(), 0u);
}

TEST_F(PhantomTest, SpentPhantomsAndActionsAreReused)
{
    CCSpritePhantomMove* trail = CCSpritePhantomMove::create(mainSprite);
    trail->setPhantomDistance(12);
    trail->setDuration(0.1f);
    scene->addChild(trail);
    moveAndStep();
    Object* first = trail->getRender()->getChildren()->objectAtIndex(0);
    trail->setEnable(false);
    // A fade of 0.1 s takes 6 frames, so ten are enough for the phantom to leave the batch.
    run(10);
    EXPECT_EQ(trail->getPhantomCount(), 0u);
    trail->setEnable(true);
    // This move of 100 points exceeds the 12 needed whatever surplus is left, so the phantom
    // appears on this very frame.
    moveAndStep();
    EXPECT_EQ(trail->getRender()->getChildren()->objectAtIndex(0), first) << "from the pool";
}

// Five moves of 100 points, less 12 each, leave 440, just as they would with the trail on.
// Distance covered while it is off is therefore not saved up in full for the moment it is switched
// on.
TEST_F(PhantomTest, SwitchedOffItStillConsumesTheDistance)
{
    CCSpritePhantomMove* trail = CCSpritePhantomMove::create(mainSprite);
    trail->setPhantomDistance(12);
    trail->setEnable(false);
    scene->addChild(trail);
    for (int i = 0; i < 5; ++i) moveAndStep();
    EXPECT_EQ(trail->getPhantomCount(), 0u);
    EXPECT_FLOAT_EQ(trail->getMovedDistance(), 5 * 88.f);
}

TEST_F(PhantomTest, TheWorldFormSkipsItsFirstUpdate)
{
    Node* mover = Node::create();
    scene->addChild(mover);
    // The parent may hold the last reference, so the test takes one across the change of parent
    // and gives it back once mover owns the sprite.
    mainSprite->retain();
    mainSprite->removeFromParent();
    mover->addChild(mainSprite);
    mainSprite->release();
    CCSpritePhantomWorldMove* trail = CCSpritePhantomWorldMove::create(mainSprite);
    trail->setPhantomDistance(12);
    scene->addChild(trail);
    mover->setPosition(Point(500, 0));  // the world position changes, the own one does not
    step();
    EXPECT_EQ(trail->getPhantomCount(), 0u) << "the first update only takes the position";
    // Going from 500 to 400 is 100 points in the world, well over 12, and now there is an earlier
    // position to measure from.
    mover->setPosition(Point(400, 0));
    step();
    EXPECT_EQ(trail->getPhantomCount(), 1u);
}

// ---- shattered sprite ------------------------------------------------------------------------

class ShatterTest : public SpriteEffectsTest {
protected:
    Sprite* picture(int w = 32, int h = 32) { return Sprite::createWithTexture(solidTexture(w, h, kRed)); }
    // Half the absolute cross product of two edges. The corners may run either way round, hence
    // fabs. For (0, 0), (16, 0), (0, 16) it is 16 * 16 / 2 = 128.
    static float area(const _TriangleVertices& t)
    {
        return std::fabs((t.pt2.x - t.pt1.x) * (t.pt3.y - t.pt1.y) - (t.pt3.x - t.pt1.x) * (t.pt2.y - t.pt1.y)) / 2;
    }
    static float totalArea(ShatteredSprite* s)
    {
        float sum = 0;
        for (int i = 0; i < s->getNumberOfPieces(); ++i) sum += area(s->getVertices(i));
        return sum;
    }
};

// Three by two cells, cut into two triangles each, give 12 pieces. Inner corners may be moved at
// random, so the test checks their outer bounds and that each piece's texture coordinates match
// its place in the picture.
TEST_F(ShatterTest, PiecesCoverThePicture)
{
    ShatteredSprite* s = ShatteredSprite::createWithSprite(picture(), 3, 2, 4, 0.1f, false, 1, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getNumberOfPieces(), 12);
    // Start values beyond any corner, so that the first one compared replaces them.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (int i = 0; i < s->getNumberOfPieces(); ++i) {
        const _TriangleVertices& v = s->getVertices(i);
        for (const Point& p : {v.pt1, v.pt2, v.pt3}) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        const _TriangleVertices& t = s->getTexCoords(i);
        EXPECT_FLOAT_EQ(t.pt2.x, v.pt2.x / 32);
        EXPECT_FLOAT_EQ(t.pt3.y, v.pt3.y / 32);
        EXPECT_EQ(s->getShadowVertices(i).pt1, v.pt1 + Point(5, -5));
    }
    EXPECT_EQ(Rect(minX, minY, maxX - minX, maxY - minY), Rect(0, 0, 32, 32));
    EXPECT_EQ(s->getContentSize(), Size(32, 32));
}

// Eight by eight cells of two triangles make 128 pieces, which fills the arrays. A further split
// would need a place for the second half, so it must leave everything as it is.
TEST_F(ShatterTest, EightByEightFillsAllPiecesAndSubShatterThenDoesNothing)
{
    ShatteredSprite* s = ShatteredSprite::createWithSprite(picture(), 8, 8, 4, 0.1f, false, 1, 1);
    EXPECT_EQ(s->getNumberOfPieces(), 128);
    s->subShatter();
    EXPECT_EQ(s->getNumberOfPieces(), 128);
}

// Twelve by twenty cells would ask for 480 pieces, and a zero or negative count for none; both are
// brought into range instead of writing past the arrays or leaving an empty sprite.
TEST_F(ShatterTest, TheGridIsHeldToTheArrays)
{
    ShatteredSprite* s = ShatteredSprite::createWithSprite(picture(), 12, 20, 4, 0.1f, false, 1, 1);
    EXPECT_EQ(s->getNumberOfPieces(), 128);
    ShatteredSprite* none = ShatteredSprite::createWithSprite(picture(), 0, -3, 4, 0.1f, false, 1, 1);
    EXPECT_EQ(none->getNumberOfPieces(), 2) << "one cell at least";
}

// The middle of the picture is (16, 16), so a piece right of it must have a positive x speed and a
// piece below it a negative y speed.
TEST_F(ShatterTest, RadialPiecesFlyAwayFromTheMiddle)
{
    ShatteredSprite* s = ShatteredSprite::createWithSprite(picture(), 4, 4, 6, 0.1f, true, 1, 1);
    int right = 0;
    for (int i = 0; i < s->getNumberOfPieces(); ++i) {
        const Point c = s->getCenter(i);
        if (c.x > 16) {
            EXPECT_GT(s->getVelocity(i).x, 0) << "piece " << i;
            // Counted so that the test cannot pass merely because no piece lay on the right and
            // nothing was compared.
            ++right;
        }
        if (c.y < 16) {
            EXPECT_LT(s->getVelocity(i).y, 0) << "piece " << i;
        }
    }
    EXPECT_GT(right, 0);
}

// Starts with 2 * 2 * 2 = 8 pieces, and each split adds one, so twenty splits give 28. Cutting at
// an edge's midpoint halves a triangle, which is why the total area stays put apart from rounding.
TEST_F(ShatterTest, SubShatterSplitsOnePieceInTwoInPlace)
{
    ShatteredSprite* s = ShatteredSprite::createWithSprite(picture(), 2, 2, 4, 0.1f, false, 1, 1);
    s->shadowedPieces();
    ASSERT_NE(s->getShadowTexture(), nullptr);
    EXPECT_EQ(s->getShadowTexture()->getPixelsWide(), 64);
    const float before = totalArea(s);
    for (int n = 0; n < 20; ++n) s->subShatter();
    EXPECT_EQ(s->getNumberOfPieces(), 28);
    EXPECT_NEAR(totalArea(s), before, 0.05f) << "split along an edge's midpoint";
    // The shadow triangles have to be split along with the pieces, or they would lose their offset
    // of (5, -5).
    for (int i = 0; i < s->getNumberOfPieces(); ++i)
        EXPECT_EQ(s->getShadowVertices(i).pt3, s->getVertices(i).pt3 + Point(5, -5));
}

TEST_F(ShatterTest, UpdatesMoveTurnAndPullThePieces)
{
    ShatteredSprite* s = ShatteredSprite::createWithSprite(picture(), 2, 2, 4, 0.2f, false, 1, 1);
    s->setcc_gravity(Point(0, -1));
    const Point c0 = s->getCenter(0), v0 = s->getVelocity(0);
    const float a0 = area(s->getVertices(0));
    // A zero time step still moves the pieces: speeds count per update, not per second. The centre
    // moves by the old speed and gravity is added for the next update, so only the speed shows the
    // -1 here.
    s->update(0);
    EXPECT_NEAR(s->getCenter(0).x, c0.x + v0.x, 1e-4f);
    EXPECT_NEAR(s->getCenter(0).y, c0.y + v0.y, 1e-4f);
    EXPECT_NEAR(s->getVelocity(0).y, v0.y - 1, 1e-4f);
    EXPECT_NEAR(area(s->getVertices(0)), a0, 1e-2f) << "turning keeps the shape";
}

TEST_F(ShatterTest, ASlowExplosionWithoutAChanceNeverStarts)
{
    auto* s = createAutoreleased<ShatteredSprite>(&ShatteredSprite::init);
    // The flag has to be set before shattering, because the speeds are handed out then.
    // createWithSprite shatters before it returns, so the sprite is made empty here and shattered
    // by hand.
    s->setSlowExplosion(true);
    s->shatterSprite(picture(), 2, 2, 4, 0.1f, false, 1, 1);
    for (int i = 0; i < s->getNumberOfPieces(); ++i) EXPECT_EQ(s->getVelocity(i), Point());
    const Point c = s->getCenter(0);
    for (int n = 0; n < 30; ++n) s->update(0);
    EXPECT_EQ(s->getCenter(0), c);
}

TEST_F(ShatterTest, DrawsThePictureWhileThePiecesRest)
{
    auto* s = createAutoreleased<ShatteredSprite>(&ShatteredSprite::init);
    s->setSlowExplosion(true);  // pieces at rest
    s->shatterSprite(picture(), 4, 4, 4, 0.1f, false, 1, 1);
    s->setPosition(Point(300, 300));
    scene->addChild(s);
    step();
    const Pixels screen = readScreen();
    // The 32 by 32 picture around (300, 300) reaches from 284 to 316 both ways. These points lie
    // near its middle and corners, where a gap between resting triangles would show, while 320 is
    // already outside.
    for (Point p : {Point(300, 300), Point(286, 286), Point(313, 313), Point(290, 310)})
        EXPECT_TRUE(rgbIs(screen, int(p.x), int(p.y), kRed));
    EXPECT_TRUE(rgbIs(screen, 320, 300, kBlack));
}

// Scales of 2 and 3 turn 10 by 10 into 20 by 30. Equal requests share one texture while the cache
// is on, and emptying the cache forces a new one.
TEST_F(ShatterTest, ScalesAndCachesThePicture)
{
    ShatteredSprite::setCacheEnable(true);
    Sprite* source = picture(10, 10);
    ShatteredSprite* a = ShatteredSprite::createWithSprite(source, 2, 2, 4, 0.1f, false, 2, 3);
    ShatteredSprite* b = ShatteredSprite::createWithSprite(source, 2, 2, 4, 0.1f, false, 2, 3);
    EXPECT_EQ(a->getContentSize(), Size(20, 30));
    EXPECT_EQ(a->getTexture(), b->getTexture());
    ShatteredSprite::purseTextureCache();
    ShatteredSprite* c = ShatteredSprite::createWithSprite(source, 2, 2, 4, 0.1f, false, 2, 3);
    EXPECT_NE(c->getTexture(), a->getTexture());
}

// Results lie in the half-open range from 10 - 2 to 10 + 2. After 2000 draws the extremes must
// also come within 0.1 of both ends, so a generator stuck near the centre would fail. A spread too
// small for one step returns the centre itself.
TEST(RandfTest, SpreadsEvenlyAroundTheCentre)
{
    engine::random::srand(3);
    EXPECT_EQ(randf(5, 0), 5);
    EXPECT_EQ(randf(5, 0.00001f), 5) << "too small for one step";
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 2000; ++i) {
        const float v = randf(10, 2);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 8);
    EXPECT_LT(hi, 12);
    EXPECT_LT(lo, 8.1f);
    EXPECT_GT(hi, 11.9f);
}

}  // namespace
