/*
 * Looks up scene creators in one shared table and runs scene changes through a fade. Scene folders
 * write their creators into the table through registrations at load, and the lookups call them
 * with the caller's arguments. A failed lookup gives null, which the replace and push functions
 * turn into false, so the two can be chained without a check between them.
 */
#include "core/SceneFlow.h"

#include "core/Globals.h"
#include "core/boot/TitleScene.h"
#include "engine/data/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"

using engine::devLog;
using engine::Director;
using engine::Layer;
using engine::Scene;

namespace {

constexpr int kLessonCount = 7;

// The creator's product, or null with a line naming what was asked for.
template <class T, class... Args>
T* make(T* (*creator)(Args...), const char* name, Args... args)
{
    // A creator that was never filled in and one that returned null end the same way, with the log
    // line and null.
    T* made = creator ? creator(args...) : nullptr;
    if (!made) devLog("scene flow: no %s to go to", name);
    return made;
}

Scene* fadeTo(Scene* next)
{
    Scene* fade = engine::TransitionFade::create(durationForSceneTransition, next);
    // Without a transition the bare scene is used, so the change still happens, just without a
    // fade.
    return fade ? fade : next;
}

}  // namespace

SceneDestinations& SceneFlow::destinations()
{
    // Built on first use, so a registration in another file can run during static initialisation,
    // whichever file comes first.
    static SceneDestinations table = [] {
        SceneDestinations core;
        core.title = &TitleScene::scene;
        return core;
    }();
    return table;
}

Scene* SceneFlow::title() { return make(destinations().title, "title"); }
Scene* SceneFlow::map(bool showSpotlight) { return make(destinations().map, "map", showSpotlight); }
Scene* SceneFlow::stage() { return make(destinations().stage, "stage"); }
Scene* SceneFlow::clawGame() { return make(destinations().clawGame, "claw game"); }
Scene* SceneFlow::catRoom() { return make(destinations().catRoom, "cat room"); }
Layer* SceneFlow::clawGamePicture() { return make(destinations().clawGamePicture, "claw game picture"); }
Layer* SceneFlow::catRoomPicture() { return make(destinations().catRoomPicture, "cat room picture"); }

Scene* SceneFlow::lesson(int lesson)
{
    // 0 and 8 are refused here, before any creator sees them.
    if (lesson < 1 || lesson > kLessonCount) {
        devLog("scene flow: no lesson %d", lesson);
        return nullptr;
    }
    return make(destinations().lesson, "lesson", lesson);
}

bool SceneFlow::replaceWithFade(Scene* next)
{
    if (!next) return false;
    Director::getInstance()->replaceScene(fadeTo(next));
    return true;
}

bool SceneFlow::pushWithFade(Scene* next)
{
    if (!next) return false;
    Director::getInstance()->pushScene(fadeTo(next));
    return true;
}

SceneFlowRegistration::SceneFlowRegistration(void (*fill)(SceneDestinations&)) { fill(SceneFlow::destinations()); }
