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

namespace {

constexpr int kItemHelpButtonTag = 2;
constexpr unsigned kItemsHandedOver = 5;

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

// The script both lessons run, on the lesson's own members.
template <class Lesson>
struct ItemLessonScript {
    static void run(Lesson* lesson, const ItemLessonValues& v, unsigned step)
    {
        const unsigned s = v.itemStep();
        if (step == 1) {
            lesson->openMessage("mongon140.png");
        } else if (step >= 2 && step < 2 + v.dragsBeforeCount) {
            if (step == 2) lesson->dismissMessage();
            const GuidedDrag& d = v.dragsBefore[step - 2];
            lesson->dragStep(d.piece, d.from, d.to);
        } else if (step == s - 1) {
            explain(lesson, v);
        } else if (step == s) {
            handOver(lesson, v);
        } else if (step == s + 1) {
            dropStep(lesson, v);
        } else if (step == s + 2) {
            if (lesson->messagePopup) lesson->messagePopup->removeChildByTag(kTutorialMessageTag, true);
            removeAllTargets(lesson->lightingNode);
            lesson->nextTutorial();
        } else if (step == s + 3) {
            useStep(lesson, v);
        } else if (step == s + 4) {
            lesson->runAction(Sequence::create(DelayTime::create(0.5f), lesson->callNextTutorial(), nullptr));
        } else if (step == s + 5) {
            lesson->nextTutorial();
        } else if (step >= s + 6 && step < s + 6 + v.dragsAfterCount) {
            if (step == s + 6) lesson->dismissMessage();
            const GuidedDrag& d = v.dragsAfter[step - (s + 6)];
            lesson->dragStep(d.piece, d.from, d.to);
        } else {
            lesson->endOfScript();
        }
    }

    static MenuItem* itemButton(Lesson* lesson, const ItemLessonValues& v)
    {
        return lesson->hudMenu ? dynamic_cast<MenuItem*>(lesson->hudMenu->getChildByTag(GameScene::itemButtonTag(v.item)))
                               : nullptr;
    }

