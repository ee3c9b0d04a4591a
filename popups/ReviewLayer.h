#pragma once
// The review request: write, later, never, close. Once shown, the request is not queued again
// until the server asks anew.

#include "library/popup/SimplePopup.h"

class ReviewLayer : public tavishe::SimplePopup {
public:
    enum Tag { kClose = 300, kWrite = 301, kNever = 302, kLater = 303 };

    ReviewLayer() = default;
    ~ReviewLayer() override;
    bool init() override;
    void showFinished() override;
};
