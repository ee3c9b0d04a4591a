/*
 * Runs single-choice touch handling on top of the engine menu. A touch highlights an item and
 * tracks it as it moves, while the chosen item stays recorded until the release commits the
 * tracked one and fires its handler. The menu's state value gates these steps: moves, ends and
 * cancels count only after a touch was accepted.
 */
#include "library/ui/CCRadioMenu.h"

#include <cstdarg>

#include "engine/menus/MenuItem.h"
#include "library/util/Utils.h"

using namespace engine;

namespace tavishe {

CCRadioMenu* CCRadioMenu::create(MenuItem* item, ...)
{
    Array* items = Array::create();
    va_list args;
    va_start(args, item);
    // Arguments are read until a null pointer, so the list must end with one; a null first item
    // gives an empty list.
    for (MenuItem* i = item; i; i = va_arg(args, MenuItem*)) items->addObject(i);
    va_end(args);
    return createWithArray(items);
}

CCRadioMenu* CCRadioMenu::createWithArray(Array* items)
{
    return createAutoreleased<CCRadioMenu>(&CCRadioMenu::initWithArray, items);
}

void CCRadioMenu::setSelectedRadioItem(MenuItem* item)
{
    // Unselecting first matters when the same item is passed again: it still ends up selected.
    if (m_selectedItem) m_selectedItem->unselected();
    m_selectedItem = item;
    if (item) item->selected();
}

bool CCRadioMenu::ccTouchBegan(Touch* touch)
{
    if (m_state != kStateWaiting) return false;
    MenuItem* item = itemForTouch(touch);
    if (!item) return false;
    item->selected();
    m_trackedItem = item;
    if (m_selectedItem && m_selectedItem != item) m_selectedItem->unselected();
    m_state = kStateTrackingTouch;
    return true;
}

void CCRadioMenu::ccTouchMoved(Touch* touch)
{
    if (m_state != kStateTrackingTouch) return;
    MenuItem* item = itemForTouch(touch);
    // Sliding off the items keeps the last one tracked, so a release outside picks it.
    if (!item || item == m_trackedItem) return;
    if (m_trackedItem) m_trackedItem->unselected();
    item->selected();
    m_trackedItem = item;
}

void CCRadioMenu::ccTouchEnded(Touch* touch)
{
    if (m_state != kStateTrackingTouch) return;
    MenuItem* item = itemForTouch(touch);
    MenuItem* tracked = m_trackedItem;
    // Tracking is cleared before the handler runs, so code called from it finds the menu waiting.
    m_trackedItem = nullptr;
    m_state = kStateWaiting;
    if (item && item != tracked) {
        // Released over another item than the one followed: the choice stays as it was.
        if (m_selectedItem) m_selectedItem->selected();
        if (tracked) tracked->unselected();
        return;
    }
    if (!tracked) return;
    // The handler may take this menu or the item out of the tree.
    Ref<CCRadioMenu> self(this);
    Ref<MenuItem> keep(tracked);
    m_selectedItem = tracked;
    tracked->activate();
}

void CCRadioMenu::ccTouchCancelled(Touch*)
{
    if (m_state != kStateTrackingTouch) return;
    if (m_selectedItem) m_selectedItem->selected();
    if (m_trackedItem) m_trackedItem->unselected();
    m_trackedItem = nullptr;
    m_state = kStateWaiting;
}

void CCRadioMenu::onExit()
{
    // The engine menu would unselect and forget the chosen item here.
    if (m_state == kStateTrackingTouch) ccTouchCancelled(nullptr);
    Menu::onExit();
}

void EnableControllerCCMenu::setEnableALLCCMenu(Node* node, bool enabled)
{
    if (!node) return;
    // The list includes the root itself, so passing a menu switches it too.
    Array* nodes = getAllNodesFromRoot(node, nullptr);
    for (Object* o : *nodes)
        if (auto* menu = dynamic_cast<Menu*>(o)) menu->setEnabled(enabled);
}

}  // namespace tavishe
