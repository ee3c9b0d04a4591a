// How a stage ends: the player piece that reaches its goal jumps away and the last one clears
// the stage (the clear cut-in, the time score, the clear popup, the life given back); the game
// over takes back a placed item, clears the popups and shows its cut-in and popup once; the
// continue for catnip gives the stage twice its limit; the out-of-lives check.

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/UserInfo.h"
#include "core/VeskTimer.h"
#include "core/helpers/CommonHelpers.h"
#include "core/sound/SoundManager.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/Menu.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/actions/IntervalActions.h"
#include "library/effects/CCLightingNode.h"
#include "library/popup/SimplePopup.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "popups/LifeLimiterLayer.h"
#include "popups/PopupParts.h"
#include "stage/ClearLayer.h"
#include "stage/CutinLayer.h"
#include "stage/GameOverLayer.h"
#include "stage/GameScene.h"
#include "stage/TileGroup.h"

using namespace engine;
using tavishe::CCPScaleUtil;

// Ends a stage in one of two ways and lets a lost one go on. goal takes a piece off the board and
// returns early while an enabled player piece is left; after the last it sets isCleared, which
// blocks showGameOverLayer from then on. Both endings use showEndOfPlayCutIn and then
// showResultPopup. The game over only pauses the elapsed timer and sets isGameOverLayerShown, and
// retryWithMatatabi reverses both, whereas the clear ends and releases the timers.
extern Point dragStartPoint;

namespace {

// retryWithMatatabi finds the game over popup by this tag. The clear popup passes -1 and gets no
// tag from showResultPopup.
constexpr int kGameOverPopupTag = 123;
constexpr int kResultPopupZ = 4;

// Rounded and not cut: 0.29 as a float lies just under 0.29 and would be cut to 28 instead of 29.
long long hundredthsOf(float seconds) { return std::llround(static_cast<double>(seconds) * 100); }

// The clear's time score and text. A move stage scores its play time written as one number
// (1:05.07 gives 10507); a time stage the countdown time used, in hundredths, over every
// countdown the stage had, the last one as its label shows it.
int clearTimeScore(GameScene* stage, std::string* text)
{
    if (!isStageTypeTimeLimit) {
        const float played = stage->elapsedTimer ? stage->elapsedTimer->getInterval() - stage->elapsedTimer->getRemaining() : 0;
        int minutes = 0, seconds = 0, hundredths = 0;
        tavishe::minsecdecFromFloatTime(played, &minutes, &seconds, &hundredths);
        // Each part is held to two digits, or it would run into the next one in the returned
        // number. The text gets the same time in plain hundredths: 1:05.07 is 6507 there.
        minutes = std::min(minutes, 99);
        seconds = std::min(seconds, 99);
        hundredths = std::min(hundredths, 99);
        *text = popupparts::recordTimeText(minutes * 6000 + seconds * 100 + hundredths);
        return minutes * 10000 + seconds * 100 + hundredths;
    }
    // The label's three parts as hundredths: 0:12.34 gives 1234. A missing part counts as 0.
    const long long shownLeft = (stage->timeMinutes ? stage->timeMinutes->getValue() * 6000LL : 0) +
                                (stage->timeSeconds ? stage->timeSeconds->getValue() * 100LL : 0) +
                                (stage->timeHundredths ? stage->timeHundredths->getValue() : 0);
    const long long interval = stage->timeLimitTimer ? hundredthsOf(stage->timeLimitTimer->getInterval()) : 0;
    // With 30 seconds from earlier countdowns, a last one of 60 and 0:12.34 on the label: 3000 +
    // 6000 - 1234 = 7766. The upper bound keeps the cast to int from overflowing.
    const long long used =
        std::min<long long>(hundredthsOf(stage->countdownSecondsUsed) + interval - shownLeft, INT_MAX);
    *text = popupparts::recordTimeText(static_cast<int>(used));
    return static_cast<int>(used);
}

// How the copy made in goal leaves. The rotation is the holder's, in degrees clockwise; the
// distance runs along the holder's own x axis, before scaling to the window; the flips go to the
// copy.
struct JumpAway {
    float rotation;
    float distance;
    bool flipX;
    bool flipY;
};

// Along the piece's axis, the way of the last drag.
JumpAway jumpAwayFor(TileGroup_MoveDirection direction, bool beyondPickUp, float rotation, bool flipX, bool flipY)
{
    // The x axis needs no turn here: 200 leaves to the right, -200 to the left.
    if (direction == TileGroup_MoveDirection_Horizontal) return {0, beyondPickUp ? 200.f : -200.f, flipX, flipY};
    if (direction != TileGroup_MoveDirection_Vertical) return {0, 200, flipX, flipY};
    // A holder turned by -90 has its x axis pointing up, so 200 leaves upwards.
    if (beyondPickUp) {
        // A piece drawn at 90 is half a turn away from the holder's -90. Half a turn equals
        // inverting both flips, so a set flipY becomes unset and flipX is reversed.
        if (rotation == 90 && flipY) return {-90, 200, !flipX, false};
        // The same half turn for a piece flipped in x only: (true, false) becomes (false, true).
        if (rotation == 90 && flipX) return {-90, 200, false, true};
        return {-90, 200, flipX, flipY};
    }
    // 270 and -90 are the same angle, so the picture stays as drawn and the negative distance
    // takes it down.
    if (rotation == 270) return {-90, -200, flipX, flipY};
    if (rotation == 90 && flipY) return {-90, -200, !flipX, false};
    // Turned by 90 the x axis points down, so here a positive distance leaves downwards.
    return {90, 200, flipX, flipY};
}

}  // namespace

