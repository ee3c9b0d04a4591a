#pragma once
// Menu items: the base (target and handler), sprite items with normal, selected and
// disabled images, image items built from files, and toggles.

#include <cstdarg>
#include <string>

#include "engine/base/Array.h"
#include "engine/nodes/NodeRGBA.h"

namespace engine {

class MenuItem : public NodeRGBA {
public:
    static MenuItem* create();
    // The target is not retained.
    static MenuItem* create(Object* target, SelMenu selector);
    MenuItem();
    ~MenuItem() override;

    bool init() override;
    virtual bool initWithTarget(Object* target, SelMenu selector);
    void setTarget(Object* target, SelMenu selector);

    // Calls the handler with this item as sender, when enabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    bool isSelected() const { return m_selected; }

    // Does not touch the selected flag.
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return m_enabled; }

    // The item's rect in its parent's space (position, anchor and content size).
    Rect rect();

protected:
    // Subclasses may set it without swapping images.
    bool m_selected = false;
    bool m_enabled = true;
    Object* m_target = nullptr;
    SelMenu m_selector = nullptr;
};

// Images are installed through virtual setters: each is added as a child (tags 1, 2, 3),
// replaces the previous image of its role and keeps the anchor and position it came with.
class MenuItemSprite : public MenuItem {
public:
    enum { kNormalTag = 1, kSelectedTag = 2, kDisabledTag = 3 };

    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, Object* target, SelMenu selector);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, Object* target, SelMenu selector);

    // Selected and disabled may be null.
    virtual bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Object* target,
                                      SelMenu selector);

    // The normal image also sets the item's content size.
    virtual void setNormalImage(Node* image);
    virtual Node* getNormalImage() const { return m_normalImage; }
    virtual void setSelectedImage(Node* image);
    virtual Node* getSelectedImage() const { return m_selectedImage; }
    virtual void setDisabledImage(Node* image);
    virtual Node* getDisabledImage() const { return m_disabledImage; }

    // Shows the selected image when there is one, else the normal one.
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // Forwarded to all three images.
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;

protected:
    // Enabled: normal only. Disabled: the disabled image when there is one, else normal.
    virtual void updateImagesVisibility();

    // Children of this item; the child list holds the references.
    Node* m_normalImage = nullptr;
    Node* m_selectedImage = nullptr;
    Node* m_disabledImage = nullptr;
};

// Sprite item whose images come from files, each with anchor (0, 0) at (0, 0).
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normal, const std::string& selected);
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled);
    static MenuItemImage* create(const std::string& normal, const std::string& selected, Object* target,
                                 SelMenu selector);
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled, Object* target, SelMenu selector);

    bool init() override;
    // Empty names mean no image of that role; a normal image that cannot be loaded fails.
    virtual bool initWithNormalImage(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Object* target, SelMenu selector);
};

// Cycles through sub-items; activating first advances the index, then calls the handler.
class MenuItemToggle : public MenuItem {
public:
    // Null-terminated list of items.
    static MenuItemToggle* createWithTarget(Object* target, SelMenu selector, MenuItem* item, ...);
    static MenuItemToggle* createWithTarget(Object* target, SelMenu selector, Array* items);
    static MenuItemToggle* create(MenuItem* item);
    MenuItemToggle();
    ~MenuItemToggle() override;

    using MenuItem::initWithTarget;
    virtual bool initWithTarget(Object* target, SelMenu selector, MenuItem* item, va_list args);
    virtual bool initWithItem(MenuItem* item);

    void addSubItem(MenuItem* item);
    Array* getSubItems() const { return m_subItems.get(); }
    // Shows that sub-item; the content size becomes its size.
    void setSelectedIndex(unsigned index);
    unsigned getSelectedIndex() const { return m_selectedIndex; }
    MenuItem* selectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    // Also enables or disables every sub-item.
    void setEnabled(bool enabled) override;

    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;

private:
    Ref<Array> m_subItems;
    MenuItem* m_current = nullptr;  // the sub-item shown, a child
    unsigned m_selectedIndex = 0;
};

}  // namespace engine
