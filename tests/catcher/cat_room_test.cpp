// The cat room: which map by app version, which places are filled, the centring, the cats'
// animation speeds, the music and the back key, and the picture the sixth lesson draws of it.

#include "CatcherTest.h"
#include "catcher/CatRoomScene.h"
#include "core/SceneFlow.h"
#include "engine/actions/ActionInterval.h"
#include "engine/director/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "engine/views/ScrollView.h"
#include "library/util/Utils.h"
#include "support/Fixtures.h"

namespace {

// Builds the cat room for chosen app versions, players, switches and map folders, then checks what
// ended up in its node tree. A test sets the version, the player and the search paths before it
// enters the room, because the build depends on them. inspect() then gathers the map, the scroll
// view and the cats into a Room, whose pointers are borrowed and last only as long as the room's
// nodes.
struct Room {
    engine::TMXTiledMap* map = nullptr;
    engine::ScrollView* scroll = nullptr;
    std::vector<engine::Sprite*> cats;
};

// Map and scroll stay null when the tree holds none. A child of the map that is not a tile layer
// counts as a cat, so the static cast holds only while the room adds nothing but sprites there.
Room inspect(engine::Node* layer)
{
    Room room;
    for (engine::Object* o : *tavishe::getAllNodesFromRoot(layer)) {
        if (auto* m = dynamic_cast<engine::TMXTiledMap*>(o)) room.map = m;
        if (auto* s = dynamic_cast<engine::ScrollView*>(o)) room.scroll = s;
    }
    if (room.map)
        for (engine::Object* o : *room.map->getChildren())
            if (!dynamic_cast<engine::TMXLayer*>(o)) room.cats.push_back(static_cast<engine::Sprite*>(o));
    return room;
}

class CatRoomTest : public CatcherTest {
protected:
    // The step lets the director take up the scene and finish the build. The cast relies on the
    // room being the scene's first child.
    CatRoomScene* enterRoom()
    {
        engine::Scene* s = CatRoomScene::scene();
        director()->runWithScene(s);
        step();
        return static_cast<CatRoomScene*>(s->getChildren()->objectAtIndex(0));
    }
    // The room built with these switches, animated, in a scene of its own.
    CatRoomScene* enterRoomWith(bool forceShort, bool showAll)
    {
        engine::Scene* s = engine::Scene::create();
        auto* room = new CatRoomScene();
        // The switches are set before init() and the build, so that both find them in place.
        room->forceShortMap = forceShort;
        room->showAllVezu = showAll;
        room->animateVezu = true;
        room->init();
        s->addChild(room);
        // The scene holds its own reference after addChild, so the one from new is given up; the
        // returned pointer is borrowed from the scene.
        room->release();
        director()->runWithScene(s);
        step();
        return room;
    }
    void useVersion(const char* version)
    {
        java().setAppVersion(version);
        // SetUp has already chosen a version, so the global copy is emptied and the tables are
        // reset to keep nothing from it. Call this before entering the room.
        appVersion.clear();
        gametables::resetForTests();
    }
    // The fixture folder first; without a map of its own, nothing else either.
    void useFixture(const char* folder, bool withGameFolders)
    {
        std::vector<std::string> paths{testsupport::fixtureFolder(__FILE__) + folder};
        if (withGameFolders) paths.insert(paths.end(), {"images/hd", "images/hd/catroom"});
        // Replaces the paths set by SetUp, so it has to follow SetUp and come before the room is
        // entered.
        engine::FileUtils::getInstance()->setSearchPaths(paths);
    }
    void save(const char* name)
    {
        const std::string dir = std::string(NEKO_RESOURCES_DIR) + "/../catcher_screens";
        std::system(("mkdir -p " + dir).c_str());
        harness().savePNG(dir + "/" + name + ".png");
    }
};

}  // namespace

