#pragma once
// What every popup of the map and the friends screens builds itself from: the button menu placed
// at the popup's origin, and sprite frames made once from whole picture files.

#include <string>

namespace engine {
class Array;
class SpriteFrame;
}  // namespace engine

namespace tavishe {
class SimplePopup;
}  // namespace tavishe

class CCMenuExt;

// The popup's menu of these items, at (0, 0) with anchor (0, 0) so the items' positions are in
// the popup's space, taking touches at `priority`, added at z.
CCMenuExt* addPopupMenu(tavishe::SimplePopup* popup, engine::Array* items, int priority, int z = 0);

// The sprite frame of that name; the first time, one covering the whole file of that name is
// made and cached under it. Null when neither exists.
engine::SpriteFrame* spriteFrameForFile(const std::string& file);
