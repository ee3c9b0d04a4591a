/*
 * Shares one texture per key and rebuilds listed textures after a context loss. An async request
 * is kept in m_requests while its Job goes to the worker or the deferred list; load decodes the
 * file, post queues the result on the scheduler, and deliver uploads it and calls back. The worker
 * shares only the job queue, guarded by m_mutex; requests, textures and the reload list have no
 * lock and belong to the main thread. Textures loaded here also enter the reload list, which does
 * not own them and which they leave when destroyed.
 */
#include "engine/textures/TextureCache.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/Dictionary.h"
#include "engine/base/ResettableState.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

// ---- texture cache ---------------------------------------------------------------------

TextureCache* TextureCache::getInstance()
{
    // Not deleted at exit, since the detached worker keeps using the mutex and queue inside it.
    static TextureCache* s = new TextureCache();
    return s;
}

TextureCache::TextureCache() : m_textures(new Dictionary()) {}

Texture* TextureCache::lookup(const std::string& path) const
{
    return static_cast<Texture*>(m_textures->objectForKey(path));
}

// Uploads the pixels and files the texture under its path. `decoded` is moved from, so callers
// must not read it afterwards. The returned pointer carries no reference for the caller.
Texture* TextureCache::cacheDecoded(const std::string& fullPath, DecodedImage& decoded)
{
    auto* image = new Image();
    auto* texture = new Texture();
    Texture* result = nullptr;
    if (image->initWithDecoded(std::move(decoded)) && texture->initWithImage(image)) {
        m_textures->setObject(texture, fullPath);
        // Records the format actually chosen, so a reload gives the same one even if the default
        // has changed since.
        VolatileTextures::addFile(texture, fullPath, texture->getPixelFormat());
        result = texture;
    }
    texture->release();  // the cache holds it now, or it failed
    image->release();
    return result;
}

std::shared_ptr<DecodedImage> TextureCache::load(const std::string& fullPath)
{
    // Plain stdio: this runs on the worker, which must not touch engine singletons.
    FILE* f = std::fopen(fullPath.c_str(), "rb");
    if (!f) return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    // Shared, so that copying the posted closure copies a pointer and not the pixels.
    auto decoded = std::make_shared<DecodedImage>();
    if (!Image::decode(bytes.data(), bytes.size(), *decoded)) return nullptr;
    return decoded;
}

Texture* TextureCache::addImage(const std::string& path)
{
    if (path.empty()) return nullptr;
    // Resolving first lets different names for one file share a single entry.
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (Texture* t = lookup(full)) return t;
    std::shared_ptr<DecodedImage> decoded = load(full);
    if (!decoded) return nullptr;
    return cacheDecoded(full, *decoded);
}

Texture* TextureCache::addUIImage(Image* image, const std::string& key)
{
    // Checked before the image, so a null image is fine when the key is already cached.
    if (!key.empty())
        if (Texture* t = lookup(key)) return t;
    if (!image || !image->hasData()) return nullptr;
    Ref<Texture> texture = adoptRef(new Texture());
    if (!texture->initWithImage(image)) return nullptr;
    VolatileTextures::addImage(texture.get(), image);
    // Without a key nothing in the cache holds the texture, so a caller that wants to keep it must
    // retain it.
    if (key.empty()) return autoreleased(texture.detach());
    // The cache holds it now.
    m_textures->setObject(texture.get(), key);
    return texture.get();
}

void TextureCache::addImageAsync(const std::string& path, Object* target, SelTextureLoaded sel)
{
    AsyncRequest request;
    request.id = m_nextRequestId++;
    request.fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    request.target = target;
    request.sel = sel;
    safeRetain(target);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // The scheduler is fetched here because the worker must not call the director.
    const Job job{request.id, request.fullPath, scheduler};
    if (Texture* cached = lookup(request.fullPath)) {
        // Already here: still answered in the delivery phase, never from inside this call.
        request.ready = cached;
        // Keeps the texture alive if it is removed from the cache before the delivery phase.
        cached->retain();
        m_requests.push_back(request);
        post(job, nullptr);
        return;
    }
    m_requests.push_back(request);
    if (m_deferred) {
        m_deferredJobs.push_back(job);
        return;
    }
    startWorker();
    {
        // The lock ends before the notify, so the woken worker can take the mutex at once.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(job);
    }
    m_wake.notify_one();
}

