#pragma once
// A running scene for the library's action tests, frames of 1/64 s (exact in binary, so a
// whole number of frames adds up to exact seconds), and small recording helpers.

#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/NodeRGBA.h"
#include "engine/nodes/Scene.h"
#include "support/SceneTest.h"

namespace libtest {

constexpr float kFrame = 1.f / 64;

class ActionTest : public LogicSceneTest {
protected:
    void SetUp() override
    {
        LogicSceneTest::SetUp();
        ASSERT_TRUE(scene->isRunning());
    }
    void TearDown() override
    {
        // Actions whose nodes leave the tree end in the next frame.
        scene->removeAllChildren();
        step(kFrame);
        LogicSceneTest::TearDown();
    }
    float firstFrame() const override { return kFrame; }

    template <class T = engine::NodeRGBA>
    T* addNode(const engine::Point& position, engine::Node* parent = nullptr)
    {
        T* node = T::create();
        node->setPosition(position);
        (parent ? parent : scene)->addChild(node);
        return node;
    }

    static void frames(int n) { run(n, kFrame); }
    static void seconds(float s) { run(static_cast<int>(s / kFrame + 0.5f), kFrame); }
};

// A node that says when it dies.
class TrackedNode : public engine::NodeRGBA {
public:
    static TrackedNode* create(bool* destroyed)
    {
        return initAutoreleased(new TrackedNode(destroyed), &TrackedNode::init);
    }
    ~TrackedNode() override { *m_destroyed = true; }

private:
    explicit TrackedNode(bool* destroyed) : m_destroyed(destroyed) {}
    bool* m_destroyed;
};

// An object that says when it dies, with a member for pointer actions to write.
class TrackedObject : public engine::Object {
public:
    explicit TrackedObject(bool* destroyed) : m_destroyed(destroyed) {}
    ~TrackedObject() override { *m_destroyed = true; }
    float value = 0;

private:
    bool* m_destroyed;
};

}  // namespace libtest
