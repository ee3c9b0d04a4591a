/*
 * Fills, reads and empties a list whose vector holds raw pointers, with one retain per stored
 * slot. Insertion retains before storing. Removal takes the pointer out of the vector first and
 * releases it last, since a release may destroy the object and run code that comes back to this
 * array. Bulk operations go through the single-element ones, except removeAllObjects, which swaps
 * the whole vector out.
 */
#include "engine/base/Array.h"

#include <cstdarg>
#include <cstdlib>

#include "engine/data/Log.h"
#include "engine/data/Random.h"

namespace engine {

Array* Array::create()
{
    return autoreleased(new Array());
}

Array* Array::createWithCapacity(unsigned capacity)
{
    return autoreleased(new Array(capacity));
}

Array* Array::create(Object* first, ...)
{
    Array* a = create();
    va_list args;
    va_start(args, first);
    // The walk ends at the first null, so a null first argument gives an empty array and the
    // caller must close the list with a null pointer.
    for (Object* o = first; o; o = va_arg(args, Object*)) a->addObject(o);
    va_end(args);
    return a;
}

Array* Array::createWithArray(const Array* other)
{
    Array* a = create();
    a->addObjectsFromArray(other);
    return a;
}

Array::~Array() { removeAllObjects(); }

Object* Array::randomObject() const
{
    if (m_items.empty()) return nullptr;
    // The 48-bit generator is the one the launch seeds from the clock.
    const size_t n = m_items.size();
    // The draw is scaled by the count and truncated: with 4 elements, 0.6 gives 2.4 and so index
    // 2. The clamp below keeps a product that reaches n on the last element.
    const size_t i = static_cast<size_t>(random::unitLrand48() * static_cast<double>(n));
    return m_items[i < n ? i : n - 1];
}

int Array::indexOfObject(const Object* o) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == o) return static_cast<int>(i);
    return -1;
}

void Array::addObject(Object* o)
{
    if (!o) {
        devLog("Array refuses a null object");
        return;
    }
    o->retain();
    m_items.push_back(o);
}

void Array::addObjectsFromArray(const Array* other)
{
    if (!other || other == this) {
        if (other == this) {
            // Appending to m_items may reallocate it and invalidate the loop's iterators, so the
            // loop runs over a copy: [A, B] becomes [A, B, A, B].
            std::vector<Object*> snapshot = m_items;
            for (Object* o : snapshot) addObject(o);
        }
        return;
    }
    for (Object* o : other->m_items) addObject(o);
}

void Array::insertObject(Object* o, unsigned index)
{
    if (!o) return;
    // An index past the end appends instead of failing.
    if (index > m_items.size()) index = static_cast<unsigned>(m_items.size());
    o->retain();
    m_items.insert(m_items.begin() + index, o);
}

void Array::removeObject(Object* o)
{
    int i = indexOfObject(o);
    if (i >= 0) removeObjectAtIndex(static_cast<unsigned>(i));
}

void Array::removeObjectAtIndex(unsigned index)
{
    if (index >= m_items.size()) return;
    Object* o = m_items[index];
    m_items.erase(m_items.begin() + index);
    o->release();
}

void Array::removeObjectsInArray(const Array* other)
{
    if (!other) return;
    if (other == this) {
        removeAllObjects();
        return;
    }
    // Each entry of other takes out one occurrence: [A, A, B] less [A] leaves [A, B].
    for (Object* o : other->m_items) removeObject(o);
}

void Array::removeLastObject(bool releaseObj)
{
    if (m_items.empty()) return;
    Object* o = m_items.back();
    m_items.pop_back();
    // With releaseObj false the array's retain is not given back, so the caller must balance it.
    if (releaseObj) o->release();
}

void Array::removeAllObjects()
{
    // Elements may drop references back into this array while being released.
    std::vector<Object*> items;
    items.swap(m_items);
    for (Object* o : items) o->release();
}

void Array::exchangeObjectAtIndex(unsigned a, unsigned b)
{
    if (a >= m_items.size() || b >= m_items.size()) return;
    std::swap(m_items[a], m_items[b]);
}

void Array::replaceObjectAtIndex(unsigned index, Object* o)
{
    if (!o || index >= m_items.size()) return;
    // Retaining first keeps the object alive when it replaces itself.
    o->retain();
    Object* old = m_items[index];
    m_items[index] = o;
    old->release();
}

Object* Array::copy()
{
    // Unlike the create functions, this does not autorelease, so the caller must release the copy.
    auto* a = new Array(m_capacity);
    for (Object* o : m_items) a->addObject(o);
    return a;
}

}  // namespace engine