// ---- the clear ----------------------------------------------------------------------------------

void GameScene::goal(TileGroup* piece)
{
    // Rotation and flips are read first, because the animation reset and the setRotation below may
    // change what the jump is chosen from.
    Sprite* shown = piece->getDisplaySprite();
    const float rotation = shown ? shown->getRotation() : 0;
    const bool flipX = shown && shown->isFlipX();
    const bool flipY = shown && shown->isFlipY();
    piece->stopAllActions();
    piece->resetAnimation();
    if (shown && tileMap) {
        shown->setVisible(false);
        // Set upright before its rectangle is measured; the turn is given to the holder instead.
        shown->setRotation(0);
        // A copy of the cat jumps off the board and fades.
        const Rect world = tavishe::getNodeWorldRect(shown, nullptr);
        const Point centre(world.origin.x + world.size.width / 2, world.origin.y + world.size.height / 2);
        Node* holder = Node::create();
        holder->setAnchorPoint(Point(0.5f, 0.5f));
        holder->setPosition(tileMap->convertToNodeSpace(centre));
        holder->setContentSize(shown->getTextureRect().size);
        tileMap->addChild(holder, INT_MAX);
        Sprite* copy = Sprite::createWithSpriteFrame(shown->displayFrame());
        if (!copy) copy = Sprite::create();
        copy->setPosition(Point(holder->getContentSize().width / 2, holder->getContentSize().height / 2));
        holder->addChild(copy);
        // A piece with any direction but vertical is compared by x. dragStartPoint must still hold
        // the start of the drag that brought the piece here.
        const bool beyond = piece->getMoveDirection() == TileGroup_MoveDirection_Vertical
                                ? piece->getPositionY() > dragStartPoint.y
                                : piece->getPositionX() > dragStartPoint.x;
        const JumpAway jump = jumpAwayFor(piece->getMoveDirection(), beyond, rotation, flipX, flipY);
        // The holder is turned and the copy jumps inside it, so the path of the jump turns along
        // with the picture.
        holder->setRotation(jump.rotation);
        holder->setScale(1);
        copy->setFlipX(jump.flipX);
        copy->setFlipY(jump.flipY);
        copy->runAction(Spawn::create(JumpBy::create(1.5f, Point(CCPScaleUtil::xWithScale(jump.distance), 0),
                                                     CCPScaleUtil::yWithScale(50), 3),
                                      EaseOut::create(FadeOut::create(1.5f), 2)));
        // The holder goes when the jump and the fade, both 1.5 seconds, are over, and takes the
        // copy with it.
        holder->runAction(Sequence::create(DelayTime::create(1.5f), RemoveSelf::create()));
    }
    piece->setIsGoal(true);
    // Counted only while it is still in the list, so a second call for the same piece can't raise
    // the goal count again.
    if (playerTileGroups->containsObject(piece)) {
        playerTileGroups->removeObject(piece);
        addGoalNum(1);
    }
    // Disabled player pieces may stay in the list without holding up the clear.
    for (Object* o : *playerTileGroups) {
        if (!static_cast<TileGroup*>(o)->getIsDisable()) {
            onGoal(piece);
            return;
        }
    }

    isCleared = true;
    showEndOfPlayCutIn("cut_in_gameclear.png");

    Ref<tavishe::CCScoreInt> moves = Ref<tavishe::CCScoreInt>::adopt(new tavishe::CCScoreInt(usedMoves->getValue()));
    std::string timeText;
    // clearTimeScore reads both timers, so it has to run before the loop below releases them.
    Ref<tavishe::CCScoreInt> timeScore =
        Ref<tavishe::CCScoreInt>::adopt(new tavishe::CCScoreInt(clearTimeScore(this, &timeText)));
    removeAllMessages();
    Ref<ClearLayer> popup = Ref<ClearLayer>::adopt(new ClearLayer());
    popup->init(moves.get(), timeScore.get(), timeText);
    showResultPopup(popup.get(), -1);

    // Goes over the addresses of the members, so that safeRelease is handed the member itself and
    // not a copy of the pointer.
    for (VeskTimer** timer : {&timeLimitTimer, &elapsedTimer}) {
        if (!*timer) continue;
        (*timer)->end();
        safeRelease(*timer);
    }
    // The last entry of playData is compared with the stage just played: entry 7 and stage 8 set
    // the flag, a replay of stage 5 leaves it. With no entries the last stage counts as 0.
    if (!isMoveToNextStage) {
        Dictionary* last = playData && playData->count() ? dynamic_cast<Dictionary*>(playData->lastObject()) : nullptr;
        const int lastStage = last ? intReading(lookupValue(last, "stage_no")) : 0;
        if (lastStage < lastSelectedStageTag->getValue()) isMoveToNextStage = true;
    }
    SoundManager::getInstance()->stopBGM();
    SoundManager::getInstance()->playEffect("stage_clear");
    increaseLife(false);
    onGoal(piece);
}

