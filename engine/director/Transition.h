#pragma once
// Scene transitions. While one runs it is the director's running scene: the outgoing scene
// has had its exit-transition-start, the incoming one its enter, and both keep running.
// At the end the director exits (and, for a replace, cleans up) the outgoing scene, makes
// the incoming one the running scene and calls its enter-transition-finished.

#include "engine/base/Geometry.h"
#include "engine/gl/GL.h"
#include "engine/nodes/Scene.h"

namespace engine {

class LayerColor;
class Texture;

class TransitionScene : public Scene {
public:
    TransitionScene() = default;
    ~TransitionScene() override;

    virtual bool initWithDuration(float seconds, Scene* scene);

    Scene* getInScene() const { return m_inScene; }
    Scene* getOutScene() const { return m_outScene; }
    float getDuration() const { return m_duration; }
    // 0 at the start, 1 at the end.
    float getProgress() const;

    void onEnter() override;
    void onExit() override;
    // Advances in scheduler time.
    void update(float dt) override;

protected:
    Scene* m_inScene = nullptr;   // retained
    Scene* m_outScene = nullptr;  // retained while the transition runs
    float m_duration = 0;
    float m_elapsed = 0;
    bool m_replacing = true;   // a replace cleans the outgoing scene up, a push keeps it
    bool m_finished = false;

private:
    friend class Director;
    // The director hands over the scene being left.
    void begin(Scene* outScene, bool replacing);
};

// First half: the outgoing scene fades out to the colour; second half: the incoming scene
// fades in from it.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float seconds, Scene* scene);
    static TransitionFade* create(float seconds, Scene* scene, const Color3B& color);
    ~TransitionFade() override;

    virtual bool initWithDuration(float seconds, Scene* scene, const Color3B& color);
    bool initWithDuration(float seconds, Scene* scene) override;

    void draw() override;

private:
    LayerColor* m_layer = nullptr;  // retained; never part of the tree
};

// The outgoing scene fades out over the incoming one.
class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float seconds, Scene* scene);
    ~TransitionCrossFade() override;

    void draw() override;
    void onExit() override;

private:
    // The outgoing scene is drawn into an offscreen target the size of the frame, which is
    // then blended over the incoming scene.
    bool ensureTarget();
    void releaseTarget();

    Texture* m_texture = nullptr;  // retained
    GLuint m_fbo = 0;
    GLuint m_depthStencil = 0;
    unsigned m_generation = 0;  // GL context generation the names belong to
    int m_width = 0;
    int m_height = 0;
};

}  // namespace engine
