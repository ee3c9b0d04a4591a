// The claw game's and the cat room's destinations in the scene flow. Compiled into every program
// that links the folder (neko_scene_folder).
#include "catcher/CatCatcherScene.h"
#include "core/SceneFlow.h"
#include "engine/base/Object.h"

namespace {

// The still picture's claw game: constructed directly, the layer's init only.
engine::Layer* clawGamePicture() { return CatCatcherScene::create(); }

const SceneFlowRegistration registration([](SceneDestinations& d) {
    d.clawGame = &CatCatcherScene::scene;
    d.clawGamePicture = &clawGamePicture;
});

}  // namespace