// Starts above the window, waits a second, comes in, rests a second and leaves. Unlike
// showUseItemCutin it doesn't pause the stage's actions.
void GameScene::showEndOfPlayCutIn(const char* picture)
{
    const Size win = Director::getInstance()->getWinSize();
    tavishe::SimplePopup* cutIn = createAndAddCutInLayer(popupparts::spriteOrEmpty(picture));
    if (!cutIn) return;
    cutIn->setPosition(Point(win.width / 2, win.height + 2 * cutIn->getContentSize().height));
    cutIn->show(Sequence::create(DelayTime::create(1), createPopupShowActionTM(cutIn)), true);
    // The hold is the one a tap on the cut-in speeds up.
    tavishe::SimplePopupActionManager::getInstance()->addAction(Speed::create(DelayTime::create(1), 1), cutIn);
    cutIn->dismiss(createPopupDismissActionMB(cutIn), true);
}

// The first fade takes no time and makes the popup's children transparent, so that the second can
// bring them in. With a rate of 10 the ease stays near zero for long: halfway through it has
// reached about a thousandth.
void GameScene::showResultPopup(tavishe::SimplePopup* popup, int tag)
{
    const Size win = Director::getInstance()->getWinSize();
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setPosition(Point(win.width / 2, win.height / 2));
    popup->ignoreAnchorPointForPosition(false);
    popup->setDelegate(this);
    if (tag != -1) popup->setTag(tag);
    addChild(popup, kResultPopupZ);
    popup->show(Sequence::create(tavishe::CCFadeToChildrenTogether::create(0, 0),
                                 EaseIn::create(tavishe::CCFadeToChildrenTogether::create(0.5f, 255), 10)),
                true);
}

// ---- the game over ------------------------------------------------------------------------------

