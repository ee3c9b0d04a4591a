#pragma once
// The shared operations on the user info (`userInfo`): installing a server record, saving it
// as the pending "update_user_info" request, rewards with their caps, lives with the life timer,
// and dropping every piece of local player data.

#include <string>
#include <vector>

namespace engine {
class Dictionary;
}  // namespace engine

class CCDictionaryNoCheat;

// Caps of the reward operations.
constexpr unsigned kCurrencyCap = 9999;
constexpr unsigned kLifeCap = 99;
constexpr unsigned kItemCap = 99;

// Installs the record as the user info (retained; the old one released) and copies its daily
// bonus and review flags into the settings; the bonus flag stays down while a saved update of
// the same player that took the bonus waits. A null record installs nothing.
void updateUserInfo(CCDictionaryNoCheat* record);
// Saves the record (without "play_data") as the one pending "update_user_info" request in
// "saved_requests.xml". Sends and queues nothing.
void saveUserInfo(engine::Dictionary* info);
// The same, noting in that one write that the saved update holds the saved rewards of these
// ids (so a later drain never applies them again).
void saveUserInfoHoldingRewards(engine::Dictionary* info, const std::vector<std::string>& rewardIds);

// Adds delta to a top-level number, clamped to 0..cap. False without a user info.
bool setRewardToUserInfo(const char* name, const char* key, int delta, unsigned cap);
// The same for an item count in "item_data" (made when missing).
bool addRewardToItemData(const char* name, const char* item, int delta, unsigned cap);
// Applies one named reward and posts its notification; false for an unknown name or without a
// user info.
bool natural_AddRewardToUserInfo(const char* name, int count);

// Changes the lives. A timed refill (fromTimer) never takes lives above lifeMax and never lowers
// lives that rewards raised above it; each timed refill queues the pending request.
void updateLifeNum(int delta, bool fromTimer);

// Ends every timer, empties the saved requests and rewards, the user info and the request queue,
// and clears the bonus and review flags.
void purgeAllLocalData();
