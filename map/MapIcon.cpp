// The player on the map: an invisible marker stands on the icon's stage and does the walking;
// the visible icon (the chosen cat in the friend frame) follows it. After a clear the marker
// walks the road to the next stage, lighting what it reaches. On the first visits a dark veil
// with a rounded hole round the icon shows where to play.
#include <cmath>
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/StageGate.h"
#include "core/helpers/CommonHelpers.h"
#include "core/platform/VeskAdfurikunMovieReward.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/data/UserDefault.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/actions/IntervalActions.h"
#include "library/actions/StickyActions.h"
#include "library/render/CCRenderTextureExt.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "map/MapPageInfo.h"
#include "map/MapScene.h"

using namespace engine;
using tavishe::CCPScaleUtil;

namespace {

float xs(float v) { return CCPScaleUtil::xWithScale(v, true); }
float ys(float v) { return CCPScaleUtil::yWithScale(v, true); }

int setting(const char* key, int fallback) { return UserDefault::getInstance()->getIntegerForKey(key, fallback); }

constexpr int kFollowForever = 2147483647;

// The cat's picture file of a cat record; empty when the record names none.
std::string catImage(Dictionary* record)
{
    auto* image = record ? dynamic_cast<String*>(lookupValue(record, "image")) : nullptr;
    return image ? image->str() : std::string();
}

// The icon of a picture in the friend frame; a missing picture gives the frame alone.
Sprite* iconOf(Texture* picture)
{
    Sprite* inside = picture ? Sprite::createWithTexture(picture) : Sprite::create();
    Sprite* icon = createIconSprite(inside);
    if (icon) icon->autorelease();
    return icon;
}

// Looks up the lit picture under the sprite's ID, where buildPageObjects stored it; a sprite
// without an entry keeps the picture it has.
void showReached(Sprite* sprite, Dictionary* reachedFrames)
{
    if (auto* frame = dynamic_cast<SpriteFrame*>(reachedFrames->objectForKey(int(sprite->getID()))))
        sprite->setDisplayFrame(frame);
}

}  // namespace

// Makes the marker and its icon for the page in hand. loadPage calls it after adding the marks
// node and before buildPageObjects, which puts the marker on the icon's stage and shows the icon,
// hidden until then.
void MapScene::createUserIconOnMap()
{
    Node* marks = getMarksNode();
    if (!marks) return;
    Texture* picture = textureFBMe;
    if (isFriendIconIsMyVezu) {
        const std::string file = catImage(getVezuDictForVezuID(getCurrentVezuID(userInfo).c_str()));
        picture = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
    }
    const Point at = playerCatSprite ? playerCatSprite->getPosition() : Point();
    if (playerCatSprite && playerCatSprite->getParent()) playerCatSprite->removeFromParentAndCleanup(true);
    playerCatSprite = Sprite::create();
    playerCatSprite->setPosition(at);
    marks->addChild(playerCatSprite, 0);

    playerIconSprite = iconOf(picture);
    if (!playerIconSprite) return;
    playerIconSprite->setScale(0.5f);
    marks->removeChildByTag(kMapTagPlayerIcon, true);
    marks->addChild(playerIconSprite, playerIconZOrder, kMapTagPlayerIcon);
    playerIconSprite->runAction(
        tavishe::CCStickyWithSpace::create(playerCatSprite, Point(xs(-25), ys(40)), 0, false, kFollowForever));
    playerIconSprite->setVisible(false);
}

void MapScene::myVezuUpdated(Object* catId)
{
    auto* id = dynamic_cast<String*>(catId);
    const std::string file = catImage(id ? getVezuDictForVezuID(id->getCString()) : nullptr);
    iconTextureChanged(file.empty() ? nullptr : TextureCache::getInstance()->addImage(file));
}

// Swaps the icon for one with the new picture. Place, anchor, scale, visibility and z order are
// read from the old icon before it is removed, as its removal may free it.
void MapScene::iconTextureChanged(Object* texture)
{
    Sprite* icon = iconOf(dynamic_cast<Texture*>(texture));
    if (!icon || !playerIconSprite) return;
    icon->setPosition(playerIconSprite->getPosition());
    icon->setAnchorPoint(playerIconSprite->getAnchorPoint());
    icon->setScale(playerIconSprite->getScale());
    icon->setVisible(playerIconSprite->isVisible());
    Node* parent = playerIconSprite->getParent();
    if (!parent) return;
    parent->addChild(icon, playerIconSprite->getZOrder());
    playerIconSprite->removeFromParentAndCleanup(true);
    // The new icon takes the old one's place whole: its tag and its following of the marker.
    icon->setTag(kMapTagPlayerIcon);
    // The sticky action belongs to the icon that ran it, so the new icon needs its own or it would
    // stay behind when the marker walks.
    if (playerCatSprite)
        icon->runAction(
            tavishe::CCStickyWithSpace::create(playerCatSprite, Point(xs(-25), ys(40)), 0, false, kFollowForever));
    playerIconSprite = icon;
}

