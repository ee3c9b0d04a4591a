// The board a stage loads: scale, pieces, goals, warp layers, what is lit and preloaded, the life
// taken, and every piece of every fixture stage with its cells, axis, facing and pictures.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/UserDefault.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/ScoreLabel.h"
#include "library/values/CCScore.h"
#include "stage/BoardTables.h"
#include "stage/StageSceneTest.h"
#include "stage/TileGroup.h"
#include "support/LogCapture.h"

using namespace engine;
using stagetest::StageSceneTest;

namespace {

// pieceText indexes this with a piece's default and rotated direction, without a range check, so
// the order must match those values: 0 reads "left" and 3 "down".
const char* const kFacings[] = {"left", "right", "up", "down"};

// The casts drop the fraction, as std::to_string of a float would print "3.000000" where the
// tables below say 3.
std::string cell(const Point& p) { return "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")"; }

// The picture file a frame is cut from, among those the board uses.
std::string imageOf(SpriteFrame* frame)
{
    if (!frame) return "none";
    // A frame is matched by its texture object, not by a name: addImage hands back the cached
    // texture of a picture already loaded. One that is not cached yet gets loaded by the question,
    // which is harmless to the preload checks because no cut-in is on this list.
    for (const char* image : {"vezu_tiles.png", "anim_tiles.png", "vezuskin_tiles.png", "character_syusei_hachi1.png",
                              "character_syusei_hachi2.png"})
        if (frame->getTexture() == TextureCache::getInstance()->addImage(image)) return image;
    return "other";
}

std::string rect(const Rect& r)
{
    return "(" + std::to_string(int(r.origin.x)) + "," + std::to_string(int(r.origin.y)) + "," +
           std::to_string(int(r.size.width)) + "," + std::to_string(int(r.size.height)) + ")";
}

// "P key head-tail axis facing/rotated tiles image rect flip": one line a piece.
std::string pieceText(TileGroup* piece)
{
    Point head, tail;
    piece->getCoordinateOnMap(&head, &tail);
    // A piece without a normal frame still gets its line, ending in "none (0,0,0,0)", since both
    // the picture name and the rectangle allow for a null frame. The rows below are compared with
    // this text character by character, so a change of format here means changing them all.
    std::string text = std::string(piece->getIsPlayer() ? "P " : "- ") + piece->textureKey + " " + cell(head) + "-" +
                       cell(tail) + (piece->getMoveDirection() == TileGroup_MoveDirection_Horizontal ? " h " : " v ") +
                       kFacings[piece->getDefaultDirection()] + "/" + kFacings[piece->getRotatedDirection()] + " " +
                       std::to_string(piece->getTiles()->count()) + " " + imageOf(piece->getFrameNormal()) + " " +
                       rect(piece->getFrameNormal() ? piece->getFrameNormal()->getRect() : Rect());
    if (piece->getDefaultFlipX()) text += " mirrored";
    return text;
}

// Calls of the sound backend of that kind whose path ends in the name.
size_t soundCalls(const RecordingSoundBackend* sound, const std::string& op, const std::string& name)
{
    size_t n = 0;
    // The length is compared first: with a path shorter than the name the unsigned subtraction
    // would wrap round to a huge start position, and compare would throw. The whole condition is a
    // bool that adds 0 or 1.
    for (const RecordingSoundBackend::Call& c : sound->calls())
        n += c.op == op && c.path.size() >= name.size() && c.path.compare(c.path.size() - name.size(), name.size(), name) == 0;
    return n;
}

// The order of tileGroups is kept, so comparing the result with a row checks the order of building
// as well as the pieces.
std::vector<std::string> pieces(GameScene* stage)
{
    std::vector<std::string> out;
    for (Object* o : *stage->tileGroups) out.push_back(pieceText(static_cast<TileGroup*>(o)));
    return out;
}

class BoardLoading : public StageSceneTest {
protected:
    void SetUp() override
    {
        StageSceneTest::SetUp();
        // "mike" is the default cat, the one under which "left" player groups are mirrored. Five
        // lives leave one for the entry to take.
        installUser(R"({"udid":"u1","life_num":5,"my_vezu":"mike","play_data":[]})");
    }
};

struct StageRow {
    int stage;
    float scale;
    // Also the expected goal total and goal label, so a row only fits a stage with as many goals
    // as player pieces.
    unsigned players;
    std::vector<std::string> warpLayers;
    // Stage 1 has one header, one goal and one player picture, which makes 3. Stage 12 has two
    // goals and two players, so 1 + 2 + 2 = 5. Stage 11 adds four warp tiles to the 3 and gets 7.
    // The menu is not in this number; the test adds it.
    unsigned lit;  // header, goal and warp tiles, player pictures
    // The cut-ins that this stage in particular must preload. Those of kAllCutIns that a row
    // leaves out must not be in the cache, so a missing name fails the test just as a surplus one
    // does.
    std::vector<std::string> cutIns;
    bool warpSounds;
    std::vector<std::string> pieces;
};

// Pieces are listed in the order the board builds them: column by column, from the top.
const StageRow kStages[] = {
    {1, 1.0f, 1, {}, 3, {}, false,
     {"- group_right/group3.tmx (2,1)-(3,1) h right/right 2 vezu_tiles.png (320,0,160,80)",
      "- group_left/group4.tmx (3,5)-(5,5) h left/left 3 vezu_tiles.png (0,80,240,80)",
      "P group_right/group17.tmx (0,3)-(1,3) h right/right 2 vezu_tiles.png (0,0,160,80)"}},
    {7, 0.775f, 1, {}, 3, {"cut_in_item_niboshi.png", "cut_in_item_tumetogi.png"}, false,
     {"- group_right/group6.tmx (2,3)-(4,3) h right/right 3 vezu_tiles.png (240,80,240,80)",
      "- group_right/group5.tmx (7,6)-(7,6) v right/up 1 vezu_tiles.png (480,0,80,80)",
      "P group_right/group17.tmx (4,7)-(4,6) v right/up 2 vezu_tiles.png (0,0,160,80)"}},
    {10, 1.0f, 1, {}, 3,
     {"cut_in_item_catbed.png", "cut_in_item_box.png", "cut_in_item_niboshi.png", "cut_in_item_zenmai_nezumi.png"},
     false,
     {"- group_right/group6.tmx (0,5)-(2,5) h right/right 3 vezu_tiles.png (240,80,240,80)",
      "- group_right/group3.tmx (4,2)-(4,1) v right/up 2 vezu_tiles.png (320,0,160,80)",
      "- group_right/group5.tmx (4,5)-(4,5) v right/up 1 vezu_tiles.png (480,0,80,80)",
      "P group_right/group17.tmx (0,2)-(1,2) h right/right 2 vezu_tiles.png (0,0,160,80)"}},
    {11, 0.585f, 1, {"warp1", "warp2"}, 7, {"cut_in_warpr_failure.png"}, true,
     {"- group_right/group5.tmx (2,1)-(2,1) h right/right 1 vezu_tiles.png (480,0,80,80)",
      "- group_left/group4.tmx (7,8)-(7,6) v left/down 3 vezu_tiles.png (0,80,240,80)",
      "P group_right/group17.tmx (2,5)-(2,4) v right/up 2 vezu_tiles.png (0,0,160,80)"}},
    // The second player piece is drawn from a "left" player group: under the default cat it is
    // mirrored and shows the default cat's picture.
    {12, 0.775f, 2, {}, 5, {}, false,
     {"- group_left/group27.tmx (4,1)-(4,0) v left/down 2 character_syusei_hachi2.png (0,0,160,80)",
      "- group_right/group3.tmx (4,5)-(5,5) h right/right 2 vezu_tiles.png (320,0,160,80)",
      "- group_right/group3.tmx (6,5)-(7,5) h right/right 2 vezu_tiles.png (320,0,160,80)",
      "- group_right/group5.tmx (7,7)-(7,7) v right/up 1 vezu_tiles.png (480,0,80,80)",
      "P group_right/group17.tmx (0,0)-(1,0) h right/right 2 vezu_tiles.png (0,0,160,80)",
      "P group_left/group29.tmx (0,7)-(1,7) h left/left 2 vezu_tiles.png (0,0,160,80) mirrored"}},
    {13, 1.0f, 1, {}, 3, {"cut_in_item_niboshi.png"}, false,
     {"- group_left/group4.tmx (4,3)-(4,1) v left/down 3 vezu_tiles.png (0,80,240,80)",
      "- group_right/group5.tmx (5,5)-(5,5) v right/up 1 vezu_tiles.png (480,0,80,80)",
      "P group_right/group17.tmx (0,3)-(1,3) h right/right 2 vezu_tiles.png (0,0,160,80)"}},
    // A stage without its own map plays stage 1's.
    {99, 1.0f, 1, {}, 3, {}, false,
     {"- group_right/group3.tmx (2,1)-(3,1) h right/right 2 vezu_tiles.png (320,0,160,80)",
      "- group_left/group4.tmx (3,5)-(5,5) h left/left 3 vezu_tiles.png (0,80,240,80)",
      "P group_right/group17.tmx (0,3)-(1,3) h right/right 2 vezu_tiles.png (0,0,160,80)"}},
};

// The cut-ins that depend on what a stage holds. One that is not listed here could be loaded for
// the wrong stage without any row noticing.
const char* const kAllCutIns[] = {"cut_in_item_box.png",          "cut_in_item_catbed.png",
                                  "cut_in_item_zenmai_nezumi.png", "cut_in_item_tumetogi.png",
                                  "cut_in_item_niboshi.png",       "cut_in_warpr_failure.png"};

TEST_F(BoardLoading, EachFixtureStageLoadsItsBoard)
{
    for (const StageRow& row : kStages) {
        SCOPED_TRACE("stage " + std::to_string(row.stage));
        // Rows share one process and one cache. Without this, the box picture that stage 10 loads
        // would still be there for stage 11, which must not have it, and a wanted picture could
        // pass on the strength of an earlier row.
        TextureCache::getInstance()->removeAllTextures();
        sound->clear();
        // Every entry takes a life, so the user is installed anew and each row starts from the
        // same five. The count is read before entering, for the check that exactly one is gone.
        installUser(R"({"udid":"u1","life_num":5,"my_vezu":"mike","play_data":[]})");
        const int before = lives();
        GameScene* stage = enterStage(row.stage);
        ASSERT_NE(stage, nullptr);
        ASSERT_TRUE(stage->boardReady);
        EXPECT_FLOAT_EQ(stage->mapScale, row.scale);
        EXPECT_FLOAT_EQ(stage->tileMap->getScale(), row.scale);
        EXPECT_EQ(pieces(stage), row.pieces);
        EXPECT_EQ(stage->playerTileGroups->count(), row.players);
        EXPECT_EQ(stage->goalTotal->getValue(), int(row.players));
        EXPECT_EQ(stage->goalLabel->getString(), std::to_string(row.players));
        std::vector<std::string> warps;
        if (stage->warpLayers)
            for (Object* o : *stage->warpLayers) warps.push_back(static_cast<TMXLayer*>(o)->getLayerName());
        EXPECT_EQ(warps, row.warpLayers);
        // And the heads-up menu below the board.
        EXPECT_EQ(stage->spotLightTargets->count(), row.lit + 1);
        // The number asked for is what gets saved, even where another map is played: stage 99
        // shows stage 1's board and is still remembered as 99.
        EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("lastPlayedStageNo"), row.stage);
        EXPECT_EQ(lives(), before - 1);
        EXPECT_EQ(soundCalls(sound, "preloadEffect", "warp_idoudekinai.ogg"), row.warpSounds ? 1u : 0u);
        EXPECT_EQ(soundCalls(sound, "preloadEffect", "warp_idoudekita.ogg"), row.warpSounds ? 1u : 0u);
        EXPECT_EQ(sound->count("playMusic"), 1u);

        // The asynchronous preloads land on later frames, the loader thread taking its time.
        TextureCache* cache = TextureCache::getInstance();
        // textureForKey only looks, where addImage would load the picture and make every answer
        // true. The cache is asked by full path, so the bare name is resolved first.
        auto cached = [cache](const std::string& name) {
            return cache->textureForKey(FileUtils::getInstance()->fullPathForFilename(name)) != nullptr;
        };
        std::vector<std::string> wanted = row.cutIns;
        // These three are wanted on every stage, whatever its row says.
        wanted.insert(wanted.end(), {"cut_in_gameclear.png", "cut_in_gameover.png", "fp.png"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        auto allCached = [&] {
            for (const std::string& name : wanted)
                if (!cached(name)) return false;
            return true;
        };
        // Each round runs a step, in which finished pictures can reach the cache, and then sleeps
        // 5 ms to leave the loader thread some time. The loop ends as soon as all are there; after
        // 20 seconds it gives up, and the checks below name the pictures that are missing.
        while (!allCached() && std::chrono::steady_clock::now() < deadline) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (const std::string& name : wanted) EXPECT_TRUE(cached(name)) << name;
        // Checked after the wait, because before it no asynchronous load need have landed and the
        // absence would prove nothing.
        for (const char* cutIn : kAllCutIns) {
            if (std::find(wanted.begin(), wanted.end(), cutIn) == wanted.end()) {
                EXPECT_FALSE(cached(cutIn)) << cutIn;
            }
        }
    }
}

// The variants of tests/stage/fixtures/stages: scale steps, layer names, goal counts, heads that
// face left or down, walks that stop, and a head on a cell another layer's piece covers.
struct VariantRow {
    int stage;
    const char* what;
    float scale;
    std::string goalText;
    // The label is squeezed sideways once the count has two digits: "9" keeps 1.0 and "10" gets
    // 0.6.
    float goalScaleX;
    std::vector<std::string> warpLayers;
    bool warpSounds;
    // Either the exact lines, or one empty string for each piece expected. In the second form only
    // the number of pieces and the start of their lines are checked.
    std::vector<std::string> pieces;
};

// In 307 the first head faces left at (3,1) with two tiles, and its tail still reads 3 + 1 = 4.
// The second stands at (5,2) and its tail reads 2 - 1 = 1. In 308 each walk ends at once, so one
// tile is left and head and tail are the same cell. In 309 the two pieces run together into four
// tiles, and the tail is 0 + 4 - 1 = 3.
const VariantRow kVariants[] = {
    {301, "8 cells wide", 1.0f, "1", 1.0f, {}, false,
     {"P group_right/group17.tmx (0,3)-(1,3) h right/right 2 vezu_tiles.png (0,0,160,80)"}},
    {302, "11 cells wide", 0.775f, "1", 1.0f, {}, false,
     {"P group_right/group17.tmx (0,3)-(1,3) h right/right 2 vezu_tiles.png (0,0,160,80)"}},
    {303, "a \"player_goal\" layer is a goal layer", 1.0f, "0", 1.0f, {}, false,
     {"- group_right/group3.tmx (2,1)-(3,1) h right/right 2 vezu_tiles.png (320,0,160,80)"}},
    {304, "an \"item_warp\" layer is an item layer that also joins the warp layers", 1.0f, "1", 1.0f, {"item_warp"},
     false, {"P group_right/group17.tmx (0,3)-(1,3) h right/right 2 vezu_tiles.png (0,0,160,80)"}},
    {305, "nine goals", 1.0f, "9", 1.0f, {}, false, std::vector<std::string>(9, "")},
    {306, "ten goals", 1.0f, "10", 0.6f, {}, false, std::vector<std::string>(10, "")},
    // The tail is head + (n - 1) along x, or head - (n - 1) along y, also for these heads.
    {307, "heads whose body lies left or below", 1.0f, "0", 1.0f, {}, false,
     {"- group_right/group3.tmx (3,1)-(4,1) h right/left 2 vezu_tiles.png (320,0,160,80) mirrored",
      "- group_right/group3.tmx (5,2)-(5,1) v right/down 2 vezu_tiles.png (320,0,160,80)"}},
    {308, "walks end at a tile turned otherwise or of another cat", 1.0f, "0", 1.0f, {}, false,
     {"- group_right/group3.tmx (1,1)-(1,1) h right/right 1 vezu_tiles.png (320,0,160,80)",
      "- group_right/group6.tmx (1,4)-(1,4) h right/right 1 vezu_tiles.png (240,80,240,80)"}},
    {309, "a head on a covered cell joins the earlier piece", 1.0f, "1", 1.0f, {}, false,
     {"P group_right/group17.tmx (0,3)-(3,3) h right/right 4 vezu_tiles.png (0,0,160,80)"}},
};

TEST_F(BoardLoading, VariantsFollowTheLayerAndWalkRules)
{
    for (const VariantRow& row : kVariants) {
        SCOPED_TRACE(std::to_string(row.stage) + ": " + row.what);
        // Preload calls of the row before would otherwise be counted again below.
        sound->clear();
        GameScene* stage = enterStage(row.stage);
        ASSERT_NE(stage, nullptr);
        EXPECT_FLOAT_EQ(stage->mapScale, row.scale);
        EXPECT_EQ(stage->goalLabel->getString(), row.goalText);
        EXPECT_FLOAT_EQ(stage->goalLabel->getScaleX(), row.goalScaleX);
        std::vector<std::string> listed = pieces(stage);
        // The size is tested first, as a row without pieces has no element 0 to look at.
        if (row.pieces.size() && row.pieces[0].empty()) {
            EXPECT_EQ(listed.size(), row.pieces.size());
            // rfind from position 0 can only match at the very start, so this asks whether the
            // line begins with the text. The cell is left open, and the piece must be a player's
            // from group5.
            for (const std::string& p : listed) EXPECT_EQ(p.rfind("P group_right/group5.tmx (", 0), 0u) << p;
        } else {
            EXPECT_EQ(listed, row.pieces);
        }
        std::vector<std::string> warps;
        if (stage->warpLayers)
            for (Object* o : *stage->warpLayers) warps.push_back(static_cast<TMXLayer*>(o)->getLayerName());
        EXPECT_EQ(warps, row.warpLayers);
        // Not the same question as having warp layers: stage 304 lists "item_warp" among them and
        // still loads no warp sound.
        EXPECT_EQ(soundCalls(sound, "preloadEffect", "warp_idoudekinai.ogg"), row.warpSounds ? 1u : 0u);
    }
}

// Tiles that no piece takes stay visible map tiles; a piece's own tiles are hidden.
TEST_F(BoardLoading, TilesOutsideEveryPieceStayOnTheMap)
{
    GameScene* stage = enterStage(308);
    ASSERT_NE(stage, nullptr);
    TMXLayer* cats = stage->tileMap->layerNamed("cats");
    // The heads of stage 308 stand at (1,1) and (1,4) and their walks stop at once. The first
    // head's tile is hidden because its piece is drawn instead, while the neighbours at (2,1) and
    // (2,4) were not taken and must go on showing.
    EXPECT_FALSE(tavishe::tileAt(cats, Point(1, 1), false)->isVisible());
    EXPECT_TRUE(tavishe::tileAt(cats, Point(2, 1), false)->isVisible());
    EXPECT_TRUE(tavishe::tileAt(cats, Point(2, 4), false)->isVisible());
    // The layer is fetched again below, since cats belongs to the map of stage 308.
    stage = enterStage(12);
    ASSERT_NE(stage, nullptr);
    // Body tiles without a head.
    TMXLayer* stageCats = stage->tileMap->layerNamed("cats");
    EXPECT_TRUE(tavishe::tileAt(stageCats, Point(5, 8), false)->isVisible());
    EXPECT_TRUE(tavishe::tileAt(stageCats, Point(6, 8), false)->isVisible());
    // The lookup from a cell's tag to its piece must have no entry here either, or an
    // empty-looking cell would answer with a piece.
    EXPECT_EQ(stage->tileGroupsByTileTag->objectForKey(tavishe::tileTagAt(stageCats, Point(5, 8))), nullptr);
}

// The chosen cat's pictures on the player pieces and in the header; "left" player groups are
// mirrored under the default cat, "right" ones under any other.
TEST_F(BoardLoading, PlayerPiecesWearTheChosenCat)
{
    struct Skin {
        const char* cat;
        std::string image;
        std::string picture;
        bool firstMirrored, secondMirrored;
    };
    // Stage 12 has a "right" player piece first and a "left" one second, so exactly one of the two
    // is mirrored under any cat. "mike" and "syam" share a sheet and differ only in the rectangle,
    // while "mike" and "hati" share the rectangle and differ in the sheet, so both columns are
    // needed.
    const Skin skins[] = {
        {"mike", "vezu_tiles.png", "(0,0,160,80)", false, true},
        {"syam", "vezu_tiles.png", "(160,0,160,80)", true, false},
        {"hati", "character_syusei_hachi2.png", "(0,0,160,80)", true, false},
        {"tya", "vezuskin_tiles.png", "(320,0,160,80)", true, false},
    };
    for (const Skin& skin : skins) {
        SCOPED_TRACE(skin.cat);
        // The raw string ends just after the opening quote of the cat's value; the name, the
        // closing quote and the brace complete the JSON. It has to be installed before the stage
        // is entered, as the load picks the pictures by it.
        installUser(std::string(R"({"udid":"u1","life_num":5,"my_vezu":")") + skin.cat + "\"}");
        GameScene* stage = enterStage(12);
        ASSERT_NE(stage, nullptr);
        ASSERT_EQ(stage->playerTileGroups->count(), 2u);
        auto* first = static_cast<TileGroup*>(stage->playerTileGroups->objectAtIndex(0));
        auto* second = static_cast<TileGroup*>(stage->playerTileGroups->objectAtIndex(1));
        // Both pieces show the same picture, although they come from different groups; only the
        // mirroring sets them apart.
        for (TileGroup* piece : {first, second}) {
            EXPECT_EQ(imageOf(piece->getFrameNormal()), skin.image);
            EXPECT_EQ(rect(piece->getFrameNormal()->getRect()), skin.picture);
        }
        EXPECT_EQ(first->getDefaultFlipX(), skin.firstMirrored);
        EXPECT_EQ(second->getDefaultFlipX(), skin.secondMirrored);
        EXPECT_EQ(second->getDisplaySprite()->isFlipX(), skin.secondMirrored);
        // The header shows the last player piece.
        EXPECT_EQ(stage->headerCatSprite->displayFrame()->getTexture(),
                  second->getDisplaySprite()->displayFrame()->getTexture());
        EXPECT_EQ(stage->headerCatSprite->isFlipX(), skin.secondMirrored);
    }
}

// Whichever cat the picker offers, the stage has its player pieces, in that cat's picture.
TEST_F(BoardLoading, EveryCatOfThePickerLiesOnTheBoard)
{
    // Fixes the size of the picker's list, so an empty or shortened one cannot let the loop below
    // pass without testing the cats.
    ASSERT_EQ(getMyVezuInfoArray()->count(), 19u);
    for (Object* o : *getMyVezuInfoArray()) {
        const std::string cat = engine::objectForKeyAs<String>(static_cast<Dictionary*>(o), "id")->getCString();
        SCOPED_TRACE(cat);
        installUser(R"({"udid":"u1","life_num":5,"my_vezu":")" + cat + "\"}");
        GameScene* stage = enterStage(12);
        ASSERT_NE(stage, nullptr);
        ASSERT_EQ(stage->playerTileGroups->count(), 2u);
        for (Object* p : *stage->playerTileGroups) {
            auto* piece = static_cast<TileGroup*>(p);
            // Only a missing frame fails here. A picture outside imageOf's list reads "other" and
            // passes, so this shows that each cat has a picture, not which one.
            EXPECT_NE(imageOf(piece->getFrameNormal()), "none");
            ASSERT_NE(piece->getDisplaySprite(), nullptr);
        }
    }
}

// A retry from the settings keeps the tune that plays; every other entry starts one.
TEST_F(BoardLoading, MusicStartsExceptOnARetryFromTheSettings)
{
    struct Entry {
        bool retry, afterClear, afterGameover;
        size_t plays;
    };
    // A retry alone keeps the music, so no start is counted. The same retry after a clear or a
    // game over starts it again, as does a plain entry.
    for (const Entry& e : {Entry{false, false, false, 1}, Entry{true, false, false, 0}, Entry{true, true, false, 1},
                           Entry{true, false, true, 1}}) {
        sound->clear();
        ASSERT_NE(enterStage(1, e.retry, e.afterClear, e.afterGameover), nullptr);
        EXPECT_EQ(sound->count("playMusic"), e.plays) << e.retry << e.afterClear << e.afterGameover;
    }
}

}  // namespace

