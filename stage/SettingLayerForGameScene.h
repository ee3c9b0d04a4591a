#pragma once
// The settings popup over a running stage: music and sound effects on or off, a retry, the way
// back to the world map and a close button. It shows the stored settings as they were when it
// was built and hands every press to its delegate, the stage.

#include "engine/base/Geometry.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Sprite;
}

class SettingLayerForGameScene : public tavishe::SimplePopup {
public:
    // Tags of the controls.
    enum { kClose = 0, kMusicOn = 1, kMusicOff = 2, kEffectsOn = 3, kEffectsOff = 4, kBackToMap = 5, kRetry = 6 };

    SettingLayerForGameScene() = default;
    ~SettingLayerForGameScene() override;

    // The size is not used: the background picture gives the popup its size.
    using tavishe::SimplePopup::init;
    bool init(const engine::Size& size);

    engine::Sprite* background = nullptr;  // a child
};
