// Lessons 3 and 4: the usable items. A few guided drags, then a message on the item with the
// number the player gets, the item handed over with a finger bobbing at its button, put on the
// board, dropped on the player's cat, used with its cut-in, and a last guided drag.

#include <iterator>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/UserInfo.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/menus/MenuItem.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/effects/CCLightingNode.h"
#include "library/popup/SimplePopup.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "stage/TileGroup.h"
#include "stage/Tutorials.h"

using namespace engine;
using tavishe::CCPScaleUtil;

// A guided drag: the piece on `piece` moves, its arrow runs from `from` to `to`.
struct GuidedDrag {
    Point piece, from, to;
};

// What tells the two lessons apart.
struct ItemLessonValues {
    const char* item;             // the item's key in the item table and "item_data"
    const char* explanation;      // the message's first picture
    const char* explanationTail;  // the picture that leads to the number
    float gapLeftOfTail;          // layout units the tail starts left of the first picture
    const GuidedDrag* dragsBefore;
    unsigned dragsBeforeCount;
    const GuidedDrag* dragsAfter;
    unsigned dragsAfterCount;

    // The step that points at the item button: the opening message, the drags, the explanation.
    unsigned itemStep() const { return 2 + dragsBeforeCount + 1; }
};

namespace {

constexpr int kItemHelpButtonTag = 2;
constexpr unsigned kItemsHandedOver = 5;

const GuidedDrag kCatFoodDragsBefore[] = {{{3, 2}, {3, 2}, {0, 2}}, {{4, 3}, {4, 3}, {4, 0}}};
const GuidedDrag kCatFoodDragsAfter[] = {{{1, 3}, {0, 3}, {6, 3}}};
const ItemLessonValues kCatFoodLesson = {"catfood",           "mongon203.png",
                                         "mongon204.png",     60,
                                         kCatFoodDragsBefore, std::size(kCatFoodDragsBefore),
                                         kCatFoodDragsAfter,  std::size(kCatFoodDragsAfter)};

const GuidedDrag kBallDragsBefore[] = {{{2, 5}, {1, 5}, {0, 5}},
                                       {{2, 6}, {1, 6}, {0, 6}},
                                       {{4, 5}, {4, 5}, {4, 0}},
                                       {{5, 5}, {4, 5}, {2, 5}},
                                       {{5, 6}, {4, 6}, {2, 6}}};
const GuidedDrag kBallDragsAfter[] = {{{5, 4}, {5, 4}, {5, 6}}, {{1, 3}, {0, 3}, {6, 3}}};
const ItemLessonValues kBallLesson = {"ball",           "mongon207.png",
                                      "mongon208.png",  10,
                                      kBallDragsBefore, std::size(kBallDragsBefore),
                                      kBallDragsAfter,  std::size(kBallDragsAfter)};

void removeAllTargets(CCLightingNode* node)
{
    if (node) node->removeAllTargets();
}

}  // namespace

void ItemTutorial::tutorialForIdx(unsigned step)
{
    const unsigned s = m_values.itemStep();
    if (step == 1) {
        openMessage("mongon140.png");
    } else if (step >= 2 && step < 2 + m_values.dragsBeforeCount) {
        if (step == 2) dismissMessage();
        const GuidedDrag& d = m_values.dragsBefore[step - 2];
        dragStep(d.piece, d.from, d.to);
    } else if (step == s - 1) {
        explain();
    } else if (step == s) {
        handOver();
    } else if (step == s + 1) {
        dropStep();
    } else if (step == s + 2) {
        if (messagePopup) messagePopup->removeChildByTag(kTutorialMessageTag, true);
        removeAllTargets(lightingNode);
        nextTutorial();
    } else if (step == s + 3) {
        useStep();
    } else if (step == s + 4) {
        runAction(Sequence::create(DelayTime::create(0.5f), callNextTutorial(), nullptr));
    } else if (step == s + 5) {
        nextTutorial();
    } else if (step >= s + 6 && step < s + 6 + m_values.dragsAfterCount) {
        if (step == s + 6) dismissMessage();
        const GuidedDrag& d = m_values.dragsAfter[step - (s + 6)];
        dragStep(d.piece, d.from, d.to);
    } else {
        endOfScript();
    }
}

