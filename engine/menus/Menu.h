#pragma once
// A menu: a layer-sized node holding menu items, registered on enter as a targeted,
// swallowing touch handler (default priority -128).

#include <cstdarg>

#include "engine/base/Array.h"
#include "engine/nodes/Layer.h"

namespace engine {

class MenuItem;

constexpr int kMenuHandlerPriority = -128;

class Menu : public LayerRGBA {
public:
    enum State { kStateWaiting, kStateTrackingTouch };

    static Menu* create();
    // Null-terminated list of items.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithItem(MenuItem* item);
    static Menu* createWithItems(MenuItem* first, va_list args);
    static Menu* createWithArray(Array* items);
    Menu();

    bool init() override;
    virtual bool initWithArray(Array* items);

    // One-by-one, swallowing, at the menu's priority.
    void registerWithTouchDispatcher() override;
    void onExit() override;

    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    virtual bool isEnabled() const { return m_enabled; }

    bool ccTouchBegan(Touch* touch) override;
    void ccTouchMoved(Touch* touch) override;
    void ccTouchEnded(Touch* touch) override;
    void ccTouchCancelled(Touch* touch) override;

    // Centred on the menu's origin; default padding 5.
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);

    State getState() const { return m_state; }
    MenuItem* getSelectedItem() const { return m_selectedItem; }

    static constexpr float kDefaultPadding = 5;

protected:
    // The topmost visible, enabled item under the touch (children in reverse order), or null.
    virtual MenuItem* itemForTouch(Touch* touch);
    // False when this menu or any ancestor is invisible.
    bool isVisibleInTree() const;

    State m_state = kStateWaiting;
    MenuItem* m_selectedItem = nullptr;  // a child; not retained
    bool m_enabled = true;
};

}  // namespace engine
