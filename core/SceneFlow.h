#pragma once
// The one way from a screen to a screen of another folder. The flow holds one creator per
// destination, taking the arguments that screen takes; a screen asks the flow for the scene and
// runs it, so no folder includes a screen above or beside it.
//
// The core's own destination, the title, is always there. Every scene folder fills in its own
// from a file of its folder that names its screens (map/MapDestinations.cpp) through a
// SceneFlowRegistration; CMake compiles that file into every program that links the folder's
// library (neko_scene_folder), so a destination exists wherever its screen is built in. Tests
// may put their own creators into destinations() and put the old ones back.

namespace engine {
class Layer;
class Scene;
}  // namespace engine

struct SceneDestinations {
    engine::Scene* (*title)() = nullptr;
    // showSpotlight: the map may draw its first-steps spotlight round the current stage.
    engine::Scene* (*map)(bool showSpotlight) = nullptr;
    // The stage of lastSelectedStageTag.
    engine::Scene* (*stage)() = nullptr;
    // Tutorial lesson 1 to 7.
    engine::Scene* (*lesson)(int lesson) = nullptr;
    engine::Scene* (*clawGame)() = nullptr;
    engine::Scene* (*catRoom)() = nullptr;
    // The claw game's and the cat room's layers as a still picture is made of them: without a
    // scene, not entered (the caller enters and draws them by hand).
    engine::Layer* (*clawGamePicture)() = nullptr;
    engine::Layer* (*catRoomPicture)() = nullptr;
};

class SceneFlow {
public:
    static SceneDestinations& destinations();

    // A new scene (autoreleased) of the destination, not run: the caller replaces or pushes
    // it, at once or later. Null, with a developer log line, while the destination is missing
    // or the creator fails; lesson() also for a lesson outside 1 to 7.
    static engine::Scene* title();
    static engine::Scene* map(bool showSpotlight);
    static engine::Scene* stage();
    static engine::Scene* lesson(int lesson);
    static engine::Scene* clawGame();
    static engine::Scene* catRoom();
    // A new layer (autoreleased) for a still picture; null as above.
    static engine::Layer* clawGamePicture();
    static engine::Layer* catRoomPicture();

    // The game's scene changes: through a fade of durationForSceneTransition seconds. A null
    // scene changes nothing (false).
    static bool replaceWithFade(engine::Scene* next);
    static bool pushWithFade(engine::Scene* next);
};

// A scene folder's destination file fills its creators in at load:
//   const SceneFlowRegistration registration([](SceneDestinations& d) { d.map = &MapScene::scene; });
struct SceneFlowRegistration {
    explicit SceneFlowRegistration(void (*fill)(SceneDestinations&));
};
