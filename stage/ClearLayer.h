#pragma once
// The popup of a cleared stage. Building it settles the clear in the player's record: the
// rating in paw pads against the stage's thresholds, the better scores as "updated_play_data",
// the tutorial reached, the paw pads gained, the saved update, the analytics events of chosen
// first clears and the next stage's unlock countdown. Its buttons are the stage scene's to
// decide: retry, and next stage on a first clear or back to the map otherwise.

#include <string>

#include "library/popup/SimplePopup.h"

namespace engine {
class MenuItem;
}  // namespace engine

namespace tavishe {
class CCScoreInt;
}  // namespace tavishe

enum ClearLayerMenuTag {
    ClearLayerMenuTagRetry = 0,
    ClearLayerMenuTagMap = 1,
    ClearLayerMenuTagNextStage = 2,
};

class ClearLayer : public tavishe::SimplePopup {
public:
    ClearLayer() = default;
    ~ClearLayer() override;

    // False only when the popup base fails; then nothing is built and no record changes.
    bool init(tavishe::CCScoreInt* moves, tavishe::CCScoreInt* timeScore, std::string timeText);
    // The buttons answer only once the show animation has ended.
    void showStart(engine::Object* boxedDuration) override;
    // Enables the button of that tag, tinted white, or disables it, tinted grey; nothing when
    // the popup has no such button.
    void setEnableMenuItem(bool enable, ClearLayerMenuTag tag);
    // The button that leaves for the map, which the back key presses: back to the map, or next
    // stage on a first clear (there is no map button then). Null only before init.
    engine::MenuItem* mapMenuItem() const;
};
