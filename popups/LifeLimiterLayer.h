#pragma once
// The out-of-lives popup: ask friends, back to the map, refill for catnip, close. The opener
// decides every press.

#include "library/popup/SimplePopup.h"

class LifeLimiterLayer : public tavishe::SimplePopup {
public:
    enum Tag { kAskFriends = 0, kBackToMap = 1, kRefill = 2, kClose = 3 };

    LifeLimiterLayer() = default;
    ~LifeLimiterLayer() override;
    bool init() override;
};
