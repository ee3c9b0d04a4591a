/*
 * Checks which stages count as locked for a player and what unlock count is reported alongside.
 * The fixture builds a player record from a last played stage and raw unlock rows and installs it,
 * and the tests then query isLockedStage by number and by text. The second argument switches
 * between asking about this player and asking only whether the stage is a gate. The rule table
 * first sets the gates to stages 10 and 30, and its expected results rest on that list.
 */
#include "CoreTest.h"

namespace {

class CoreStageGate : public CoreTest {
protected:
    // A user info whose last play is `lastPlayed` and with the given unlock entries (JSON rows).
    static void player(int lastPlayed, const std::string& unlocks)
    {
        // The last played stage goes at the end of the list, after a row for stage 1. Zero gives
        // an empty list, a player who has played nothing.
        std::string plays = lastPlayed != 0 ? R"([{"stage_no":1},{"stage_no":)" + std::to_string(lastPlayed) + "}]" : "[]";
        installUserInfo(R"({"udid":"u","play_data":)" + plays + R"(,"unlock_stage_info":)" + unlocks + "}");
    }
};

const char* const kValid = R"({"stage_no":30,"unlock_user_id":11,"enable_flag":1,"del_flag":0})";

}  // namespace

TEST_F(CoreStageGate, EmptyListLocksNothing)
{
    player(0, "[]");
    for (unsigned stage : {0u, 1u, 30u, 476u, 4294967295u}) {
        int count = 42;
        EXPECT_FALSE(isLockedStage(stage, false, &count)) << stage;
        EXPECT_FALSE(isLockedStage(stage, true, &count)) << stage;
        EXPECT_EQ(count, 42) << "the count is left as the caller set it";
    }
    EXPECT_FALSE(isLockedStage("30", true, nullptr));
    EXPECT_FALSE(isLockedStage("", true, nullptr));
}

TEST_F(CoreStageGate, GateStageRules)
{
    stagegate::setGateStageListForTests("10,30");
    struct Case {
        const char* label;
        int lastPlayed;
        std::string unlocks;
        bool locked;
        int count;
    };
    const std::string two = std::string("[") + kValid + "," + kValid + "]";
    const std::string three = std::string("[") + kValid + "," + kValid + "," + kValid + "]";
    // Three counted rows open the gate. Two valid rows plus a deleted or disabled one stay at 2
    // and locked, while a row with no flags brings the count to 3. An unlock_user_id of -1 opens
    // the gate alone, with a count of 0 and even with enable_flag 0.
    const Case cases[] = {
        {"played up to it", 30, "[]", false, 0},
        {"played past it", 31, "[]", false, 0},
        {"not yet, no unlocks", 29, "[]", true, 0},
        {"two friends", 29, two, true, 2},
        {"three friends", 29, three, false, 3},
        {"a deleted entry does not count", 29,
         std::string("[") + kValid + "," + kValid + R"(,{"stage_no":30,"unlock_user_id":12,"enable_flag":1,"del_flag":1}])",
         true, 2},
        {"a disabled entry does not count", 29,
         std::string("[") + kValid + "," + kValid + R"(,{"stage_no":30,"unlock_user_id":12,"enable_flag":0}])", true, 2},
        {"an entry without flags counts", 29,
         std::string("[") + kValid + "," + kValid + R"(,{"stage_no":"30","unlock_user_id":12}])", false, 3},
        {"entries of other stages are skipped", 29,
         R"([{"stage_no":10,"unlock_user_id":1},{"stage_no":10,"unlock_user_id":2},{"stage_no":10,"unlock_user_id":3}])",
         true, 0},
        {"a paid unlock opens at once", 0, R"([{"stage_no":30,"unlock_user_id":-1,"enable_flag":0}])", false, 0},
        {"a negative last stage reads as none", -5, "[]", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        player(c.lastPlayed, c.unlocks);
        int count = 0;
        EXPECT_EQ(isLockedStage(30u, false, &count), c.locked);
        EXPECT_EQ(count, c.count);
        EXPECT_TRUE(isLockedStage(30u, true, nullptr)) << "gate-only ignores the player";
        EXPECT_EQ(isLockedStage("30", false, nullptr), c.locked);
    }
    // Stage 31 is not in the gate list, so it is open although the record left by the last row has
    // not reached it.
    EXPECT_FALSE(isLockedStage(31u, false, nullptr));
    engine::safeRelease(userInfo);
    EXPECT_TRUE(isLockedStage(10u, false, nullptr)) << "no user info: locked";
}
