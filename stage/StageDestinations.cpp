// The stage's destinations in the scene flow. Compiled into every program that links the stage
// (neko_scene_folder), so the map's stages and a retry find the stage scene.
#include "core/SceneFlow.h"
#include "stage/GameScene.h"

namespace {

const SceneFlowRegistration registration([](SceneDestinations& d) { d.stage = &GameScene::scene; });

}  // namespace
