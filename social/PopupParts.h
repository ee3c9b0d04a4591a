#pragma once
// The two pieces every friends-screen popup starts from: its frame picture, which gives the
// popup its size, and the close button in the frame's top-right corner.

#include <string>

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

// The popup's button menu at its origin with the given touch priority, added at z-order z; it
// becomes the popup's menu.
CCMenuExt* addPopupMenu(tavishe::SimplePopup* popup, engine::Array* items, int priority, int z = 0);

// "batu_btn.png" centred 10 units in from the frame's top-right corner, pressing the popup's
// menu(), in a menu that takes touches one step before the popup and becomes its menu.
void addPopupCloseButton(tavishe::SimplePopup* popup, engine::Sprite* frame, int tag);

namespace engine {
class MenuItemToggle;
class SpriteFrame;
}  // namespace engine

// The frame stored under the file's name in the sprite-frame cache, made from the whole texture
// on first use, so each picture loads once for every row and every opening; null when missing.
engine::SpriteFrame* spriteFrameForFile(const std::string& file);

// A two-state check box of the friend lists: state 0 ticked ("checkbox_nikukyuu.png" on
// "checkbox_waku.png"), state 1 empty; it starts ticked.
engine::MenuItemToggle* createCheckBox(engine::Object* target, engine::SelMenu selector);
