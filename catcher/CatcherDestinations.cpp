// The claw game's and the cat room's destinations in the scene flow. Compiled into every program
// that links the folder (neko_scene_folder).
#include "catcher/CatCatcherScene.h"
#include "catcher/CatRoomScene.h"
#include "core/SceneFlow.h"
#include "engine/base/Object.h"

namespace {

// The still picture's claw game: constructed directly, the layer's init only.
engine::Layer* clawGamePicture() { return CatCatcherScene::create(); }

// The still picture's room: the short map, every cat placed, none animated.
engine::Layer* catRoomPicture()
{
    auto* room = new CatRoomScene();
    room->forceShortMap = true;
    room->showAllVezu = true;
    room->animateVezu = false;
    return engine::initAutoreleased(room, &CatRoomScene::init);
}

const SceneFlowRegistration registration([](SceneDestinations& d) {
    d.clawGame = &CatCatcherScene::scene;
    d.clawGamePicture = &clawGamePicture;
    d.catRoom = &CatRoomScene::scene;
    d.catRoomPicture = &catRoomPicture;
});

}  // namespace