MenuItem* ItemTutorial::itemButton() const
{
    return hudMenu ? dynamic_cast<MenuItem*>(hudMenu->getChildByTag(GameScene::itemButtonTag(m_values.item)))
                           : nullptr;
}

// The message on the item: what it does, with the number the player is given.
void ItemTutorial::explain()
{
    disableAllTileGroup();
    tavishe::SimplePopup* popup = messagePopup;
    if (!popup) return;
    const Rect r = frameBox();
    popup->removeChildByTag(kTutorialMessageTag, true);
    removeAllTargets(lightingNode);

    Sprite* head = Sprite::create(m_values.explanation);
    Sprite* tail = Sprite::create(m_values.explanationTail);
    tavishe::ScoreLabel* number =
        tavishe::ScoreLabel::createWithFormat("stageseigen_count_number.png", "%d", '.', 13);
    Sprite* unit = Sprite::create("mongon205.png");
    Sprite* last = Sprite::create("mongon206.png");
    if (!head || !tail || !number || !unit || !last) {
        devLog("lesson item message: a picture of \"%s\" does not load", m_values.item);
    } else {
        head->setPosition(Point(static_cast<float>(r.origin.x + 0.5 * r.size.width),
                                static_cast<float>(r.origin.y + 0.6 * r.size.height)));
        const Rect hb = head->boundingBox();
        tail->setAnchorPoint(Point(0, 1));
        tail->setPosition(Point(hb.getMinX() - CCPScaleUtil::xWithScale(m_values.gapLeftOfTail), hb.getMinY()));
        const Rect tb = tail->boundingBox();
        number->updateWithFormat(static_cast<int>(kItemsHandedOver), "%d", true);
        number->setAnchorPoint(Point(0, 0.5f));
        number->setPosition(Point(tb.getMaxX(), tb.getMidY()));
        const Rect nb = number->boundingBox();
        unit->setAnchorPoint(Point(0, 0));
        unit->setPosition(Point(nb.getMaxX(), nb.getMinY()));
        last->setAnchorPoint(Point(0.5f, 1));
        last->setPosition(Point(hb.getMidX(), unit->boundingBox().getMinY()));
        for (Node* n : {static_cast<Node*>(head), static_cast<Node*>(tail), static_cast<Node*>(number),
                        static_cast<Node*>(unit), static_cast<Node*>(last)})
            popup->addChild(n);
    }
    popup->show(nullptr, true);
    startTouchGate();
}

// The item given, its button lit and pointed at by a bobbing finger.
void ItemTutorial::handOver()
{
    dismissMessage();
    MenuItem* button = itemButton();
    if (button) {
        shineASpotLightToNode(button, -1, 0);
        button->setEnabled(true);
    } else {
        devLog("lesson item: no button for \"%s\"", m_values.item);
    }
    TMXTiledMap* map = tileMap;
    Sprite* finger = button && map ? Sprite::create("yubimark.png") : nullptr;
    if (finger) {
        Rect w = tavishe::getNodeWorldRect(button, nullptr);
        w.origin = map->convertToNodeSpace(w.origin);
        const Point at(w.getMidX() + CCPScaleUtil::xWithScale(50), w.getMaxY() + CCPScaleUtil::yWithScale(150));
        finger->setTag(kTutorialItemFingerTag);
        finger->setRotation(-180);
        finger->setFlipX(true);
        finger->setAnchorPoint(Point(0.5f, 0));
        finger->setPosition(at);
        map->addChild(finger);
        shineASpotLightToNode(finger, -1, 0);
        const Point lowered = at - Point(0, CCPScaleUtil::yWithScale(50));
        finger->runAction(RepeatForever::create(Sequence::create(EaseOut::create(MoveTo::create(0.5f, lowered), 2),
                                                                 EaseOut::create(MoveTo::create(0.125f, at), 2),
                                                                 nullptr)));
    } else if (button && map) {
        devLog("lesson item: \"yubimark.png\" does not load");
    }

    // Nothing is written into a missing user info.
    if (!userInfo) return;
    auto* items = dynamic_cast<CCDictionaryNoCheat*>(userInfo->objectForKey("item_data"));
    if (!items) {
        items = CCDictionaryNoCheat::create();
        userInfo->setObject(items, "item_data");
    }
    const unsigned owned = GameScene::ownedCount(m_values.item);
    const unsigned given = owned > 0 ? kItemsHandedOver : owned + kItemsHandedOver;
    items->setObject(Float::create(static_cast<float>(given)), m_values.item);
    updateBadge(m_values.item, GameScene::ownedCount(m_values.item));
    saveUserInfo(userInfo);
}

