/*
 * Appends a line to a caller-owned vector at each lifecycle call, so scenes sharing one vector
 * show their order relative to each other.
 */
#pragma once
// A scene that writes its lifecycle calls into a shared log, as "<name>.<event>".

#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"

namespace testsupport {

using Log = std::vector<std::string>;

class LogScene : public engine::Scene {
public:
    static LogScene* create(const std::string& name, Log& log)
    {
        return engine::initAutoreleased(new LogScene(name, log), &LogScene::init);
    }
    // Members are still alive in the destructor body, so a scene named "A" can add "A.dtor" as its
    // last line.
    ~LogScene() override { add("dtor"); }

    void onEnter() override
    {
        engine::Scene::onEnter();
        add("enter");
    }
    void onEnterTransitionDidFinish() override
    {
        engine::Scene::onEnterTransitionDidFinish();
        add("enterFinished");
    }
    void onExitTransitionDidStart() override
    {
        // Leaving events are logged before the base call, entering ones after it returns.
        add("exitStart");
        engine::Scene::onExitTransitionDidStart();
    }
    void onExit() override
    {
        runningAtExit = engine::Director::getInstance()->getRunningScene();
        add("exit");
        engine::Scene::onExit();
    }
    void cleanup() override
    {
        add("cleanup");
        engine::Scene::cleanup();
    }

    // The director's running scene when onExit came.
    engine::Scene* runningAtExit = nullptr;

private:
    LogScene(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    void add(const char* what) { m_log.push_back(m_name + "." + what); }

    std::string m_name;
    // Held by reference and written even by the destructor, so the log must outlive the scene.
    Log& m_log;
};

}  // namespace testsupport
