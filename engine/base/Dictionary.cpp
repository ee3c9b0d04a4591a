/*
 * Keeps retained values in one vector of entries, ordered by when their keys were last set. Public
 * calls first check the key kind, then find gives a position, by a linear scan below 32 entries
 * and through a lazily built hash index from there on. The index stores positions, so whatever
 * shifts entries must drop it, while changes at the end of the vector update it in place. Values
 * leave the vector before they are released, because a release may run code that uses the
 * dictionary again.
 */
#include "engine/base/Dictionary.h"

#include <algorithm>
#include <type_traits>
#include <unordered_map>

#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"

namespace engine {

// Maps a key to its position in m_entries. Just the map for the dictionary's key kind is filled;
// the other stays empty.
struct Dictionary::Index {
    std::unordered_map<std::string, uint32_t> byString;
    std::unordered_map<int, uint32_t> byInt;

    size_t find(int key) const
    {
        auto it = byInt.find(key);
        return it == byInt.end() ? kNotFound : it->second;
    }
    size_t find(const std::string& key) const
    {
        auto it = byString.find(key);
        return it == byString.end() ? kNotFound : it->second;
    }
    // Only large dictionaries come here, so the copy is rare.
    size_t find(std::string_view key) const { return find(std::string(key)); }
};

Dictionary::Dictionary() = default;

Dictionary* Dictionary::create()
{
    return autoreleased(new Dictionary());
}

Dictionary* Dictionary::createWithDictionary(const Dictionary* other)
{
    if (!other) return create();
    // The qualified call bypasses virtual dispatch, so the result is a plain Dictionary even when
    // other is of a subclass. The const_cast is needed because copy is not const, though it leaves
    // other's entries alone. The copy comes back owned, hence the autorelease.
    auto* d = static_cast<Dictionary*>(const_cast<Dictionary*>(other)->Dictionary::copy());
    d->autorelease();
    return d;
}

Dictionary::~Dictionary() { removeAllObjects(); }

bool Dictionary::refuseKind()
{
    devLog("Dictionary key of the wrong kind refused");
    return false;
}

namespace {

// The second argument serves to pick the overload, so find can read the matching key field from an
// entry without knowing the kind at run time.
const std::string& keyOf(const Dictionary::Entry& e, std::string_view) { return e.strKey; }
int keyOf(const Dictionary::Entry& e, int) { return e.intKey; }

}  // namespace

// Callers must have made sure that m_kind matches Key, since the scan and the index read just that
// key field. The result is a position in m_entries and holds until the next change to the entries.
template <class Key>
size_t Dictionary::find(const Key& key) const
{
    // An index made earlier is not consulted while the count is below the limit, but it is kept
    // and updated, so it is still right when the count grows back to 32.
    if (m_entries.size() < kIndexedFrom) {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (keyOf(m_entries[i], key) == key) return i;
        return kNotFound;
    }
    if (!m_index) {
        m_index = std::make_unique<Index>();
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if constexpr (std::is_same_v<Key, int>)
                m_index->byInt.emplace(m_entries[i].intKey, static_cast<uint32_t>(i));
            else
                m_index->byString.emplace(m_entries[i].strKey, static_cast<uint32_t>(i));
        }
    }
    return m_index->find(key);
}

void Dictionary::dropIndex() { m_index.reset(); }

