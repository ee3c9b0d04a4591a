#pragma once
// The item help: the chosen item's name, help and description pictures over a small frame,
// with an OK button that closes it through its delegate.

#include "library/popup/SimplePopup.h"

namespace engine {
class Dictionary;
}  // namespace engine

class ItemHelpLayer : public tavishe::SimplePopup {
public:
    enum { kOkTag = 3 };
    ItemHelpLayer() = default;
    ~ItemHelpLayer() override;
    // Initialised, with the pictures of the item's help record ("image_name", "image_help",
    // "image_description") and the OK button stacked in the frame; autoreleased, null on failure.
    static ItemHelpLayer* createForItem(engine::Dictionary* itemInfo);
};
