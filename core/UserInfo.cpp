/*
 * Keeps the player's record in memory in step with its saved update request. Reward calls change
 * `userInfo` and post notifications but save nothing, so their callers must save afterwards; a
 * change of lives saves by itself. Installing a record replaces the whole user info, then adds the
 * listed presents on top. The life timer exists to refill lives below `lifeMax` and is dropped
 * once they reach it.
 */
#include "core/UserInfo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/VeskHttpClient.h"
#include "core/VeskTimer.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"

using engine::Array;
using engine::Dictionary;
using engine::String;

namespace {

int64_t clampTo(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

void post(const char* name) { engine::NotificationCenter::getInstance()->postNotification(name); }

// Only raises the setting: a 0 in the record leaves an earlier 1 standing, and purgeAllLocalData
// is what clears it.
void setFlagFromRecord(CCDictionaryNoCheat* record, const char* recordKey, const char* settingKey)
{
    if (intReading(record->objectForKey(recordKey)) == 0) return;
    engine::UserDefault::getInstance()->setIntegerForKey(settingKey, 1);
    engine::UserDefault::getInstance()->flush();
}

// A saved update of this player that already took the day's bonus: the server's flag is true
// until that update lands, and raising the setting again would give a second card.
bool savedUpdateTookDailyBonus(CCDictionaryNoCheat* record)
{
    // The lookup hands over a reference; adopting it releases the request on each of the returns
    // below.
    auto saved = engine::adoptRef(getSavedHttpRequestForTag("update_user_info"));
    if (!saved) return false;
    const std::vector<char>& data = saved->getRequestData();
    const std::string body(data.begin(), data.end());
    static const std::string prefix = "json=";
    if (body.compare(0, prefix.size(), prefix) != 0) return false;
    // The body is "json=" followed by an array, and its first element is the update.
    auto* rows = dynamic_cast<Array*>(tavishe2::CCJson::JSONObjectWithString(body.substr(prefix.size())));
    auto* update = rows && !rows->empty() ? dynamic_cast<Dictionary*>(rows->firstObject()) : nullptr;
    // An update without the flag says nothing about the bonus, so it must not pass for one that
    // holds 0.
    if (!update || !update->objectForKey("daily_login_bonus_flag")) return false;
    auto* mine = dynamic_cast<String*>(record->objectForKey("udid"));
    auto* its = dynamic_cast<String*>(update->objectForKey("udid"));
    // A saved update of another player, or one with no udid to compare, must not hold back this
    // player's bonus.
    if (!mine || !its || mine->str() != its->str()) return false;
    return intReading(update->objectForKey("daily_login_bonus_flag")) == 0;
}

void endLifeTimer()
{
    if (!lifeTimer) return;
    lifeTimer->end();
    engine::safeRelease(lifeTimer);
}

}  // namespace

void updateUserInfo(CCDictionaryNoCheat* record)
{
    if (!record) return;
    // Has to come before the presents, which are added to whatever `userInfo` points at; in the
    // other order they would go to the record being replaced.
    engine::assignRetained(userInfo, record);
    if (!savedUpdateTookDailyBonus(record)) setFlagFromRecord(record, "daily_login_bonus_flag", "dailyLoginBonusFlag");
    setFlagFromRecord(record, "review_request_flag", "reviewRequestFlag");
    if (userPresentArray) {
        for (engine::Object* o : *userPresentArray) {
            auto* present = dynamic_cast<Dictionary*>(o);
            // An entry that is no dictionary ends the list; presents after it are not applied.
            if (!present) break;
            auto* name = dynamic_cast<String*>(lookupValue(present, "name"));
            natural_AddRewardToUserInfo(name ? name->getCString() : "", intReading(lookupValue(present, "num")));
        }
    }
}

namespace {

// `appliedRewards` is null for a plain save; otherwise it lists the reward ids to be noted in the
// same write.
void savePendingUpdate(Dictionary* info, const std::vector<std::string>* appliedRewards)
{
    if (!info) return;
    // "play_data" never travels in the pending request. It is taken out raw and put back raw, so
    // the record keeps exactly what it held.
    engine::Ref<engine::Object> playData(info->Dictionary::objectForKey("play_data"));
    // The Ref above keeps the array alive while it is out of the record. A value of another type
    // stays where it is.
    const bool holdsArray = dynamic_cast<Array*>(playData.get()) != nullptr;
    if (holdsArray) info->removeObjectForKey("play_data");

    auto request = engine::adoptRef(createHttpRequestFromUserInfo(info, true));
    // The older entry goes and the new one comes in the same write.
    replaceSavedHttpRequest(request.get(), appliedRewards);

    // Must follow the building of the request. Without it the record in memory would lose its play
    // history, and isLockedStage would fall back to 0 as the last stage played.
    if (holdsArray) info->Dictionary::setObject(playData.get(), "play_data");
}

}  // namespace

void saveUserInfo(Dictionary* info) { savePendingUpdate(info, nullptr); }

void saveUserInfoHoldingRewards(Dictionary* info, const std::vector<std::string>& rewardIds)
{
    savePendingUpdate(info, &rewardIds);
}

// A negative delta spends. With a cap of 9999, 9990 plus 20 gives 9999, and 5 minus 8 gives 0 and
// still returns true, so callers must check beforehand that enough is there.
bool setRewardToUserInfo(const char*, const char* key, int delta, unsigned cap)
{
    if (!userInfo || !key) return false;
    const int64_t current = intReading(userInfo->objectForKey(key));
    // Added in 64 bits, so a large delta reaches the clamp without overflowing.
    const int64_t result = clampTo(current + delta, 0, cap);
    userInfo->setObject(engine::Float::create(static_cast<float>(result)), key);
    return true;
}

bool addRewardToItemData(const char*, const char* item, int delta, unsigned cap)
{
    if (!userInfo || !item) return false;
    auto* items = dynamic_cast<CCDictionaryNoCheat*>(userInfo->objectForKey("item_data"));
    // An "item_data" of any other class counts as missing and is replaced by an empty one.
    if (!items) {
        items = CCDictionaryNoCheat::create();
        userInfo->setObject(items, "item_data");
    }
    const int64_t current = intReading(items->objectForKey(item));
    const int64_t result = clampTo(current + delta, 0, cap);
    items->setObject(engine::Float::create(static_cast<float>(result)), item);
    return true;
}

// Looks the name up first among the top-level numbers, each with its own cap and notification,
// then among the items, which share one cap and one notification. Nothing is posted unless the
// number was written.
bool natural_AddRewardToUserInfo(const char* name, int count)
{
    if (!name) return false;
    struct Top {
        const char* name;
        const char* key;
        unsigned cap;
        // The address of the global name, so the name is read when posting and not when the table
        // is set up.
        const char* const* notification;
    };
    static const Top tops[] = {
        {"matatabi", "matatabi_num", kCurrencyCap, &notificationName_matatabiNumUpdated},
        {"niku9", "niku9_num", kCurrencyCap, &notificationName_meet9NumUpdated},
        {"ticket", "ticket_num", kCurrencyCap, &notificationName_ticketNumUpdated},
        {"life", "life_num", kLifeCap, &notificationName_lifeNumUpdated},
    };
    for (const Top& t : tops) {
        if (std::strcmp(name, t.name) != 0) continue;
        if (!setRewardToUserInfo(name, t.key, count, t.cap)) return false;
        post(*t.notification);
        return true;
    }
    // These names serve directly as the keys inside "item_data".
    static const char* const items[] = {"nekojarashi", "osakana", "ball", "nezumi", "heater", "catfood"};
    for (const char* item : items) {
        if (std::strcmp(name, item) != 0) continue;
        if (!addRewardToItemData(name, item, count, kItemCap)) return false;
        post(notificationName_itemNumUpdated);
        return true;
    }
    return false;
}

void updateLifeNum(int delta, bool fromTimer)
{
    if (!userInfo) return;
    const int64_t current = intReading(userInfo->objectForKey("life_num"));
    int64_t updated = current + delta;
    // With a `lifeMax` of 5, a refill of 3 on 4 lives gives 5, while a refill of 1 on 8 lives
    // leaves 8.
    if (fromTimer) {
        // A refill fills up to lifeMax and never takes away lives that rewards gave above it.
        updated = std::max(current, std::min(updated, static_cast<int64_t>(lifeMax)));
    }
    updated = clampTo(updated, 0, kLifeCap);
    // Taking a life at 0 or refilling above `lifeMax` ends here, with no save, no notification and
    // no change to the timer.
    if (updated == current) return;

    userInfo->setObject(engine::Float::create(static_cast<float>(updated)), "life_num");

    if (updated < lifeMax) {
        // Losing a life while the timer runs matches neither branch below, so the refill under way
        // keeps its progress.
        const bool running = lifeTimer && !lifeTimer->getIsEnded();
        if (!running) {
            // An ended timer left behind would never refill again.
            engine::safeRelease(lifeTimer);
            lifeTimer = new VeskTimer("lifeTimer");
            lifeTimer->start(lifeInterval, true, true);
        } else if (!fromTimer && delta > 0) {
            // The refills this advance completes are the lives just given: they post nothing.
            lifeTimer->setIsStarted(false);
            // The timer moves on by one interval per life given: 2 lives at an interval of 300
            // advance it by 600.
            lifeTimer->update(static_cast<float>(delta) * lifeTimer->getInterval());
            lifeTimer->setIsStarted(true);
        }
    } else {
        endLifeTimer();
    }

    saveUserInfo(userInfo);
    // Other changes stay in the saved request until something queues it. The request is fetched
    // after the save, so it carries the new count.
    if (fromTimer) {
        if (engine::HttpRequest* pending = getSavedHttpRequestForTag(kUpdateUserInfoTag)) {
            enqueueHttpRequest(pending);
            pending->release();
        }
    }
    post(notificationName_lifeNumUpdated);
}

// Timers end first, so that no refill can change or save the record while it is being dropped.
// Afterwards reward calls return false until updateUserInfo installs a record.
void purgeAllLocalData()
{
    endLifeTimer();
    VeskTimerHolder* holder = VeskTimerHolder::getInstance();
    if (Array* names = holder->getAllTimerName()) {
        // Holds the list of names for the whole loop while the timers are removed.
        engine::Ref<Array> keep(names);
        for (engine::Object* o : *names) {
            if (auto* name = dynamic_cast<String*>(o)) holder->removeTimer(name->getCString());
        }
    }
    // The rewards go first: a kill between the two writes must not leave rewards whose
    // applied marks went with the requests.
    engine::FileUtils::getInstance()->writeToFile(Dictionary::create(), VeskHttpClient::savedRewardsPath());
    purgetAllSavedHttpRequest();
    engine::safeRelease(userInfo);
    // Empties the queue in memory too, since clearing the saved file does not reach requests
    // already queued.
    if (httpReqestQueue) httpReqestQueue->removeAllObjects();
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setIntegerForKey("dailyLoginBonusFlag", 0);
    settings->setIntegerForKey("reviewRequestFlag", 0);
    settings->flush();
}