void GameScene::showGameOverLayer()
{
    // A cleared stage can't be lost as well, and repeated calls show one popup until a continue
    // resets the flag.
    if (isCleared || isGameOverLayerShown) return;
    isGameOverLayerShown = true;
    // A placed item goes back as a second press on its button takes it.
    if (placedItemSprite && hudMenu) itemButtonTouched(hudMenu->getChildByTag(selectedItemTag));
    clearSpotLight(true);
    if (lightingNode) lightingNode->removeAllTargets();

    // A popup still coming in goes at once; one shown leaves without an animation.
    Ref<Array> nodes(Array::create());
    // Gathered before the loop, since the loop takes popups out of the tree it would otherwise be
    // walking.
    tavishe::getAllNodesFromRoot(this, nodes.get());
    for (Object* o : *nodes) {
        auto* popup = dynamic_cast<tavishe::SimplePopup*>(o);
        if (!popup) continue;
        if (!popup->getIsShowing() || popup->getIsShowActionRunning()) {
            tavishe::SimplePopupActionManager* queue = popup->getSimplePopupActionManager();
            if (!queue) continue;
            // Its actions are stopped before it is removed, so that none is left waiting for a
            // popup that is off the scene.
            queue->stopAllActionForPopup(popup);
            popup->removeFromParentAndCleanup(true);
        } else {
            popup->dismiss(nullptr, true);
        }
    }

    // Comes after the sweep above, which would otherwise find this new popup and remove it too.
    showEndOfPlayCutIn("cut_in_gameover.png");
    Ref<GameOverLayer> popup = Ref<GameOverLayer>::adopt(new GameOverLayer());
    popup->init();
    showResultPopup(popup.get(), kGameOverPopupTag);

    SoundManager::getInstance()->stopBGM();
    SoundManager::getInstance()->playEffect("stage_gameover");
    // Paused and not ended, because a continue resumes it with the time played so far.
    if (elapsedTimer) elapsedTimer->pause();
}

// Takes the price and puts the stage back into play. The balance stops at 0: 3 owned against a
// price of 5 leaves 0. With no user info the payment step is skipped.
void GameScene::retryWithMatatabi(unsigned price)
{
    if (userInfo) {
        const double left = std::max(numericReading(userInfo->objectForKey("matatabi_num")) - price, 0.0);
        userInfo->setObject(Float::create(static_cast<float>(left)), "matatabi_num");
        NotificationCenter::getInstance()->postNotification(notificationName_matatabiNumUpdated);
        saveUserInfo(userInfo);
    }
    initLimitLabel(2);
    if (elapsedTimer) elapsedTimer->resume();
    // Still set, this would make the next showGameOverLayer return at once.
    isGameOverLayerShown = false;
    isGameOver = false;
    if (auto* popup = dynamic_cast<tavishe::SimplePopup*>(getChildByTag(kGameOverPopupTag)))
        popup->dismiss(createPopupDismissActionMB(popup), true);
    SoundManager* sound = SoundManager::getInstance();
    sound->stopEffect("stage_clear");
    sound->stopEffect("stage_gameover");
    startBgm();
}

// Returns false only if the stored count is a number or text that reads as other than 0. A missing
// user info, a missing entry or another type counts as no lives, and the result is then true even
// if the popup can't be set up.
bool GameScene::ifLifeZeroShowAlert()
{
    Object* lives = userInfo ? userInfo->objectForKey("life_num") : nullptr;
    const bool readable = isNumberObject(lives) || dynamic_cast<String*>(lives);
    if (readable && intReading(lives) != 0) return false;

    Ref<LifeLimiterLayer> popup = Ref<LifeLimiterLayer>::adopt(new LifeLimiterLayer());
    if (!popup->init()) return true;
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->ignoreAnchorPointForPosition(false);
    // Lower values receive touches earlier. The popup goes one before the topmost one, and its
    // menu one before the popup, so that its buttons are asked first.
    if (tavishe::SimplePopup* top = getRootPopup()) popup->setTouchPriority(top->getTouchPriority() - 1);
    if (Menu* buttons = popup->getMenu()) buttons->setTouchPriority(popup->getTouchPriority() - 1);
    popup->setDelegate(this);
    addChild(popup.get(), kResultPopupZ);
    const Size win = Director::getInstance()->getWinSize();
    popup->setPosition(Point(win.width / 2, -2 * popup->getContentSize().height));
    popup->show(createPopupShowActionBM(popup.get()), true);
    return true;
}