// Runs on the worker or the main thread. It passes on the id and not the request, so a request
// dropped in the meantime is simply not found.
void TextureCache::post(const Job& job, std::shared_ptr<DecodedImage> decoded)
{
    const uint64_t id = job.id;
    job.scheduler->performInMainThread(
        [id, decoded = std::move(decoded)]() { TextureCache::getInstance()->deliver(id, decoded); });
}

void TextureCache::deliver(uint64_t id, const std::shared_ptr<DecodedImage>& decoded)
{
    auto it = std::find_if(m_requests.begin(), m_requests.end(), [id](const AsyncRequest& r) { return r.id == id; });
    if (it == m_requests.end()) return;  // dropped by a reset
    // Copied because the erase below invalidates the iterator, and the callback may grow the list.
    AsyncRequest request = *it;
    m_requests.erase(it);

    Texture* texture = request.ready;
    // Two requests for one uncached path are both decoded; the first delivery caches the texture,
    // and the second finds it here and discards its own pixels.
    if (!texture) texture = lookup(request.fullPath);  // loaded meanwhile by another request
    if (!texture && decoded && decoded->valid()) texture = cacheDecoded(request.fullPath, *decoded);
    // The callback may queue more requests; this one is off the list already.
    if (request.target && request.sel) (request.target->*request.sel)(texture);
    // Released after the callback, so the target and a ready texture outlive the call.
    releaseRequest(request);
}

void TextureCache::releaseRequest(AsyncRequest& r)
{
    safeRelease(r.target);
    safeRelease(r.ready);
}

void TextureCache::startWorker()
{
    if (m_worker) return;
    m_worker = std::make_unique<std::thread>([this] { workerLoop(); });
    // The cache lives for the whole process; the worker sleeps on the queue until exit.
    m_worker->detach();
}

void TextureCache::workerLoop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate covers spurious wake-ups and jobs queued before the wait began.
            m_wake.wait(lock, [this] { return !m_jobs.empty(); });
            job = m_jobs.front();
            m_jobs.pop_front();
        }
        // Decoding happens outside the lock, so the main thread can go on queueing. A failed load
        // posts null, and the request still gets its callback.
        post(job, load(job.fullPath));
    }
}

// Turning the mode off does not start jobs already waiting; they still need completeAsyncLoad.
void TextureCache::setDeferredMode(bool deferred) { m_deferred = deferred; }

std::vector<std::string> TextureCache::pendingAsyncLoads() const
{
    std::vector<std::string> paths;
    paths.reserve(m_deferredJobs.size());
    for (const Job& j : m_deferredJobs) paths.push_back(j.fullPath);
    return paths;
}

// Decodes on the calling thread; the callback still waits for delivery. Later indexes move down by
// one: after completing 0, the former 1 is the new 0.
bool TextureCache::completeAsyncLoad(size_t index)
{
    if (index >= m_deferredJobs.size()) return false;
    const Job job = m_deferredJobs[index];
    m_deferredJobs.erase(m_deferredJobs.begin() + static_cast<std::ptrdiff_t>(index));
    post(job, load(job.fullPath));
    return true;
}

Texture* TextureCache::textureForKey(const std::string& path)
{
    // Files are keyed by full path but addUIImage keys are stored as given, hence the second
    // lookup with the raw string.
    if (Texture* t = lookup(FileUtils::getInstance()->fullPathForFilename(path))) return t;
    return lookup(path);
}

void TextureCache::removeTexture(Texture* texture)
{
    if (!texture) return;
    for (const auto& e : *m_textures)
        if (e.value == texture) {
            // The key is copied because its entry goes away with the removal, and the loop must
            // end there as its iterator is no longer valid.
            const std::string key = e.strKey;
            m_textures->removeObjectForKey(key);
            return;
        }
}