    // The message on the item: what it does, with the number the player is given.
    static void explain(Lesson* lesson, const ItemLessonValues& v)
    {
        lesson->disableAllTileGroup();
        tavishe::SimplePopup* popup = lesson->messagePopup;
        if (!popup) return;
        const Rect r = lesson->frameBox();
        popup->removeChildByTag(kTutorialMessageTag, true);
        removeAllTargets(lesson->lightingNode);

        Sprite* head = Sprite::create(v.explanation);
        Sprite* tail = Sprite::create(v.explanationTail);
        tavishe::ScoreLabel* number =
            tavishe::ScoreLabel::createWithFormat("stageseigen_count_number.png", "%d", '.', 13);
        Sprite* unit = Sprite::create("mongon205.png");
        Sprite* last = Sprite::create("mongon206.png");
        if (!head || !tail || !number || !unit || !last) {
            devLog("lesson item message: a picture of \"%s\" does not load", v.item);
        } else {
            head->setPosition(Point(static_cast<float>(r.origin.x + 0.5 * r.size.width),
                                    static_cast<float>(r.origin.y + 0.6 * r.size.height)));
            const Rect hb = head->boundingBox();
            tail->setAnchorPoint(Point(0, 1));
            tail->setPosition(Point(hb.getMinX() - CCPScaleUtil::xWithScale(v.gapLeftOfTail), hb.getMinY()));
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
        lesson->startTouchGate();
    }

    // The item given, its button lit and pointed at by a bobbing finger.
    static void handOver(Lesson* lesson, const ItemLessonValues& v)
    {
        lesson->dismissMessage();
        MenuItem* button = itemButton(lesson, v);
        if (button) {
            lesson->shineASpotLightToNode(button, -1, 0);
            button->setEnabled(true);
        } else {
            devLog("lesson item: no button for \"%s\"", v.item);
        }
        TMXTiledMap* map = lesson->tileMap;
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
            lesson->shineASpotLightToNode(finger, -1, 0);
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
        const unsigned owned = GameScene::ownedCount(v.item);
        const unsigned given = owned > 0 ? kItemsHandedOver : owned + kItemsHandedOver;
        items->setObject(Float::create(static_cast<float>(given)), v.item);
        lesson->updateBadge(v.item, GameScene::ownedCount(v.item));
        saveUserInfo(userInfo);
    }

    // The placed item led onto the player's cat.
    static void dropStep(Lesson* lesson, const ItemLessonValues& v)
    {
        lesson->clearSpotLight(true);
        TMXTiledMap* map = lesson->tileMap;
        if (!map) return;
        map->removeChildByTag(kTutorialItemFingerTag, true);
        lesson->setArrowWithCoord(Point(2, 3), Point(1, 3));
        lesson->shineASpotLightToNode(map->getChildByTag(kTutorialArrowTag), -1, 0);
        if (TileGroup* player = lesson->occupantAt(Point(0, 3)))
            lesson->shineASpotLightToNode(player->getDisplaySprite(), -1, 0);
        else
            devLog("lesson item: no cat on (0, 3)");
        lesson->shineASpotLightToNode(map->getChildByTag(kTutorialFingerTag), -1, 0);
        if (MenuItem* button = itemButton(lesson, v)) {
            lesson->shineASpotLightToNode(button, -1, 0);
            button->setEnabled(false);
        }
        lesson->shineASpotLightToNode(lesson->placedItemSprite, -1, 0);
    }

    // The dropped item takes effect as on any stage: its cut-in, one fewer owned, taken back.
    static void useStep(Lesson* lesson, const ItemLessonValues& v)
    {
        if (TMXTiledMap* map = lesson->tileMap) {
            map->removeChildByTag(kTutorialArrowTag, true);
            map->removeChildByTag(kTutorialFingerTag, true);
        }
        removeAllTargets(lesson->lightingNode);
        lesson->clearSpotLight(true);
        lesson->disableAllTileGroup();
        lesson->dismissMessage();
        lesson->GameScene::useItem(lesson->placedItemSprite, lesson->itemTargets);
        if (MenuItem* button = itemButton(lesson, v)) button->setEnabled(false);
    }

    // Each press of the item button, and the take-back that ends its use, is a step; the item
    // help never shows.
    static void buttonTouched(Lesson* lesson, const ItemLessonValues& v, Object* sender)
    {
        auto* button = dynamic_cast<Node*>(sender);
        const int tag = button ? button->getTag() : 0;
        if (tag == lesson->selectedItemTag && lesson->tutorialStep == static_cast<int>(v.itemStep())) return;
        lesson->GameScene::itemButtonTouched(sender);
        if (lesson->hudMenu && lesson->hudMenu->getChildren())
            for (Object* o : *lesson->hudMenu->getChildren()) {
                auto* item = dynamic_cast<MenuItem*>(o);
                if (!item || item->getTag() != kItemHelpButtonTag) continue;
                item->setVisible(false);
                item->setEnabled(false);
                // The stage lit it; a lit node is drawn by the spotlight and shown when it ends.
                if (lesson->spotLightTargets) lesson->spotLightTargets->removeObject(item);
            }
        lesson->nextTutorial();
    }

    // No touch clears the spotlight while the player is pointed at the item button.
    static void clearSpotLight(Lesson* lesson, const ItemLessonValues& v, bool immediately)
    {
        if (lesson->tutorialStep == static_cast<int>(v.itemStep())) return;
        lesson->TutorialAbstract::clearSpotLight(immediately);
    }
};

// ---- lesson 3 ---------------------------------------------------------------------------------

Scene* Tutorial3::scene() { return sceneHolding(new Tutorial3()); }

void Tutorial3::retry(Object*) { retryWith(scene()); }

void Tutorial3::tutorialForIdx(unsigned step) { ItemLessonScript<Tutorial3>::run(this, kCatFoodLesson, step); }

void Tutorial3::itemButtonTouched(Object* sender) { ItemLessonScript<Tutorial3>::buttonTouched(this, kCatFoodLesson, sender); }

// A drop on the cat only moves the lesson on; the use is a step of its own.
void Tutorial3::useItem(Sprite*, Array*) { nextTutorial(); }

void Tutorial3::clearSpotLight(bool immediately)
{
    ItemLessonScript<Tutorial3>::clearSpotLight(this, kCatFoodLesson, immediately);
}

// ---- lesson 4 ---------------------------------------------------------------------------------

Scene* Tutorial4::scene() { return sceneHolding(new Tutorial4()); }

void Tutorial4::retry(Object*) { retryWith(scene()); }

void Tutorial4::tutorialForIdx(unsigned step) { ItemLessonScript<Tutorial4>::run(this, kBallLesson, step); }

void Tutorial4::itemButtonTouched(Object* sender) { ItemLessonScript<Tutorial4>::buttonTouched(this, kBallLesson, sender); }

void Tutorial4::useItem(Sprite*, Array*) { nextTutorial(); }

void Tutorial4::clearSpotLight(bool immediately) { ItemLessonScript<Tutorial4>::clearSpotLight(this, kBallLesson, immediately); }
