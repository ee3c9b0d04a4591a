#include "engine/base/Dictionary.h"

#include <type_traits>

#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"

namespace engine {

Dictionary* Dictionary::create()
{
    return autoreleased(new Dictionary());
}

Dictionary* Dictionary::createWithDictionary(const Dictionary* other)
{
    if (!other) return create();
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

const std::string& keyOf(const Dictionary::Entry& e, const std::string&) { return e.strKey; }
int keyOf(const Dictionary::Entry& e, int) { return e.intKey; }
Dictionary::Entry makeEntry(std::string&& key, Object* value) { return {std::move(key), 0, value}; }
Dictionary::Entry makeEntry(int key, Object* value) { return {{}, key, value}; }

}  // namespace

template <class Key>
size_t Dictionary::find(const Key& key) const
{
    if (m_entries.size() < kIndexedFrom) {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (keyOf(m_entries[i], key) == key) return i;
        return kNotFound;
    }
    auto& index = [this]() -> auto& {
        if constexpr (std::is_same_v<Key, int>)
            return m_byInt;
        else
            return m_byString;
    }();
    if (!m_indexed) {
        index.clear();
        for (size_t i = 0; i < m_entries.size(); ++i) index.emplace(keyOf(m_entries[i], key), static_cast<uint32_t>(i));
        m_indexed = true;
    }
    auto it = index.find(key);
    return it == index.end() ? kNotFound : it->second;
}

void Dictionary::append(Entry&& entry)
{
    m_entries.push_back(std::move(entry));
    if (!m_indexed) return;
    const auto at = static_cast<uint32_t>(m_entries.size() - 1);
    if (m_kind == KeyKind::Int)
        m_byInt.emplace(m_entries.back().intKey, at);
    else
        m_byString.emplace(m_entries.back().strKey, at);
}

void Dictionary::eraseAt(size_t index)
{
    if (m_indexed) {
        if (index + 1 == m_entries.size()) {
            if (m_kind == KeyKind::Int)
                m_byInt.erase(m_entries[index].intKey);
            else
                m_byString.erase(m_entries[index].strKey);
        } else {
            // Every later entry moves down one place; the index is made again when next needed.
            m_indexed = false;
            m_byString.clear();
            m_byInt.clear();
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
    value->retain();
    m_kind = std::is_same_v<Key, int> ? KeyKind::Int : KeyKind::String;
    Object* old = nullptr;
    const size_t at = find(key);
    if (at != kNotFound) {
        old = m_entries[at].value;
        if (at + 1 == m_entries.size()) {
            m_entries[at].value = value;  // already the last key
            old->release();
            return;
        }
        eraseAt(at);
    }
    append(makeEntry(std::move(key), value));
    if (old) old->release();
}

void Dictionary::setObject(Object* value, const std::string& key)
{
    // A copy first: the key may be the text of an entry that moves below.
    if (acceptKind(KeyKind::String)) setEntry(value, std::string(key));
}

void Dictionary::setObject(Object* value, std::string&& key)
{
    if (acceptKind(KeyKind::String)) setEntry(value, std::move(key));
}

void Dictionary::setObject(Object* value, int key)
{
    if (acceptKind(KeyKind::Int)) setEntry(value, key);
}

Object* Dictionary::objectForKey(const std::string& key) const
{
    if (m_kind != KeyKind::String) {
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
    entries.swap(m_entries);
    // Most dictionaries never made an index; clearing an empty one still costs a bucket wipe.
    if (!m_byString.empty()) m_byString.clear();
    if (!m_byInt.empty()) m_byInt.clear();
    m_indexed = false;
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
        e.value->retain();
        d->m_entries.push_back(e);  // the keys are distinct already
    }
    return d;
}

}  // namespace engine
