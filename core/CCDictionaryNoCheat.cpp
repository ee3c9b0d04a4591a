/*
 * Adds a fixed offset to numbers stored under guarded string keys and subtracts it again on
 * reading. Storing and reading both pass through one key test and a pair of opposite conversions,
 * which handle number objects and numeric text. Values are replaced by new objects rather than
 * changed in place, so another holder of the original sees no difference.
 */
#include "core/CCDictionaryNoCheat.h"

#include <cinttypes>
#include <cstdio>
#include <typeinfo>
#include <iterator>
#include <string_view>

#include "core/Numbers.h"
#include "engine/base/Value.h"

namespace {

// The two key sets, fixed for the process. Short lists compared by length first: this runs for
// every member of every reply and of every request body.
constexpr std::string_view kNeverMasked[] = {"facebook_id", "id", "last_login_date", "last_review_request_date"};
// Writers and readers must agree on this list: a key treated as guarded on only one side would
// come out off by the offset.
constexpr std::string_view kGuarded[] = {"matatabi_num", "niku9_num",   "life_num",   "ticket_num",  "play_data",
                                         "item_data",    "unlock_stage_info", "score_time", "score_move",
                                         "stage_no",     "catfood",     "nekojarashi", "ball",        "osakana",
                                         "heater",       "nezumi",      "matatabi"};

template <size_t N>
bool listed(const std::string_view (&set)[N], std::string_view key)
{
    for (std::string_view k : set)
        if (k.size() == key.size() && k == key) return true;
    return false;
}

// Integers wrap instead of overflowing, so every value masks and unmasks exactly.
int addWrapped(int value, int delta)
{
    // Unsigned arithmetic wraps by definition, while signed overflow is undefined. Adding the
    // offset and then its negative returns the starting value even across the int limit.
    return static_cast<int>(static_cast<uint32_t>(value) + static_cast<uint32_t>(delta));
}

std::string formatInteger(int64_t v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRId64, v);
    return buf;
}

std::string formatDecimal(double v)
{
    // The largest double needs 309 digits before the point, plus sign, point and six decimals, so
    // the text fits.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

// Keeps the sum inside int64 for texts that read at the saturation limits.
int64_t offsetText(int64_t reading, int64_t delta)
{
    // Half the range leaves ample room for the offset in either direction; readings beyond it are
    // clamped and don't keep their exact value.
    const int64_t limit = INT64_MAX / 2;
    if (reading > limit) reading = limit;
    if (reading < -limit) reading = -limit;
    return reading + delta;
}

engine::Object* shiftNumber(engine::Object* value, int sign)
{
    const int offset = sign * CCDictionaryNoCheat::kMaskOffset;
    // The exact class is compared, so a subclass of a number class is not shifted.
    const std::type_info& type = typeid(*value);
    if (type == typeid(engine::Integer))
        return engine::Integer::create(addWrapped(static_cast<engine::Integer*>(value)->getValue(), offset));
    if (type == typeid(engine::Float))
        return engine::Float::create(static_cast<engine::Float*>(value)->getValue() + static_cast<float>(offset));
    if (type == typeid(engine::Double))
        return engine::Double::create(static_cast<engine::Double*>(value)->getValue() + offset);
    // Null tells the callers that this is no number object, and they go on to try it as text.
    return nullptr;
}

}  // namespace

CCDictionaryNoCheat::CCDictionaryNoCheat() = default;

CCDictionaryNoCheat::~CCDictionaryNoCheat() = default;

CCDictionaryNoCheat* CCDictionaryNoCheat::create()
{
    return engine::autoreleased(new CCDictionaryNoCheat());
}

bool CCDictionaryNoCheat::isGuardedKey(std::string_view key)
{
    if (listed(kNeverMasked, key)) return false;
    // An empty guarded list would mean that every key is guarded except the never-masked ones.
    return std::size(kGuarded) == 0 || listed(kGuarded, key);
}

engine::Object* CCDictionaryNoCheat::maskedValue(engine::Object* value)
{
    if (!value) return nullptr;
    if (engine::Object* shifted = shiftNumber(value, +1)) return shifted;
    if (typeid(*value) == typeid(engine::String)) {
        const std::string& text = static_cast<engine::String*>(value)->str();
        // "5" becomes "2718286". A text whose integer reading is zero falls to the decimal
        // reading, so "0.5" becomes "2718281.500000". Text that reads as zero both ways, such as
        // "0" or plain words, is returned as it is.
        if (int64_t i = textIntReading(text)) return engine::String::create(formatInteger(offsetText(i, kMaskOffset)));
        if (double d = textDecimalReading(text); d != 0) return engine::String::create(formatDecimal(d + kMaskOffset));
    }
    return value;
}

engine::Object* CCDictionaryNoCheat::unmaskedValue(engine::Object* value)
{
    if (!value) return nullptr;
    if (engine::Object* shifted = shiftNumber(value, -1)) return shifted;
    if (typeid(*value) == typeid(engine::String)) {
        const std::string& text = static_cast<engine::String*>(value)->str();
        const int64_t i = textIntReading(text);
        const double d = textDecimalReading(text);
        if (i == 0 && d == 0) return value;  // stored unchanged
        // Only the decimal form has a point: a masked "0.5" reads back as 0.5, not as "0".
        if (text.find('.') != std::string::npos) return engine::String::create(formatDecimal(d - kMaskOffset));
        // Integer text goes back the same way: "2718286" gives "5".
        return engine::String::create(formatInteger(offsetText(i, -kMaskOffset)));
    }
    return value;
}

void CCDictionaryNoCheat::setObject(engine::Object* value, std::string_view key)
{
    if (value && isGuardedKey(key)) value = maskedValue(value);
    // The base class is named explicitly, since an unqualified call would come back to this method
    // and mask again. A null value reaches the base untouched.
    Dictionary::setObject(value, key);
}

engine::Object* CCDictionaryNoCheat::objectForKey(const std::string& key) const
{
    engine::Object* stored = Dictionary::objectForKey(key);
    // The stored object stays masked; callers get a separate object for a shifted number, so
    // changing that one doesn't alter the entry.
    if (stored && isGuardedKey(key)) return unmaskedValue(stored);
    return stored;
}

engine::Object* CCDictionaryNoCheat::copy()
{
    auto* d = new CCDictionaryNoCheat();
    for (const Entry& e : entries()) {
        // Entries already hold their masked form, so they go in through the base store; this
        // class's own store would add the offset twice. The copy is returned with the reference
        // from new, not autoreleased as create() does.
        if (keyKind() == KeyKind::Int)
            d->Dictionary::setObject(e.value, e.intKey);
        else
            d->Dictionary::setObject(e.value, e.strKey);
    }
    return d;
}

engine::Object* lookupValue(const engine::Dictionary* dict, const std::string& key)
{
    if (!dict) return nullptr;
    // The object's real type decides, so a caller holding only a base pointer still gets unmasked
    // numbers.
    if (auto* noCheat = dynamic_cast<const CCDictionaryNoCheat*>(dict)) return noCheat->objectForKey(key);
    return dict->objectForKey(key);
}
