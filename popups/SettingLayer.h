#pragma once
// The settings popup of the world map's main menu: music and effects on or off, and the way to
// the data transfer. It shows the stored settings as they were when it was built and hands every
// press to its delegate, which mutes or unmutes and closes it.

#include "engine/base/Geometry.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Sprite;
}

class SettingLayer : public tavishe::SimplePopup {
public:
    // Tags of the controls.
    enum { kClose = 0, kDataTransfer = 1, kMusicOn = 2, kMusicOff = 3, kEffectsOn = 4, kEffectsOff = 5 };

    ~SettingLayer() override;

    // The size the map passes does not change the popup: the frame picture gives its size.
    using tavishe::SimplePopup::init;
    bool init(const engine::Size& size);

    engine::Sprite* frameSprite = nullptr;  // a child
};
