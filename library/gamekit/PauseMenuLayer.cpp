/*
 * Runs a modal menu through a fixed cycle: hidden, showing, shown, dismissing. show starts the
 * action and begins swallowing touches, and showFinished then opens the buttons and the back key.
 * A dismissal plays the stored reverse action, and dismissFinished clears the state and stops the
 * swallowing. The steps are chained as callbacks at the end of action sequences, so the layer's
 * actions must be running for the cycle to advance.
 */
#include "library/gamekit/PauseMenuLayer.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/director/Director.h"
#include "engine/gl/ShaderCache.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/ui/CCPScaleUtil.h"

namespace tavishe {

namespace {

// Returns null when the texture cannot be loaded; initWithSpriteFrame rejects null frames, so
// createWithFile then fails as a whole.
engine::SpriteFrame* wholeFrame(const std::string& file)
{
    engine::Texture* texture = engine::TextureCache::getInstance()->addImage(file);
    if (!texture) return nullptr;
    return engine::SpriteFrame::createWithTexture(texture, engine::Rect(engine::Point(), texture->getContentSize()));
}

}  // namespace

PauseMenuLayer* PauseMenuLayer::createWithSpriteFrame(engine::SpriteFrame* background, engine::SpriteFrame* button1,
                                                      engine::SpriteFrame* button2, engine::SpriteFrame* button3,
                                                      bool backKey)
{
    return engine::createAutoreleased<PauseMenuLayer>(&PauseMenuLayer::initWithSpriteFrame,
                                                      background, button1, button2, button3, backKey);
}

PauseMenuLayer* PauseMenuLayer::createWithFile(const std::string& background, const std::string& button1,
                                               const std::string& button2, const std::string& button3, bool backKey)
{
    return createWithSpriteFrame(wholeFrame(background), wholeFrame(button1), wholeFrame(button2), wholeFrame(button3),
                                 backKey);
}

bool PauseMenuLayer::initWithSpriteFrame(engine::SpriteFrame* background, engine::SpriteFrame* button1,
                                         engine::SpriteFrame* button2, engine::SpriteFrame* button3, bool backKey)
{
    if (!background || !button1 || !button2 || !button3 || !engine::Layer::init()) return false;
    m_backKey = backKey;

    m_background = engine::Sprite::createWithSpriteFrame(background);
    if (!m_background) return false;
    m_background->setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_background->setPosition(engine::Point(0, 0));
    m_background->setShaderProgram(
        engine::ShaderCache::getInstance()->programForKey(engine::kShader_PositionTextureColorAlphaTest));
    addChild(m_background);

    engine::SpriteFrame* frames[] = {button1, button2, button3};
    engine::Array* items = engine::Array::create();
    for (int i = 0; i < 3; ++i) {
        engine::Sprite* normal = engine::Sprite::createWithSpriteFrame(frames[i]);
        engine::Sprite* selected = engine::Sprite::createWithSpriteFrame(frames[i]);
        if (!normal || !selected) return false;
        // The pressed look is the same frame darkened to 60 percent, 153 of 255.
        selected->setColor(engine::Color3B(153, 153, 153));
        engine::MenuItemSprite* item =
            engine::MenuItemSprite::create(normal, selected, this, engine::sel(&PauseMenuLayer::menu));
        if (!item) return false;
        // The tag is the button's index, which menu later reports to the delegate.
        item->setTag(i);
        items->addObject(item);
    }
    m_menu = engine::Menu::createWithArray(items);
    if (!m_menu) return false;
    const engine::Size& bg = m_background->getContentSize();
    const float lower = frames[1]->getOriginalSize().height / 2.25f;
    // The background is centred on (0, 0), so its middle converts to that point and the menu lands
    // below it. A second button 90 high puts it 40 lower. The conversion happens during init,
    // before the layer has a place in a scene.
    m_menu->setPosition(m_background->convertToWorldSpace(engine::Point(bg.width / 2, bg.height / 2 - lower)));
    m_menu->alignItemsVerticallyWithPadding(CCPScaleUtil::yWithScale(10, true));
    // The buttons stay dead until showFinished, so none can be pressed while the show action is
    // still running.
    m_menu->setTouchEnabled(false);
    // At -130 the menu comes one step ahead of the layer's own -129, so a button gets its touch
    // before the layer swallows it.
    m_menu->setTouchPriority(kMenuPriority);
    m_menu->setTag(kMenuTag);
    addChild(m_menu);

    setVisible(false);
    m_showing = false;
    m_showFinished = false;
    return true;
}

void PauseMenuLayer::show(engine::FiniteTimeAction* action)
{
    if (!action) action = engine::DelayTime::create(0);
    m_showing = true;
    if (m_delegate) m_delegate->onPauseMenuLayerShow(this, true);
    // The reverse is made now and held by a reference, because dismiss may need it long after the
    // show action has ended.
    m_dismissAction = action->reverse();
    // The layer becomes visible first, then the action plays, and the callback marks the show as
    // finished.
    runAction(engine::Sequence::create(engine::Show::create(), action,
                                       engine::CallFunc::create(this, engine::sel(&PauseMenuLayer::showFinished))));
    // A second show without a completed dismissal keeps the existing registration instead of
    // adding the layer twice.
    if (!m_touchRegistered) {
        engine::Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, kSwallowPriority, true);
        m_touchRegistered = true;
    }
}

