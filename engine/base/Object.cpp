#include "engine/base/Object.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "engine/base/SmallBlocks.h"
#include "engine/data/Log.h"

namespace engine {

namespace {
unsigned g_nextId = 1;
detail::ForgetHook g_forgetScheduled = nullptr;
detail::ForgetHook g_forgetObserving = nullptr;
}  // namespace

namespace detail {
void setForgetHook(Object::Registration r, ForgetHook hook)
{
    if (r == Object::kScheduled) g_forgetScheduled = hook;
    if (r == Object::kObserving) g_forgetObserving = hook;
}
}  // namespace detail

Object::Object() : m_id(g_nextId++) {}

Object::~Object()
{
    if ((m_registrations & kScheduled) && g_forgetScheduled) g_forgetScheduled(this);
    if ((m_registrations & kObserving) && g_forgetObserving) g_forgetObserving(this);
}

void Object::releaseLast()
{
    if (m_refCount == 0) {
        logPrint(LogPriority::Error, "engine", "release of a dead object %u", m_id);
        std::abort();
    }
    if (--m_refCount == 0) delete this;
}

Object* Object::autorelease()
{
    AutoreleasePool::instance().add(this);
    return this;
}

void Object::update(float) {}

Object* Object::copy() { return nullptr; }

std::string Object::className() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    static const std::string prefix = "engine::";
    // The first one wherever it stands, so a template argument loses it too.
    const size_t at = name.find(prefix);
    if (at != std::string::npos) name.erase(at, prefix.size());
    return name;
}

AutoreleasePool& AutoreleasePool::instance()
{
    // Leaked on purpose: objects may be released from static destructors at exit.
    static AutoreleasePool* pool = new AutoreleasePool();
    return *pool;
}

void AutoreleasePool::drain()
{
    if (m_draining) return;
    m_draining = true;
    // Releases can autorelease more objects; those wait for the next drain. Two buffers
    // trade places so a steady frame allocates nothing.
    m_spare.swap(m_objects);
    for (Object* o : m_spare) o->release();
    m_spare.clear();
    m_draining = false;
}

bool AutoreleasePool::contains(const Object* o) const
{
    return std::find(m_objects.begin(), m_objects.end(), o) != m_objects.end();
}

}  // namespace engine
