#pragma once
// The world map. For now only a scene that can be entered: it keeps the flag for the map's
// opening, looks up the stage background of a page, says that it is the map and returns to
// the title on the back key.

#include "engine/nodes/Layer.h"

namespace engine {
class Scene;
}  // namespace engine

class MapScene : public engine::Layer {
public:
    // A new scene holding one new map layer; `flag` asks the map to open at the current stage.
    static engine::Scene* scene(bool flag);
    static MapScene* create(bool flag);

    virtual bool init(bool flag);
    // Sets stageBgImgFile to "stage_room<page>.png" when that picture exists.
    void loadPage(int page);

    bool getOpenFlag() const { return openFlag; }
    void keyBackClicked() override;

private:
    MapScene() = default;
    using engine::Layer::init;
    void addNotice();

    bool openFlag = false;
};
