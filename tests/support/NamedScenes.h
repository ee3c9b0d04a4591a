#pragma once
// Stand-in scenes that carry a name, for tests that put them in the scene flow's place and look
// at which one runs.

#include <string>
#include <vector>

#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"

namespace testsupport {

// The names of the stand-ins made, in order; the test clears it.
inline std::vector<std::string>& madeScenes()
{
    static std::vector<std::string> made;
    return made;
}

// A new empty scene named `name`, recorded among the made ones.
inline engine::Scene* namedScene(const std::string& name)
{
    madeScenes().push_back(name);
    engine::Scene* scene = engine::Scene::create();
    scene->setUserObject(engine::String::create(name));
    return scene;
}

// The name of the running stand-in, or "" for another scene.
inline std::string runningSceneName()
{
    engine::Scene* s = engine::Director::getInstance()->getRunningScene();
    auto* name = s ? dynamic_cast<engine::String*>(s->getUserObject()) : nullptr;
    return name ? name->str() : "";
}

}  // namespace testsupport
