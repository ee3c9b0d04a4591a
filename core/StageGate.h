#pragma once
// Gate stages stay locked until the player has played up to them, three friends have opened them
// or a paid unlock entry opens them. The gate list is empty here, so no stage is locked.

#include <string>

// Whether the stage is locked now. With `gateOnly` the answer only says whether it is a gate
// stage. `friendCount`, when given, receives the running count of valid friend unlocks; it is
// written only when an entry counts, so callers start it at 0.
bool isLockedStage(unsigned stageNo, bool gateOnly, int* friendCount);
bool isLockedStage(const char* stageNo, bool gateOnly, int* friendCount);

namespace stagegate {
// The built-in list of gate stages, numbers separated by ",".
extern const char* const kGateStageList;
// Replaces the list for tests; the next call splits it again.
void setGateStageListForTests(const std::string& list);
}  // namespace stagegate
