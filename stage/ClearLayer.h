#pragma once
// The clear popup: retry, back to the map or the next stage, with the paw pads of the play.

#include "library/popup/SimplePopup.h"

class ClearLayer : public tavishe::SimplePopup {
public:
    ClearLayer() = default;
    ~ClearLayer() override;
};