void Dictionary::eraseAt(size_t index)
{
    if (m_index) {
        // Removing the last entry shifts no other, so taking out its key is enough. This must come
        // before the vector erase, because the key is read from the entry.
        if (index + 1 == m_entries.size()) {
            if (m_kind == KeyKind::Int)
                m_index->byInt.erase(m_entries[index].intKey);
            else
                m_index->byString.erase(m_entries[index].strKey);
        } else {
            // Every later entry moves down one place; the index is made again when next needed.
            dropIndex();
        }
    }
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

template <class Key>
void Dictionary::setEntry(Object* value, Key key)
{
    if (!value) {
        devLog("Dictionary refuses a null value");
        return;
    }
    // Retained before the old value is released, so setting the same object again under its key
    // cannot destroy it.
    value->retain();
    // The kind is fixed here, after the null check, so a refused null leaves a new dictionary open
    // to either kind. Removing entries does not reset it: a cleared string dictionary still
    // refuses integer keys.
    m_kind = std::is_same_v<Key, int> ? KeyKind::Int : KeyKind::String;
    const size_t at = find(key);
    if (at != kNotFound) {
        // The entry moves to the end with its own key (the text passed in may be that key).
        if (at + 1 != m_entries.size()) {
            // Moves the entry to the end and shifts the later ones down by one: setting a again in
            // a, b, c gives b, c, a. Those positions no longer match the index, which is therefore
            // dropped. An entry already at the end skips this and the index stays valid.
            std::rotate(m_entries.begin() + static_cast<std::ptrdiff_t>(at),
                        m_entries.begin() + static_cast<std::ptrdiff_t>(at) + 1, m_entries.end());
            dropIndex();
        }
        Object* old = m_entries.back().value;
        m_entries.back().value = value;
        old->release();
        return;
    }
    // A new entry at the end, its key made from the text in place.
    const Entry& e = m_entries.emplace_back(key, value);
    // Appending moves no other position, so an existing index just gains the new key. Without
    // this, a later indexed lookup would miss the entry.
    if (m_index) {
        const auto pos = static_cast<uint32_t>(m_entries.size() - 1);
        if constexpr (std::is_same_v<Key, int>)
            m_index->byInt.emplace(key, pos);
        else
            m_index->byString.emplace(e.strKey, pos);
    }
}

void Dictionary::setObject(Object* value, std::string_view key)
{
    if (acceptKind(KeyKind::String)) setEntry(value, key);
}

void Dictionary::setObject(Object* value, int key)
{
    if (acceptKind(KeyKind::Int)) setEntry(value, key);
}

Object* Dictionary::objectForKey(const std::string& key) const
{
    if (m_kind != KeyKind::String) {
        // Called for its log message alone; the result is null either way. A dictionary with no
        // kind yet returns null without logging.
        if (m_kind == KeyKind::Int) acceptKind(KeyKind::String);
        return nullptr;
    }
    const size_t at = find(key);
    return at == kNotFound ? nullptr : m_entries[at].value;
}

Object* Dictionary::objectForKey(int key) const
{
    if (m_kind != KeyKind::Int) {
        if (m_kind == KeyKind::String) acceptKind(KeyKind::Int);
        return nullptr;
    }
    const size_t at = find(key);
    return at == kNotFound ? nullptr : m_entries[at].value;
}

namespace {
const String* asStringOrEmpty(Object* o)
{
    // A missing key, a key of the wrong kind and a value of another class all end in the empty
    // string, so callers cannot tell them apart here.
    if (auto* s = dynamic_cast<String*>(o)) return s;
    return String::create("");
}
}  // namespace

const String* Dictionary::valueForKey(const std::string& key) const { return asStringOrEmpty(objectForKey(key)); }

const String* Dictionary::valueForKey(int key) const { return asStringOrEmpty(objectForKey(key)); }

void Dictionary::removeObjectForKey(const std::string& key)
{
    if (m_kind != KeyKind::String) return;
    const size_t at = find(key);
    if (at == kNotFound) return;
    // The pointer is saved because eraseAt destroys the entry, and the release waits until the
    // dictionary is consistent again.
    Object* old = m_entries[at].value;
    eraseAt(at);
    old->release();
}

void Dictionary::removeObjectForKey(int key)
{
    if (m_kind != KeyKind::Int) return;
    const size_t at = find(key);
    if (at == kNotFound) return;
    Object* old = m_entries[at].value;
    eraseAt(at);
    old->release();
}

void Dictionary::removeAllObjects()
{
    Entries entries;
    // Swapping leaves the dictionary empty before the first release, so code run by a dying value
    // sees no half-cleared list.
    entries.swap(m_entries);
    dropIndex();
    for (Entry& e : entries) e.value->release();
}

Array* Dictionary::allKeys() const
{
    Array* keys = Array::createWithCapacity(count());
    for (const Entry& e : m_entries) {
        if (m_kind == KeyKind::String)
            keys->addObject(String::create(e.strKey));
        else
            keys->addObject(Integer::create(e.intKey));
    }
    return keys;
}

Object* Dictionary::copy()
{
    auto* d = new Dictionary();
    d->m_kind = m_kind;
    d->m_entries.reserve(m_entries.size());
    for (const Entry& e : m_entries) {
        // Copying an Entry copies the bare pointer, so the new dictionary's reference has to be
        // taken by hand. The index is not copied; the new dictionary builds its own when a lookup
        // needs one.
        e.value->retain();
        d->m_entries.push_back(e);  // the keys are distinct already
    }
    return d;
}

}  // namespace engine
