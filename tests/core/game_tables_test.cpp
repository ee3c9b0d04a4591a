/*
 * Checks the built-in tables of help items, cats and stages, the lookups into them, and two
 * calculations on stage data: time text to hundredths, and pads earned with the amount left.
 * Entries are mostly compared as text through one small helper. The cat test must set the
 * Java-side version before the first table call, because that call fixes the table until the core
 * state is reset. The ownership test installs users from JSON, including values of the wrong type.
 */
#include "CoreTest.h"
#include "core/Numbers.h"
#include "library/data/StringUtils.h"

using engine::Array;
using engine::Dictionary;
using engine::String;

namespace {

class CoreGameTables : public CoreTest {};

std::string text(Dictionary* d, const char* key)
{
    auto* s = engine::objectForKeyAs<String>(d, key);
    return s ? s->str() : "<none>";
}

}  // namespace

TEST_F(CoreGameTables, Items)
{
    Array* items = getHelpItemInfoArray();
    ASSERT_EQ(items->count(), 6u);
    const char* order[] = {"nekojarashi", "osakana", "catfood", "ball", "nezumi", "heater"};
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(text(static_cast<Dictionary*>(items->objectAtIndex(i)), "id"), order[i]);

    CCDictionaryNoCheat* mouse = getHelpItemInfoForID("nezumi");
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(intReading(mouse->objectForKey("tag")), 10004);
    EXPECT_EQ(intReading(mouse->objectForKey("matatabi")), 9);
    // Naming the base class bypasses the lookup of CCDictionaryNoCheat and reads the object as it
    // is stored.
    EXPECT_NE(intReading(mouse->Dictionary::objectForKey("matatabi")), 9) << "the price is held masked";
    EXPECT_EQ(text(mouse, "image_help"), "setumei_item_mouse.png");
    EXPECT_EQ(text(getHelpItemInfoForID("osakana"), "image"), "item_sakana.png");
    EXPECT_EQ(getHelpItemInfoForID("kibble"), nullptr);
    EXPECT_EQ(getHelpItemInfoForID(nullptr), nullptr);
}

TEST_F(CoreGameTables, CatsFollowTheAppVersionOfTheFirstCall)
{
    struct Case {
        const char* version;
        unsigned count;
    };
    // Version parts compare as numbers: 1.10 gets the long table although it sorts before 1.5 as
    // text. An empty version and the three-part 1.5.1 get nine cats.
    for (const Case c : {Case{"1.4", 9}, Case{"1.5", 19}, Case{"1.10", 19}, Case{"", 9}, Case{"1.5.1", 9}}) {
        SCOPED_TRACE(c.version);
        CoreTest::resetCoreState();
        javaAppVersion() = c.version;
        EXPECT_EQ(getMyVezuInfoArray()->count(), c.count);
        javaAppVersion() = "2.0";
        appVersion = "2.0";
        EXPECT_EQ(getMyVezuInfoArray()->count(), c.count) << "kept for the process";
    }
    // The last round left the 1.5.1 table in place, and an unknown id falls back to the default
    // cat, mike.
    Dictionary* singa = getVezuDictForVezuID("singa");
    EXPECT_EQ(text(singa, "id"), "mike") << "the 1.5.1 table has no singa";

    CoreTest::resetCoreState();
    singa = getVezuDictForVezuID("singa");
    EXPECT_EQ(text(singa, "name"), "シンガ");
    auto* catcher = engine::objectForKeyAs<Dictionary>(singa, "catchatcher");
    ASSERT_NE(catcher, nullptr);
    EXPECT_FLOAT_EQ(static_cast<engine::Float*>(catcher->objectForKey("hang_offset_y"))->getValue(), 50);
    auto* room = engine::objectForKeyAs<Array>(singa, "catroom");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->count(), 2u);
    EXPECT_EQ(getVezuDictForVezuID("mike")->objectForKey("catchatcher"), nullptr);
    EXPECT_EQ(text(getVezuDictForVezuID("kuro"), "image2"), "kuronobi-02.png");
    EXPECT_EQ(getVezuDictForVezuID("nobody"), getDefaultVezuDict());
    EXPECT_EQ(text(getDefaultVezuDict(), "group"), "group17.tmx");
}

TEST_F(CoreGameTables, OwnedAndChosenCats)
{
    installUserInfo(R"({"udid":"u","vezu_data":["mike","kuro"],"my_vezu":"kuro"})");
    EXPECT_TRUE(isAvailableVezu(userInfo, "kuro"));
    EXPECT_FALSE(isAvailableVezu(userInfo, "debu"));
    EXPECT_FALSE(isAvailableVezu(nullptr, "kuro"));
    EXPECT_FALSE(isAvailableVezu(userInfo, nullptr));
    EXPECT_EQ(getCurrentVezuID(userInfo), "kuro");

    // A text where the owned list belongs counts as owning nothing, even though it spells kuro,
    // and a number as the chosen cat falls back to mike.
    installUserInfo(R"({"udid":"u","vezu_data":"kuro","my_vezu":7})");
    EXPECT_FALSE(isAvailableVezu(userInfo, "kuro"));
    EXPECT_EQ(getCurrentVezuID(userInfo), "mike");
    EXPECT_EQ(getCurrentVezuID(nullptr), "mike");
}