void TextureCache::removeTextureForKey(const std::string& path)
{
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (lookup(full))
        m_textures->removeObjectForKey(full);
    else
        m_textures->removeObjectForKey(path);
}

// A count of 1 is the cache's own reference; the reload list holds none. Keys are collected first
// so the dictionary is not changed while it is being walked.
void TextureCache::removeUnusedTextures()
{
    std::vector<std::string> unused;
    for (const auto& e : *m_textures)
        if (e.value->retainCount() == 1) unused.push_back(e.strKey);
    for (const std::string& key : unused) m_textures->removeObjectForKey(key);
}

// Textures held elsewhere live on, but a later addImage of the same path loads a second one.
void TextureCache::removeAllTextures() { m_textures->removeAllObjects(); }

Dictionary* TextureCache::snapshotTextures() const { return Dictionary::createWithDictionary(m_textures); }

unsigned TextureCache::textureCount() const { return m_textures->count(); }

void TextureCache::reloadAllTextures() { VolatileTextures::reloadAll(); }

void TextureCache::resetForTests()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.clear();
    }
    // Results still in flight find no request and are dropped.
    std::vector<AsyncRequest> requests;
    // Emptied before the releases, so a target destroyed by them meets an empty list. The id
    // counter is not reset, so a late result cannot match a new request.
    requests.swap(m_requests);
    for (AsyncRequest& r : requests) releaseRequest(r);
    m_deferredJobs.clear();
    m_deferred = false;
    removeAllTextures();
    Texture::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
}

namespace {
const ResettableState resetBetweenTests(ResettableState::kCaches, [] { TextureCache::getInstance()->resetForTests(); });
}  // namespace

// ---- reload list ------------------------------------------------------------------------

namespace {

enum class Source { File, Image, Data, RenderTarget, Custom };

// The source decides which fields count: File uses path and format, Image the image, Data and
// RenderTarget the format and sizes, Custom the function.
struct VolatileEntry {
    Texture* texture = nullptr;  // not retained: the texture removes itself when it dies
    Source source = Source::File;
    std::string path;
    PixelFormat format = PixelFormat::RGBA8888;
    Image* image = nullptr;  // retained
    std::vector<uint8_t> data;
    int pixelsWide = 0;
    int pixelsHigh = 0;
    Size contentSize;
    std::function<void(Texture*)> rebuild;
};

std::vector<VolatileEntry>& entries()
{
    // Created on first use and not destroyed at exit, so textures that die late can still remove
    // themselves.
    static auto* list = new std::vector<VolatileEntry>();
    return *list;
}

std::vector<VolatileEntry>::iterator find(const Texture* texture)
{
    auto& list = entries();
    return std::find_if(list.begin(), list.end(), [texture](const VolatileEntry& e) { return e.texture == texture; });
}

// One entry per texture: a new registration replaces the old one.
void put(VolatileEntry&& entry)
{
    auto it = find(entry.texture);
    if (it != entries().end()) {
        // Drops the old entry's image before it is overwritten. Registering the same image again
        // works, since addImage has already retained it for the new entry.
        safeRelease(it->image);
        *it = std::move(entry);
    } else {
        entries().push_back(std::move(entry));
    }
}

void rebuild(VolatileEntry& e)
{
    Texture* t = e.texture;
    // Saved because initWithData clears the flag. The data and render target cases restore it at
    // the end; the others return early, as the image or the rebuild function decides it.
    const bool premultiplied = t->hasPremultipliedAlpha();
    switch (e.source) {
    case Source::File: {
        auto* image = new Image();
        if (image->initWithImageFile(e.path)) {
            const PixelFormat saved = Texture::defaultAlphaPixelFormat();
            // initWithImage reads the global default, so it is swapped for the call: a file loaded
            // as RGBA4444 stays so though the default is now RGBA8888. Opaque files recorded as
            // RGB565 also come back as RGB565.
            Texture::setDefaultAlphaPixelFormat(e.format);
            t->initWithImage(image);
            Texture::setDefaultAlphaPixelFormat(saved);
        } else {
            devLog("VolatileTextures: cannot reload %s", e.path.c_str());
        }
        image->release();
        return;
    }
    case Source::Image:
        t->initWithImage(e.image);
        return;
    case Source::Data:
        t->initWithData(e.data.data(), e.format, e.pixelsWide, e.pixelsHigh, e.contentSize);
        break;
    case Source::RenderTarget:
        t->initWithData(nullptr, e.format, e.pixelsWide, e.pixelsHigh, e.contentSize);
        break;
    case Source::Custom:
        if (e.rebuild) e.rebuild(t);
        return;
    }
    t->setHasPremultipliedAlpha(premultiplied);
}

}  // namespace

