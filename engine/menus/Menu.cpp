/*
 * Builds a menu from items, follows one touch at a time across them and lays them out in a column
 * or a row. The create functions lead to initWithArray, which adds the items as children. The
 * touch handlers share m_state and m_selectedItem: began picks an item and starts tracking, moved
 * shifts the highlight, and ended or cancelled returns to waiting, with only ended activating the
 * item.
 */
#include "engine/menus/Menu.h"

#include "engine/director/Director.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/menus/MenuItem.h"

namespace engine {

Menu* Menu::create() { return createWithArray(nullptr); }

Menu* Menu::create(MenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    Menu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

Menu* Menu::createWithItem(MenuItem* item) { return create(item, nullptr); }

Menu* Menu::createWithItems(MenuItem* first, va_list args)
{
    Array* items = Array::create();
    // The closing null is what stops the loop; without it va_arg would read past the arguments.
    for (MenuItem* item = first; item; item = va_arg(args, MenuItem*)) items->addObject(item);
    return createWithArray(items);
}

Menu* Menu::createWithArray(Array* items)
{
    return createAutoreleased<Menu>(&Menu::initWithArray, items);
}

Menu::Menu()
{
    m_touchMode = kTouchesOneByOne;
    // initWithArray sets the mode again but not the priority.
    m_touchPriority = kMenuHandlerPriority;
}

bool Menu::init() { return initWithArray(nullptr); }

bool Menu::initWithArray(Array* items)
{
    if (!LayerRGBA::init()) return false;
    // Registers on enter.
    m_touchEnabled = true;
    m_touchMode = kTouchesOneByOne;
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Point(0, 0));
    setPosition(Point(0, 0));
    if (items) {
        // Objects that are not menu items are skipped, and a null array gives an empty menu.
        for (Object* o : *items)
            if (auto* item = dynamic_cast<MenuItem*>(o)) addChild(item);
    }
    m_selectedItem = nullptr;
    m_state = kStateWaiting;
    return true;
}

void Menu::registerWithTouchDispatcher()
{
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, m_touchPriority, true);
}

void Menu::onExit()
{
    // A touch in progress ends here; its remaining phases will not come.
    if (m_state == kStateTrackingTouch) {
        // Without this reset the state would stay at tracking, and ccTouchBegan would refuse
        // touches once the menu is back on stage.
        if (m_selectedItem) m_selectedItem->unselected();
        m_selectedItem = nullptr;
        m_state = kStateWaiting;
    }
    LayerRGBA::onExit();
}

bool Menu::isVisibleInTree() const
{
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

MenuItem* Menu::itemForTouch(Touch* touch)
{
    const Array* children = getChildren();
    if (!children) return nullptr;
    const Point location = touch->getLocation();
    // Topmost first.
    for (unsigned i = children->count(); i-- > 0;) {
        // The index is tested before it is decremented, so three children are visited as 2, 1, 0
        // and the unsigned counter never enters the body wrapped. Other kinds of children are
        // passed over and do not block items beneath them.
        auto* item = dynamic_cast<MenuItem*>(children->objectAtIndex(i));
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // In the item's own space the hit area is just its content size from (0, 0), whatever its
        // position, scale or rotation.
        const Point local = item->convertToNodeSpace(location);
        if (Rect(Point(), item->getContentSize()).containsPoint(local)) return item;
    }
    return nullptr;
}

bool Menu::ccTouchBegan(Touch* touch)
{
    // A second finger is refused while the first is being tracked.
    if (m_state != kStateWaiting || !m_enabled || !isVisibleInTree()) return false;
    MenuItem* item = itemForTouch(touch);
    if (!item) return false;
    m_selectedItem = item;
    item->selected();
    m_state = kStateTrackingTouch;
    return true;
}

void Menu::ccTouchMoved(Touch* touch)
{
    if (m_state != kStateTrackingTouch) return;
    MenuItem* item = itemForTouch(touch);
    if (item == m_selectedItem) return;
    if (m_selectedItem) m_selectedItem->unselected();
    // May become null when the finger leaves the items. Tracking goes on, so sliding back or onto
    // another item highlights it.
    m_selectedItem = item;
    if (item) item->selected();
}

void Menu::ccTouchEnded(Touch*)
{
    if (m_state != kStateTrackingTouch) return;
    // State is cleared before the handler runs, so a handler that calls back into the menu finds
    // it waiting with no selection.
    MenuItem* item = m_selectedItem;
    m_selectedItem = nullptr;
    m_state = kStateWaiting;
    if (!item) return;
    // The handler may remove this menu, or the item, from the tree.
    Ref<Menu> self(this);
    Ref<MenuItem> keep(item);
    item->unselected();
    item->activate();
}

void Menu::ccTouchCancelled(Touch*)
{
    if (m_state != kStateTrackingTouch) return;
    if (m_selectedItem) m_selectedItem->unselected();
    m_selectedItem = nullptr;
    m_state = kStateWaiting;
}

void Menu::alignItemsVertically() { alignItemsVerticallyWithPadding(kDefaultPadding); }

void Menu::alignItemsVerticallyWithPadding(float padding)
{
    const Array* children = getChildren();
    if (!children || children->empty()) return;
    // Starts one padding short because the loop adds one per child. Three items 40 high with
    // padding 5 give -5 + 3 * 45 = 130, so y starts at 65 and the centres land at 45, 0 and -45.
    float height = -padding;
    for (Object* o : *children) {
        // Hidden children take up room as well.
        auto* n = static_cast<Node*>(o);
        height += n->getContentSize().height * n->getScaleY() + padding;
    }
    float y = height / 2;
    for (Object* o : *children) {
        auto* n = static_cast<Node*>(o);
        const float h = n->getContentSize().height * n->getScaleY();
        // The position is meant as the item's centre, which relies on the centred anchor that
        // MenuItem::initWithTarget sets.
        n->setPosition(Point(0, y - h / 2));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(kDefaultPadding); }

void Menu::alignItemsHorizontallyWithPadding(float padding)
{
    const Array* children = getChildren();
    if (!children || children->empty()) return;
    float width = -padding;
    for (Object* o : *children) {
        auto* n = static_cast<Node*>(o);
        width += n->getContentSize().width * n->getScaleX() + padding;
    }
    // Widths 60 and 100 with padding 5 total 165, so x starts at -82.5 and the centres are -52.5
    // and 32.5.
    float x = -width / 2;
    for (Object* o : *children) {
        auto* n = static_cast<Node*>(o);
        const float w = n->getContentSize().width * n->getScaleX();
        n->setPosition(Point(x + w / 2, 0));
        x += w + padding;
    }
}

}  // namespace engine
