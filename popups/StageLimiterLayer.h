#pragma once
// The stage lock popup: the live countdown of a locked stage's unlock timer, the friends who
// already helped to open it, the catnip price of opening it at once, and four buttons that the
// world map acts on. The first opening for a stage starts that stage's unlock timer.

#include <string>

#include "library/popup/SimplePopup.h"

namespace tavishe {
class ScoreLabel;
}
class VeskTimer;

class StageLimiterLayer : public tavishe::SimplePopup {
public:
    // Tags of the buttons; close is the one the map presses itself when an unlock timer fires.
    enum { kAskFriends = 0, kBack = 1, kSpendCatnip = 2, kClose = 3 };

    ~StageLimiterLayer() override;
    // Builds the popup for the stage in lastSelectedStageTag.
    bool init() override;
    void update(float dt) override;
    void onExit() override;

    tavishe::ScoreLabel* countdownLabel = nullptr;  // a child of the countdown box
    VeskTimer* unlockTimer = nullptr;               // owned by the timer holder
};

// "stageUnLockTimer_<stage>".
std::string stageUnlockTimerName(unsigned stageNo);
// The countdown text of a remaining time: "%02d:%02d:%02d", the hours unbounded.
std::string unlockCountdownText(float remainingSeconds);
