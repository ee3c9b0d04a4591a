#pragma once
// A running empty scene for tests that put nodes on the screen, and small builders for them.

#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "support/EngineTest.h"

namespace testsupport {

// The director runs an empty scene, started by one frame, so nodes added to it enter at once.
template <class Base>
class RunningSceneTest : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        scene = engine::Scene::create();
        Base::director()->runWithScene(scene);
        if (firstFrame() > 0) Base::step(firstFrame());
    }

    // The step that starts the scene; 0 leaves it to the test's own first frame.
    virtual float firstFrame() const { return 1.f / 60; }

    engine::Scene* scene = nullptr;
};

using SceneTest = RunningSceneTest<EngineTest>;
using LogicSceneTest = RunningSceneTest<EngineLogicTest>;

// The same empty scene handed to the director, started by the test's own first frame.
class PendingSceneTest : public SceneTest {
protected:
    float firstFrame() const override { return 0; }
};

// An opaque colour layer of w x h with its lower-left corner at (x, y).
inline engine::LayerColor* rect(const engine::Color4B& c, float x, float y, float w, float h)
{
    engine::LayerColor* l = engine::LayerColor::create(c, w, h);
    l->setPosition(x, y);
    return l;
}

}  // namespace testsupport

using testsupport::LogicSceneTest;
using testsupport::PendingSceneTest;
using testsupport::SceneTest;
