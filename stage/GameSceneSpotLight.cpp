// The spotlight: a window-sized texture that dims everything but its targets, drawn anew every
// frame while it is up, in a timed form (fade in, hold, fade out) and a lasting one; its rebuild
// after a lost GL context; and the placing of the lighting node's highlight sprites.

#include <algorithm>

#include "core/Numbers.h"
#include "core/sound/SoundManager.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/actions/DataUpdateActions.h"
#include "library/actions/InstantActions.h"
#include "library/render/CCRenderTextureExt.h"
#include "library/util/Utils.h"
#include "stage/GameScene.h"

using namespace engine;

namespace {

// The alpha of the black the texture is cleared to; at 0.6 about 40% of the board's brightness
// still shows through.
constexpr float kFullDim = 0.6f;
constexpr float kClearFadeDuration = 0.25f;
// The tags tell listenToForeground which action the old texture was running. The lasting form runs
// no action, so neither tag is found and only the texture is rebuilt.
constexpr int kTimedSequenceTag = 1;
constexpr int kClearingFadeTag = 2;

// The dim fading from `from` to nothing, then the spotlight put away.
FiniteTimeAction* fadeOutAndPutAway(GameScene* scene, float from, float duration)
{
    // The steps run on spotLightRender, so the closing Hide hides the texture itself. The interval
    // writes into spotLightAlpha, which updateSpotLight reads each frame. Redrawing stops before
    // the targets are shown again, as a further redraw would hide them.
    return Sequence::create(
        tavishe::CCUpdateDataFloatInterval::create(duration, scene, &scene->spotLightAlpha, from, 0),
        tavishe::CCUnscheduleSelector::create(static_cast<SelSchedule>(&GameScene::updateSpotLight), scene),
        CallFunc::create(scene, sel(&GameScene::removeAllSpotLightTargets)), Hide::create());
}

// Dims from `from` to the full dim, holds it `life` seconds, and clears.
Action* timedSequence(GameScene* scene, float from, float fadeDuration, float life)
{
    // The whole takes fadeDuration + life + fadeDuration: 0.5, 3 and 0.5 make 4 seconds.
    Action* sequence = Sequence::create(
        tavishe::CCUpdateDataFloatInterval::create(fadeDuration, scene, &scene->spotLightAlpha, from, kFullDim),
        DelayTime::create(life), fadeOutAndPutAway(scene, kFullDim, fadeDuration));
    // The tag goes on the outer sequence, since that is the action the texture runs and
    // getActionByTag looks up.
    sequence->setTag(kTimedSequenceTag);
    return sequence;
}

float timingEntry(Object* record, const char* key)
{
    // The cast of a null or foreign object gives null, so a texture without a record reads as 0.
    auto* dict = dynamic_cast<Dictionary*>(record);
    return dict ? static_cast<float>(numericReading(dict->objectForKey(key))) : 0;
}

void setAllVisible(Array* nodes, bool visible)
{
    if (!nodes) return;
    for (Object* o : *nodes) static_cast<Node*>(o)->setVisible(visible);
}

}  // namespace

void GameScene::createRenderForSpotLight()
{
    // One texture serves every spotlight until listenToForeground replaces it. A failed creation
    // leaves the member null, which callers have to check.
    if (spotLightRender) return;
    const Size win = Director::getInstance()->getWinSize();
    spotLightRender = CCRenderTextureExt::create(static_cast<int>(win.width), static_cast<int>(win.height));
    if (!spotLightRender) return;
    spotLightRender->setPosition(Point(win.width / 2, win.height / 2));
    addChild(spotLightRender, 1, kSpotLightRenderTag);
}

