// The shared free helpers: text and formats, colour and tint, switches, TMX tileset and
// object-group readers, popup slides, and the queries on the stack of popups.
#include <climits>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/helpers/CommonHelpers.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Random.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/NodeRGBA.h"
#include "engine/nodes/Scene.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "support/EngineTest.h"
#include "library/popup/SimplePopup.h"

using engine::Array;
using engine::Dictionary;
using engine::Point;
using engine::String;

namespace {

// Fixture for the free helpers. Its static functions write small map files, run an action to its
// end and put up a running scene, while the teardown undoes the process-wide settings that the
// tests change.
class CoreHelpers : public EngineLogicTest {
protected:
    // These settings outlive a single test, so they go back before the base teardown runs. The
    // random source matters most: the colour test installs a lambda that refers to its local
    // variables, and a later draw through it would read memory that is gone.
    void TearDown() override
    {
        tavishe::SimplePopupActionManager::purgeForTests();
        engine::random::setSource({});
        sdkIntAndroid = -1;
        EngineLogicTest::TearDown();
    }

    // The stream is a temporary that closes at the end of its statement, so the text is fully
    // written before a reader receives the path.
    static std::string writeFile(const std::string& name, const std::string& text)
    {
        const std::string path = engine::FileUtils::getInstance()->getWritablePath() + name;
        std::ofstream(path) << text;
        return path;
    }

    // Runs an action to its end on a fresh node at `start`; returns where the node ended.
    static Point runToEnd(engine::FiniteTimeAction* action, engine::Node* node, Point start)
    {
        // The start position must be set before the action gets its target, because a relative
        // move takes its origin from the node at that moment. The single step is one second longer
        // than the action, so rounding cannot leave it short of the end.
        node->setPosition(start);
        action->startWithTarget(node);
        action->step(action->getDuration() + 1);
        return node->getPosition();
    }

    // One frame is stepped after the scene is handed over, so that it is the running scene when
    // the test goes on to ask for popups.
    static engine::Scene* runScene()
    {
        engine::Scene* scene = engine::Scene::create();
        director()->runWithScene(scene);
        step();
        return scene;
    }
};

// ---- text ----------------------------------------------------------------------------------

TEST_F(CoreHelpers, ReplaceStringNeverSearchesInsertedText)
{
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    // With "aa", each original a is replaced once, giving four letters; a search that looked into
    // the inserted text would find a new match each time and never finish. The dots in the last
    // row show that the search text is taken literally and that the result may grow.
    const Case cases[] = {
        {"line one\nline two\n", "\n", "", "line oneline two"},
        {"aa", "a", "aa", "aaaa"},
        {"1717\r\n", "\r", "", "1717\n"},
        {"abc", "x", "y", "abc"},
        {"", "a", "b", ""},
        {"a.b.c", ".", "::", "a::b::c"},
    };
    for (const Case& c : cases) {
        String* out = replaceString(String::create(c.text), String::create(c.search), String::create(c.replacement));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->str(), c.expected) << c.text << " / " << c.search;
    }
}

TEST_F(CoreHelpers, FormatsCountThePrintedWidth)
{
    struct Case {
        int n;
        const char* signedFormat;
    };
    // The width is the number of printed characters, the minus sign included: -100 takes four.
    // Zero still takes one. INT_MIN needs eleven, ten digits and the sign, and cannot be negated
    // within an int, which makes it the edge case for counting digits.
    for (const Case& c : {Case{123, "%3d"}, Case{7, "%1d"}, Case{0, "%1d"}, Case{-5, "%2d"}, Case{-100, "%4d"},
                          Case{INT_MAX, "%10d"}, Case{INT_MIN, "%11d"}})
        EXPECT_STREQ(getStringFormatInt(c.n), c.signedFormat) << c.n;

    struct UCase {
        unsigned n;
        const char* format;
    };
    // Unlike the signed version, a single digit gets no width at all: 7 gives "%d" here and "%1d"
    // there. 10 is the smallest number that gets a width.
    for (const UCase& c : {UCase{0, "%d"}, UCase{7, "%d"}, UCase{10, "%2d"}, UCase{45, "%2d"}, UCase{12345, "%5d"}})
        EXPECT_STREQ(getStringFormatUInt(c.n), c.format) << c.n;
}

