#pragma once
// A pool of reusable objects of one class. get() hands out a pooled object (or a new one from
// allocate()) with one reference the caller owns; free() takes that reference back.

#include "engine/base/Object.h"

namespace engine {
class Array;
}

namespace tavishe {

class OneClassPool : public engine::Object {
public:
    OneClassPool();
    ~OneClassPool() override;

    // The last pooled object, or allocate() when the pool is empty (null when that fails).
    virtual engine::Object* get();
    // Takes the caller's reference; an object already pooled, or null, is ignored.
    virtual void free(engine::Object* object);
    virtual unsigned size() const;
    // Releases every pooled object.
    virtual void clear();
    // One new object of the pooled class, owned by the caller.
    virtual engine::Object* allocate() = 0;

    // Changes no behaviour.
    virtual bool getIsAssertErrorEnable() const { return m_assertError; }
    virtual void setIsAssertErrorEnable(bool enable) { m_assertError = enable; }
    // Kept for callers that set it. The pool only ever drops its own references, with or
    // without it: releasing references that others hold would free objects still in use.
    virtual bool getIsForceReleaseEnable() const { return m_forceRelease; }
    virtual void setIsForceReleaseEnable(bool enable) { m_forceRelease = enable; }

protected:
    engine::Array* m_pool;
    bool m_assertError = false;
    bool m_forceRelease = false;
};

}  // namespace tavishe
