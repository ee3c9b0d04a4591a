#pragma once
// Ordered list that retains its elements; holds no nulls.

#include <vector>

#include "engine/base/Object.h"

namespace engine {

class Array : public Object {
public:
    static Array* create();
    static Array* createWithCapacity(unsigned capacity);
    // Null-terminated list of objects.
    static Array* create(Object* first, ...);
    static Array* createWithArray(const Array* other);

    Array() = default;
    explicit Array(unsigned capacity) : m_capacity(capacity) { m_items.reserve(capacity); }
    ~Array() override;

    unsigned count() const { return static_cast<unsigned>(m_items.size()); }
    unsigned capacity() const { return m_capacity > m_items.size() ? m_capacity : static_cast<unsigned>(m_items.size()); }
    bool empty() const { return m_items.empty(); }

    Object* objectAtIndex(unsigned i) const { return i < m_items.size() ? m_items[i] : nullptr; }
    Object* firstObject() const { return m_items.empty() ? nullptr : m_items.front(); }
    Object* lastObject() const { return m_items.empty() ? nullptr : m_items.back(); }
    // Uniform pick from the shared, launch-seeded 48-bit generator; null when empty.
    Object* randomObject() const;
    bool containsObject(const Object* o) const { return indexOfObject(o) >= 0; }
    // -1 when absent.
    int indexOfObject(const Object* o) const;

    void addObject(Object* o);
    void addObjectsFromArray(const Array* other);
    void insertObject(Object* o, unsigned index);
    // The first occurrence, released.
    void removeObject(Object* o);
    void removeObjectAtIndex(unsigned index);
    void removeObjectsInArray(const Array* other);
    void removeLastObject(bool releaseObj = true);
    void removeAllObjects();
    void exchangeObjectAtIndex(unsigned a, unsigned b);
    void replaceObjectAtIndex(unsigned index, Object* o);

    // Shallow copy whose elements are retained by the copy.
    Object* copy() override;

    const std::vector<Object*>& data() const { return m_items; }
    std::vector<Object*>::const_iterator begin() const { return m_items.begin(); }
    std::vector<Object*>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<Object*> m_items;
    unsigned m_capacity = 0;
};

}  // namespace engine
