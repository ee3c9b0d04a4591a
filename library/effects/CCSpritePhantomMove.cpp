/*
 * Leaves fading copies behind a moving sprite. Each update adds up the distance travelled, makes
 * at most one phantom when enough has gathered, steps the running fade actions itself, and returns
 * finished actions and their phantoms to the pools. init has to succeed before update runs, as it
 * builds the pools, arrays and batch node. The world-space class reuses this cycle and changes how
 * distance is measured.
 */
#include "library/effects/CCSpritePhantomMove.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "library/util/Utils.h"

using namespace engine;

namespace tavishe {

Object* CCSpritePhantomMove::SpritePool::allocate()
{
    auto* sprite = new Sprite();
    sprite->init();
    return sprite;
}

Object* CCSpritePhantomMove::ActionPool::allocate() { return new EaseOut(); }

CCSpritePhantomMove* CCSpritePhantomMove::create(Sprite* mainSprite)
{
    return createAutoreleased<CCSpritePhantomMove>(&CCSpritePhantomMove::init, mainSprite);
}

CCSpritePhantomMove::~CCSpritePhantomMove()
{
    // The array is null when init failed early. Otherwise phantoms and actions still in use go
    // back while the pools exist, before the pools are released.
    if (m_runningActions) {
        for (Object* o : *m_runningActions) {
            auto* action = static_cast<EaseOut*>(o);
            if (Node* phantom = action->getOriginalTarget()) {
                if (action->getTarget()) action->stop();
                m_spritePool->free(phantom);
            }
            m_actionPool->free(action);
        }
        m_runningActions->removeAllObjects();
    }
    m_mainSprite = nullptr;
    safeRelease(m_spritePool);
    safeRelease(m_actionPool);
    safeRelease(m_runningActions);
    safeRelease(m_finishedActions);
    safeRelease(m_spentPhantoms);
}

bool CCSpritePhantomMove::init(Sprite* mainSprite)
{
    if (!mainSprite || !Node::init()) return false;
    setMainSprite(mainSprite);
    m_render = SpriteBatchNode::createWithTexture(mainSprite->getTexture(), 29);
    if (!m_render) return false;
    addChild(m_render);
    m_spritePool = new SpritePool();
    m_actionPool = new ActionPool();
    m_runningActions = new Array();
    m_finishedActions = new Array();
    m_spentPhantoms = new Array();
    m_lastPosition = mainSprite->getPosition();
    m_movedDistance = 0;
    m_duration = 0.5f;
    const Size win = Director::getInstance()->getWinSize();
    // One eightieth of the longer window side: 12 points for a 960 x 640 window.
    m_phantomDistance = std::max(win.width, win.height) * 0.05f * 0.5f * 0.5f;
    m_enable = true;
    scheduleUpdate();
    return true;
}

void CCSpritePhantomMove::setMainSprite(Sprite* sprite) { m_mainSprite = sprite; }

float CCSpritePhantomMove::getMoveDistance(Sprite* sprite, const Point& lastPosition)
{
    return sprite->getPosition().distance(lastPosition);
}

unsigned CCSpritePhantomMove::getPhantomCount() const { return m_runningActions ? m_runningActions->count() : 0; }

void CCSpritePhantomMove::makePhantom()
{
    auto* phantom = static_cast<Sprite*>(m_spritePool->get());
    if (!phantom) return;
    Sprite* main = m_mainSprite.get();
    // A pooled sprite may still carry the state of its last use, so texture, transform, tint and
    // visibility are set anew.
    phantom->initWithTexture(main->getTexture(), main->getTextureRect());
    phantom->setAnchorPoint(main->getAnchorPoint());
    phantom->setScaleX(main->getScaleX());
    phantom->setScaleY(main->getScaleY());
    phantom->setSkewX(main->getSkewX());
    phantom->setSkewY(main->getSkewY());
    phantom->setColor(main->getColor());
    phantom->setOpacity(main->getOpacity());
    phantom->setRotationX(main->getRotationX());
    phantom->setRotationY(main->getRotationY());
    phantom->setFlipX(main->isFlipX());
    phantom->setFlipY(main->isFlipY());
    phantom->setVisible(main->isVisible());
    m_render->addChild(phantom);
    // The main sprite and the batch node may have different parents, so the position goes through
    // world space. This needs a parent, which update checks before calling.
    const Point world = main->getParent()->convertToWorldSpace(main->getPosition());
    phantom->setPosition(m_render->convertToNodeSpace(world));

    auto* ease = static_cast<EaseOut*>(m_actionPool->get());
    auto* fade = dynamic_cast<FadeOut*>(ease->getInnerAction());
    // A reused ease action still has its old fade, which is restarted here; a new one has none.
    // The reference keeps that fade alive while initWithAction sets the same object as inner
    // action again.
    Ref<FadeOut> keepFade(fade);
    if (fade)
        fade->initWithDuration(m_duration);
    else
        fade = FadeOut::create(m_duration);
    ease->initWithAction(fade, 2);
    ease->startWithTarget(phantom);
    m_runningActions->addObject(ease);
    // The pool's references stay with the running action and its phantom until they are spent.
}

void CCSpritePhantomMove::update(float dt)
{
    if (!m_mainSprite) return;
    Ref<CCSpritePhantomMove> keep(this);
    m_movedDistance += std::fabs(getMoveDistance(m_mainSprite.get(), m_lastPosition));
    m_lastPosition = m_mainSprite->getPosition();

    if (isCreate()) {
        // Subtracting instead of clearing keeps the surplus. With a phantom distance of 12, a jump
        // of 30 makes one phantom and leaves 18, so the next update makes another and leaves 6,
        // even without movement.
        m_movedDistance -= m_phantomDistance;
        if (m_enable && m_mainSprite->getParent()) makePhantom();
    }

    // Finished actions are only collected here, because removing them from m_runningActions would
    // change the array being walked.
    for (Object* o : *m_runningActions) {
        auto* action = static_cast<EaseOut*>(o);
        action->step(dt);
        if (!action->isDone()) continue;
        Node* phantom = action->getOriginalTarget();
        action->stop();
        m_finishedActions->addObject(action);
        if (phantom) m_spentPhantoms->addObject(phantom);
    }
    // The references from the pools keep both alive until they go back.
    for (Object* o : *m_finishedActions) {
        m_runningActions->removeObject(o);
        m_actionPool->free(o);
    }
    m_finishedActions->removeAllObjects();
    for (Object* o : *m_spentPhantoms) {
        auto* phantom = static_cast<Node*>(o);
        // Detached first, so that makePhantom can add the sprite to the batch node again when the
        // pool hands it out.
        phantom->removeFromParentAndCleanup(true);
        m_spritePool->free(phantom);
    }
    m_spentPhantoms->removeAllObjects();
}

// ---- world-space form ----------------------------------------------------------------------

CCSpritePhantomWorldMove* CCSpritePhantomWorldMove::create(Sprite* mainSprite)
{
    return createAutoreleased<CCSpritePhantomWorldMove>(&CCSpritePhantomWorldMove::init, mainSprite);
}

bool CCSpritePhantomWorldMove::init(Sprite* mainSprite)
{
    if (!CCSpritePhantomMove::init(mainSprite)) return false;
    m_lastWorldPosition = Point();
    return true;
}

float CCSpritePhantomWorldMove::getMoveDistance(Sprite* sprite, const Point&)
{
    return getNodeWorldPosition(sprite).distance(m_lastWorldPosition);
}

void CCSpritePhantomWorldMove::update(float dt)
{
    if (!m_mainSprite) return;
    // (0, 0) marks that no position is known yet. Without this test a sprite first seen at (300,
    // 400) would count as having moved 500 points.
    if (m_lastWorldPosition != Point()) CCSpritePhantomMove::update(dt);
    // Stored after the base update, which measures against the previous value through
    // getMoveDistance.
    m_lastWorldPosition = getNodeWorldPosition(m_mainSprite.get());
}

}  // namespace tavishe
