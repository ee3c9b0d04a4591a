#pragma once
// A menu that keeps one of its items shown as chosen; a touch moves the choice to the item
// it is released on (or last passed over).

#include "engine/menus/Menu.h"

namespace tavishe {

class CCRadioMenu : public engine::Menu {
public:
    // Null-terminated list of items.
    static CCRadioMenu* create(engine::MenuItem* item, ...);
    static CCRadioMenu* createWithArray(engine::Array* items);

    // Unselects the chosen item and selects `item` (null: none chosen); fires nothing.
    void setSelectedRadioItem(engine::MenuItem* item);
    engine::MenuItem* getSelectedRadioItem() const { return m_selectedItem; }
    engine::MenuItem* getTrackedItem() const { return m_trackedItem; }

    // The menu's enabled flag and visibility are not looked at.
    bool ccTouchBegan(engine::Touch* touch) override;
    void ccTouchMoved(engine::Touch* touch) override;
    void ccTouchEnded(engine::Touch* touch) override;
    void ccTouchCancelled(engine::Touch* touch) override;
    // A touch cut short by leaving the scene ends as a cancel, keeping the choice.
    void onExit() override;

private:
    engine::MenuItem* m_trackedItem = nullptr;  // the item under the touch; a child, not retained
};

// Switches every menu of a node tree on or off.
class EnableControllerCCMenu {
public:
    static void setEnableALLCCMenu(engine::Node* node, bool enabled);
};

}  // namespace tavishe