TEST_F(CoreHelpers, FormatTextLivesUntilThePoolDrains)
{
    // 4567 has four digits and gives "%4d", so 42 is padded with two spaces. The pointer is used
    // after the call has returned; a caller that needs the text beyond the drain of the pool has
    // to copy it.
    const char* format = getStringFormatInt(4567);
    char printed[16];
    std::snprintf(printed, sizeof printed, format, 42);
    EXPECT_STREQ(printed, "  42");
}

// ---- colour and tint -----------------------------------------------------------------------

TEST_F(CoreHelpers, RandomColourTakesRedGreenBlueFromThreeDraws)
{
    // The draws are the lowest value of lrand48, the highest, and the middle of its range, which
    // map to 0, 255 and 128. Three different values also show the order, red first and blue last.
    // A fourth draw would read past the end of the vector.
    std::vector<long> draws = {0, (1L << 31) - 1, 1L << 30};
    size_t next = 0;
    engine::random::Source source;
    source.lrand48 = [&] { return draws[next++]; };
    engine::random::setSource(source);
    const engine::Color3B c = colorAtRandom();
    EXPECT_EQ(next, 3u);
    EXPECT_EQ(int(c.r), 0);
    EXPECT_EQ(int(c.g), 255);
    EXPECT_EQ(int(c.b), 128);
}

TEST_F(CoreHelpers, RainbowTintsThroughSevenColoursOnce)
{
    engine::Sequence* rainbow = createRainbowAction(0.5f);
    ASSERT_NE(rainbow, nullptr);
    EXPECT_FLOAT_EQ(rainbow->getDuration(), 3.5f);

    engine::NodeRGBA* node = engine::NodeRGBA::create();
    // The start colour is none of the seven, so the first tint has to change the node for the
    // first comparison to pass.
    node->setColor(engine::Color3B(10, 20, 30));
    rainbow->startWithTarget(node);
    const engine::Color3B expected[] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},    {0, 255, 255},
                                        {255, 255, 0}, {255, 0, 255}, {255, 255, 255}};
    // Just past each step's end, where the next tint has barely begun (2 % of its way).
    rainbow->step(0.01f);
    // Thanks to the lead of 0.01 the passes stand at 0.51, 1.01 and so on. By then the next tint
    // has covered 0.01 / 0.5 = 2 % of its way, at most 5.1 of 255, which is why the tolerance is
    // 6.
    for (const engine::Color3B& colour : expected) {
        rainbow->step(0.5f);
        EXPECT_NEAR(node->getColor().r, colour.r, 6);
        EXPECT_NEAR(node->getColor().g, colour.g, 6);
        EXPECT_NEAR(node->getColor().b, colour.b, 6);
    }
    // The seventh pass reaches 3.51, past the total of 7 * 0.5 = 3.5. The sequence ends on exact
    // white and does not return to the colour the node had before.
    EXPECT_TRUE(rainbow->isDone());
    EXPECT_EQ(node->getColor().r, 255);
    EXPECT_EQ(node->getColor().g, 255);
    EXPECT_EQ(node->getColor().b, 255);
}

// ---- switches ------------------------------------------------------------------------------

TEST_F(CoreHelpers, SwitchesAreOffAndLowSpecNeedsAKnownOldSdk)
{
    EXPECT_FALSE(isAppIsPending());
    EXPECT_FALSE(isShortDevice());
    struct Case {
        int sdk;
        bool lowSpec;
    };
    // -1 stands for an SDK level that is not known and does not count as low. From 0 the device is
    // low-spec up to 10, and 11 is the first level that is not.
    for (const Case& c : {Case{-1, false}, Case{10, true}, Case{0, true}, Case{11, false}, Case{23, false}}) {
        sdkIntAndroid = c.sdk;
        EXPECT_EQ(isLowSpecDevice(), c.lowSpec) << c.sdk;
    }
}

// ---- tile maps -----------------------------------------------------------------------------

