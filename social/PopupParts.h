#pragma once
// The two pieces every friends-screen popup starts from: its frame picture, which gives the
// popup its size, and the close button in the frame's top-right corner.

#include <string>

#include "core/ui/PopupBuilding.h"
#include "engine/base/Object.h"

class CCMenuExt;

namespace engine {
class Array;
class Sprite;
}  // namespace engine

namespace tavishe {
class SimplePopup;
}  // namespace tavishe

// The frame, centred in the popup, whose content size becomes the frame's; the popup's anchor
// is honoured from now on. Null (logged) when the picture is missing.
engine::Sprite* addPopupFrame(tavishe::SimplePopup* popup, const std::string& file);

// "batu_btn.png" centred 10 units in from the frame's top-right corner, pressing the popup's
// menu(), in a menu that takes touches one step before the popup and becomes its menu.
void addPopupCloseButton(tavishe::SimplePopup* popup, engine::Sprite* frame, int tag);

namespace engine {
class MenuItemToggle;
}  // namespace engine

// A two-state check box of the friend lists: state 0 ticked ("checkbox_nikukyuu.png" on
// "checkbox_waku.png"), state 1 empty; it starts ticked.
engine::MenuItemToggle* createCheckBox(engine::Object* target, engine::SelMenu selector);
