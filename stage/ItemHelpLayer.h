#pragma once
// The item-help popup: the picked-up item's name, help and description pictures and an OK button.

#include "library/popup/SimplePopup.h"

class ItemHelpLayer : public tavishe::SimplePopup {
public:
    ItemHelpLayer() = default;
    ~ItemHelpLayer() override;
};
