// The world map's destinations in the scene flow. Compiled into every program that links the
// map (neko_scene_folder), so the title's start button and a stage's way back find the map.
#include "core/SceneFlow.h"
#include "map/MapScene.h"

namespace {

const SceneFlowRegistration registration([](SceneDestinations& d) { d.map = &MapScene::scene; });

}  // namespace
