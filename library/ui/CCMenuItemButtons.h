#pragma once
// Sprite menu items that give feedback while a finger rests on them (they shrink, bounce,
// darken, fade or play an action on their normal picture) and tell an optional listener
// when they become pressed or released.
//
// Built by the caller: createAutoreleased with the engine's initWithNormalSprite.

#include "engine/menus/MenuItem.h"

namespace engine {
class Action;
}

namespace tavishe {

class CCMenuItemSpriteStatusListener;

class CCMenuItemSpriteStatusListenerDelegate {
public:
    virtual ~CCMenuItemSpriteStatusListenerDelegate() = default;
    virtual void onCCMenuItemSpriteStatusListener_Selected(CCMenuItemSpriteStatusListener* item) = 0;
    virtual void onCCMenuItemSpriteStatusListener_UnSelected(CCMenuItemSpriteStatusListener* item) = 0;
};

// The plain one shows the engine item's selected picture; the subclasses never do, they
// act on the normal picture instead.
class CCMenuItemSpriteStatusListener : public engine::MenuItemSprite {
public:
    void selected() override;
    void unselected() override;
    void visit() override;

    // Not retained.
    virtual CCMenuItemSpriteStatusListenerDelegate* getStatusListener() const { return m_statusListener; }
    virtual void setStatusListener(CCMenuItemSpriteStatusListenerDelegate* listener) { m_statusListener = listener; }

protected:
    // The flag alone, without the engine item's picture swap.
    void markSelected(bool selected) { m_selected = selected; }
    void reportSelected();
    void reportUnselected();

    CCMenuItemSpriteStatusListenerDelegate* m_statusListener = nullptr;
};

// Pressed: the normal picture eases elastically from normalScale to selectedScale;
// released: it jumps to selectedScale and eases back in half the time.
class CCMenuItemElasticButton : public CCMenuItemSpriteStatusListener {
public:
    void selected() override;
    void unselected() override;

    virtual float getSelectedScale() const { return m_selectedScale; }
    virtual void setSelectedScale(float scale) { m_selectedScale = scale; }
    virtual float getNormalScale() const { return m_normalScale; }
    // Also applied to the normal picture at once.
    virtual void setNormalScale(float scale);
    virtual float getDuration() const { return m_duration; }
    virtual void setDuration(float seconds) { m_duration = seconds; }

protected:
    float m_selectedScale = 0.85f;
    float m_normalScale = 1.0f;
    float m_duration = 0.75f;
};

// The button as the screens build it: a new elastic button (autoreleased) with `picture` as its
// normal picture, anchored at its centre and placed at the item's centre, so that the item's
// position is where the picture shows and a press shrinks it in place.
CCMenuItemElasticButton* createCentredElasticButton(engine::Node* picture, engine::Object* target,
                                                     engine::SelMenu selector);

// Pressed: the normal picture shrinks to 0.9 in 0.0625 s; released: back to 1 at once.
class CCMenuItemShrinkButton : public CCMenuItemSpriteStatusListener {
public:
    void selected() override;
    void unselected() override;
};

// Pressed: the normal picture turns grey (166, 166, 166) when it takes a colour.
class CCMenuItemDarkButton : public CCMenuItemSpriteStatusListener {
public:
    void selected() override;
    void unselected() override;
};

// Pressed: the normal picture goes half transparent when it takes a colour.
class CCMenuItemTransparencyButton : public CCMenuItemSpriteStatusListener {
public:
    void selected() override;
    void unselected() override;
};

// Runs a copy of its selected or unselected action on the normal picture.
class CCMenuItemActionButton : public CCMenuItemSpriteStatusListener {
public:
    ~CCMenuItemActionButton() override;
    void selected() override;
    void unselected() override;

    // Retained.
    virtual engine::Action* getActionSelected() const { return m_actionSelected; }
    virtual void setActionSelected(engine::Action* action);
    virtual engine::Action* getActionUnSelected() const { return m_actionUnSelected; }
    virtual void setActionUnSelected(engine::Action* action);

protected:
    engine::Action* m_actionSelected = nullptr;
    engine::Action* m_actionUnSelected = nullptr;
};

}  // namespace tavishe
