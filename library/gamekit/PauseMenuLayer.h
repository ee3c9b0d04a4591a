#pragma once
// A modal pause menu: a background and three buttons (tags 0, 1, 2) shown with an action and
// dismissed with its reverse; swallows every touch while showing, optionally the back key too.

#include <string>

#include "engine/nodes/Layer.h"

namespace engine {
class FiniteTimeAction;
class Menu;
class Sprite;
class SpriteFrame;
}  // namespace engine

namespace tavishe {

class PauseMenuLayer;

class PauseMenuLayerDelegate {
public:
    virtual ~PauseMenuLayerDelegate() = default;
    virtual void onPauseMenuLayerMenuSelected(PauseMenuLayer* layer, int tag) = 0;
    virtual void onPauseMenuLayerShow(PauseMenuLayer*, bool) {}
    virtual void onPauseMenuLayerDismissFinished(PauseMenuLayer*, bool) {}
    virtual void onPauseMenuLayerKeyBackClicked(PauseMenuLayer*) {}
};

class PauseMenuLayer : public engine::Layer {
public:
    static constexpr int kMenuTag = 1;
    static constexpr int kMenuPriority = -130;
    static constexpr int kSwallowPriority = -129;

    // Null when a frame is missing.
    static PauseMenuLayer* createWithSpriteFrame(engine::SpriteFrame* background, engine::SpriteFrame* button1,
                                                 engine::SpriteFrame* button2, engine::SpriteFrame* button3,
                                                 bool backKey);
    // Each file taken whole as a frame; null when one cannot be loaded.
    static PauseMenuLayer* createWithFile(const std::string& background, const std::string& button1,
                                          const std::string& button2, const std::string& button3, bool backKey);
    PauseMenuLayer() = default;
    virtual bool initWithSpriteFrame(engine::SpriteFrame* background, engine::SpriteFrame* button1,
                                     engine::SpriteFrame* button2, engine::SpriteFrame* button3, bool backKey);

    // Shows with the action (a zero delay when null) and keeps its reverse for the dismissal.
    virtual void show(engine::FiniteTimeAction* action);
    virtual void showFinished();
    // A button was pressed.
    virtual void menu(engine::Object* sender);
    // Hides after the action (a zero delay when null).
    virtual void dismiss(engine::FiniteTimeAction* action);
    // With the kept reverse action; only while showing and once the show has finished.
    virtual void dismiss();
    virtual void dismissFinished();

    void keyBackClicked() override;
    void onExit() override;
    // Switches the menu's touches.
    void setTouchEnabled(bool enabled) override;
    // Every touch is swallowed while showing.
    bool ccTouchBegan(engine::Touch* touch) override;

    engine::Menu* getMenu() const { return m_menu; }
    engine::Sprite* getBackground() const { return m_background; }
    // Not retained.
    void setDelegate(PauseMenuLayerDelegate* delegate) { m_delegate = delegate; }
    PauseMenuLayerDelegate* getDelegate() const { return m_delegate; }
    bool isShowing() const { return m_showing; }
    void setIsShowing(bool showing) { m_showing = showing; }
    bool isShowFinished() const { return m_showFinished; }

protected:
    void removeTouchHandler();

    engine::Menu* m_menu = nullptr;         // a child
    engine::Sprite* m_background = nullptr;  // a child
    PauseMenuLayerDelegate* m_delegate = nullptr;
    bool m_backKey = false;
    bool m_showing = false;
    bool m_showFinished = false;
    bool m_touchRegistered = false;
    engine::Ref<engine::FiniteTimeAction> m_dismissAction;  // held while shown
};

}  // namespace tavishe
