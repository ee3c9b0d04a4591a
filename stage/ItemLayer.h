#pragma once
// The item popup over the stage: the usable items and their exchange for catnip.

#include "library/popup/SimplePopup.h"

class ItemLayer : public tavishe::SimplePopup {
public:
    ItemLayer() = default;
    ~ItemLayer() override;
};
