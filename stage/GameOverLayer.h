#pragma once
// The popup of a lost stage: the offer of a continue for 9 catnip with twice the limit, retry,
// and back to the map. Its buttons are the stage scene's to decide.

#include "library/popup/SimplePopup.h"

class GameOverLayer : public tavishe::SimplePopup {
public:
    enum Tag { kRetry = 0, kBackToMap = 1, kContinue = 2 };

    GameOverLayer() = default;
    ~GameOverLayer() override;

    // False only when the popup base fails; then nothing is built.
    bool init() override;
    void onExit() override;
    // The buttons answer only once the show animation has ended.
    void showStart(engine::Object* boxedDuration) override;
};