// The placed item led onto the player's cat.
void ItemTutorial::dropStep()
{
    clearSpotLight(true);
    TMXTiledMap* map = tileMap;
    if (!map) return;
    map->removeChildByTag(kTutorialItemFingerTag, true);
    setArrowWithCoord(Point(2, 3), Point(1, 3));
    shineASpotLightToNode(map->getChildByTag(kTutorialArrowTag), -1, 0);
    if (TileGroup* player = occupantAt(Point(0, 3)))
        shineASpotLightToNode(player->getDisplaySprite(), -1, 0);
    else
        devLog("lesson item: no cat on (0, 3)");
    shineASpotLightToNode(map->getChildByTag(kTutorialFingerTag), -1, 0);
    if (MenuItem* button = itemButton()) {
        shineASpotLightToNode(button, -1, 0);
        button->setEnabled(false);
    }
    shineASpotLightToNode(placedItemSprite, -1, 0);
}

// The dropped item takes effect as on any stage: its cut-in, one fewer owned, taken back.
void ItemTutorial::useStep()
{
    if (TMXTiledMap* map = tileMap) {
        map->removeChildByTag(kTutorialArrowTag, true);
        map->removeChildByTag(kTutorialFingerTag, true);
    }
    removeAllTargets(lightingNode);
    clearSpotLight(true);
    disableAllTileGroup();
    dismissMessage();
    GameScene::useItem(placedItemSprite, itemTargets);
    if (MenuItem* button = itemButton()) button->setEnabled(false);
}

// Each press of the item button, and the take-back that ends its use, is a step; the item
// help never shows.
void ItemTutorial::itemButtonTouched(Object* sender)
{
    auto* button = dynamic_cast<Node*>(sender);
    const int tag = button ? button->getTag() : 0;
    if (tag == selectedItemTag && tutorialStep == static_cast<int>(m_values.itemStep())) return;
    GameScene::itemButtonTouched(sender);
    if (hudMenu && hudMenu->getChildren())
        for (Object* o : *hudMenu->getChildren()) {
            auto* item = dynamic_cast<MenuItem*>(o);
            if (!item || item->getTag() != kItemHelpButtonTag) continue;
            item->setVisible(false);
            item->setEnabled(false);
            // The stage lit it; a lit node is drawn by the spotlight and shown when it ends.
            if (spotLightTargets) spotLightTargets->removeObject(item);
        }
    nextTutorial();
}

// No touch clears the spotlight while the player is pointed at the item button.
void ItemTutorial::clearSpotLight(bool immediately)
{
    if (tutorialStep == static_cast<int>(m_values.itemStep())) return;
    TutorialAbstract::clearSpotLight(immediately);
}

// A drop on the cat only moves the lesson on; the use is a step of its own.
void ItemTutorial::useItem(Sprite*, Array*) { nextTutorial(); }

// ---- lessons 3 and 4 --------------------------------------------------------------------------

Tutorial3::Tutorial3() : ItemTutorial(kCatFoodLesson) {}

Scene* Tutorial3::scene() { return sceneHolding(new Tutorial3()); }

void Tutorial3::retry(Object*) { retryWith(scene()); }

Tutorial4::Tutorial4() : ItemTutorial(kBallLesson) {}

Scene* Tutorial4::scene() { return sceneHolding(new Tutorial4()); }

void Tutorial4::retry(Object*) { retryWith(scene()); }
