// Presents a granted code brings: their names, counts, words, and the merge into the user info
// within the caps.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "SocialTest.h"
#include "core/Numbers.h"
#include "social/Presents.h"

namespace {

using socialtest::PostCounter;

// The text must hold a JSON array with an element in it, because the array cast is used unchecked.
// A first element that is not an object comes back as null.
engine::Dictionary* present(const std::string& json)
{
    return dynamic_cast<engine::Dictionary*>(
        dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(json))->objectAtIndex(0));
}

class Presents : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        initializeGlobalState();
        // The start values sit around the caps: 9997 is two short of 9999, and 12000 is already
        // above it. There is no "item_data", which the items test relies on.
        auto* record = dynamic_cast<CCDictionaryNoCheat*>(
            dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(
                                             R"([{"matatabi_num":9997,"ticket_num":12000,"niku9_num":3,"life_num":2}])"))
                ->objectAtIndex(0));
        updateUserInfo(record);
    }
    // Reads through lookupValue, which gives the real number; objectForKey on the plain dictionary
    // gives the masked one.
    static double stored(const char* key) { return numericReading(lookupValue(userInfo, key)); }
    static double item(const char* name)
    {
        return numericReading(lookupValue(dynamic_cast<engine::Dictionary*>(userInfo->objectForKey("item_data")), name));
    }
};

TEST_F(Presents, CountsReadEveryNumberFormAndNeverGoBelowZero)
{
    // Fractions are cut, so 2.9 gives 2; negatives, booleans and a missing "num" give 0; 1e30 does
    // not fit and stops at INT64_MAX.
    const struct {
        const char* json;
        int64_t count;
    } cases[] = {
        {R"([{"num":3}])", 3},       {R"([{"num":"3"}])", 3},  {R"([{"num":2.9}])", 2},
        {R"([{"num":-1}])", 0},      {R"([{"num":"-4"}])", 0}, {R"([{"num":true}])", 0},
        {R"([{"name":"ball"}])", 0}, {R"([{"num":1e30}])", INT64_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(presentCount(present(c.json)), c.count) << c.json;
    EXPECT_EQ(presentCount(nullptr), 0);
    EXPECT_EQ(presentName(present(R"([{"name":7}])")), "");
    EXPECT_STREQ(presentLabel("ticket"), "キャットキャッチャーチケット");
    // Label lookup is case-sensitive, and an unknown name gives an empty string, not null.
    EXPECT_STREQ(presentLabel("Matatabi"), "");
}

TEST_F(Presents, CurrenciesMergeUpToTheirCapWithOneNoticeEach)
{
    PostCounter matatabi(notificationName_matatabiNumUpdated), tickets(notificationName_ticketNumUpdated),
        paws(notificationName_meet9NumUpdated);
    // 9997 + 5 would be 10002, so the cap cuts it to 9999.
    EXPECT_TRUE(mergePresentIntoUserInfo("matatabi", 5));
    EXPECT_EQ(stored("matatabi_num"), 9999);
    EXPECT_EQ(matatabi.count, 1);
    // A count too large to add, and a stored count above the cap, both give the cap.
    EXPECT_TRUE(mergePresentIntoUserInfo("nikukyuu", INT64_MAX));
    EXPECT_EQ(stored("niku9_num"), 9999);
    // A present of 0 still counts as merged: it pulls 12000 down to 9999 and posts its notice.
    EXPECT_TRUE(mergePresentIntoUserInfo("ticket", 0));
    EXPECT_EQ(stored("ticket_num"), 9999);
    EXPECT_EQ(tickets.count, 1);
    EXPECT_EQ(paws.count, 1);
    // Guarded counts stay masked in memory.
    EXPECT_NE(numericReading(static_cast<engine::Dictionary*>(userInfo)->objectForKey("matatabi_num")), 9999);
}

TEST_F(Presents, ItemsGoIntoItemDataMadeWhenMissing)
{
    PostCounter items(notificationName_itemNumUpdated);
    ASSERT_EQ(userInfo->objectForKey("item_data"), nullptr);
    EXPECT_TRUE(mergePresentIntoUserInfo("ball", 5));
    auto* data = dynamic_cast<engine::Dictionary*>(userInfo->objectForKey("item_data"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->count(), 1u);
    EXPECT_EQ(item("ball"), 5);
    // Replacing the value drops the 5 balls stored above, so the heaters start from nothing.
    userInfo->setObject(engine::Float::create(98), "item_data");  // not a dictionary: replaced
    EXPECT_TRUE(mergePresentIntoUserInfo("heater", 98));
    EXPECT_TRUE(mergePresentIntoUserInfo("heater", 5));
    // Items have a lower cap than currencies: 98 + 5 = 103 is held at 99.
    EXPECT_EQ(item("heater"), 99);
    // Each merge posts once, including the one that hit the cap.
    EXPECT_EQ(items.count, 3);
}

TEST_F(Presents, NamesTheGameDoesNotGiveMergeNothing)
{
    PostCounter lives(notificationName_lifeNumUpdated), paws(notificationName_meet9NumUpdated);
    // "life" and "niku9" are stems of stored keys, not present names; the paw count is reached
    // through "nikukyuu".
    for (const char* name : {"life", "niku9", "", "MATATABI"}) EXPECT_FALSE(mergePresentIntoUserInfo(name, 3)) << name;
    EXPECT_EQ(stored("life_num"), 2);
    EXPECT_EQ(stored("niku9_num"), 3);
    EXPECT_EQ(lives.count + paws.count, 0);
    // Comes last because the checks above still read the user info; without it even a known name
    // is refused.
    engine::safeRelease(userInfo);
    EXPECT_FALSE(mergePresentIntoUserInfo("matatabi", 3));
}

}  // namespace
