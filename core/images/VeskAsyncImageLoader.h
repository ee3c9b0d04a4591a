#pragma once
// Loads image files into textures one at a time through the texture cache's asynchronous
// loading and tells each path's target when its texture is ready. Lists that fill many rows
// with pictures use it so that the rows on screen come first: a new request can take the place
// of an older waiting one, a waiting one can go to the back, waiting ones can be dropped.
// GL thread only.

#include "engine/base/Object.h"

namespace engine {
class Array;
class String;
class Texture;
}  // namespace engine

class VeskAsyncImageLoader : public engine::Object {
public:
    static VeskAsyncImageLoader* getInstance();
    // Releases the loader and the table of targets.
    static void destroyInstance();

    // Null path: nothing. With a target and a selector, the path's target becomes this one.
    // Loads at once when idle, else waits at the back; with a swap path that is waiting, the new
    // path takes the first such entry's place and that entry goes to the back.
    void loadImageAsync(const char* path, engine::Object* target, engine::SelTextureLoaded selector,
                        const char* swapPath);
    void loadImageAsync(const char* path, engine::Object* target, engine::SelTextureLoaded selector);
    // The texture cache's answer for the path being loaded (null when it could not be loaded).
    void textureLoadingCallback(engine::Texture* texture);
    // Drops the waiting entries of the path, and its target unless the path is being loaded.
    void cancel(const char* path);
    // Sends the waiting entries of the path to the back, in their order.
    void updatePriorityLow(const char* path);

    // The path being loaded, or null when idle.
    engine::String* getLoadingPath() const { return m_loadingPath; }
    // Front first; null before anything waited.
    engine::Array* getWaitingPaths() const { return m_waitingPaths; }

private:
    VeskAsyncImageLoader() = default;
    ~VeskAsyncImageLoader() override;
    void startLoading(engine::String* path);

    engine::String* m_loadingPath = nullptr;   // retained
    engine::Array* m_waitingPaths = nullptr;   // strings, front first
    engine::Array* m_scratch = nullptr;        // always left empty
};