void PauseMenuLayer::showFinished()
{
    m_showFinished = true;
    if (m_backKey) setKeypadEnabled(true);
    if (m_menu) m_menu->setTouchEnabled(true);
}

void PauseMenuLayer::menu(engine::Object* sender)
{
    auto* item = dynamic_cast<engine::Node*>(sender);
    if (m_delegate && item) m_delegate->onPauseMenuLayerMenuSelected(this, item->getTag());
}

void PauseMenuLayer::dismiss(engine::FiniteTimeAction* action)
{
    // The back key goes off before the action starts, so it cannot trigger a second dismissal
    // while this one plays.
    setKeypadEnabled(false);
    // A dismissal in progress is not started again.
    m_showFinished = false;
    if (!action) action = engine::DelayTime::create(0);
    runAction(engine::Sequence::create(action, engine::Hide::create(),
                                       engine::CallFunc::create(this, engine::sel(&PauseMenuLayer::dismissFinished))));
}

void PauseMenuLayer::dismiss()
{
    if (!m_showing || !m_showFinished) return;
    // Moving the action out empties the member, while the local reference keeps the action alive
    // through the call. A null action is fine, as the overload replaces it with a zero delay.
    auto kept = std::move(m_dismissAction);
    dismiss(kept.get());
}

void PauseMenuLayer::dismissFinished()
{
    // Cleared before the delegate is called, so isShowing already returns false inside the
    // callback.
    m_showing = false;
    if (m_delegate) m_delegate->onPauseMenuLayerDismissFinished(this, false);
    removeTouchHandler();
}

void PauseMenuLayer::keyBackClicked()
{
    if (!m_showing) return;
    // The delegate may drop the last outside reference to this layer; the local one keeps it alive
    // until the method returns.
    engine::Ref<PauseMenuLayer> keep(this);
    if (m_delegate) m_delegate->onPauseMenuLayerKeyBackClicked(this);
    // If the layer was paused along with the game, the dismissal sequence would never advance
    // without this.
    resumeSchedulerAndActions();
    auto kept = std::move(m_dismissAction);
    dismiss(kept.get());
}

void PauseMenuLayer::onExit()
{
    // A layer leaving the scene drops its stored action and its touch registration, even when no
    // dismissal has run.
    m_dismissAction = nullptr;
    removeTouchHandler();
    engine::Layer::onExit();
}

void PauseMenuLayer::setTouchEnabled(bool enabled)
{
    // Only the menu is switched; the layer's own swallowing follows show and removeTouchHandler
    // instead.
    if (m_menu) m_menu->setTouchEnabled(enabled);
}

// Claiming the touch, together with the swallow flag given in show, keeps it from handlers further
// down.
bool PauseMenuLayer::ccTouchBegan(engine::Touch*) { return true; }

void PauseMenuLayer::removeTouchHandler()
{
    // Both dismissFinished and onExit come here, so the flag makes the second call do nothing.
    if (!m_touchRegistered) return;
    m_touchRegistered = false;
    engine::Director::getInstance()->getTouchDispatcher()->removeDelegate(
        static_cast<engine::TargetedTouchDelegate*>(this));
}

}  // namespace tavishe
