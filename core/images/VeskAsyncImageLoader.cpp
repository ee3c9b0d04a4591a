#include "core/images/VeskAsyncImageLoader.h"

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/ResettableState.h"
#include "engine/base/Value.h"
#include "engine/textures/TextureCache.h"
#include "library/values/CCValue.h"

using engine::Array;
using engine::Dictionary;
using engine::Object;
using engine::String;

namespace {

using SelectorBox = tavishe::CCValue<engine::SelTextureLoaded>;

VeskAsyncImageLoader* g_instance = nullptr;
// Image path -> callback record {"pTarget", "pSelector"}; one record per path.
Dictionary* g_callbacks = nullptr;

Dictionary* callbacks()
{
    if (!g_callbacks) g_callbacks = new Dictionary();
    return g_callbacks;
}

}  // namespace

VeskAsyncImageLoader* VeskAsyncImageLoader::getInstance()
{
    if (!g_instance) g_instance = new VeskAsyncImageLoader();
    return g_instance;
}

void VeskAsyncImageLoader::destroyInstance()
{
    // A load in flight keeps the old loader alive (the texture cache holds its target); its
    // answer then finds no table and starts nothing more.
    engine::safeRelease(g_instance);
    engine::safeRelease(g_callbacks);
}

namespace {
// A new process starts with no load under way and nothing waiting.
const engine::ResettableState resetLoader(engine::ResettableState::kServices, [] { VeskAsyncImageLoader::destroyInstance(); });
}  // namespace

VeskAsyncImageLoader::~VeskAsyncImageLoader()
{
    engine::safeRelease(m_loadingPath);
    engine::safeRelease(m_waitingPaths);
    engine::safeRelease(m_scratch);
}

void VeskAsyncImageLoader::loadImageAsync(const char* path, Object* target, engine::SelTextureLoaded selector)
{
    loadImageAsync(path, target, selector, nullptr);
}

void VeskAsyncImageLoader::loadImageAsync(const char* path, Object* target, engine::SelTextureLoaded selector,
                                          const char* swapPath)
{
    if (!path) return;
    if (target && selector) {
        auto* record = new Dictionary();
        record->setObject(target, "pTarget");
        record->setObject(SelectorBox::createWithValue(selector), "pSelector");
        callbacks()->setObject(record, path);
        record->release();
    }

    auto* entry = new String(path);
    if (!m_loadingPath) {
        startLoading(entry);
        entry->release();
        return;
    }

    if (!m_waitingPaths) m_waitingPaths = new Array();
    m_waitingPaths->addObject(entry);
    entry->release();
    if (!swapPath) return;
    const unsigned last = m_waitingPaths->count() - 1;
    for (unsigned i = 0; i < last; ++i) {
        if (static_cast<String*>(m_waitingPaths->objectAtIndex(i))->str() == swapPath) {
            m_waitingPaths->exchangeObjectAtIndex(i, last);
            break;
        }
    }
}

void VeskAsyncImageLoader::startLoading(String* path)
{
    engine::assignRetained(m_loadingPath, path);
    engine::TextureCache::getInstance()->addImageAsync(path->str(), this,
                                                       engine::sel(&VeskAsyncImageLoader::textureLoadingCallback));
}

void VeskAsyncImageLoader::textureLoadingCallback(engine::Texture* texture)
{
    if (!m_loadingPath) return;
    engine::Ref<VeskAsyncImageLoader> self(this);
    const std::string path = m_loadingPath->str();

    if (this == g_instance && g_callbacks) {
        // Held across the call: the target may file a new record for this path from its handler.
        engine::Ref<Dictionary> record(engine::objectForKeyAs<Dictionary>(g_callbacks, path));
        if (record) {
            Object* target = record->objectForKey("pTarget");
            auto* box = engine::objectForKeyAs<SelectorBox>(record.get(), "pSelector");
            engine::SelTextureLoaded selector = box ? box->getValue() : nullptr;
            if (target && selector) (target->*selector)(texture);
            // A record filed during the call belongs to a request still waiting.
            if (g_callbacks && g_callbacks->objectForKey(path) == record.get()) g_callbacks->removeObjectForKey(path);
        }
    }
    engine::safeRelease(m_loadingPath);

    if (this != g_instance || !m_waitingPaths || m_waitingPaths->empty() || m_loadingPath) return;
    engine::Ref<String> next(static_cast<String*>(m_waitingPaths->firstObject()));
    m_waitingPaths->removeObjectAtIndex(0);
    startLoading(next.get());
}

void VeskAsyncImageLoader::cancel(const char* path)
{
    if (!path) return;
    // Its target would otherwise stay held, and be called by a later load of the same path.
    if (g_callbacks && !(m_loadingPath && m_loadingPath->str() == path)) g_callbacks->removeObjectForKey(path);
    if (!m_waitingPaths || m_waitingPaths->empty()) return;
    if (!m_scratch) m_scratch = new Array();
    for (Object* o : *m_waitingPaths)
        if (static_cast<String*>(o)->str() == path) m_scratch->addObject(o);
    m_waitingPaths->removeObjectsInArray(m_scratch);
    m_scratch->removeAllObjects();
}

void VeskAsyncImageLoader::updatePriorityLow(const char* path)
{
    if (!path || !m_waitingPaths || m_waitingPaths->empty()) return;
    if (!m_scratch) m_scratch = new Array();
    for (Object* o : *m_waitingPaths)
        if (static_cast<String*>(o)->str() == path) m_scratch->addObject(o);
    m_waitingPaths->removeObjectsInArray(m_scratch);
    m_waitingPaths->addObjectsFromArray(m_scratch);
    m_scratch->removeAllObjects();
}
