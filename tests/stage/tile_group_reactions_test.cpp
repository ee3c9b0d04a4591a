// The cat piece's reactions: the lock with its counter, the bounce, the jump off the board, the
// quiet removal, the shortening, the warp-return bookkeeping and the touches.

#include "core/Globals.h"
#include "core/boot/GameApplication.h"
#include "core/sound/SoundManager.h"
#include "engine/sound/SoundBackend.h"
#include "engine/sound/SoundEngine.h"
#include "engine/events/NotificationCenter.h"
#include "engine/textures/TextureCache.h"
#include "stage/PostCounter.h"
#include "stage/TileGroupFixture.h"

using namespace engine;

namespace {

using stagetest::PostCounter;

// Puts pieces on a small tile map, starts one reaction at a time and checks the piece both right
// after the call and once frames have run. Time moves on through step and run, so a check made
// before either of them pins what the call itself does at once. Turn ends and touches reach the
// pieces as notifications rather than as method calls, and the PostCounter objects count what a
// piece posts back. The helpers serve the shortening, which needs a piece of three tiles, and the
// jump, whose length is measured in frames.
class ReactionsTest : public stagetest::TileGroupTest {
protected:
    // The picture is 240 wide over three tiles, 80 for each, and the shortening test takes its
    // numbers from that.
    TileGroup* threeTilePiece(TMXTiledMap* map)
    {
        return makePiece(map, {Point(0, 0), Point(1, 0), Point(2, 0)}, TileGroup_MoveDirection_Horizontal,
                         TileGroup_DefaultDirection_Left, "three", Rect(0, 0, 240, 80));
    }
    // Frames until the piece node is hidden (at most five seconds).
    int framesUntilHidden(TileGroup* piece)
    {
        // A piece that never hides gives 300 instead of hanging the test. The caller's comparisons
        // then fail, since 300 * 2 is not within 2 of 300.
        int frames = 0;
        while (piece->isVisible() && frames < 300) {
            step();
            ++frames;
        }
        return frames;
    }
};

TEST_F(ReactionsTest, LockCountsTurnsThenTheNumberJumpsOff)
{
    // The counter's pictures are written before the lock because the checks below look them up in
    // the texture cache by these paths. There is one for 2 turns and one for 1, and none for 0.
    for (const char* name : {"turn_count_number1_yoko.png", "turn_count_number2_yoko.png"})
        ASSERT_TRUE(testsupport::writeSolidPNG(dir.file(name), 48, 48, Color4B(250, 250, 250, 255)));
    TMXTiledMap* map = makeMap(3, 1, "1,2,0");
    ASSERT_TRUE(map);
    TileGroup* piece = makePiece(map, {Point(0, 0), Point(1, 0)}, TileGroup_MoveDirection_Horizontal,
                                 TileGroup_DefaultDirection_Left);
    auto unlocked = adoptRef(new PostCounter(notificationName_catUnLocked, piece));
    step();
    // Zero turns is no lock at all, so the piece stays free.
    piece->lock(0);
    EXPECT_FALSE(piece->isLocked());

    piece->lock(2);
    EXPECT_TRUE(piece->isLocked());
    const Point before = piece->getPosition();
    // A locked piece refuses a drag: asked to go 40 to the right, it stays exactly where it was.
    piece->moveByDrag(before + Point(40, 0));
    EXPECT_EQ(piece->getPosition(), before);
    step();
    // The counter is found as the piece's last child, so a child added after it would break this
    // lookup.
    auto* counter = dynamic_cast<Sprite*>(piece->getChildren()->lastObject());
    ASSERT_TRUE(counter);
    auto* cache = TextureCache::getInstance();
    EXPECT_EQ(counter->getTexture(), cache->textureForKey(dir.file("turn_count_number2_yoko.png")));
    EXPECT_EQ(piece->getDisplaySprite()->getColor(), Color3B(166, 166, 166));
    EXPECT_TRUE(counter->isVisible());

    // Traced from lock(2): the first turn end swaps picture 2 for picture 1 with the piece still
    // locked, the second frees it and restores its full colour. The number keeps picture 1 as it
    // leaves.
    NotificationCenter::getInstance()->postNotification(notificationName_aTurnEnd);
    step();
    EXPECT_EQ(counter->getTexture(), cache->textureForKey(dir.file("turn_count_number1_yoko.png")));
    NotificationCenter::getInstance()->postNotification(notificationName_aTurnEnd);
    step();
    EXPECT_FALSE(piece->isLocked());
    EXPECT_EQ(piece->getDisplaySprite()->getColor(), Color3B(255, 255, 255));
    EXPECT_EQ(counter->getTexture(), cache->textureForKey(dir.file("turn_count_number1_yoko.png")));
    EXPECT_EQ(unlocked->count, 1);
    run(120);
    EXPECT_FALSE(counter->isVisible());  // jumped off
    // A turn end after the unlocking must not count on below zero or announce the unlocking again,
    // so the count stays at 1.
    NotificationCenter::getInstance()->postNotification(notificationName_aTurnEnd);
    run(2);
    EXPECT_EQ(unlocked->count, 1);
}

TEST_F(ReactionsTest, BouncesEndWhereTheFirstBegan)
{
    TMXTiledMap* map = makeMap(3, 2, "1,2,0,1,0,0");
    ASSERT_TRUE(map);
    TileGroup* across = makePiece(map, {Point(0, 0), Point(1, 0)}, TileGroup_MoveDirection_Horizontal,
                                  TileGroup_DefaultDirection_Left);
    TileGroup* upright = makePiece(map, {Point(0, 1)}, TileGroup_MoveDirection_Vertical, TileGroup_DefaultDirection_Up);
    const Point start = across->getPosition();
    across->bounce();
    // The bounce shifts the piece 10 along its own direction within the call, before a frame has
    // run: in x for a horizontal piece, in y for a vertical one.
    EXPECT_EQ(across->getPosition(), start + Point(10, 0));
    run(5);
    // Five frames in, the piece is away from its start. Were the second bounce to take that place
    // as its base, the piece would end displaced, and repeated bounces would make it drift off its
    // cells.
    across->bounce();  // during the first
    run(45);
    EXPECT_EQ(across->getPosition(), start);
    EXPECT_EQ(across->getActionByTag(1), nullptr);

    const Point base = upright->getPosition();
    upright->bounce();
    EXPECT_EQ(upright->getPosition(), base + Point(0, 10));
    step();
    // Stopping halfway puts the piece back on its base at once, with no frame needed, and takes
    // the action with tag 1 off it.
    upright->stopBounce();
    EXPECT_EQ(upright->getPosition(), base);
    EXPECT_EQ(upright->getActionByTag(1), nullptr);
}

TEST_F(ReactionsTest, JumpOffTakesTimeInverseToSpeed)
{
    TMXTiledMap* map = makeMap(3, 1, "1,2,0");
    ASSERT_TRUE(map);
    int frames[3] = {};
    // Speed 2 should halve the time, and speed 0 should take as long as speed 1 rather than divide
    // by zero or never end.
    const float speeds[3] = {1, 2, 0};
    for (int i = 0; i < 3; ++i) {
        TileGroup* piece = makePiece(map, {Point(0, 0), Point(1, 0)}, TileGroup_MoveDirection_Horizontal,
                                     TileGroup_DefaultDirection_Left);
        piece->jumpAndRemove(speeds[i]);
        EXPECT_TRUE(piece->getIsDisable());
        frames[i] = framesUntilHidden(piece);
        piece->removeFromParent();
    }
    // The lower bound keeps the ratios honest, as three pieces hidden at once would give 0, 0, 0
    // and pass both. The slack of 2 covers whole frames: 41 frames at speed 1 may become 21 at
    // speed 2, and doubled that is 42.
    EXPECT_GT(frames[0], 10);
    EXPECT_NEAR(frames[1] * 2, frames[0], 2);
    EXPECT_NEAR(frames[2], frames[0], 1);

    // Out of play already: nothing runs.
    TileGroup* goal = makePiece(map, {Point(0, 0), Point(1, 0)}, TileGroup_MoveDirection_Horizontal,
                                TileGroup_DefaultDirection_Left);
    goal->setIsGoal(true);
    goal->jumpAndRemove(1);
    EXPECT_FALSE(goal->getIsDisable());
    run(60);
    EXPECT_TRUE(goal->isVisible());

    TileGroup* quiet = makePiece(map, {Point(0, 0), Point(1, 0)}, TileGroup_MoveDirection_Horizontal,
                                 TileGroup_DefaultDirection_Left);
    // The quiet removal needs no frames: the piece is out of play and its picture hidden as soon
    // as the call returns.
    quiet->remove();
    EXPECT_TRUE(quiet->getIsDisable());
    EXPECT_FALSE(quiet->getDisplaySprite()->isVisible());
}

TEST_F(ReactionsTest, ShorteningDropsTailTilesOnce)
{
    TMXTiledMap* map = makeMap(3, 2, "1,2,3,1,0,0");
    ASSERT_TRUE(map);
    TileGroup* piece = threeTilePiece(map);
    auto ended = adoptRef(new PostCounter(notificationName_vezuScaleDownActionEnded, piece));
    Sprite* tail = static_cast<Sprite*>(piece->getTiles()->objectAtIndex(2));
    const float x = piece->getDisplaySprite()->getPositionX();

    // A piece must keep at least one tile, so a request for 3 or 7 of its 3 tiles is refused
    // whole, not cut down to 2.
    piece->scaleDown(3);  // as many as it has
    piece->scaleDown(7);
    EXPECT_EQ(piece->getTiles()->count(), 3u);
    piece->scaleDown(1);
    // The tile leaves the piece and its gid is cleared at once, while the picture takes some
    // frames to shrink to 2/3 and the end is posted after that.
    EXPECT_EQ(piece->getTiles()->count(), 2u);
    EXPECT_EQ(piece->gidForTile(tail), 0u);
    // A third of its 240-point width, times the anchor's 0.5.
    EXPECT_FLOAT_EQ(piece->getDisplaySprite()->getPositionX(), x - 40);
    run(20);
    EXPECT_NEAR(piece->getDisplaySprite()->getScaleX(), 2.f / 3, 1e-4);
    EXPECT_EQ(ended->count, 1);
    // Two tiles are left, so the size alone would allow dropping one more. It is refused because a
    // piece shortens once only, and no second end is posted.
    piece->scaleDown(1);
    run(20);
    EXPECT_EQ(piece->getTiles()->count(), 2u);
    EXPECT_EQ(ended->count, 1);

    TileGroup* single = makePiece(map, {Point(0, 1)}, TileGroup_MoveDirection_Horizontal, TileGroup_DefaultDirection_Left);
    // One tile asked of a one-tile piece is again all it has, so the shortening never starts.
    single->scaleDown(1);
    EXPECT_FALSE(single->getIsScaleDown());
}

TEST_F(ReactionsTest, WarpReturnIsKeptPerWarpLayer)
{
    // The map is written out here because the layers' names decide the outcome: warp1 and
    // item_warp can each hold a return piece, cats cannot.
    TMXTiledMap* map = TMXTiledMap::createWithXML(
        "<map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"80\" tileheight=\"80\">"
        "<tileset firstgid=\"1\" name=\"vezu\" tilewidth=\"80\" tileheight=\"80\"><image source=\"sheet.png\" "
        "width=\"240\" height=\"80\"/></tileset><layer name=\"warp1\" width=\"1\" height=\"1\"><data "
        "encoding=\"csv\">1</data></layer><layer name=\"item_warp\" width=\"1\" height=\"1\"><data "
        "encoding=\"csv\">1</data></layer><layer name=\"cats\" width=\"1\" height=\"1\"><data "
        "encoding=\"csv\">1</data></layer></map>",
        dir.path());
    ASSERT_TRUE(map);
    scene->addChild(map);
    TileGroup* copy = makePiece(map, {Point(0, 0)}, TileGroup_MoveDirection_Horizontal, TileGroup_DefaultDirection_Left);
    TileGroup* original = createAutoreleased<TileGroup>(&TileGroup::init);
    TMXLayer* warp1 = map->layerNamed("warp1");
    TMXLayer* itemWarp = map->layerNamed("item_warp");
    TMXLayer* cats = map->layerNamed("cats");
    EXPECT_EQ(copy->getOldTileGroupForWarpRetrun(warp1), nullptr);
    copy->setOldTileGroupForWarpReturn(warp1, original);
    copy->setOldTileGroupForWarpReturn(cats, original);
    // Storing null for item_warp must leave the entry of warp1 alone, which shows that the two are
    // kept apart.
    copy->setOldTileGroupForWarpReturn(itemWarp, nullptr);
    EXPECT_EQ(copy->getOldTileGroupForWarpRetrun(warp1), original);
    EXPECT_EQ(copy->getOldTileGroupForWarpRetrun(itemWarp), nullptr);
    EXPECT_EQ(copy->getOldTileGroupForWarpRetrun(cats), nullptr);
    EXPECT_EQ(copy->getOldTileGroupForWarpRetrun(nullptr), nullptr);
}

TEST_F(ReactionsTest, ThirdTouchInARowShowsTheAnimatedPicture)
{
    TMXTiledMap* map = makeMap(4, 1, "1,2,1,2");
    ASSERT_TRUE(map);
    TileGroup* a = makePiece(map, {Point(0, 0), Point(1, 0)}, TileGroup_MoveDirection_Horizontal,
                             TileGroup_DefaultDirection_Left);
    TileGroup* b = makePiece(map, {Point(2, 0), Point(3, 0)}, TileGroup_MoveDirection_Horizontal,
                             TileGroup_DefaultDirection_Left);
    Texture* normal = a->getDisplaySprite()->getTexture();
    auto* centre = NotificationCenter::getInstance();
    // The piece touched travels as the notification's object, and both pieces hear it. That is how
    // a touch on b ends the row of a and gives it back its normal picture.
    centre->postNotification(notificationName_onVezuTouchBegan, a);
    centre->postNotification(notificationName_onVezuTouchBegan, a);
    EXPECT_EQ(a->getDisplaySprite()->getTexture(), normal);
    centre->postNotification(notificationName_onVezuTouchBegan, a);
    EXPECT_NE(a->getDisplaySprite()->getTexture(), normal);
    EXPECT_EQ(b->getDisplaySprite()->getTexture(), normal);
    centre->postNotification(notificationName_onVezuTouchBegan, b);
    EXPECT_EQ(a->getDisplaySprite()->getTexture(), normal);
    // The count starts again.
    centre->postNotification(notificationName_onVezuTouchBegan, a);
    // Two touches after the one on b are too few. Had the earlier three still counted, the
    // animated picture would be back by now.
    centre->postNotification(notificationName_onVezuTouchBegan, a);
    EXPECT_EQ(a->getDisplaySprite()->getTexture(), normal);
}

// A cat sound at most once a second for touches of one piece, from the voices the splash
// listed while none has finished loading.
TEST_F(ReactionsTest, TouchesPlayACatSoundAtMostOnceASecond)
{
    // The engine takes ownership of the backend, and the pointer kept here is only for reading its
    // counts. The manager is purged next, so that the one registering the effect is new.
    auto* backend = static_cast<RecordingSoundBackend*>(
        SoundEngine::getInstance()->setBackend(std::make_unique<RecordingSoundBackend>()));
    SoundManager::purgeInstance();
    SoundManager::getInstance()->setEffect("Sounds/cat001.ogg", "cat001", 0.5f, 0);
    VezuEffectLoadListener* kept = vezuEffectLoadListener;
    auto listener = adoptRef(new VezuEffectLoadListener());
    Array* voices = Array::create();
    // With a single voice listed there is no choice to make, and the plays can be counted under
    // one file.
    voices->addObject(String::create("cat001"));
    listener->setTargetEffects(voices);
    // The global is a plain pointer to an object this test owns, so the former value has to be put
    // back before the test returns and releases the listener.
    vezuEffectLoadListener = listener.get();

    TMXTiledMap* map = makeMap(2, 1, "1,2");
    ASSERT_TRUE(map);
    TileGroup* piece = makePiece(map, {Point(0, 0), Point(1, 0)}, TileGroup_MoveDirection_Horizontal,
                                 TileGroup_DefaultDirection_Left);
    step();
    // At 60 frames a second, three touches in one frame give one sound, and a touch 30 frames
    // later is still within the second. At 65 frames the second has passed and the count becomes
    // 2, so the silent touch at 30 did not start the wait afresh.
    for (int i = 0; i < 3; ++i) NotificationCenter::getInstance()->postNotification(notificationName_onVezuTouchBegan, piece);
    EXPECT_EQ(backend->playCount("Sounds/cat001.ogg", false), 1u);
    run(30);
    NotificationCenter::getInstance()->postNotification(notificationName_onVezuTouchBegan, piece);
    EXPECT_EQ(backend->playCount("Sounds/cat001.ogg", false), 1u);
    run(35);
    NotificationCenter::getInstance()->postNotification(notificationName_onVezuTouchBegan, piece);
    EXPECT_EQ(backend->playCount("Sounds/cat001.ogg", false), 2u);

    vezuEffectLoadListener = kept;
    SoundManager::purgeInstance();
}

}  // namespace
