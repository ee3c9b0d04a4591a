#pragma once
// The menu of almost every screen: the engine's menu, plus the tap sound when a touch lands on
// one of its items.

#include <cstdarg>

#include "engine/menus/Menu.h"

class CCMenuExt : public engine::Menu {
public:
    // Null-terminated list of items.
    static CCMenuExt* create(engine::MenuItem* item, ...);
    static CCMenuExt* createWithItems(engine::MenuItem* first, va_list args);
    static CCMenuExt* createWithArray(engine::Array* items);
    CCMenuExt() = default;

    // Plays "button_cat_like1a" when the touch selected an item.
    bool ccTouchBegan(engine::Touch* touch) override;
    void ccTouchMoved(engine::Touch* touch) override;
    void ccTouchEnded(engine::Touch* touch) override;
    void ccTouchCancelled(engine::Touch* touch) override;
};
