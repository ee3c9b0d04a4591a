#pragma once
// Dictionary keyed by strings or by signed integers (the first key fixes the kind).
// Keys keep the order in which they were set; setting a key again moves it to the end.
// The entries lie in one array; small dictionaries (most of them: a reply's records, a plist's
// rows) are searched in place, larger ones through an index made on demand.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Object.h"
#include "engine/base/SmallBlocks.h"

namespace engine {

class Array;
class String;

class Dictionary : public Object {
public:
    enum class KeyKind { None, String, Int };

    struct Entry {
        std::string strKey;
        int intKey = 0;
        Object* value = nullptr;
    };
    using Entries = std::vector<Entry, detail::BlockAllocator<Entry>>;

    static Dictionary* create();
    static Dictionary* createWithDictionary(const Dictionary* other);
    Dictionary() = default;
    ~Dictionary() override;

    KeyKind keyKind() const { return m_kind; }
    unsigned count() const { return static_cast<unsigned>(m_entries.size()); }

    // Deliberately non-virtual: subclasses hide these by name, and the engine never
    // calls the string-key forms internally.
    void setObject(Object* value, const std::string& key);
    // Takes the key's text, for readers that build it anyway.
    void setObject(Object* value, std::string&& key);
    Object* objectForKey(const std::string& key) const;
    void setObject(Object* value, int key);
    Object* objectForKey(int key) const;
    // The value when it is a string, otherwise an empty string.
    const String* valueForKey(const std::string& key) const;
    const String* valueForKey(int key) const;

    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(int key);
    void removeAllObjects();
    // Room for that many entries, for readers that know the count.
    void reserve(unsigned count) { m_entries.reserve(count); }

    // Autoreleased array of String or Integer keys, in order.
    Array* allKeys() const;

    // Iteration in key order. Do not mutate the dictionary while iterating.
    const Entries& entries() const { return m_entries; }
    Entries::const_iterator begin() const { return m_entries.begin(); }
    Entries::const_iterator end() const { return m_entries.end(); }

    // Shallow copy: the same values, retained by the copy.
    Object* copy() override;

private:
    static constexpr size_t kNotFound = SIZE_MAX;
    // From this many entries on, lookups go through the index.
    static constexpr size_t kIndexedFrom = 32;

    bool acceptKind(KeyKind kind) const { return m_kind == KeyKind::None || m_kind == kind || refuseKind(); }
    static bool refuseKind();
    // For a std::string or an int key.
    template <class Key>
    size_t find(const Key& key) const;
    // A new entry at the end, or the old one moved there with the new value.
    template <class Key>
    void setEntry(Object* value, Key key);
    void append(Entry&& entry);
    void eraseAt(size_t index);

    KeyKind m_kind = KeyKind::None;
    Entries m_entries;
    // Key to position, for large dictionaries; made on the first lookup after a removal.
    mutable std::unordered_map<std::string, uint32_t> m_byString;
    mutable std::unordered_map<int, uint32_t> m_byInt;
    mutable bool m_indexed = false;
};

// The object under `key` as a T, or null when the dictionary is null, the key is missing or
// the object is of another class. The lookup goes through D's own objectForKey, so a
// dictionary class that hides it with its own reading is read through that.
//
//     const String* udid = objectForKeyAs<const String>(record, "udid");
template <class T, class D, class K>
T* objectForKeyAs(const D* dict, const K& key)
{
    return dict ? dynamic_cast<T*>(dict->objectForKey(key)) : nullptr;
}

}  // namespace engine
