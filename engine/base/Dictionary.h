#pragma once
// Dictionary keyed by strings or by signed integers (the first key fixes the kind).
// Keys keep the order in which they were set; setting a key again moves it to the end.
// The entries lie in one array; small dictionaries (most of them: a reply's records, a plist's
// rows) are searched in place, larger ones through an index made on demand.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
        Entry(std::string_view key, Object* v) : strKey(key), value(v) {}
        Entry(int key, Object* v) : intKey(key), value(v) {}

        std::string strKey;
        int intKey = 0;
        Object* value = nullptr;
    };
    using Entries = std::vector<Entry, detail::BlockAllocator<Entry>>;

    static Dictionary* create();
    static Dictionary* createWithDictionary(const Dictionary* other);
    Dictionary();
    ~Dictionary() override;

    KeyKind keyKind() const { return m_kind; }
    unsigned count() const { return static_cast<unsigned>(m_entries.size()); }

    // Deliberately non-virtual: subclasses hide these by name, and the engine never
    // calls the string-key forms internally.
    void setObject(Object* value, std::string_view key);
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
    struct Index;

    bool acceptKind(KeyKind kind) const { return m_kind == KeyKind::None || m_kind == kind || refuseKind(); }
    static bool refuseKind();
    // For a std::string, std::string_view or int key.
    template <class Key>
    size_t find(const Key& key) const;
    // A new entry at the end, or the old one moved there with the new value.
    template <class Key>
    void setEntry(Object* value, Key key);
    void eraseAt(size_t index);
    void dropIndex();

    KeyKind m_kind = KeyKind::None;
    Entries m_entries;
    // Key to position, for large dictionaries only (most never have one); made on the first
    // lookup after an entry moved.
    mutable std::unique_ptr<Index> m_index;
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
