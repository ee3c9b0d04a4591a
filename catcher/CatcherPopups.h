#pragma once
// The claw game's three popups: the pay popup, and the two result popups with their play-again
// button. They only lay out; the claw game scene, their delegate, acts on their buttons' tags.

#include "library/popup/SimplePopup.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine

namespace tavishe {
class CCMenuItemElasticButton;
}  // namespace tavishe

// The pay popup: tag 1 plays for 30 paw pads, tag 0 for a ticket, tag 2 leaves.
class StartLayer : public tavishe::SimplePopup {
public:
    bool init() override;
};

// A caught cat: tag 300 plays again.
class VezuGetSuccessLayer : public tavishe::SimplePopup {
public:
    bool init(const char* vezuId);
};

// A miss: tag 300 plays again.
class VezuGetFailLayer : public tavishe::SimplePopup {
public:
    bool init() override;
};

// A count of the user info ("niku9_num", "ticket_num"): masked, text or float, truncated; 0
// without a user info or a number.
int catcherCountOf(const char* key);

// An elastic button of one picture centred in it, sending to target's selector; null when the
// picture is missing.
tavishe::CCMenuItemElasticButton* catcherButton(const char* picture, engine::Object* target,
                                                engine::SelMenu selector, int tag);
