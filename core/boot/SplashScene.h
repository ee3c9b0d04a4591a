#pragma once
// The first scene: the splash picture fades in on white, the shared resources load, and two
// seconds of frame time after the fade-in it cross-fades to the title. The loader runs again
// after the GL context was recreated.

#include "engine/nodes/Layer.h"

namespace engine {
class Scene;
class Timer;
}  // namespace engine

class SplashScene : public engine::Layer {
public:
    static constexpr float kFadeInSeconds = 0.5f;
    static constexpr float kWaitSeconds = 2.0f;
    static constexpr float kCrossFadeSeconds = 0.5f;

    static SplashScene* create();
    static engine::Scene* scene();

    // The request queue (once), the Facebook picture and record, the shared textures, the icon
    // mask and the sound tables; starts the title music.
    static void loadResources();


    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    void fadeinFinished(float dt = 0);
    void fadeoutStart(float dt = 0);
    void transition(float dt = 0);

    engine::Timer* getTimer() const { return timer.get(); }

private:
    SplashScene() = default;

    engine::Ref<engine::Timer> timer;
};
