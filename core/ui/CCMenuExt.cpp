/*
 * Builds a menu from a variadic list, a va_list or an array, each form handing on to the next, and
 * plays a sound when a touch begins on an item.
 */
#include "core/ui/CCMenuExt.h"

#include "core/sound/SoundManager.h"
#include "engine/menus/MenuItem.h"

namespace {
// A SoundManager key, not a file name: until it is registered there with setEffect, taps stay
// silent.
constexpr const char* kTapSound = "button_cat_like1a";
}

CCMenuExt* CCMenuExt::create(engine::MenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    CCMenuExt* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

CCMenuExt* CCMenuExt::createWithItems(engine::MenuItem* first, va_list args)
{
    engine::Array* items = engine::Array::create();
    // Reads on until a null pointer, so a call without the closing nullptr runs past its
    // arguments. A null first item gives an empty menu.
    for (engine::MenuItem* item = first; item; item = va_arg(args, engine::MenuItem*)) items->addObject(item);
    return createWithArray(items);
}

CCMenuExt* CCMenuExt::createWithArray(engine::Array* items)
{
    return engine::createAutoreleased<CCMenuExt>(&CCMenuExt::initWithArray, items);
}

bool CCMenuExt::ccTouchBegan(engine::Touch* touch)
{
    // Has to run first, as the selected item is read right after it.
    const bool taken = engine::Menu::ccTouchBegan(touch);
    // Only a touch this menu took: a second finger while one is tracked selects nothing.
    if (taken && getSelectedItem()) SoundManager::getInstance()->playEffect(kTapSound, false);
    return taken;
}

void CCMenuExt::ccTouchMoved(engine::Touch* touch) { engine::Menu::ccTouchMoved(touch); }
void CCMenuExt::ccTouchEnded(engine::Touch* touch) { engine::Menu::ccTouchEnded(touch); }
void CCMenuExt::ccTouchCancelled(engine::Touch* touch) { engine::Menu::ccTouchCancelled(touch); }