void GameScene::shineASpotLightToNode(Node* node, float life, float fadeDuration)
{
    if (!spotLightTargets) spotLightTargets = new Array();
    // A node already lit is left alone and does not prolong the spotlight. A new one joins those
    // already lit, and the dimming below starts again for all of them.
    if (!node || spotLightTargets->containsObject(node)) return;
    spotLightTargets->addObject(node);
    createRenderForSpotLight();
    if (!spotLightRender) return;
    const SelSchedule step = static_cast<SelSchedule>(&GameScene::updateSpotLight);
    // Taken off first so that the step is scheduled once, however many targets are added.
    unschedule(step);
    schedule(step);
    spotLightAlpha = 0;
    // An earlier sequence or clearing fade would otherwise go on writing spotLightAlpha and put
    // the new spotlight away when it ended.
    spotLightRender->stopAllActions();
    spotLightRender->setVisible(true);
    // A negative life means the lasting form: full dim at once, without a fade, until
    // clearSpotLight. It is drawn here and now so that the visible texture does not show its
    // former contents until the next step.
    if (life < 0) {
        spotLightAlpha = kFullDim;
        updateSpotLight(std::min(static_cast<float>(Director::getInstance()->getAnimationInterval()), 0.04f));
        return;
    }
    spotLightRender->runAction(timedSequence(this, spotLightAlpha, fadeDuration, life));
    // Both timings stay with the texture so that listenToForeground can build the sequence again.
    // They are read only when a timed sequence was running.
    Ref<Dictionary> record = adoptRef(new Dictionary());
    record->setObject(Float::create(fadeDuration), "fadeInDuration");
    record->setObject(Float::create(life), "life");
    spotLightRender->setUserObject(record.get());
}

void GameScene::updateSpotLight(float)
{
    // The step ends itself once the texture is gone or hidden.
    if (!spotLightRender || !spotLightRender->isVisible()) {
        unschedule(static_cast<SelSchedule>(&GameScene::updateSpotLight));
        return;
    }
    if (!spotLightTargets || spotLightTargets->empty()) return;
    // The clear lays down the dim, and the targets drawn over it keep their full brightness.
    spotLightRender->beginWithClear(0, 0, 0, spotLightAlpha);
    for (Object* o : *spotLightTargets) {
        auto* target = static_cast<Node*>(o);
        // Targets stay hidden between redraws so the scene does not draw them as well; visit
        // passes over a hidden node, so each is shown just for its own draw.
        target->setVisible(true);
        const Point position = target->getPosition();
        const float scaleX = target->getScaleX(), scaleY = target->getScaleY();
        // Measured before the target is moved or scaled, as both readings depend on its present
        // place under its parents.
        const Rect world = tavishe::getNodeWorldRect(target);
        const Rect box = target->boundingBox();
        const Point worldPosition = tavishe::getNodeWorldPosition(target);
        // A batched sprite draws by itself for this, then goes back to its place in the batch.
        auto* sprite = dynamic_cast<Sprite*>(target);
        SpriteBatchNode* batch = sprite ? sprite->getBatchNode() : nullptr;
        TextureAtlas* atlas = batch ? sprite->getTextureAtlas() : nullptr;
        const unsigned index = batch ? sprite->getAtlasIndex() : 0;
        if (batch) sprite->setBatchNode(nullptr);
        target->setPosition(worldPosition);
        // The visit is made outside the parents, so their scaling has to be put into the target's
        // own. A target of scale 1 and width 80 under a parent at 0.5 has a world width of 40 and
        // is drawn at 1 * 40 / 80 = 0.5. A zero side is left alone to avoid dividing by zero.
        if (box.size.width != 0) target->setScaleX(scaleX * world.size.width / box.size.width);
        if (box.size.height != 0) target->setScaleY(scaleY * world.size.height / box.size.height);
        target->visit();
        target->setPosition(position);
        target->setScaleX(scaleX);
        target->setScaleY(scaleY);
        if (batch) {
            sprite->setBatchNode(batch);
            sprite->setTextureAtlas(atlas);
            sprite->setAtlasIndex(index);
        }
        target->setVisible(false);
    }
    spotLightRender->end();
}

