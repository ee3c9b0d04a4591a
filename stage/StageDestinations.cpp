// The stage's destinations in the scene flow. Compiled into every program that links the stage
// (neko_scene_folder), so the map's stages, lessons and a retry find the stage scene.
#include "core/SceneFlow.h"
#include "stage/GameScene.h"
#include "stage/Tutorials.h"

namespace {

engine::Scene* lessonScene(int lesson)
{
    switch (lesson) {
        case 1: return Tutorial1::scene();
        case 2: return Tutorial2::scene();
        case 3: return Tutorial3::scene();
        case 4: return Tutorial4::scene();
        case 5: return Tutorial5::scene();
        case 6: return Tutorial6::scene();
        case 7: return Tutorial7::scene();
        // No lesson of that number: the ordinary stage.
        default: return GameScene::scene();
    }
}

const SceneFlowRegistration registration([](SceneDestinations& d) {
    d.stage = &GameScene::scene;
    d.lesson = &lessonScene;
});

}  // namespace
