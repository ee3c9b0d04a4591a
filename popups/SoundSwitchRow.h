#pragma once
// One row of a settings popup's sound switches: its caption, then "on" and "off" in a radio
// menu whose presses go to the popup's delegate. The map's and the stage's settings share it.

#include "engine/base/Geometry.h"

namespace engine {
class Sprite;
}

namespace tavishe {
class CCRadioMenu;
class SimplePopup;
}  // namespace tavishe

struct SoundSwitchRow {
    const char* setting;  // "isMuteBGM" or "isMuteEffect": 1 = muted
    engine::Sprite* caption;  // a child of the popup already
    int onTag, offTag;
    engine::Point centre;  // the row lies around it, "on" in the middle
    float captionShift;  // how much further left the caption goes, in layout units
};

// Adds the radio menu (at the origin, touches at `priority`) with "off" chosen when the setting
// holds 1, else "on", and lays the row out 10 layout units apart.
tavishe::CCRadioMenu* addSoundSwitchRow(tavishe::SimplePopup* popup, const SoundSwitchRow& row, int priority);
