#include "engine/base/Dictionary.h"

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

bool Dictionary::acceptKind(KeyKind kind) const
{
    if (m_kind == KeyKind::None || m_kind == kind) return true;
    devLog("Dictionary key of the wrong kind refused");
    return false;
}

void Dictionary::setEntry(Object* value, const std::string* skey, int ikey)
{
    if (!value) {
        devLog("Dictionary refuses a null value");
        return;
    }
    value->retain();
    Object* old = nullptr;
    if (skey) {
        const std::string key = *skey;  // *skey may live in the entry erased below
        auto it = m_byString.find(key);
        if (it != m_byString.end()) {
            old = it->second->value;
            m_entries.erase(it->second);
        }
        m_entries.push_back(Entry{key, 0, value});
        m_byString[key] = std::prev(m_entries.end());
        m_kind = KeyKind::String;
    } else {
        auto it = m_byInt.find(ikey);
        if (it != m_byInt.end()) {
            old = it->second->value;
            m_entries.erase(it->second);
        }
        m_entries.push_back(Entry{{}, ikey, value});
        m_byInt[ikey] = std::prev(m_entries.end());
        m_kind = KeyKind::Int;
    }
    if (old) old->release();
}

void Dictionary::setObject(Object* value, const std::string& key)
{
    if (acceptKind(KeyKind::String)) setEntry(value, &key, 0);
}

void Dictionary::setObject(Object* value, int key)
{
    if (acceptKind(KeyKind::Int)) setEntry(value, nullptr, key);
}

Object* Dictionary::objectForKey(const std::string& key) const
{
    if (m_kind != KeyKind::String) {
        if (m_kind == KeyKind::Int) acceptKind(KeyKind::String);
        return nullptr;
    }
    auto it = m_byString.find(key);
    return it == m_byString.end() ? nullptr : it->second->value;
}

Object* Dictionary::objectForKey(int key) const
{
    if (m_kind != KeyKind::Int) {
        if (m_kind == KeyKind::String) acceptKind(KeyKind::Int);
        return nullptr;
    }
    auto it = m_byInt.find(key);
    return it == m_byInt.end() ? nullptr : it->second->value;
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
    auto it = m_byString.find(key);
    if (it == m_byString.end()) return;
    Object* old = it->second->value;
    m_entries.erase(it->second);
    m_byString.erase(it);
    old->release();
}

void Dictionary::removeObjectForKey(int key)
{
    if (m_kind != KeyKind::Int) return;
    auto it = m_byInt.find(key);
    if (it == m_byInt.end()) return;
    Object* old = it->second->value;
    m_entries.erase(it->second);
    m_byInt.erase(it);
    old->release();
}

void Dictionary::removeAllObjects()
{
    Entries entries;
    entries.swap(m_entries);
    m_byString.clear();
    m_byInt.clear();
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
    for (const Entry& e : m_entries) {
        if (m_kind == KeyKind::String)
            d->setEntry(e.value, &e.strKey, 0);
        else
            d->setEntry(e.value, nullptr, e.intKey);
    }
    return d;
}

}  // namespace engine