void VolatileTextures::addFile(Texture* texture, const std::string& fullPath, PixelFormat format)
{
    if (!texture) return;
    VolatileEntry e;
    e.texture = texture;
    e.source = Source::File;
    e.path = fullPath;
    e.format = format;
    put(std::move(e));
}

void VolatileTextures::addImage(Texture* texture, Image* image)
{
    if (!texture || !image) return;
    VolatileEntry e;
    e.texture = texture;
    e.source = Source::Image;
    e.image = image;
    image->retain();
    put(std::move(e));
}

void VolatileTextures::addData(Texture* texture, const void* data, PixelFormat format, int pixelsWide,
                               int pixelsHigh, const Size& contentSize)
{
    if (!texture || pixelsWide <= 0 || pixelsHigh <= 0) return;
    VolatileEntry e;
    e.texture = texture;
    // Null data means there is nothing to restore but the storage, so the texture comes back
    // without its contents.
    e.source = data ? Source::Data : Source::RenderTarget;
    e.format = format;
    e.pixelsWide = pixelsWide;
    e.pixelsHigh = pixelsHigh;
    e.contentSize = contentSize;
    if (data) {
        const auto* b = static_cast<const uint8_t*>(data);
        // Expects tightly packed rows: 10 × 4 pixels of RGB565 copy 80 bytes.
        e.data.assign(b, b + size_t(pixelsWide) * size_t(pixelsHigh) * bytesPerPixel(format));
    }
    put(std::move(e));
}

void VolatileTextures::addRenderTarget(Texture* texture)
{
    if (!texture) return;
    // Size and format are read now, so a texture re-initialised at another size has to be
    // registered again.
    addData(texture, nullptr, texture->getPixelFormat(), texture->getPixelsWide(), texture->getPixelsHigh(),
            texture->getContentSize());
}

void VolatileTextures::addCustom(Texture* texture, std::function<void(Texture*)> rebuildFn)
{
    if (!texture || !rebuildFn) return;
    VolatileEntry e;
    e.texture = texture;
    e.source = Source::Custom;
    e.rebuild = std::move(rebuildFn);
    put(std::move(e));
}

void VolatileTextures::remove(Texture* texture)
{
    auto it = find(texture);
    if (it == entries().end()) return;
    // Taken out first, so the image is released only after the entry has left the list.
    Image* image = it->image;
    entries().erase(it);
    safeRelease(image);
}

bool VolatileTextures::contains(const Texture* texture) { return find(texture) != entries().end(); }

bool VolatileTextures::isCustom(const Texture* texture)
{
    auto it = find(texture);
    return it != entries().end() && it->source == Source::Custom;
}

size_t VolatileTextures::count() { return entries().size(); }

void VolatileTextures::reloadAll()
{
    // Rebuilds may register or drop entries (labels re-render), so walk a list of textures
    // and look each one up again.
    std::vector<Texture*> textures;
    textures.reserve(entries().size());
    for (const VolatileEntry& e : entries()) textures.push_back(e.texture);
    for (Texture* t : textures) {
        auto it = find(t);
        // A texture destroyed by an earlier rebuild has removed itself; its stale pointer is only
        // compared here, not followed.
        if (it == entries().end()) continue;
        VolatileEntry copy = *it;  // the rebuild may touch the list
        // The copy needs its own reference, as a rebuild that replaces the entry releases the
        // list's one.
        if (copy.image) copy.image->retain();
        rebuild(copy);
        safeRelease(copy.image);
    }
}

}  // namespace engine
