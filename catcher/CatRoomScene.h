#pragma once
// The cat room: the player's cats, each at its place in a drawn room loaded from a tile map
// (the long room from the app version that added the second set of cats), in a scroll view
// the player drags about; the back button and the back key return to the map.

#include "engine/nodes/Layer.h"

namespace engine {
class Scene;
}  // namespace engine

class CatRoomScene : public engine::Layer {
public:
    static engine::Scene* scene();
    static CatRoomScene* create();
    CatRoomScene() = default;
    ~CatRoomScene() override;

    // The room build.
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void keyBackClicked() override;
    void listenToForeground(engine::Object* sender = nullptr);

    // The short room whatever the app version.
    bool forceShortMap = false;
    // Every place whose cat is in the cat table, owned or not.
    bool showAllVezu = false;
    bool animateVezu = false;

private:
    void back(engine::Object* sender);
};
