#pragma once
// The pieces the two friend lists (the inbox and the ask-friends popup) build their rows from:
// each row a cell with a separator, the friend's first name, a check box in a menu of its own
// and the icon of the cat the friend has chosen (or the friend's picture).

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Object.h"

namespace engine {
class Array;
class Dictionary;
class MenuItemToggle;
class Node;
class SpriteFrame;
class TableView;
class TableViewCell;
class Texture;
}  // namespace engine

class FriendLstPopup;

namespace friendrows {

constexpr int kNameTag = 123;
constexpr int kCellMenuTag = 3333;
constexpr int kCatIconTag = 124;
constexpr int kFriendPictureTag = 111;

// The check-all toggle of a friend list at the position (its lower-left corner), appended to the
// popup's menu items, with its caption "mongon95.png" 10 units above it.
engine::MenuItemToggle* addCheckAll(engine::Node* popup, engine::Array* items, engine::SelMenu selector,
                                    const engine::Point& position);

// Width by 1.1 icon heights.
float rowHeight();
// The friend's "first_name" text, or "???".
std::string firstName(const engine::Dictionary* record);
// The sprite frame of the cat a friend has chosen; the default cat for an id the table lacks.
engine::SpriteFrame* catFrameFor(const std::string& catId);

void addSeparator(engine::TableViewCell* cell, float w, float h);
void addName(engine::TableViewCell* cell, const std::string& name, float h);
// The check box alone in its menu (tag 3333).
void addCheckBox(engine::TableViewCell* cell, float h, engine::Object* target, engine::SelMenu selector);
void addCatIcon(engine::TableViewCell* cell, engine::SpriteFrame* frame, float w, float h);
// A recycled cell takes the new name and cat.
void refill(engine::TableViewCell* cell, const std::string& name, engine::SpriteFrame* catFrame);
// State, scale and tags of a built or recycled cell.
void finish(engine::TableViewCell* cell, unsigned idx, bool ticked, engine::SpriteFrame* catFrame, float h);

engine::MenuItemToggle* checkBoxOf(engine::Node* cell);
// Every cell now in the table shows the state.
void setEveryCheckBox(engine::TableView* table, unsigned state);

// Asks for the friend's picture ("picture" / "data" / "url") under the row's tag, unless a
// request with that tag is still on its way.
void requestPicture(FriendLstPopup* popup, unsigned idx, const engine::Dictionary* friendRecord);

// The Facebook friends by their "id" text (a friend without one under ""), a new dictionary the
// caller owns; later records of an id replace earlier ones.
engine::Dictionary* indexFriendsById(engine::Array* friends);

// A row's check box was tapped (its new state already shown): ticked rows go to the end of
// checkedRows (made when missing), cleared ones leave it.
void recordTick(engine::Dictionary*& checkedRows, engine::MenuItemToggle* box);
// The check-all toggle: every cell shows its state, and checkedRows holds every row of the count
// in row order (ticked) or none (cleared). Nothing but the toggle's look without a table.
void recordTickAll(engine::Dictionary*& checkedRows, engine::TableView* table, engine::MenuItemToggle* toggle,
                   unsigned rowCount);
// A friend's picture arrived for the row named by tag: kept in iconSprites (made when missing)
// and shown in the row's cell when that is in the table.
void pictureArrived(engine::Dictionary*& iconSprites, engine::TableView* table, const char* tag,
                    engine::Texture* texture);

// The friend's picture framed as an icon (autoreleased), popping in from scale 0.
engine::Node* createPoppingIcon(engine::Texture* texture);
// Moves the icon into the cell (tag 111) beside the check box; nothing when either is missing.
void attachIcon(engine::Node* cell, engine::Node* icon);

}  // namespace friendrows