TEST_F(CoreHelpers, TmxFileNameComesFromTheMapsUserObject)
{
    auto map = engine::adoptRef(new engine::TMXTiledMap());
    EXPECT_STREQ(getTmxFilenameForMap(map.get(), "fallback.tmx"), "fallback.tmx");
    // An object of another type is treated like none at all, so the type is checked before the
    // text is read.
    map->setUserObject(engine::Integer::create(3));
    EXPECT_STREQ(getTmxFilenameForMap(map.get(), "fallback.tmx"), "fallback.tmx");
    map->setUserObject(String::create("map12.tmx"));
    EXPECT_STREQ(getTmxFilenameForMap(map.get(), "fallback.tmx"), "map12.tmx");
    EXPECT_STREQ(getTmxFilenameForMap(nullptr, "fallback.tmx"), "fallback.tmx");
}

TEST_F(CoreHelpers, TilesetInfoReadsEveryTilesetInOrder)
{
    // The XML declaration follows the opening of the literal directly, because nothing may come
    // before it in a document. The first tileset is complete; the second has a firstgid that is no
    // number, no tileheight and no image, to bring out the default values.
    const std::string path = writeFile("two.tmx", R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="4" height="4" tilewidth="64" tileheight="64">
 <tileset firstgid="1" name="cats" tilewidth="64" tileheight="32">
  <image source="cats.png" width="256" height="128"/>
 </tileset>
 <tileset firstgid="abc" name="items" tilewidth="16">
 </tileset>
 <layer name="ground" width="4" height="4"><data encoding="csv">1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1</data></layer>
</map>)");
    Array* info = readTilesetInfo(path.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->retainCount(), 1u) << "one reference, the caller's; not autoreleased";
    EXPECT_FALSE(engine::AutoreleasePool::instance().contains(info));
    ASSERT_EQ(info->count(), 2u);

    // A missing key is reported by name, and the -1 returned then matches none of the numbers
    // expected below, so the reading itself fails as well instead of crashing.
    auto integer = [](Dictionary* d, const char* key) {
        auto* i = engine::objectForKeyAs<engine::Integer>(d, key);
        EXPECT_NE(i, nullptr) << key;
        return i ? i->getValue() : -1;
    };
    auto text = [](Dictionary* d, const char* key) {
        auto* s = engine::objectForKeyAs<String>(d, key);
        EXPECT_NE(s, nullptr) << key;
        return s ? s->str() : std::string("<none>");
    };
    auto* first = static_cast<Dictionary*>(info->objectAtIndex(0));
    EXPECT_EQ(first->count(), 7u);
    EXPECT_EQ(integer(first, "firstgid"), 1);
    EXPECT_EQ(integer(first, "tilewidth"), 64);
    EXPECT_EQ(integer(first, "tileheight"), 32);
    EXPECT_EQ(text(first, "name"), "cats");
    EXPECT_EQ(text(first, "source"), "cats.png");
    EXPECT_EQ(integer(first, "sourcewidth"), 256);
    EXPECT_EQ(integer(first, "sourceheight"), 128);

    auto* second = static_cast<Dictionary*>(info->objectAtIndex(1));
    // An incomplete tileset still has all seven keys. What is missing in the file is stored as 0
    // or as an empty text, so a reader of the entry need not test for absent keys.
    EXPECT_EQ(second->count(), 7u);
    EXPECT_EQ(integer(second, "firstgid"), 0) << "not a number text";
    EXPECT_EQ(integer(second, "tilewidth"), 16);
    EXPECT_EQ(integer(second, "tileheight"), 0) << "missing";
    EXPECT_EQ(text(second, "name"), "items");
    EXPECT_EQ(text(second, "source"), "");
    EXPECT_EQ(integer(second, "sourcewidth"), 0);
    EXPECT_EQ(integer(second, "sourceheight"), 0);
    // The caller owns the array and has to release it. This comes last because the entries read
    // above are borrowed from it.
    info->release();
}

