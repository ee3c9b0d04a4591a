#pragma once
// Reference-counted base object, the autorelease pool and member-function callbacks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/SmallBlocks.h"

namespace engine {

class Node;
class Object;
class Texture;
class HttpClient;
class HttpResponse;

class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Objects come from the engine's small-block store (see SmallBlocks.h).
    static void* operator new(std::size_t size) { return detail::allocateBlock(size); }
    static void operator delete(void* block, std::size_t size) noexcept { detail::freeBlock(block, size); }

    void retain() { ++m_refCount; }
    void release()
    {
        if (m_refCount > 1) {
            --m_refCount;
            return;
        }
        releaseLast();
    }
    // Queues one release for the next drain of the pool; returns this.
    Object* autorelease();
    unsigned retainCount() const { return m_refCount; }
    bool isSingleReference() const { return m_refCount == 1; }

    // Process-wide, strictly increasing, never reused.
    unsigned getID() const { return m_id; }

    // Per-frame hook the scheduler can call on any object.
    virtual void update(float dt);

    // A new, retained object that the caller owns, or null when the class can't be copied.
    virtual Object* copy();

    // Demangled dynamic class name with the first mention of the engine's namespace removed.
    std::string className() const;

    // Bookkeeping for registries that must forget an object when it dies.
    enum Registration : uint8_t { kScheduled = 1, kObserving = 2 };
    void markRegistered(Registration r) { m_registrations |= r; }

private:
    void releaseLast();

    unsigned m_id;
    unsigned m_refCount = 1;
    uint8_t m_registrations = 0;
};

// Typed helpers around retain/release for members that own an object.
template <class T>
inline void safeRetain(T* o) { if (o) o->retain(); }
template <class T>
inline void safeRelease(T*& o) { if (o) { o->release(); o = nullptr; } }
// Retains the new value before releasing the old one, so self-assignment is safe.
template <class T, class U>
inline void assignRetained(T*& slot, U* value)
{
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

// Autoreleases the object and hands it back with its own type: the create of a class that
// has no init step.
template <class T>
inline T* autoreleased(T* obj)
{
    obj->autorelease();
    return obj;
}

// The one ending of a two-phase create: runs `init` on `obj` (a member function of its class,
// or anything callable with the object first) with `args`, and hands the object back
// autoreleased when init returned true; otherwise frees it and returns null.
//
//     return initAutoreleased(new Sprite(), &Sprite::initWithFile, file);
template <class T, class Init, class... Args>
T* initAutoreleased(T* obj, Init&& init, Args&&... args)
{
    if (!std::invoke(std::forward<Init>(init), obj, std::forward<Args>(args)...)) {
        obj->release();
        return nullptr;
    }
    obj->autorelease();
    return obj;
}

// The same for a default-constructed T:  return createAutoreleased<Sprite>(&Sprite::init);
template <class T, class Init, class... Args>
T* createAutoreleased(Init&& init, Args&&... args)
{
    return initAutoreleased(new T(), std::forward<Init>(init), std::forward<Args>(args)...);
}

// Owning smart pointer for C++-side holders.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : m_p(p) { safeRetain(m_p); }  // NOLINT: implicit by design
    // Takes over a reference the caller already holds (a `new`, or a create that hands back
    // +1) instead of adding one.
    static Ref adopt(T* p)
    {
        Ref r;
        r.m_p = p;
        return r;
    }
    Ref(const Ref& o) : m_p(o.m_p) { safeRetain(m_p); }
    Ref(Ref&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    ~Ref() { safeRelease(m_p); }
    Ref& operator=(const Ref& o) { assignRetained(m_p, o.m_p); return *this; }
    Ref& operator=(Ref&& o) noexcept { if (this != &o) { safeRelease(m_p); m_p = o.m_p; o.m_p = nullptr; } return *this; }
    Ref& operator=(T* p) { assignRetained(m_p, p); return *this; }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const T* p) const { return m_p == p; }
    bool operator!=(const T* p) const { return m_p != p; }
    // Hands the reference to the caller without releasing it.
    T* detach() { T* p = m_p; m_p = nullptr; return p; }

private:
    T* m_p = nullptr;
};

// Ref<T>::adopt with the type deduced:  auto probe = adoptRef(new Probe());
template <class T>
Ref<T> adoptRef(T* p)
{
    return Ref<T>::adopt(p);
}

// One pool on the main thread, drained once per frame after drawing.
class AutoreleasePool {
public:
    static AutoreleasePool& instance();
    void add(Object* o) { m_objects.push_back(o); }
    void drain();
    bool contains(const Object* o) const;
    size_t size() const { return m_objects.size(); }

private:
    std::vector<Object*> m_objects;
    std::vector<Object*> m_spare;
    bool m_draining = false;
};

// Callbacks: a target object plus a member function of one of these shapes.
using SelSchedule = void (Object::*)(float);
using SelCall = void (Object::*)();
using SelCallN = void (Object::*)(Node*);
using SelCallO = void (Object::*)(Object*);       // call-with-object, notifications, menus
using SelMenu = SelCallO;
using SelControl = void (Object::*)(Object*, int);
using SelHttpResponse = void (Object::*)(HttpClient*, HttpResponse*);
using SelTextureLoaded = void (Object::*)(Texture*);

// sel(&Foo::method) picks the callback type from the method's shape.
template <class T> SelSchedule sel(void (T::*m)(float)) { return static_cast<SelSchedule>(m); }
template <class T> SelCall sel(void (T::*m)()) { return static_cast<SelCall>(m); }
template <class T> SelCallN sel(void (T::*m)(Node*)) { return static_cast<SelCallN>(m); }
template <class T> SelCallO sel(void (T::*m)(Object*)) { return static_cast<SelCallO>(m); }
template <class T> SelControl sel(void (T::*m)(Object*, int)) { return static_cast<SelControl>(m); }
template <class T> SelHttpResponse sel(void (T::*m)(HttpClient*, HttpResponse*)) { return static_cast<SelHttpResponse>(m); }
template <class T> SelTextureLoaded sel(void (T::*m)(Texture*)) { return static_cast<SelTextureLoaded>(m); }

// Registries that forget dead objects install these; Object's destructor calls them.
namespace detail {
using ForgetHook = void (*)(Object*);
void setForgetHook(Object::Registration r, ForgetHook hook);
}

}  // namespace engine
