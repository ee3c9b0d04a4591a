/*
 * Reads presents out of a reply and adds them to the user info. One table drives it: the name
 * picks the entry, and the entry tells the label, where the count is stored and which notification
 * follows. A new kind of present therefore needs only a new entry, as long as it fits one of the
 * two caps.
 */
#include "social/Presents.h"

#include <cmath>
#include <limits>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"

namespace {

struct PresentKind {
    const char* name;
    const char* label;
    const char* key;           // the user-info key, or null for an item of "item_data"
    // The address of the global, read only at posting, so the table does not depend on the globals
    // being set up before it.
    const char* const* notice;  // posted after a merge
};

constexpr int64_t kCurrencyPresentCap = 9999;
constexpr int64_t kItemPresentCap = 99;

// For entries with a null key, the name is also the key inside "item_data".
const PresentKind kKinds[] = {
    {"matatabi", "またたび", "matatabi_num", &notificationName_matatabiNumUpdated},
    {"nikukyuu", "にくきゅう", "niku9_num", &notificationName_meet9NumUpdated},
    {"ticket", "キャットキャッチャーチケット", "ticket_num", &notificationName_ticketNumUpdated},
    {"nekojarashi", "ねこじゃらし", nullptr, &notificationName_itemNumUpdated},
    {"osakana", "お魚", nullptr, &notificationName_itemNumUpdated},
    {"catfood", "キャットフード", nullptr, &notificationName_itemNumUpdated},
    {"ball", "ボール", nullptr, &notificationName_itemNumUpdated},
    {"nezumi", "ねずみ", nullptr, &notificationName_itemNumUpdated},
    {"heater", "ヒーター", nullptr, &notificationName_itemNumUpdated},
};

const PresentKind* kindOf(const std::string& name)
{
    // The match is exact, and an unknown name gives null.
    for (const PresentKind& k : kKinds)
        if (name == k.name) return &k;
    return nullptr;
}

// A stored count, the fraction dropped (it may be negative); saturating at the 64-bit limits.
int64_t storedCount(const engine::Object* value)
{
    const double v = std::trunc(numericReading(value));
    // Must come first: NaN fails both comparisons below and would reach the cast.
    if (std::isnan(v)) return 0;
    // Just under the 64-bit limit of about 9.22e18, as casting a double beyond it is undefined.
    if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// stored + count, or the cap when that passes it; formed without wrap-around.
int64_t cappedSum(int64_t stored, int64_t count, int64_t cap)
{
    // With a cap of 99 and 95 stored, 10 more exceed the 4 left and give 99, while 3 more give 98.
    // A stored count already over the cap comes down to it.
    if (stored > cap || count > cap - stored) return cap;
    return stored + count;
}

// Through the masking setter when the dictionary is the user info's kind, so guarded counts
// stay masked in memory.
void mergeInto(engine::Dictionary* dict, const std::string& key, int64_t count, int64_t cap)
{
    const int64_t merged = cappedSum(storedCount(lookupValue(dict, key)), count, cap);
    // Both caps lie far below 16777216, up to which a float holds whole numbers exactly.
    engine::Float* value = engine::Float::create(static_cast<float>(merged));
    if (auto* guarded = dynamic_cast<CCDictionaryNoCheat*>(dict))
        guarded->setObject(value, key);
    else
        dict->setObject(value, key);
}

}  // namespace

std::string presentName(engine::Object* present)
{
    auto* name = engine::objectForKeyAs<engine::String>(dynamic_cast<engine::Dictionary*>(present), "name");
    return name ? name->str() : std::string();
}

int64_t presentCount(engine::Object* present)
{
    auto* dict = dynamic_cast<engine::Dictionary*>(present);
    return dict ? truncNonNegative(numericReading(dict->objectForKey("num"))) : 0;
}

const char* presentLabel(const std::string& name)
{
    const PresentKind* kind = kindOf(name);
    // The label is a literal from the table, so the pointer stays valid and is not to be freed.
    return kind ? kind->label : "";
}

bool mergePresentIntoUserInfo(const std::string& name, int64_t count)
{
    const PresentKind* kind = kindOf(name);
    // Tested before anything changes, so false means that nothing was merged or posted.
    if (!kind || !userInfo) return false;
    if (kind->key) {
        mergeInto(userInfo, kind->key, count, kCurrencyPresentCap);
    } else {
        auto* items = dynamic_cast<engine::Dictionary*>(userInfo->objectForKey("item_data"));
        if (!items) {
            // A missing or mistyped "item_data" is replaced by an empty masking dictionary, so
            // mergeInto takes the masking setter for the items too.
            items = CCDictionaryNoCheat::create();
            userInfo->setObject(items, "item_data");
        }
        mergeInto(items, kind->name, count, kItemPresentCap);
    }
    // Posted after the merge, so a listener that reads the count finds the new one.
    engine::NotificationCenter::getInstance()->postNotification(*kind->notice, nullptr);
    return true;
}