// Walks the marker from the stored stage to the next one. It lights the goal, reveals its button
// and runs a spline, then a page turn if one is due, then iconMoveActionFinished, which can open
// the stage. The page must have been built, since the goals come from stageMarkSprites.
void MapScene::moveToNextStage(bool openStage)
{
    if (isIconMoving) return;
    isIconMoving = true;
    openStageAfterMove = openStage;
    isMoveToNextStage = false;
    iconStage = setting("currentIconPosition", 1);
    const int n = iconStage + 1;

    // A zero delay stands in when no page turn is due. With a page that ends at stage 15 and the
    // icon on 15, n is 16 and 15 < 16, so the next page is loaded when the walk ends.
    FiniteTimeAction* pageAction = DelayTime::create(0);
    if (mapPageInfo && mapPageInfo->count(currentPageNo) && mapPageInfo->at(currentPageNo).endStageIdx < n)
        pageAction = CallFuncO::create(this, sel(&MapScene::loadPage), Integer::create(currentPageNo + 1));

    if (!playerCatSprite || !stageMarkSprites) return;
    Node* markerParent = playerCatSprite->getParent();
    const auto place = [&](Sprite* sprite) {
        return markerParent->convertToNodeSpace(sprite->getParent()->convertToWorldSpace(sprite->getPosition()));
    };
    const auto light = [&](Sprite* sprite) {
        showReached(sprite, roadSpriteFrames);
        if (lightingNode) lightingNode->addTarget(sprite);
    };
    // Fades the next stage's button in over a second, with the lit picture that buildPageObjects
    // gives the page's reached buttons. Enabling it is left to iconMoveActionFinished.
    const auto revealButton = [&]() {
        auto* button = stageMenu ? dynamic_cast<MenuItemSprite*>(stageMenu->getChildByTag(n)) : nullptr;
        if (!button) return;
        char name[48];
        std::snprintf(name, sizeof name, "map_btn_stage_%d.png", pageFirstObjectIndex);
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->spriteFrameByName(name))
            if (auto* image = dynamic_cast<Sprite*>(button->getNormalImage())) image->setDisplayFrame(frame);
        button->setOpacity(0);
        button->runAction(tavishe::CCFadeToChildrenTogether::create(1.0f, 255));
    };

    PointArray* path = PointArray::create(4);
    path->addControlPoint(playerCatSprite->getPosition());
    Point destination;
    bool lower = false;
    // A cat spot carries the number of the stage that follows it: one between stages 4 and 5 is
    // kept under 5 + kMapCatSpotKeyOffset. The walk from 4 then goes by way of the spot to stage
    // 5, or ends at the spot when this page has no stage 5.
    if (auto* cat = dynamic_cast<Sprite*>(stageMarkSprites->objectForKey(n + kMapCatSpotKeyOffset))) {
        light(cat);
        destination = place(cat);
        path->addControlPoint(destination);
        if (auto* next = dynamic_cast<Sprite*>(stageMarkSprites->objectForKey(n))) {
            light(next);
            destination = place(next);
            path->addControlPoint(destination);
        }
        revealButton();
        lower = true;
    } else {
        auto* next = dynamic_cast<Sprite*>(stageMarkSprites->objectForKey(n));
        if (!next) return;  // nowhere to go: the walk stays set until the next page build
        light(next);
        revealButton();
        destination = place(next);
        path->addControlPoint(destination);
        lower = isLockedStage(unsigned(n), true, nullptr);
    }
    // Two seconds for a distance of xs(150), so twice that distance takes four. It is the straight
    // line from start to goal, without the way round by a cat spot or the lowering below.
    const float t = 2 * playerCatSprite->getPosition().distance(destination) / xs(150);
    if (lower) {
        const unsigned last = path->count() - 1;
        path->replaceControlPoint(path->getControlPointAtIndex(last) + Point(xs(0), -ys(80)), last);
    }
    playerCatSprite->runAction(Sequence::create(CardinalSplineTo::create(t, path, 1.0f), pageAction,
                                                CallFunc::create(this, sel(&MapScene::iconMoveActionFinished)),
                                                nullptr));
    // Both the page turn and iconMoveActionFinished read the stage back from this key and would
    // otherwise go on with the old one.
    UserDefault::getInstance()->setIntegerForKey("currentIconPosition", n);
    UserDefault::getInstance()->flush();
}

