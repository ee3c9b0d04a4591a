/*
 * Decides whether a stage is closed, by checking in turn whether it is in the gate list, how far
 * the player has got, and which unlock entries exist for it. The list text is parsed on first use
 * and kept until it is replaced. Progress and unlocks are read from the shared `userInfo` on each
 * call, so an answer holds only until that record changes.
 */
#include "core/StageGate.h"

#include <cstdint>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "engine/base/Array.h"
#include "engine/base/ResettableState.h"
#include "library/data/StringUtils.h"

namespace stagegate {
const char* const kGateStageList = "";
}  // namespace stagegate

namespace {

struct GateList {
    std::string text = stagegate::kGateStageList;
    bool split = false;
    std::vector<int64_t> stages;
};

// Parsing waits for the first call after the text changes; `split` tells whether `stages` matches
// `text`. "5,,12" leaves two entries.
GateList& gateList()
{
    static GateList* list = new GateList();
    if (!list->split) {
        list->split = true;
        list->stages.clear();
        for (const std::string& piece : tavishe::string_split(list->text, ',')) {
            // An empty piece names no stage (the empty list splits into one).
            if (piece.empty()) continue;
            list->stages.push_back(textIntReading(piece));
        }
    }
    return *list;
}

bool isGateStage(unsigned stageNo)
{
    for (int64_t s : gateList().stages)
        if (s == static_cast<int64_t>(stageNo)) return true;
    return false;
}

}  // namespace

namespace stagegate {
void setGateStageListForTests(const std::string& list)
{
    GateList& g = gateList();
    g.text = list;
    g.split = false;
}
}  // namespace stagegate

namespace {
const engine::ResettableState resetBetweenTests(engine::ResettableState::kClients,
                                                [] { stagegate::setGateStageListForTests(stagegate::kGateStageList); });
}  // namespace

bool isLockedStage(unsigned stageNo, bool gateOnly, int* friendCount)
{
    if (!isGateStage(stageNo)) return false;
    if (gateOnly) return true;
    // Without a user info no progress can be shown, so a gate stage counts as locked.
    if (!userInfo) return true;

    // Only the last play record is read, so progress depends on the order of "play_data". With 12
    // there, gate stage 12 is open and 13 goes on to the unlock entries.
    int64_t last = 0;
    if (auto* plays = engine::objectForKeyAs<engine::Array>(userInfo, "play_data")) {
        if (auto* record = dynamic_cast<engine::Dictionary*>(plays->lastObject()))
            last = truncNonNegative(numericReading(lookupValue(record, "stage_no")));
    }
    if (last >= static_cast<int64_t>(stageNo)) return false;

    auto* unlocks = engine::objectForKeyAs<engine::Array>(userInfo, "unlock_stage_info");
    if (!unlocks || unlocks->empty()) return true;

    int count = 0;
    for (engine::Object* o : *unlocks) {
        auto* entry = dynamic_cast<engine::Dictionary*>(o);
        if (!entry) continue;
        if (truncNonNegative(numericReading(lookupValue(entry, "stage_no"))) != static_cast<int64_t>(stageNo))
            continue;
        // Tested before the two flags, so an entry with -1 opens the stage even when disabled or
        // deleted.
        if (intReading(lookupValue(entry, "unlock_user_id")) == -1) return false;
        engine::Object* enable = lookupValue(entry, "enable_flag");
        if (enable && intReading(enable) != 1) continue;
        engine::Object* deleted = lookupValue(entry, "del_flag");
        if (deleted && intReading(deleted) != 0) continue;
        ++count;
        if (friendCount) *friendCount = count;
        // The third counted entry opens the stage and ends the scan, so `friendCount` stops at 3.
        if (count > 2) return false;
    }
    return true;
}

bool isLockedStage(const char* stageNo, bool gateOnly, int* friendCount)
{
    const int64_t n = stageNo ? textIntReading(stageNo) : 0;
    // A number outside the unsigned range names no stage of the list.
    if (n < 0 || n > static_cast<int64_t>(UINT32_MAX)) return false;
    // The range check has to come before this cast: 4294967297 would otherwise wrap to 1 and be
    // answered as stage 1.
    return isLockedStage(static_cast<unsigned>(n), gateOnly, friendCount);
}
