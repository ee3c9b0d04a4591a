#pragma once
// The game's fixed tables, built in code on first use and kept for the process: the six usable
// items, the cats and the 500 stages with their type, limit, paw-pad thresholds and tutorials.

#include <string>

namespace engine {
class Array;
class Dictionary;
}  // namespace engine

class CCDictionaryNoCheat;

constexpr unsigned kStageTableSize = 500;

// Six CCDictionaryNoCheat items: "id", "tag", "matatabi" (price), and the picture names.
engine::Array* getHelpItemInfoArray();
// The item whose "id" equals `id`, or null.
CCDictionaryNoCheat* getHelpItemInfoForID(const char* id);

// The cats: 9, or 19 when the app version was at least `myVezuAddVersion` at the first call.
engine::Array* getMyVezuInfoArray();
// Whether "vezu_data" of the user dictionary (an array of ids) holds `id`.
bool isAvailableVezu(engine::Dictionary* userDict, const char* id);
// "my_vezu" when it is a text, else "mike".
std::string getCurrentVezuID(engine::Dictionary* userDict);
engine::Dictionary* getDefaultVezuDict();
// The cat with that "id", else the default cat.
engine::Dictionary* getVezuDictForVezuID(const char* id);

// {"type": "move"|"time", "limit", "niku9": "t1,t2,t3", "tutorial" for the tutorial stages},
// cached per stage; null outside 1 to 500.
engine::Dictionary* getStageInfo(unsigned stageNo);
engine::Dictionary* getStageInfo(const char* stageNo);

// "m:ss:cc" or "m:ss.cc" in hundredths of a second.
int charTime2Int(const char* text);

// Paw pads (1 to 3) and what is left of the limit for a clear that used `used` moves, or
// hundredths of a second on a time stage. Nothing is written without a stage or an output.
void getMeet9NumAndZanValue(unsigned stageNo, float used, int* pawPads, float* rest);

namespace gametables {
// Forgets the built tables, so the next call builds them again (tests of the version gate).
void resetForTests();
}  // namespace gametables