TEST_F(CoreHelpers, TilesetInfoIsNullWithoutTilesets)
{
    struct Case {
        const char* name;
        const char* text;  // null: no file
    };
    // The rows fail at different points: no file, no content, XML that breaks off, a root that is
    // not a map, and a valid map without a tileset. The caller gets null for each of them and
    // never an empty array.
    const Case cases[] = {
        {"missing.tmx", nullptr},
        {"empty.tmx", ""},
        {"broken.tmx", "<map><tileset"},
        {"nomap.tmx", R"(<other><tileset firstgid="1"/></other>)"},
        {"notileset.tmx", R"(<map width="1"><layer name="a"/></map>)"},
    };
    for (const Case& c : cases) {
        std::string path = engine::FileUtils::getInstance()->getWritablePath() + c.name;
        if (c.text) path = writeFile(c.name, c.text);
        Array* info = readTilesetInfo(path.c_str());
        EXPECT_EQ(info, nullptr) << c.name;
        // Runs only when the expectation above has failed, and then keeps the unexpected array
        // from leaking into the following rows.
        if (info) info->release();
    }
    EXPECT_EQ(readTilesetInfo(nullptr), nullptr);
}

TEST_F(CoreHelpers, ObjectGroupIsFoundByExactName)
{
    Array* groups = Array::create();
    // Goal and goal differ only in case, and each must be found at its own index. The lookup for
    // "item" below shows that the beginning of a name is not enough.
    for (const char* name : {"Goal", "goal", "items"}) {
        auto* group = new engine::TMXObjectGroup();
        group->setGroupName(name);
        groups->addObject(group);
        // The array holds its own reference, so the one from new is given up here.
        group->release();
    }
    EXPECT_EQ(findObjectGroup(groups, "goal"), groups->objectAtIndex(1));
    EXPECT_EQ(findObjectGroup(groups, "Goal"), groups->objectAtIndex(0));
    EXPECT_EQ(findObjectGroup(groups, "item"), nullptr);
    EXPECT_EQ(findObjectGroup(groups, nullptr), nullptr);
    EXPECT_EQ(findObjectGroup(nullptr, "goal"), nullptr);
    EXPECT_EQ(findObjectGroup(Array::create(), "goal"), nullptr);
}

// ---- popup slides --------------------------------------------------------------------------

TEST_F(CoreHelpers, VerticalSlidesEndMidScreenOrOffIt)
{
    engine::Node* popup = engine::Node::create();
    popup->setContentSize(engine::Size(500, 400));
    popup->setAnchorPoint(Point(0.5f, 0.5f));

    engine::ActionEase* show = createPopupShowActionBM(popup);
    // Fatal, because the cast on the next line relies on the type that is found here.
    ASSERT_NE(dynamic_cast<engine::EaseElasticOut*>(show), nullptr);
    EXPECT_FLOAT_EQ(static_cast<engine::EaseElastic*>(show)->getPeriod(), 1.0f);
    // The time grows with the window height: 1136 / 1024 * 0.75 is about 0.83 seconds.
    EXPECT_FLOAT_EQ(show->getDuration(), 1136.f / 1024 * 0.75f);
    EXPECT_EQ(runToEnd(show, popup, Point(320, -600)), Point(320, 568));

    engine::ActionEase* dismiss = createPopupDismissActionMB(popup);
    ASSERT_NE(dynamic_cast<engine::EaseElasticIn*>(dismiss), nullptr);
    EXPECT_FLOAT_EQ(dismiss->getDuration(), 1136.f / 1024 * 0.75f);
    EXPECT_EQ(runToEnd(dismiss, popup, Point(320, 568)), Point(320, -400));

    EXPECT_EQ(runToEnd(createPopupShowActionTM(popup), popup, Point(320, 1600)), Point(320, 568));
    EXPECT_EQ(runToEnd(createPopupDismissActionMT(popup), popup, Point(320, 568)), Point(320, 400));

    popup->setAnchorPoint(Point(0.5f, 0));
    EXPECT_EQ(runToEnd(createPopupDismissActionMB(popup), popup, Point(320, 568)), Point(320, 0));
}

