#pragma once
// Reading the presents a granted code brings and adding them to the user info: the names the
// game gives, their words, their counts, and where each one goes with its cap.

#include <cstdint>
#include <string>

namespace engine {
class Object;
}  // namespace engine

// The text of a present's "name"; empty when it is missing or not a string.
std::string presentName(engine::Object* present);
// A present's "num" (masked, float or text number), truncated; negative or unusable gives 0.
int64_t presentCount(engine::Object* present);
// The words a name shows as in the reward list; empty for a name the game does not give.
const char* presentLabel(const std::string& name);

// Adds one present to the user info within its cap ("matatabi", "nikukyuu", "ticket" up to
// 9999; the six items inside "item_data" up to 99) and posts its notification. False for a
// name that feeds nothing, or without a user info; nothing is saved here.
bool mergePresentIntoUserInfo(const std::string& name, int64_t count);
