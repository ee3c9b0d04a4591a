/*
 * Keeps returned objects in an array and hands out the latest one first.
 */
#include "library/pools/OneClassPool.h"

#include "engine/base/Array.h"

namespace tavishe {

OneClassPool::OneClassPool() : m_pool(new engine::Array()) {}

OneClassPool::~OneClassPool() { m_pool->release(); }

engine::Object* OneClassPool::get()
{
    if (m_pool->empty()) return allocate();
    engine::Object* object = m_pool->lastObject();
    m_pool->removeLastObject(false);  // the pool's reference becomes the caller's
    return object;
}

void OneClassPool::free(engine::Object* object)
{
    // Pooling an object twice would later hand it to two callers, each taking it for its own.
    if (!object || m_pool->containsObject(object)) return;
    m_pool->addObject(object);
    object->release();
}

unsigned OneClassPool::size() const { return m_pool->count(); }

void OneClassPool::clear() { m_pool->removeAllObjects(); }

}  // namespace tavishe