TEST_F(CatRoomTest, TheMapFollowsTheAppVersionAndShowsTheOwnedCats)
{
    // "1.10" expects the long map, though as text it sorts before "1.5", so version parts must
    // compare as numbers. forceShort gives the short map even at 1.6, and showAll fills 9 or 20
    // places though only two cats are owned.
    struct Case {
        const char* version;
        bool forceShort;
        bool showAll;
        float width;
        size_t cats;
        float offsetX;
    };
    // Owned: mike (twice in the long room), tya.
    for (const Case& c : {Case{"1.4", false, false, 768, 2, -64}, Case{"1.5", false, false, 1792, 3, -128},
                          Case{"1.10", false, false, 1792, 3, -128}, Case{"1.6", true, false, 768, 2, -64},
                          Case{"1.6", false, true, 1792, 20, -128}, Case{"1.6", true, true, 768, 9, -64}}) {
        SCOPED_TRACE(testing::Message() << c.version << " short " << c.forceShort << " all " << c.showAll);
        // The framework has already set the fixture up once, so each round first takes that down;
        // the last round is left for the framework's own TearDown. The fresh start is also why the
        // event count is 1 every time.
        TearDown();
        CatcherTest::SetUp();
        useVersion(c.version);
        installPlayer(0, 0, {"mike", "tya"});
        CatRoomScene* room = enterRoomWith(c.forceShort, c.showAll);
        const Room r = inspect(room);
        ASSERT_TRUE(r.map);
        EXPECT_FLOAT_EQ(r.map->getContentSize().width, c.width);
        EXPECT_EQ(r.cats.size(), c.cats);
        EXPECT_FLOAT_EQ(r.scroll->getContentOffset().x, c.offsetX);
        EXPECT_FLOAT_EQ(r.scroll->getContentOffset().y, 0);
        EXPECT_EQ(eventsSent(1009), 1u);
        if (c.showAll) {
            run(20);
            save(c.forceShort ? "cat_room_short" : "cat_room_long");
        }
    }
}

TEST_F(CatRoomTest, APlaceStandsItsCatOnTheObjectsBottomEdge)
{
    installPlayer(0, 0, {"mike"});
    useVersion("1.4");
    CatRoomScene* room = enterRoom();
    const Room r = inspect(room);
    ASSERT_EQ(r.cats.size(), 1u);
    EXPECT_EQ(r.cats[0]->getPosition(), engine::Point(100, 652));
    // With the anchor at the lower left corner, the position above is that corner of the cat and
    // not its middle.
    EXPECT_EQ(r.cats[0]->getAnchorPoint(), engine::Point(0, 0));
    EXPECT_EQ(r.cats[0]->numberOfRunningActions(), 1u) << "its frames, forever";
}

TEST_F(CatRoomTest, OddPlacesStayEmptyAndAMapWithoutPlacesIsAnEmptyRoom)
{
    struct Case {
        const char* folder;
        size_t cats;
        bool map;
    };
    // Three cats are owned, yet "odd" yields one and "nogroup" none on a map that did load;
    // "nomap" has no map at all.
    for (const Case& c : {Case{"odd", 1, true}, Case{"nogroup", 0, true}, Case{"nomap", 0, false}}) {
        SCOPED_TRACE(c.folder);
        TearDown();
        CatcherTest::SetUp();
        useVersion("1.4");
        useFixture(c.folder, c.map);
        installPlayer(0, 0, {"mike", "syam", "suco"});
        CatRoomScene* room = enterRoom();
        const Room r = inspect(room);
        EXPECT_EQ(r.map != nullptr, c.map);
        EXPECT_EQ(r.cats.size(), c.cats);
        // The back button is there and leaves.
        harness().back();
        // No expectation follows: getting through this step without a crash is the check.
        step();
    }
}

TEST_F(CatRoomTest, MusicPlaysOnlyWithAParentAndStopsOnLeaving)
{
    installPlayer(0, 0, {"mike"});
    // A plain scene stands beneath the room, so leaving has somewhere to return to and the pointer
    // comparison below can prove it.
    engine::Scene* map = engine::Scene::create();
    director()->runWithScene(map);
    step();
    director()->pushScene(CatRoomScene::scene());
    step();
    EXPECT_EQ(plays("playMusic", "cat_room_dandelion"), 1u);
    harness().back();
    step();
    step();
    EXPECT_EQ(director()->getRunningScene(), map);
    EXPECT_FALSE(engine::SoundEngine::getInstance()->isBackgroundMusicPlaying());
}

