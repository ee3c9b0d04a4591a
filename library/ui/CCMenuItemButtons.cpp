/*
 * Gives sprite menu items their pressed and released feedback. The feedback buttons share one path
 * through selected() and unselected(): set the flag with markSelected, change the normal picture,
 * then report, so the listener is called once the item's state and picture change are in place.
 * The plain listener item leaves the first two steps to MenuItemSprite. The scaling buttons stop
 * whatever runs on the picture first, so a quick press and release does not leave two scalings
 * competing.
 */
#include "library/ui/CCMenuItemButtons.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/RGBAProtocol.h"

using namespace engine;

namespace tavishe {

namespace {
constexpr float kElasticPeriod = 0.6f;
constexpr float kShrinkScale = 0.9f;
constexpr float kShrinkDuration = 0.0625f;
constexpr Color3B kDarkColor{166, 166, 166};
constexpr uint8_t kHalfOpacity = 127;

// A dynamic_cast of null gives null, so a missing picture and a picture without colour support end
// in the same single test at the callers.
RGBAProtocol* colourOf(Node* n) { return dynamic_cast<RGBAProtocol*>(n); }

// The stored action serves as a template: each press or release runs a fresh copy, so it can be
// replayed. With a null action nothing is stopped either, so a button without a release action
// lets its press animation run on.
void runCopy(Node* picture, Action* action)
{
    if (!picture || !action) return;
    picture->stopAllActions();
    Action* copy = action->copy();
    if (!copy) return;
    // copy() hands over a reference of its own; autorelease gives it up later, while the picture
    // keeps the running action alive.
    copy->autorelease();
    picture->runAction(copy);
}
}  // namespace

// ---- CCMenuItemSpriteStatusListener ------------------------------------------------------

void CCMenuItemSpriteStatusListener::reportSelected()
{
    // The listener is a plain pointer, so it must be reset to null before the listener is
    // destroyed.
    if (m_statusListener) m_statusListener->onCCMenuItemSpriteStatusListener_Selected(this);
}

void CCMenuItemSpriteStatusListener::reportUnselected()
{
    if (m_statusListener) m_statusListener->onCCMenuItemSpriteStatusListener_UnSelected(this);
}

void CCMenuItemSpriteStatusListener::selected()
{
    MenuItemSprite::selected();
    reportSelected();
}

void CCMenuItemSpriteStatusListener::unselected()
{
    MenuItemSprite::unselected();
    reportUnselected();
}

void CCMenuItemSpriteStatusListener::visit() { Node::visit(); }

// ---- CCMenuItemElasticButton -------------------------------------------------------------

void CCMenuItemElasticButton::selected()
{
    markSelected(true);
    if (Node* picture = getNormalImage()) {
        picture->stopAllActions();
        picture->setScale(m_normalScale);
        picture->runAction(EaseElasticOut::create(ScaleTo::create(m_duration, m_selectedScale), kElasticPeriod));
    }
    reportSelected();
}

void CCMenuItemElasticButton::unselected()
{
    markSelected(false);
    if (Node* picture = getNormalImage()) {
        picture->stopAllActions();
        // Starts from the full pressed scale even when the press animation was cut short. With the
        // defaults the picture goes from 0.85 back to 1 in 0.75 * 0.5 = 0.375 s.
        picture->setScale(m_selectedScale);
        picture->runAction(
            EaseElasticOut::create(ScaleTo::create(m_duration * 0.5f, m_normalScale), kElasticPeriod));
    }
    reportUnselected();
}

void CCMenuItemElasticButton::setNormalScale(float scale)
{
    m_normalScale = scale;
    if (Node* picture = getNormalImage()) picture->setScale(scale);
}

CCMenuItemElasticButton* createCentredElasticButton(Node* picture, Object* target, SelMenu selector)
{
    auto* item = createAutoreleased<CCMenuItemElasticButton>(&CCMenuItemElasticButton::initWithNormalSprite, picture,
                                                             nullptr, nullptr, target, selector);
    if (item && picture) {
        // The picture is placed in the item's own space: an item of 100 by 40 puts it at (50, 20).
        // Scaling works around the anchor point, so the centre stays still during a press.
        const Size size = item->getContentSize();
        picture->setAnchorPoint(Point(0.5f, 0.5f));
        picture->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    }
    return item;
}

// ---- CCMenuItemShrinkButton --------------------------------------------------------------

void CCMenuItemShrinkButton::selected()
{
    markSelected(true);
    if (Node* picture = getNormalImage()) {
        picture->stopAllActions();
        picture->setScale(1.0f);
        picture->runAction(ScaleTo::create(kShrinkDuration, kShrinkScale));
    }
    reportSelected();
}

void CCMenuItemShrinkButton::unselected()
{
    markSelected(false);
    if (Node* picture = getNormalImage()) {
        picture->stopAllActions();
        // Writes an absolute 1, so a scale the caller gave the picture is not kept.
        picture->setScale(1.0f);
    }
    reportUnselected();
}

// ---- CCMenuItemDarkButton ----------------------------------------------------------------

void CCMenuItemDarkButton::selected()
{
    markSelected(true);
    if (RGBAProtocol* c = colourOf(getNormalImage())) c->setColor(kDarkColor);
    reportSelected();
}

void CCMenuItemDarkButton::unselected()
{
    markSelected(false);
    if (RGBAProtocol* c = colourOf(getNormalImage())) c->setColor(colors::white);
    reportUnselected();
}

// ---- CCMenuItemTransparencyButton --------------------------------------------------------

void CCMenuItemTransparencyButton::selected()
{
    markSelected(true);
    if (RGBAProtocol* c = colourOf(getNormalImage())) c->setOpacity(kHalfOpacity);
    reportSelected();
}

void CCMenuItemTransparencyButton::unselected()
{
    markSelected(false);
    if (RGBAProtocol* c = colourOf(getNormalImage())) c->setOpacity(255);
    reportUnselected();
}

// ---- CCMenuItemActionButton --------------------------------------------------------------

CCMenuItemActionButton::~CCMenuItemActionButton()
{
    safeRelease(m_actionSelected);
    safeRelease(m_actionUnSelected);
}

void CCMenuItemActionButton::selected()
{
    markSelected(true);
    runCopy(getNormalImage(), m_actionSelected);
    reportSelected();
}

void CCMenuItemActionButton::unselected()
{
    markSelected(false);
    runCopy(getNormalImage(), m_actionUnSelected);
    reportUnselected();
}

// Takes effect from the next press; a copy already running on the picture is left alone.
void CCMenuItemActionButton::setActionSelected(Action* action) { assignRetained(m_actionSelected, action); }

void CCMenuItemActionButton::setActionUnSelected(Action* action) { assignRetained(m_actionUnSelected, action); }

}  // namespace tavishe