TEST_F(CoreHelpers, ShowFromBelowIsLoweredOnShortWindows)
{
    struct Case {
        int w, h;
        // The end is the middle of the window, lowered by half of what the height lacks to the
        // reference height: (1024 - 960) / 2 = 32 and (512 - 320) / 2 = 96. At 1024 nothing is
        // lacking, and a taller window is not corrected upwards.
        Point end;
        // Uses the same reference height as the end point, so the smallest window takes 320 / 512
        // * 0.75, about 0.47 seconds.
        float duration;
    };
    // 1024 is halved on the 480 x 320 window only.
    const Case cases[] = {
        {640, 1136, Point(320, 568), 1136.f / 1024 * 0.75f},
        {640, 1024, Point(320, 512), 0.75f},
        {640, 960, Point(320, 480 - 32), 960.f / 1024 * 0.75f},
        {480, 320, Point(240, 160 - 96), 320.f / 512 * 0.75f},
    };
    for (const Case& c : cases) {
        // The window is set up anew for each row, since both the end point and the duration depend
        // on its size. Going on after a failed setup would measure the wrong window.
        ASSERT_TRUE(harness().setUp(c.w, c.h, engine::Size(float(c.w), float(c.h)), false));
        engine::Node* popup = engine::Node::create();
        engine::ActionEase* show = createPopupShowActionBM(popup);
        EXPECT_FLOAT_EQ(show->getDuration(), c.duration) << c.w << "x" << c.h;
        // The popup starts at x 0 and still ends in the horizontal middle, so this slide aims at a
        // point and does not keep the x it started from.
        EXPECT_EQ(runToEnd(show, popup, Point(0, -1000)), c.end) << c.w << "x" << c.h;
        // Top to middle is never lowered.
        EXPECT_EQ(runToEnd(createPopupShowActionTM(popup), popup, Point(0, 2000)), Point(c.w * 0.5f, c.h * 0.5f));
    }
}

TEST_F(CoreHelpers, HorizontalSlidesMoveByTheContentWidth)
{
    engine::Node* popup = engine::Node::create();
    popup->setContentSize(engine::Size(500, 300));
    struct Case {
        engine::ActionEase* (*factory)(engine::Node*);
        bool show;
        // Signed distance in x. It equals the content width of 500, not the window width, and the
        // y position must stay as it is.
        float dx;
    };
    const Case cases[] = {
        {createPopupShowActionLM, true, 500},
        {createPopupDismissActionML, false, -500},
        {createPopupShowActionRM, true, -500},
        {createPopupDismissActionMR, false, 500},
    };
    for (const Case& c : cases) {
        engine::ActionEase* action = c.factory(popup);
        // Both casts are checked, so that a show action must ease out and must not ease in, and a
        // dismissal the other way round.
        EXPECT_EQ(dynamic_cast<engine::EaseElasticOut*>(action) != nullptr, c.show);
        EXPECT_EQ(dynamic_cast<engine::EaseElasticIn*>(action) != nullptr, !c.show);
        EXPECT_FLOAT_EQ(action->getDuration(), 0.55f);
        // These slides are relative: from x 100 a distance of 500 ends at 600. A popup to be shown
        // must therefore be placed one content width away from its final position before the
        // action starts.
        EXPECT_EQ(runToEnd(action, popup, Point(100, 200)), Point(100 + c.dx, 200));
    }
}

// ---- the stack of popups -------------------------------------------------------------------

TEST_F(CoreHelpers, PopupCountTakesTheWholeSubtree)
{
    EXPECT_EQ(getAddedPopupCount(nullptr), 0u);
    engine::Node* root = engine::Node::create();
    EXPECT_EQ(getAddedPopupCount(root), 0u);
    // The inner popup sits below a plain node inside the outer one, so a count of direct children
    // alone would give 1. The layer added to the root is no popup and must not raise the count.
    tavishe::SimplePopup* outer = tavishe::SimplePopup::create();
    root->addChild(outer);
    engine::Node* holder = engine::Node::create();
    outer->addChild(holder);
    holder->addChild(tavishe::SimplePopup::create());
    root->addChild(engine::Layer::create());
    EXPECT_EQ(getAddedPopupCount(root), 2u);
    EXPECT_EQ(getAddedPopupCount(outer), 2u) << "the node itself counts";
    EXPECT_EQ(getAddedPopupCount(holder), 1u);
    EXPECT_EQ(getAddedPopupCount(root), 2u) << "the scratch list is emptied between calls";
}

