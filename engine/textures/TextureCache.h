#pragma once
// Textures by resolved file path, loaded synchronously or on a worker thread, and the list of
// textures to rebuild after a GL context loss.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Object.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture.h"

namespace engine {

class Dictionary;
class Scheduler;

class TextureCache {
public:
    static TextureCache* getInstance();

    // Resolves `path` through the file utilities; the key is the full path. The cached
    // texture, a freshly loaded one, or null (quietly) when the file cannot be loaded.
    Texture* addImage(const std::string& path);
    // Caches an image made in memory under `key` (used as given); the cached one when present.
    Texture* addUIImage(Image* image, const std::string& key);

    // Decodes on a worker thread and uploads on the GL thread in the scheduler's delivery
    // phase, then calls target->sel(texture or null). One callback per request, never
    // synchronous, also for a path already cached. The target may be null; it is retained
    // until its callback.
    void addImageAsync(const std::string& path, Object* target, SelTextureLoaded sel);

    // Resolved like addImage; null when not cached.
    Texture* textureForKey(const std::string& path);
    // No-op when absent.
    void removeTexture(Texture* texture);
    void removeTextureForKey(const std::string& path);
    // Drops every texture whose only holder is the cache.
    void removeUnusedTextures();
    void removeAllTextures();
    // Autoreleased dictionary key → texture, in the order they were added.
    Dictionary* snapshotTextures() const;
    unsigned textureCount() const;

    // Context-rebuild step: every texture on the reload list is re-created with a new GL name.
    void reloadAllTextures();

    // ---- deferred mode (tests) --------------------------------------------------------
    // While on, async requests wait until the test completes them, in any order it likes.
    void setDeferredMode(bool deferred);
    bool isDeferredMode() const { return m_deferred; }
    // Full paths of the requests waiting in deferred mode, oldest first.
    std::vector<std::string> pendingAsyncLoads() const;
    // Decodes pending request `index` now and queues its delivery for the next delivery phase.
    bool completeAsyncLoad(size_t index);

    // Drops every texture and pending request (targets released, callbacks not called), ends
    // deferred mode and restores the default pixel format.
    void resetForTests();

private:
    TextureCache();
    struct AsyncRequest {
        uint64_t id = 0;
        std::string fullPath;
        Object* target = nullptr;  // retained until the callback
        SelTextureLoaded sel = nullptr;
        Texture* ready = nullptr;  // retained: the texture was cached when asked for
    };
    struct Job {
        uint64_t id;
        std::string fullPath;
        Scheduler* scheduler;  // delivery queue to post the result to
    };

    Texture* lookup(const std::string& path) const;
    Texture* cacheDecoded(const std::string& fullPath, DecodedImage& decoded);
    // Reads and decodes; safe on any thread. Null when the file cannot be loaded.
    static std::shared_ptr<DecodedImage> load(const std::string& fullPath);
    static void post(const Job& job, std::shared_ptr<DecodedImage> decoded);
    void deliver(uint64_t id, const std::shared_ptr<DecodedImage>& decoded);
    void releaseRequest(AsyncRequest& r);
    void startWorker();
    void workerLoop();

    Dictionary* m_textures;  // full path → texture, retained

    // Requests waiting for their callback; main thread only.
    std::vector<AsyncRequest> m_requests;
    uint64_t m_nextRequestId = 1;
    bool m_deferred = false;
    std::vector<Job> m_deferredJobs;

    // Shared with the worker.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::unique_ptr<std::thread> m_worker;
};

// Textures to re-create after a context loss, each with the source it is rebuilt from.
class VolatileTextures {
public:
    // Reloads from the file (the cache registers its textures so).
    static void addFile(Texture* texture, const std::string& fullPath, PixelFormat format);
    // Keeps a reference to the image until the texture is removed or destroyed.
    static void addImage(Texture* texture, Image* image);
    // Keeps a copy of the pixels.
    static void addData(Texture* texture, const void* data, PixelFormat format, int pixelsWide, int pixelsHigh,
                        const Size& contentSize);
    // Re-created empty at its current size and format (render targets).
    static void addRenderTarget(Texture* texture);
    // Calls `rebuild(texture)`, which must re-initialise it (labels re-render their text).
    static void addCustom(Texture* texture, std::function<void(Texture*)> rebuild);
    // No-op when the texture is not listed.
    static void remove(Texture* texture);
    static bool contains(const Texture* texture);
    // Listed with a rebuild function (addCustom), not with an image, data or file.
    static bool isCustom(const Texture* texture);
    static size_t count();

    // Forgets every listed texture's old GL name and re-creates it from its source,
    // keeping the texture object and its filter mode.
    static void reloadAll();
};

}  // namespace engine