void GameScene::clearSpotLight(bool immediately)
{
    if (!spotLightRender || !spotLightRender->isVisible()) return;
    spotLightRender->stopAllActions();
    if (!immediately) {
        // Starting from the present alpha avoids a jump: cleared at 0.3 during the fade in, it
        // goes from 0.3 to 0.
        Action* fade = fadeOutAndPutAway(this, spotLightAlpha, kClearFadeDuration);
        fade->setTag(kClearingFadeTag);
        spotLightRender->runAction(fade);
        return;
    }
    spotLightRender->setVisible(false);
    removeAllSpotLightTargets();
    unschedule(static_cast<SelSchedule>(&GameScene::updateSpotLight));
}

void GameScene::removeAllSpotLightTargets()
{
    // Shown before the array is emptied; afterwards the hidden nodes could no longer be reached
    // through it.
    setAllVisible(spotLightTargets, true);
    if (spotLightTargets) spotLightTargets->removeAllObjects();
}

void GameScene::spotLightTargets_setVisible(Object*) { setAllVisible(spotLightTargets, true); }

void GameScene::updateLightingNodeWithTargetsShown(float dt)
{
    if (!lightingNode) return;
    // The silhouettes are taken of the targets as they look; the scene's own draw keeps them
    // hidden, since the spotlight draws them.
    setAllVisible(spotLightTargets, true);
    lightingNode->update(dt);
    setAllVisible(spotLightTargets, false);
}

void GameScene::ccLightingNodeSpriteCreated(CCLightingNode*, Sprite* lightSprite, Node* target)
{
    if (!lightSprite || !target || !target->getParent()) return;
    // The small boards' silhouettes come out a little short of their cats.
    if (tileMap && tileMap->getScaleX() < 1) {
        lightSprite->setScaleX(lightSprite->getScaleX() * 1.05f);
        lightSprite->setScaleY(lightSprite->getScaleY() * 1.05f);
    }
    // The sprite becomes a child of the scene, not of the target's parent, hence the world
    // position. One step above the texture keeps it from being dimmed; without a texture it gets 1
    // + 1 = 2, the same as over a texture at 1.
    lightSprite->setPosition(tavishe::getNodeWorldPosition(target));
    addChild(lightSprite, (spotLightRender ? spotLightRender->getZOrder() : 1) + 1);
}

void GameScene::listenToForeground(Object*)
{
    CCRenderTextureExt* old = spotLightRender;
    if (!old) return;
    const Size win = Director::getInstance()->getWinSize();
    CCRenderTextureExt* fresh = CCRenderTextureExt::create(static_cast<int>(win.width), static_cast<int>(win.height));
    // The old texture stays in use if a new one cannot be made.
    if (!fresh) return;
    fresh->setPosition(old->getPosition());
    fresh->setTag(old->getTag());
    fresh->setVisible(old->isVisible());
    addChild(fresh, old->getZOrder());
    spotLightRender = fresh;
    // A running sequence goes on from the darkness it had reached.
    if (old->getActionByTag(kTimedSequenceTag)) {
        Object* record = old->getUserObject();
        // The timings start over in full; time already spent is not taken off. Caught at 0.4, it
        // goes from 0.4 to 0.6 over the fade time and then holds for the whole life.
        fresh->runAction(timedSequence(this, spotLightAlpha, timingEntry(record, "fadeInDuration"),
                                       timingEntry(record, "life")));
    } else if (old->getActionByTag(kClearingFadeTag)) {
        Action* fade = fadeOutAndPutAway(this, spotLightAlpha, kClearFadeDuration);
        fade->setTag(kClearingFadeTag);
        fresh->runAction(fade);
    }
    // Removal may drop the last other reference, so this one keeps the old texture alive through
    // the reset and the removal.
    Ref<CCRenderTextureExt> hold(old);
    old->reset();
    old->removeFromParentAndCleanup(true);
    // If the spotlight is still up, the next updateSpotLight hides them again after drawing them
    // into the new texture.
    setAllVisible(spotLightTargets, true);
    SoundManager* sound = SoundManager::getInstance();
    sound->stopBGM();
    if (!isGameOver && !isCleared) startBgm();
}
