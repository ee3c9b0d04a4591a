#pragma once
// The cut-in banner: a popup whose one child is the picture that announces an event on the
// stage (an item used, a board item met, a refused warp, the clear, the game over). It has no
// behaviour of its own; the stage scene moves it and decides what a touch on it does.

#include "library/popup/SimplePopup.h"

// The stage scene's child tag of a cut-in: while one is there, the board takes no touch and the
// stage's clocks stand still.
constexpr int kCutInTag = 7878;

class CutinLayer : public tavishe::SimplePopup {
public:
    // Autoreleased, or null when the popup's set-up fails.
    static CutinLayer* create();
};