TEST_F(CatRoomTest, TheLessonsPictureShowsEveryCatOfTheShortRoomStill)
{
    installPlayer(0, 0, {});
    // Music must already be playing, or the last check could not tell whether the picture stopped
    // it.
    SoundManager::getInstance()->playBGM("stage_honwakapuppu", true);
    engine::Layer* picture = SceneFlow::catRoomPicture();
    ASSERT_TRUE(picture);
    picture->retain();
    // The holder takes over the reference just retained, and on reset calls onExit on a running
    // node before releasing it.
    unparented.reset(picture);
    // With no scene to run the picture, the two enter calls are made by hand, in the order a
    // director would make them.
    picture->onEnter();
    picture->onEnterTransitionDidFinish();
    const Room r = inspect(picture);
    EXPECT_EQ(r.cats.size(), 9u);
    for (engine::Sprite* cat : r.cats) EXPECT_EQ(cat->numberOfRunningActions(), 0u);
    EXPECT_EQ(eventsSent(1009), 1u);
    EXPECT_EQ(plays("playMusic", "cat_room_dandelion"), 0u);
    // Leaves and releases the picture now, so that the check below covers its exit too; the cats
    // in r must not be used after this.
    unparented.reset();
    EXPECT_TRUE(engine::SoundEngine::getInstance()->isBackgroundMusicPlaying()) << "the stage's music goes on";
}

// Each cat's animation runs at k / 10 of its speed, k = 5 + floor(16 r), one draw per cat in
// place order: the draws 0 and just under 1 give the ends, 0.5 and 2.0.
TEST_F(CatRoomTest, EachCatGetsItsOwnSpeedFromOneRandomDraw)
{
    const long top = (1L << 31) - 1;
    // With r = draw / 2^31, a sixteenth is 2^27. Three sixteenths give k = 5 + 3 = 8, speed 0.8,
    // while one less falls to k = 7, speed 0.7, which pins the floor.
    const std::vector<long> draws = {0, top, (1L << 31) / 16 * 3, (1L << 31) / 16 * 3 - 1, (1L << 31) / 2,
                                     (1L << 31) / 16, 1, top - (1L << 27), (1L << 31) / 16 * 10};
    const std::vector<float> speeds = {0.5f, 2.0f, 0.8f, 0.7f, 1.3f, 0.6f, 0.5f, 1.9f, 1.5f};
    size_t next = 0;
    engine::random::Source source;
    // The modulo keeps extra draws within the list, and next still counts them, so a surplus shows
    // up in the count check. The lambda refers to locals of this test.
    source.lrand48 = [&] { return draws[next++ % draws.size()]; };
    engine::random::setSource(source);
    useVersion("1.4");
    installPlayer(0, 0, {});
    CatRoomScene* room = enterRoomWith(false, true);
    // The source is taken out once the room is built, before the locals it refers to go away.
    engine::random::setSource({});
    const Room r = inspect(room);
    ASSERT_EQ(r.cats.size(), speeds.size());
    EXPECT_EQ(next, speeds.size()) << "one draw per cat";
    for (size_t i = 0; i < r.cats.size(); ++i) {
        // The cat's action is found under the invalid tag because it was never given one of its
        // own. The index pairs cats with draws, so the map's children must keep place order.
        auto* speed = dynamic_cast<engine::Speed*>(r.cats[i]->getActionByTag(engine::kActionTagInvalid));
        ASSERT_TRUE(speed) << i;
        EXPECT_FLOAT_EQ(speed->getSpeed(), speeds[i]) << i;
    }
}

// The room is built when the fade that pushed it ends; a back key before that leaves it alone.
TEST_F(CatRoomTest, TheBackKeyIsAnsweredOnlyOnceTheRoomIsBuilt)
{
    installPlayer(0, 0, {"mike"});
    engine::Scene* map = engine::Scene::create();
    director()->runWithScene(map);
    step();
    engine::Scene* roomScene = CatRoomScene::scene();
    SceneFlow::pushWithFade(roomScene);
    run(5);
    // Pressed in mid-fade; had it been answered, the room's scene would not be the running one
    // after the fade.
    harness().back();
    run(30);  // the 0.25 s fade is over
    EXPECT_EQ(director()->getRunningScene(), roomScene);
    EXPECT_EQ(eventsSent(1009), 1u) << "built once the fade ended";
    harness().back();
    run(2);
    EXPECT_EQ(director()->getRunningScene(), map);
}
