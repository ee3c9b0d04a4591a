/*
 * Gives a node a target and a handler, and builds image-based and toggling items on top of that.
 * Menu drives them from touches: selected and unselected switch the highlight, activate calls the
 * handler. The base keeps the flags, MenuItemSprite turns them into the visibility of child
 * images, MenuItemImage loads sprites and hands them to it, and MenuItemToggle shows one sub-item
 * at a time. Overrides of selected, unselected and setEnabled call the base first, so the flags
 * are current when the images are refreshed from them.
 */
#include "engine/menus/MenuItem.h"

#include "engine/sprites/Sprite.h"

namespace engine {

namespace {
// Null and nodes without RGBAProtocol are left alone, since dynamic_cast gives null for both;
// callers can pass optional images unchecked.
void forwardColor(Node* n, const Color3B& c)
{
    if (auto* p = dynamic_cast<RGBAProtocol*>(n)) p->setColor(c);
}

void forwardOpacity(Node* n, uint8_t o)
{
    if (auto* p = dynamic_cast<RGBAProtocol*>(n)) p->setOpacity(o);
}
}  // namespace

// ---- MenuItem ------------------------------------------------------------------------

MenuItem* MenuItem::create() { return create(nullptr, nullptr); }

MenuItem* MenuItem::create(Object* target, SelMenu selector)
{
    return createAutoreleased<MenuItem>(&MenuItem::initWithTarget, target, selector);
}

MenuItem::MenuItem() = default;
MenuItem::~MenuItem() = default;

bool MenuItem::init() { return initWithTarget(nullptr, nullptr); }

bool MenuItem::initWithTarget(Object* target, SelMenu selector)
{
    if (!NodeRGBA::init()) return false;
    // Menu's align methods place items by their centre and depend on this anchor.
    setAnchorPoint(Point(0.5f, 0.5f));
    m_target = target;
    m_selector = selector;
    // Written to the field rather than through the virtual setEnabled, so no subclass override
    // runs in the middle of init.
    m_enabled = true;
    m_selected = false;
    return true;
}

void MenuItem::setTarget(Object* target, SelMenu selector)
{
    // The item holds a plain pointer, so a target that goes away before the item has to be cleared
    // here with nulls.
    m_target = target;
    m_selector = selector;
}

void MenuItem::activate()
{
    // An item without a target or selector can still be highlighted; activating it just does
    // nothing.
    if (!m_enabled || !m_target || !m_selector) return;
    // Locals: GCC's UB checker misreads member-pointer calls through members.
    Object* target = m_target;
    // Both values are copied and no member is read after the call, so the handler may itself call
    // setTarget.
    SelMenu selector = m_selector;
    (target->*selector)(this);
}

void MenuItem::selected() { m_selected = true; }

void MenuItem::unselected() { m_selected = false; }

void MenuItem::setEnabled(bool enabled) { m_enabled = enabled; }

Rect MenuItem::rect()
{
    const Point& p = getPosition();
    const Size& s = getContentSize();
    const Point& a = getAnchorPoint();
    // Position (100, 50), size (40, 20) and a centred anchor give the rect (80, 40, 40, 20). Scale
    // and rotation are not taken into account.
    return Rect(p.x - s.width * a.x, p.y - s.height * a.y, s.width, s.height);
}

// ---- MenuItemSprite ------------------------------------------------------------------

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled)
{
    return create(normal, selected, disabled, nullptr, nullptr);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Object* target, SelMenu selector)
{
    return create(normal, selected, nullptr, target, selector);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Object* target,
                                       SelMenu selector)
{
    return createAutoreleased<MenuItemSprite>(&MenuItemSprite::initWithNormalSprite, normal, selected,
                                              disabled, target, selector);
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Object* target,
                                          SelMenu selector)
{
    // Runs before the images are installed because it sets the enabled flag that their setters
    // read when choosing what to show.
    if (!initWithTarget(target, selector)) return false;
    // A null image matches the null the field starts with, so its setter returns without doing
    // anything.
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

void MenuItemSprite::setNormalImage(Node* image)
{
    // Without this check the same node would be added a second time and then removed as the old
    // image.
    if (image == m_normalImage) return;
    // The image keeps its own anchor and position: callers place it themselves.
    if (image) addChild(image, 0, kNormalTag);
    // The child list held the reference, so the old pointer must not be used after this.
    if (m_normalImage) removeChild(m_normalImage, true);
    m_normalImage = image;
    // Passing null leaves the content size of the previous image in place, and with it the touch
    // area.
    if (image) setContentSize(image->getContentSize());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image)
{
    if (image == m_selectedImage) return;
    if (image) addChild(image, 0, kSelectedTag);
    if (m_selectedImage) removeChild(m_selectedImage, true);
    m_selectedImage = image;
    // The new image arrives with its own visible flag; this hides it until the next selected().
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    if (image == m_disabledImage) return;
    if (image) addChild(image, 0, kDisabledTag);
    if (m_disabledImage) removeChild(m_disabledImage, true);
    m_disabledImage = image;
    // On a disabled item the change shows at once: a new image takes over from the normal one, and
    // null brings the normal one back.
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility()
{
    // Through the getters: subclasses may keep their images elsewhere.
    Node* normal = getNormalImage();
    Node* selected = getSelectedImage();
    Node* disabled = getDisabledImage();
    // m_selected plays no part here, so a refresh during a press ends the highlight. A disabled
    // item without a disabled image gets false and keeps showing its normal one.
    const bool showDisabled = !m_enabled && disabled;
    if (normal) normal->setVisible(!showDisabled);
    if (selected) selected->setVisible(false);
    if (disabled) disabled->setVisible(showDisabled);
}

void MenuItemSprite::selected()
{
    MenuItem::selected();
    Node* normal = getNormalImage();
    Node* selectedImage = getSelectedImage();
    Node* disabled = getDisabledImage();
    // With no normal image the visibility stays as it was, although the selected flag is already
    // set.
    if (!normal) return;
    if (disabled) disabled->setVisible(false);
    normal->setVisible(selectedImage == nullptr);
    if (selectedImage) selectedImage->setVisible(true);
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    // Goes by the enabled flag rather than straight back to normal, so an item disabled during a
    // press ends up with its disabled look.
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled)
{
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

void MenuItemSprite::setColor(const Color3B& color)
{
    MenuItem::setColor(color);
    // Forwarded only at this moment: an image installed later keeps the colour it came with.
    forwardColor(getNormalImage(), color);
    forwardColor(getSelectedImage(), color);
    forwardColor(getDisabledImage(), color);
}

void MenuItemSprite::setOpacity(uint8_t opacity)
{
    MenuItem::setOpacity(opacity);
    forwardOpacity(getNormalImage(), opacity);
    forwardOpacity(getSelectedImage(), opacity);
    forwardOpacity(getDisabledImage(), opacity);
}

// ---- MenuItemImage -------------------------------------------------------------------

MenuItemImage* MenuItemImage::create()
{
    return createAutoreleased<MenuItemImage>(&MenuItemImage::init);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected)
{
    return create(normal, selected, std::string(), nullptr, nullptr);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled)
{
    return create(normal, selected, disabled, nullptr, nullptr);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected, Object* target,
                                     SelMenu selector)
{
    return create(normal, selected, std::string(), target, selector);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Object* target, SelMenu selector)
{
    return createAutoreleased<MenuItemImage>(&MenuItemImage::initWithNormalImage, normal, selected, disabled,
                                             target, selector);
}

// Starts with no images; they can be installed later through the setters.
bool MenuItemImage::init() { return initWithNormalSprite(nullptr, nullptr, nullptr, nullptr, nullptr); }

bool MenuItemImage::initWithNormalImage(const std::string& normal, const std::string& selected,
                                        const std::string& disabled, Object* target, SelMenu selector)
{
    auto load = [](const std::string& file) -> Node* {
        if (file.empty()) return nullptr;
        Sprite* sprite = Sprite::create(file);
        if (!sprite) return nullptr;
        // The item takes the normal image's size, so an image laid from the corner covers it
        // exactly. With a centred anchor, a 100 by 40 image would start at (-50, -20) instead.
        sprite->setAnchorPoint(Point(0, 0));
        sprite->setPosition(Point(0, 0));
        return sprite;
    };
    Node* normalImage = load(normal);
    // Only the normal image can fail the item. A selected or disabled file that does not load
    // becomes null, and the item falls back to its normal image in that state.
    if (!normal.empty() && !normalImage) return false;
    return initWithNormalSprite(normalImage, load(selected), load(disabled), target, selector);
}

// ---- MenuItemToggle ------------------------------------------------------------------

MenuItemToggle* MenuItemToggle::createWithTarget(Object* target, SelMenu selector, MenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    // The lambda reads args by reference, so va_end has to wait until createAutoreleased has
    // returned.
    auto* toggle = createAutoreleased<MenuItemToggle>(
        [&](MenuItemToggle* t) { return t->initWithTarget(target, selector, item, args); });
    va_end(args);
    return toggle;
}

MenuItemToggle* MenuItemToggle::createWithTarget(Object* target, SelMenu selector, Array* items)
{
    return createAutoreleased<MenuItemToggle>([&](MenuItemToggle* toggle) {
        // The qualified name calls the base version directly, without virtual dispatch. The list
        // is then filled here, keeping only menu items, because the casts in the other methods
        // rely on that.
        if (!toggle->MenuItem::initWithTarget(target, selector)) return false;
        if (items)
            for (Object* o : *items)
                if (auto* item = dynamic_cast<MenuItem*>(o)) toggle->m_subItems->addObject(item);
        toggle->setSelectedIndex(0);
        return true;
    });
}

MenuItemToggle* MenuItemToggle::create(MenuItem* item)
{
    return createAutoreleased<MenuItemToggle>(&MenuItemToggle::initWithItem, item);
}

// Created in the constructor so that each init path and addSubItem find a list to add to.
MenuItemToggle::MenuItemToggle() : m_subItems(adoptRef(new Array())) {}

MenuItemToggle::~MenuItemToggle() = default;

bool MenuItemToggle::initWithTarget(Object* target, SelMenu selector, MenuItem* item, va_list args)
{
    if (!MenuItem::initWithTarget(target, selector)) return false;
    for (MenuItem* i = item; i; i = va_arg(args, MenuItem*)) m_subItems->addObject(i);
    setSelectedIndex(0);
    return true;
}

bool MenuItemToggle::initWithItem(MenuItem* item)
{
    if (!MenuItem::initWithTarget(nullptr, nullptr)) return false;
    // A null item is accepted and leaves the toggle empty, to be filled through addSubItem.
    if (item) m_subItems->addObject(item);
    setSelectedIndex(0);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item)
{
    if (!item) return;
    m_subItems->addObject(item);
    // The first sub-item of an empty toggle is shown at once; later ones just join the cycle.
    if (!m_current) setSelectedIndex(0);
}

MenuItem* MenuItemToggle::selectedItem() const
{
    // The cast is unchecked. getSubItems hands out the list itself, so code adding to it directly
    // must add menu items only.
    return static_cast<MenuItem*>(m_subItems->objectAtIndex(m_selectedIndex));
}

void MenuItemToggle::setSelectedIndex(unsigned index)
{
    auto* item = static_cast<MenuItem*>(m_subItems->objectAtIndex(index));
    // With no item at that index, the index and the sub-item shown stay as they were.
    if (!item) return;
    m_selectedIndex = index;
    if (item != m_current) {
        // Without cleanup: the sub-item lives on in the list with its actions.
        if (m_current) removeChild(m_current, false);
        m_current = item;
        addChild(item);
    }
    // Also reached when the index does not change, so a repeated call picks up a new size of the
    // sub-item. At 80 by 30 it is placed at (40, 15), where its centred anchor makes it fill the
    // toggle.
    const Size& size = item->getContentSize();
    setContentSize(size);
    item->setPosition(Point(size.width / 2, size.height / 2));
}

// Three sub-items go 0, 1, 2 and back to 0. A disabled toggle neither steps nor calls its handler,
// while one without a handler still steps. The handlers of the sub-items themselves are not
// called.
void MenuItemToggle::activate()
{
    // The index moves first, so the handler already sees the new state.
    if (m_enabled && m_subItems->count() > 0) setSelectedIndex((m_selectedIndex + 1) % m_subItems->count());
    MenuItem::activate();
}

void MenuItemToggle::selected()
{
    MenuItem::selected();
    if (m_current) m_current->selected();
}

void MenuItemToggle::unselected()
{
    MenuItem::unselected();
    // Menu calls this before activate, while m_current is still the sub-item that was highlighted.
    // Once the index has moved, the call would reach the next one and leave the old one selected.
    if (m_current) m_current->unselected();
}

void MenuItemToggle::setEnabled(bool enabled)
{
    MenuItem::setEnabled(enabled);
    // Covers hidden sub-items too, so each is in the right state when its turn comes. One added
    // later keeps its own flag until the next call.
    for (Object* o : *m_subItems) static_cast<MenuItem*>(o)->setEnabled(enabled);
}

void MenuItemToggle::setColor(const Color3B& color)
{
    MenuItem::setColor(color);
    // Reaches the sub-items in the list now, shown or not, so stepping does not change the tint.
    for (Object* o : *m_subItems) static_cast<MenuItem*>(o)->setColor(color);
}

void MenuItemToggle::setOpacity(uint8_t opacity)
{
    MenuItem::setOpacity(opacity);
    for (Object* o : *m_subItems) static_cast<MenuItem*>(o)->setOpacity(opacity);
}

}  // namespace engine
