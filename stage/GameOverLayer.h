#pragma once
// The game-over popup: retry, back to the map, or continue for catnip.

#include "library/popup/SimplePopup.h"

class GameOverLayer : public tavishe::SimplePopup {
public:
    GameOverLayer() = default;
    ~GameOverLayer() override;
};