TEST_F(CoreHelpers, NoPopupWithoutARunningSceneOrItsFirstChild)
{
    // Null is the answer in two different states: with no running scene, and with a running scene
    // that has no child yet.
    EXPECT_EQ(getRootPopup(), nullptr);
    engine::Scene* scene = runScene();
    EXPECT_EQ(getRootPopup(), nullptr);
    tavishe::SimplePopup* popup = tavishe::SimplePopup::create();
    scene->addChild(popup);
    EXPECT_EQ(getRootPopup(), popup) << "the first child is the walk's root";
    EXPECT_TRUE(isRootPopup(popup));
    EXPECT_FALSE(isRootPopup(nullptr));
}

TEST_F(CoreHelpers, RootPopupPrefersHigherZThenLaterCreation)
{
    engine::Scene* scene = runScene();
    engine::Layer* layer = engine::Layer::create();
    scene->addChild(layer);
    tavishe::SimplePopup* only = tavishe::SimplePopup::create();
    layer->addChild(only, 3);
    EXPECT_EQ(getRootPopup(), only);
    EXPECT_TRUE(isRootPopup(only));

    // Stacked as the scenes stack them: z-order + 1, made later.
    tavishe::SimplePopup* over = tavishe::SimplePopup::create();
    layer->addChild(over, 4);
    EXPECT_EQ(getRootPopup(), over);
    EXPECT_TRUE(isRootPopup(over));
    EXPECT_FALSE(isRootPopup(only));

    // Equal z-order: the later one, wherever the walk meets it.
    tavishe::SimplePopup* later = tavishe::SimplePopup::create();
    engine::Node* front = engine::Node::create();
    layer->addChild(front, -1);
    // Both popups have z-order 4 under different parents, and these values are compared as they
    // stand. The -1 of the holder plays no part, so the tie is decided by which popup was created
    // later.
    front->addChild(later, 4);
    EXPECT_EQ(getRootPopup(), later);
    EXPECT_TRUE(isRootPopup(later));
    EXPECT_FALSE(isRootPopup(over));
}

TEST_F(CoreHelpers, RootPopupOfMixedZAndAgeDependsOnTheWalk)
{
    // A: z 10, made first. B: z 5, made later. Each under its own holder, so the walk's order
    // is the holders' order.
    engine::Ref<tavishe::SimplePopup> a(tavishe::SimplePopup::create());
    // The references keep both popups alive while their parents are thrown away between rounds.
    // Creating them in this order makes B the later one for the whole test.
    engine::Ref<tavishe::SimplePopup> b(tavishe::SimplePopup::create());
    engine::Scene* scene = runScene();
    for (bool aFirst : {true, false}) {
        scene->removeAllChildren();
        engine::Layer* layer = engine::Layer::create();
        scene->addChild(layer);
        engine::Node* first = engine::Node::create();
        engine::Node* second = engine::Node::create();
        // Both holders have the same z-order, so they are visited in the order in which they are
        // added.
        layer->addChild(first);
        layer->addChild(second);
        // A node can have only one parent, so each popup is detached from the holder of the last
        // round before it is added to a new one.
        a->removeFromParentAndCleanup(false);
        b->removeFromParentAndCleanup(false);
        (aFirst ? first : second)->addChild(a.get(), 10);
        (aFirst ? second : first)->addChild(b.get(), 5);
        // The walk replaces its candidate when the next popup has a higher z-order or was created
        // later. Between these two, either one replaces the other, so the last one met wins.
        // isRootPopup instead wants a popup that no other beats on either count, so here it denies
        // even the one that getRootPopup returns.
        EXPECT_EQ(getRootPopup(), aFirst ? b.get() : a.get()) << (aFirst ? "A, B" : "B, A");
        EXPECT_FALSE(isRootPopup(a.get())) << "beaten by B's creation";
        EXPECT_FALSE(isRootPopup(b.get())) << "beaten by A's z-order";
    }
}

}  // namespace