TEST_F(CoreGameTables, StageTableShape)
{
    int moves = 0;
    int limitIsTop = 0;
    for (unsigned n = 1; n <= kStageTableSize; ++n) {
        Dictionary* info = getStageInfo(n);
        ASSERT_NE(info, nullptr) << n;
        const bool isMove = text(info, "type") == "move";
        moves += isMove;
        const auto pads = tavishe::string_split(text(info, "niku9"), ',');
        ASSERT_EQ(pads.size(), 3u) << n;
        std::string limit = text(info, "limit");
        if (isMove) {
            EXPECT_LE(textDecimalReading(pads[0]), textDecimalReading(pads[1])) << n;
            EXPECT_LE(textDecimalReading(pads[1]), textDecimalReading(pads[2])) << n;
            limitIsTop += pads[2] == limit;
        } else {
            EXPECT_EQ(text(info, "type"), "time") << n;
            EXPECT_LE(charTime2Int(pads[0].c_str()), charTime2Int(pads[1].c_str())) << n;
            EXPECT_LE(charTime2Int(pads[1].c_str()), charTime2Int(pads[2].c_str())) << n;
            // Both sides are converted because the texts can differ in the last separator: stage 4
            // has the limit 1:00.00 and the top pad 1:00:00, both 6000.
            limitIsTop += charTime2Int(pads[2].c_str()) == charTime2Int(limit.c_str());
        }
    }
    EXPECT_EQ(moves, 254);
    EXPECT_EQ(limitIsTop, 494);
    // The type texts are two shared objects.
    EXPECT_EQ(getStageInfo(1u)->objectForKey("type"), getStageInfo(2u)->objectForKey("type"));
    EXPECT_EQ(getStageInfo(4u)->objectForKey("type"), getStageInfo(7u)->objectForKey("type"));
    EXPECT_EQ(getStageInfo(3u), getStageInfo(3u)) << "cached";
}

// Among the rejected texts, 4294967297 is 2^32 + 1, which would turn into stage 1 if it were cut
// to 32 bits before the range check.
TEST_F(CoreGameTables, StageEntries)
{
    Dictionary* four = getStageInfo(4u);
    EXPECT_EQ(text(four, "type"), "time");
    EXPECT_EQ(text(four, "limit"), "1:00.00");
    EXPECT_EQ(text(four, "niku9"), "1:00:00,1:00:00,1:00:00");
    EXPECT_EQ(text(four, "tutorial"), "4");
    EXPECT_EQ(text(getStageInfo(9u), "tutorial"), "7");
    EXPECT_EQ(getStageInfo(8u)->objectForKey("tutorial"), nullptr);
    Dictionary* one = getStageInfo("1");
    EXPECT_EQ(text(one, "type"), "move");
    EXPECT_EQ(text(one, "limit"), "10");
    EXPECT_EQ(text(one, "niku9"), "5,7,10");
    EXPECT_EQ(text(getStageInfo(7u), "limit"), "0:45.00");
    EXPECT_EQ(text(getStageInfo(500u), "niku9"), "46,49,52");
    // Stage numbers from outside are range-checked.
    for (const char* outside : {"0", "501", "-1", "4294967297", "abc", ""})
        EXPECT_EQ(getStageInfo(outside), nullptr) << outside;
    EXPECT_EQ(getStageInfo(0u), nullptr);
    EXPECT_EQ(getStageInfo(501u), nullptr);
    EXPECT_EQ(getStageInfo(static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(CoreGameTables, TimeTextsInHundredths)
{
    struct Case {
        const char* text;
        int value;
    };
    // The last separator may be a colon or a dot. 1:15.50 is (60 + 15) * 100 + 50 = 7550.
    for (const Case c : {Case{"0:20:00", 2000}, Case{"0:20.00", 2000}, Case{"1:15.50", 7550}, Case{"1:00:00", 6000},
                         Case{"0:45:00", 4500}, Case{"2:03:45", 12345}, Case{"0:00:07", 7}, Case{"", 0}})
        EXPECT_EQ(charTime2Int(c.text), c.value) << c.text;
    EXPECT_EQ(charTime2Int(nullptr), 0);
}

TEST_F(CoreGameTables, PawPadRating)
{
    struct Case {
        unsigned stage;
        float used;
        int pads;
        float rest;
    };
    // Stage 1 has the pads 5,7,10 and the limit 10: up to 5 moves earn three pads, 7 earn two, 8
    // earn one, and the rest is 10 minus the moves used. Stage 7 works the same in hundredths from
    // 4500. Going over the limit, as with 5000, still leaves one pad, and the rest stops at 0.
    const Case cases[] = {
        {7, 2000, 3, 2500}, {7, 2001, 2, 2499}, {7, 3001, 1, 1499}, {7, 5000, 1, 0},
        {1, 5, 3, 5},       {1, 8, 1, 2},       {1, 7, 2, 3},       {1, 0, 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + " used " + std::to_string(c.used));
        int pads = -1;
        float rest = -1;
        getMeet9NumAndZanValue(c.stage, c.used, &pads, &rest);
        EXPECT_EQ(pads, c.pads);
        EXPECT_FLOAT_EQ(rest, c.rest);
    }
    // An invalid stage or one null output makes the call write nothing, not even to the other
    // output, so both keep their -1.
    int pads = -1;
    float rest = -1;
    getMeet9NumAndZanValue(0, 5, &pads, &rest);
    getMeet9NumAndZanValue(1, 5, nullptr, &rest);
    getMeet9NumAndZanValue(1, 5, &pads, nullptr);
    EXPECT_EQ(pads, -1);
    EXPECT_FLOAT_EQ(rest, -1);
}