// Ends the walk: takes over the stored stage, enables its button and then either brings on the
// mouse or opens the stage.
void MapScene::iconMoveActionFinished()
{
    isIconMoving = false;
    iconStage = setting("currentIconPosition", 1);
    if (stageMarkSprites && !stageMarkSprites->objectForKey(iconStage + kMapCatSpotKeyOffset) && lastCleardStageTag)
        lastCleardStageTag->setValue(iconStage < 1 ? 0 : iconStage - 1);
    auto* button = stageMenu ? dynamic_cast<tavishe::CCMenuItemSpriteStatusListener*>(stageMenu->getChildByTag(iconStage))
                             : nullptr;
    if (!button) return;
    button->setEnabled(true);
    pressedStageButton = button;
    // countMovieAdMouseVisit stands last because it counts a visit and writes the settings; a
    // condition that fails before it leaves the count alone.
    if (isShowMovieAdMouse && movieAdTiming && movieAdTiming->getValue() > 0 && !isAppIsPending() &&
        VeskAdfurikunMovieReward::getInstance()->isPrepared() && !getChildByTag(kMapTagMouse) &&
        !(pageMap && pageMap->getChildByTag(kMapTagMouse)) && countMovieAdMouseVisit()) {
        showMovieAdMouse();
        openStageAfterMove = false;
    }
    if (openStageAfterMove) stage(button);
}

// Redraws the veil with its hole on the marker while the sequence of startSpotlight changes
// spotlightAlpha. A page change sets spotlightTexture to null and cuts that sequence off, so the
// method then unschedules itself.
void MapScene::updateSpotLight(float)
{
    if (!spotlightTexture) {
        unschedule(sel(&MapScene::updateSpotLight));
        return;
    }
    const Point p = tavishe::getNodeWorldPosition(playerCatSprite, nullptr) + Point(-xs(10), ys(25));
    Rect r(p.x - xs(90), p.y - ys(90), xs(180), ys(180));
    // The hole shrinks about its centre: at 0.55 a side of 180 becomes 99, and the origin moves in
    // by half the difference, 40.5. A negative scale counts as 0.
    const float k = spotlightHoleScale > 0 ? spotlightHoleScale : 0;
    r = Rect(r.origin.x + (r.size.width - r.size.width * k) * 0.5f, r.origin.y + (r.size.height - r.size.height * k) * 0.5f,
             r.size.width * k, r.size.height * k);
    setHighlightRect(r, spotlightTexture, spotlightAlpha);
}

// Fills the target with black at the given alpha, then cuts the hole by drawing the rounded
// sprite. The blend keeps target * (1 - sprite alpha): with a veil of 0.6, an opaque sprite pixel
// leaves 0 and a half-clear edge pixel 0.3.
void MapScene::setHighlightRect(const Rect& hole, CCRenderTextureExt* target, float alpha)
{
    if (!target) return;
    if (!highlightHoleSprite && roundedRectTexture) {
        highlightHoleSprite = Sprite::createWithTexture(roundedRectTexture);
        if (highlightHoleSprite) highlightHoleSprite->retain();
    }
    target->beginWithClear(0, 0, 0, alpha);
    if (highlightHoleSprite) {
        const Size size = highlightHoleSprite->getContentSize();
        highlightHoleSprite->setAnchorPoint(Point(0, 0));
        highlightHoleSprite->setPosition(hole.origin);
        highlightHoleSprite->setScaleX(size.width > 0 ? hole.size.width / size.width : 0);
        highlightHoleSprite->setScaleY(size.height > 0 ? hole.size.height / size.height : 0);
        highlightHoleSprite->setBlendFunc(BlendFunc{0, 0x0303});  // GL_ZERO, GL_ONE_MINUS_SRC_ALPHA
        highlightHoleSprite->visit();
    }
    target->end();
}

// Puts a light sprite over the node it lights. The target's world position is used as a position
// in the scene, which agrees as long as the scene lies unscaled at the world's origin.
void MapScene::ccLightingNodeSpriteCreated(CCLightingNode* node, Sprite* sprite, Node* target)
{
    if (!target || !target->getParent() || !sprite) return;
    sprite->setAnchorPoint(target->getAnchorPoint());
    sprite->setPosition(target->getParent()->convertToWorldSpace(target->getPosition()));
    if (!sprite->getParent()) addChild(sprite, 0);
    if (node == lightingNode && sprite->getOpacity() == 0) lightingNode->removeTarget(target);
}
