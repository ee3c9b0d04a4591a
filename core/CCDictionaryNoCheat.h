#pragma once
// The engine dictionary with numbers under the guarded keys held masked in memory: a fixed
// offset is added when they are stored through this type and removed when they are read
// through it, so a memory scanner cannot find currencies, lives and item counts by value.
// Every other operation is the engine dictionary's own.

#include <string>
#include <string_view>

#include "engine/base/Dictionary.h"

class CCDictionaryNoCheat : public engine::Dictionary {
public:
    // The offset added to every masked number; the masked float holder uses its own mask.
    static constexpr int kMaskOffset = 2718281;

    CCDictionaryNoCheat();
    ~CCDictionaryNoCheat() override;
    static CCDictionaryNoCheat* create();

    // String keys mask and unmask; the integer-key forms and valueForKey pass straight through.
    void setObject(engine::Object* value, std::string_view key);
    // The unmasked copy (autoreleased) for a number under a guarded key, else the stored value.
    engine::Object* objectForKey(const std::string& key) const;
    void setObject(engine::Object* value, int key) { Dictionary::setObject(value, key); }
    engine::Object* objectForKey(int key) const { return Dictionary::objectForKey(key); }
    using Dictionary::valueForKey;

    // A copy that stays this type, so the masked values it shares keep being read unmasked.
    engine::Object* copy() override;

    static bool isGuardedKey(std::string_view key);
    // The masked form of a value (a new autoreleased object, or the value itself), and back.
    static engine::Object* maskedValue(engine::Object* value);
    static engine::Object* unmaskedValue(engine::Object* value);
};

// Lookup through the unmasking path when the dictionary is a CCDictionaryNoCheat, else the plain
// engine lookup; null for a null dictionary.
engine::Object* lookupValue(const engine::Dictionary* dict, const std::string& key);
