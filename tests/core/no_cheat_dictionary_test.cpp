/*
 * Checks a dictionary that alters some numbers before storing them and restores them on lookup. A
 * table-driven test puts one object per row into a fresh dictionary, then compares what the
 * overriding lookup returns with what the base class holds. The other tests follow masked values
 * through nested dictionaries, copies, text lookups and integer keys. Reading the same key by both
 * routes is what shows the masking: a check through the override alone would also pass if nothing
 * were masked.
 */
#include <typeinfo>

#include "CoreTest.h"

using engine::Dictionary;
using engine::Object;
using engine::String;


class CoreNoCheat : public CoreTest {};

namespace {

// make is a factory, so each row's object is created inside the loop, just before it is stored.
struct MaskCase {
    const char* label;
    const char* key;
    std::function<Object*()> make;
    // What objectForKey gives back, as JSON-ish text, and whether the stored object is the same.
    std::string expected;
    // True means the very same pointer is held, not merely an equal value.
    bool storedAsGiven;
};

// The leading letter keeps equal numbers of different types apart: a Float of 120 gives
// "f120.000000", an Integer of 4 gives "i4". Other types give only their class name, so their
// contents are not compared.
std::string describe(Object* o)
{
    if (!o) return "null";
    if (auto* s = dynamic_cast<String*>(o)) return "\"" + s->str() + "\"";
    if (auto* f = dynamic_cast<engine::Float*>(o)) return "f" + std::to_string(f->getValue());
    if (auto* d = dynamic_cast<engine::Double*>(o)) return "d" + std::to_string(d->getValue());
    if (auto* i = dynamic_cast<engine::Integer*>(o)) return "i" + std::to_string(i->getValue());
    return o->className();
}

}  // namespace

TEST_F(CoreNoCheat, MasksGuardedNumbersAndReadsThemBack)
{
    const MaskCase cases[] = {
        {"float", "matatabi_num", [] { return engine::Float::create(120); }, "f120.000000", false},
        {"negative integer", "life_num", [] { return engine::Integer::create(-3); }, "i-3", false},
        {"integer near the limit", "ticket_num", [] { return engine::Integer::create(2147483000); }, "i2147483000",
         false},
        {"double", "niku9_num", [] { return engine::Double::create(1234567); }, "d1234567.000000", false},
        {"integer text", "niku9_num", [] { return String::create("15"); }, "\"15\"", false},
        {"fraction loses its part", "niku9_num", [] { return String::create("1.5"); }, "\"1\"", false},
        {"fraction below one", "score_time", [] { return String::create("0.5"); }, "\"0.500000\"", false},
        {"zero text", "matatabi_num", [] { return String::create("0"); }, "\"0\"", true},
        {"text that is no number", "matatabi_num", [] { return String::create("abc"); }, "\"abc\"", true},
        {"never-masked key", "facebook_id", [] { return engine::Float::create(77); }, "f77.000000", true},
        {"id is never masked", "id", [] { return engine::Double::create(42); }, "d42.000000", true},
        {"key outside the set", "tutorial_idx", [] { return engine::Float::create(6); }, "f6.000000", true},
        {"item name key", "heater", [] { return engine::Integer::create(4); }, "i4", false},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.label);
        CCDictionaryNoCheat* d = CCDictionaryNoCheat::create();
        Object* given = c.make();
        d->setObject(given, c.key);
        EXPECT_EQ(describe(d->objectForKey(c.key)), c.expected);
        // The qualified call skips the override and returns the object as the base class holds it.
        Object* stored = d->Dictionary::objectForKey(c.key);
        EXPECT_EQ(stored == given, c.storedAsGiven) << "stored " << describe(stored);
        if (!c.storedAsGiven) {
            // A different pointer is not enough, since an unmasked copy would have one too; the
            // stored value must differ as well.
            EXPECT_NE(describe(stored), c.expected);
        }
        // The same type comes back.
        EXPECT_EQ(typeid(*d->objectForKey(c.key)), typeid(*given));
    }
}

TEST_F(CoreNoCheat, StoresContainersUnchangedAndMasksInsideThemByTheirOwnKeys)
{
    CCDictionaryNoCheat* record = CCDictionaryNoCheat::create();
    CCDictionaryNoCheat* items = CCDictionaryNoCheat::create();
    items->setObject(engine::Float::create(3), "ball");
    record->setObject(items, "item_data");
    EXPECT_EQ(record->objectForKey("item_data"), items);
    auto* inner = engine::objectForKeyAs<CCDictionaryNoCheat>(record, "item_data");
    ASSERT_NE(inner, nullptr);
    EXPECT_FLOAT_EQ(static_cast<engine::Float*>(inner->objectForKey("ball"))->getValue(), 3);
    // The inner dictionary masked the value under "ball" when it was filled, before it went into
    // record.
    EXPECT_NE(static_cast<engine::Float*>(inner->Dictionary::objectForKey("ball"))->getValue(), 3);

    // A plain dictionary under a guarded key masks nothing inside.
    Dictionary* plain = Dictionary::create();
    plain->setObject(engine::Float::create(3), "ball");
    record->setObject(plain, "item_data");
    EXPECT_FLOAT_EQ(static_cast<engine::Float*>(plain->objectForKey("ball"))->getValue(), 3);
}

TEST_F(CoreNoCheat, LookupsThatBypassMaskingAndCopies)
{
    CCDictionaryNoCheat* d = CCDictionaryNoCheat::create();
    d->setObject(String::create("250"), "matatabi_num");
    // valueForKey is the engine's lookup: it sees the masked text.
    EXPECT_NE(d->valueForKey("matatabi_num")->str(), "250");
    // lookupValue picks the unmasking path for this type and the plain one otherwise.
    EXPECT_EQ(static_cast<String*>(lookupValue(d, "matatabi_num"))->str(), "250");

    auto copy = engine::Ref<Object>::adopt(d->copy());
    auto* same = dynamic_cast<CCDictionaryNoCheat*>(copy.get());
    ASSERT_NE(same, nullptr) << "a copy stays the masking type";
    // A plain dictionary holding the copied entries would return the masked text here, so this
    // shows that the copy still unmasks.
    EXPECT_EQ(static_cast<String*>(same->objectForKey("matatabi_num"))->str(), "250");

    // Integer keys pass straight through.
    CCDictionaryNoCheat* byInt = CCDictionaryNoCheat::create();
    engine::Float* f = engine::Float::create(5);
    byInt->setObject(f, 7);
    // Comparing pointers shows that the Float was not swapped for a masked one.
    EXPECT_EQ(byInt->objectForKey(7), f);
}