namespace {

// After the GL context is lost and rebuilt, the board draws the very same pixels: the flattened
// cat pictures come back from their saved copies.
TEST_F(BoardLoading, TheBoardDrawsTheSameAfterALostContext)
{
    GameScene* stage = enterStage(12);
    ASSERT_NE(stage, nullptr);
    // Past the stage's first lights; the breathing held still.
    stage->clearSpotLight(true);
    stage->stopAllActions();
    // Stopping the actions leaves this shared scale wherever the breathing had it, so it is set to
    // a fixed value before the first picture is taken.
    commonCatScale = 1.0f;
    run(2);
    const std::vector<uint8_t> before = harness().readPixels();
    ASSERT_TRUE(harness().loseContext());
    run(2);
    const std::vector<uint8_t> after = harness().readPixels();
    // Must hold before the loop, which indexes both buffers by the size of the first.
    ASSERT_EQ(before.size(), after.size());
    size_t differing = 0;
    // The bytes are widened to int so that the difference can go below zero. A channel may be off
    // by 1 for rounding; from 2 on it counts as differing.
    for (size_t i = 0; i < before.size(); ++i) differing += std::abs(int(before[i]) - int(after[i])) > 1;
    EXPECT_EQ(differing, 0u);
}

}  // namespace

namespace {

// A cat whose pictures the tables lack is no piece: its tiles stay on the map, out of the lists
// and the occupancy, and the load says so.
TEST_F(BoardLoading, ACatWithoutPicturesStaysMapTiles)
{
    // The first entry fills the cat-group tables, which gives the test a record to alter. The
    // second must work from the altered tables, so a load that read them afresh every time would
    // bring the picture back and fail the test.
    ASSERT_NE(enterStage(1), nullptr);
    auto* record = objectForKeyAs<Dictionary>(catGroupInfoDict, std::string("group_right/group3.tmx"));
    ASSERT_NE(record, nullptr);
    record->removeObjectForKey("normalImage");
    // Opened after the first entry, so the message searched for below can only come from the
    // second load.
    testsupport::LogCapture log;
    GameScene* stage = enterStage(1);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(pieces(stage),
              (std::vector<std::string>{
                  "- group_left/group4.tmx (3,5)-(5,5) h left/left 3 vezu_tiles.png (0,80,240,80)",
                  "P group_right/group17.tmx (0,3)-(1,3) h right/right 2 vezu_tiles.png (0,0,160,80)"}));
    TMXLayer* cats = stage->tileMap->layerNamed("cats");
    // The two cells of the group3 piece that stage 1 normally has. Both must be visible and free,
    // not just the head.
    for (const Point& cell : {Point(2, 1), Point(3, 1)}) {
        EXPECT_TRUE(tavishe::tileAt(cats, cell, false)->isVisible());
        EXPECT_EQ(stage->tileGroupsByTileTag->objectForKey(tavishe::tileTagAt(cats, cell)), nullptr);
    }
    bool logged = false;
    for (const std::string& line : log.texts()) logged |= line.find("has no pictures") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
