#pragma once
// The library's way in: the application object whose launch handler configures the engine and
// runs the splash scene, and the process-wide listeners that live beside it.

#include "engine/base/Object.h"
#include "engine/base/Geometry.h"
#include "engine/director/Application.h"

namespace engine {
class Array;
}  // namespace engine

class GameApplication : public engine::Application {
public:
    GameApplication() = default;
    ~GameApplication() override = default;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The GL view's frame height over its width; 0 without a view.
    static float getAspectRatio();

    // The design size for a frame: 640 wide, 1024, 1080 or 1136 high by the ratio of the
    // frame's longer side to its shorter side (at most 1.6, at most 1.7, more).
    static engine::Size designSizeForFrame(const engine::Size& frame);
};

// Starts the ad services, at launch and again after the GL context was recreated.
class ADInitializer : public engine::Object {
public:
    static ADInitializer* getInstance();
    ~ADInitializer() override;
    void initializeAD(engine::Object* unused = nullptr);

private:
    ADInitializer();
};

// Rebuilds the shared resources after the GL context was recreated.
class AppLifeCycleListener : public engine::Object {
public:
    AppLifeCycleListener();
    ~AppLifeCycleListener() override;
    void listenToForeground(engine::Object* object);
    void listenToBackground(engine::Object* object);
};

// Records which cat-voice effects have finished loading in the background.
class VezuEffectLoadListener : public engine::Object {
public:
    VezuEffectLoadListener();
    ~VezuEffectLoadListener() override;

    virtual engine::Array* getLoadedEffects() const { return loadedEffects; }

    // Copies the keys; a null or empty array changes nothing.
    void setTargetEffects(engine::Array* keys);
    engine::Array* getTargetEffects() const { return targetEffects; }
    void soundManager_loadEffect_finished(engine::Object* path);

private:
    engine::Array* loadedEffects = nullptr;  // owned
    engine::Array* targetEffects = nullptr;  // owned; null until first set
};
