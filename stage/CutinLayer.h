#pragma once
// The cut-in banner that slides over the stage.

#include "library/popup/SimplePopup.h"

class CutinLayer : public tavishe::SimplePopup {
public:
    CutinLayer() = default;
    ~CutinLayer() override;
};
