// The lesson framework: the step requests, the drag hint, the message popup's handling and the
// step patterns the scripts are made of.

#include "stage/TutorialAbstract.h"

#include <cmath>

#include "core/VeskTimer.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/director/Director.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/actions/DataUpdateActions.h"
#include "library/effects/CCLightingNode.h"
#include "library/popup/SimplePopup.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/CCPScaleUtil.h"
#include "stage/ClearLayer.h"
#include "stage/TileGroup.h"

using namespace engine;
using tavishe::CCPScaleUtil;

// ---- steps ------------------------------------------------------------------------------------

void TutorialAbstract::onStageStart()
{
    // Zero, because nextTutorial() increments before it queues, so the first step to run is 1. The
    // mission cell starts at (-1, -1), a cell outside the map, until a hint sets a real target.
    tutorialStep = 0;
    missionCell = Point(-1, -1);
    clearSpotLight(true);
    // Children of the HUD menu that are not menu items fail the cast and are left as they are.
    if (hudMenu && hudMenu->getChildren())
        for (Object* o : *hudMenu->getChildren())
            if (auto* item = dynamic_cast<MenuItem*>(o)) item->setEnabled(false);
    setKeypadEnabled(false);
    pauseTimers();
    nextTutorial();
}

// Asks for the next step. The counter moves at once and its new value travels with the queued
// action, so two requests made before the next tick run two different steps, each with its own
// number. Once the game is over, a request neither counts nor queues anything.
void TutorialAbstract::nextTutorial()
{
    if (isGameOver) return;
    ++tutorialStep;
    // A step runs on the next action tick, never inside the handler that asked for it, and
    // waits while a cut-in holds the scene's actions.
    runAction(CallFuncO::create(this, sel(static_cast<void (TutorialAbstract::*)(Object*)>(&TutorialAbstract::nextTutorial)),
                                Integer::create(tutorialStep)));
}

// Wraps the request in an action, so a script can put it at the end of a sequence. The counter
// moves only when that action runs, not when it is created. The cast picks the overload without
// arguments.
CallFunc* TutorialAbstract::callNextTutorial()
{
    return CallFunc::create(this, sel(static_cast<void (TutorialAbstract::*)()>(&TutorialAbstract::nextTutorial)));
}

// Receives the queued number and runs that step. It uses the number stored at the time of the
// request rather than tutorialStep, which may have moved on since. A sender that is not an Integer
// is ignored.
void TutorialAbstract::nextTutorial(Object* sender)
{
    if (auto* step = dynamic_cast<Integer*>(sender)) tutorialForIdx(static_cast<unsigned>(step->getValue()));
}

// A drag completes the mission when one of the cells in the piece's coordinate array equals
// missionCell, so it need not be the head that gets there. The hint is removed before
// onOneMissionClear, which may already lead to the next step, and the return keeps one touch from
// clearing the mission twice.
void TutorialAbstract::onVezuTouchEnded(TileGroup* piece)
{
    PointArray* cells = piece ? piece->getCoordinateAry() : nullptr;
    if (!cells || !tileMap) return;
    for (unsigned i = 0; i < cells->count(); ++i) {
        if (!(cells->getControlPointAtIndex(static_cast<int>(i)) == missionCell)) continue;
        tileMap->removeChildByTag(kTutorialArrowTag, true);
        tileMap->removeChildByTag(kTutorialFingerTag, true);
        onOneMissionClear();
        return;
    }
}

// ---- the drag hint --------------------------------------------------------------------------------

void TutorialAbstract::setArrowWithCoord(const Point& from, const Point& to)
{
    // Checked before anything changes: a cell off the map leaves the old hint and the old mission
    // cell in place.
    if (!tileMap || !tavishe::isValidCoordinate(tileMap, from) || !tavishe::isValidCoordinate(tileMap, to)) return;
    const Rect f = tavishe::tileRectMake(tileMap, from);
    const Rect t = tavishe::tileRectMake(tileMap, to);
    const double w = tileMap->getTileSize().width;
    // Set before the pictures are made, so the step can still be completed by the right drag when
    // no hint can be drawn.
    missionCell = to;
    tileMap->removeChildByTag(kTutorialArrowTag, true);
    tileMap->removeChildByTag(kTutorialFingerTag, true);

    // The horizontal difference is tested first, so a pair of cells that differ in both directions
    // gets a horizontal arrow.
    enum class Way { right, left, up, down } way;
    Point anchor(0, 0.5f);
    Point base(f.getMidX(), f.getMidY());
    float length = 0;
    if (t.getMidX() > f.getMidX()) {
        way = Way::right;
        // The arrow runs from the right edge of the start cell to the centre of the target. With
        // 64-wide tiles, from column 0 to column 2, it starts at x = 64 and is 160 - 64 = 96 long.
        base.x = static_cast<float>(f.getMidX() + w / 2);
        length = std::abs(t.getMidX() - f.getMaxX());
    } else if (t.getMidX() < f.getMidX()) {
        way = Way::left;
        anchor = Point(1, 0.5f);
        // The anchor is the arrow's right end, placed one tile width right of the start cell's
        // centre. With 64-wide tiles, from column 2 to column 0, it lies at 160 + 64 = 224 and the
        // length is 1.2 * (192 - 32) = 192, so the left end falls on 32, the target's centre.
        base.x = static_cast<float>(f.getMidX() + w);
        length = static_cast<float>(1.2 * std::abs(t.getMidX() - f.getMaxX()));
    } else if (t.getMidY() > f.getMidY()) {
        way = Way::up;
        // Vertical arrows keep the start cell's centre as their base. With 64-high tiles and
        // centres at 32 and 160, the length is 1.2 * (160 - 64) = 115.2, so the tip ends at 147.2,
        // a little short of the target's centre.
        length = static_cast<float>(1.2 * std::abs(t.getMidY() - f.getMaxY()));
    } else if (t.getMidY() < f.getMidY()) {
        way = Way::down;
        anchor = Point(1, 0.5f);
        length = static_cast<float>(1.2 * std::abs(t.getMidY() - f.getMinY()));
    } else {
        return;  // the same cell: the old hint is gone and nothing replaces it
    }

    Sprite* arrow = Sprite::create("yajirushi.png");
    Sprite* finger = Sprite::create("yubimark.png");
    if (!arrow || !finger) {
        devLog("lesson hint: \"yajirushi.png\" or \"yubimark.png\" does not load");
        return;
    }
    arrow->setAnchorPoint(anchor);
    arrow->setPosition(base);
    // Up and down share the same quarter turn to the left, which points the sprite's own x axis
    // up. Down differs by its anchor at the right end, which makes the body hang below the base,
    // and by the flip, which reverses the picture.
    arrow->setFlipX(way == Way::left || way == Way::down);
    arrow->setFlipY(false);
    arrow->setRotation(way == Way::up || way == Way::down ? -90 : 0);
    // Only the length is stretched; the thickness stays. The scale works along the sprite's own x
    // axis, so it also sets the length of a turned arrow. The test avoids dividing by a zero
    // width.
    if (arrow->getContentSize().width > 0) arrow->setScaleX(length / arrow->getContentSize().width);
    arrow->setVisible(false);
    arrow->setTag(kTutorialArrowTag);
    tileMap->addChild(arrow);

    // Read only after anchor, position, rotation and scale are set, because the finger's path is
    // taken from this box. The box is in the tile map's space, the same space the finger is placed
    // in.
    const Rect b = arrow->boundingBox();
    Point start, end;
    switch (way) {
        case Way::right: start = Point(b.getMinX(), b.getMidY()); end = Point(b.getMaxX(), b.getMidY()); break;
        case Way::left: start = Point(b.getMaxX(), b.getMidY()); end = Point(b.getMinX(), b.getMidY()); break;
        case Way::up: start = Point(b.getMidX(), b.getMinY()); end = Point(b.getMidX(), b.getMaxY()); break;
        case Way::down: start = Point(b.getMidX(), b.getMaxY()); end = Point(b.getMidX(), b.getMinY()); break;
    }
    // Moves the finger's whole path beside the arrow, 40 layout units below a horizontal one or to
    // the right of a vertical one. Both ends get the same shift, so the path stays parallel to the
    // arrow.
    const Point shift = way == Way::right || way == Way::left ? Point(0, -CCPScaleUtil::yWithScale(40))
                                                               : Point(CCPScaleUtil::xWithScale(40), 0);
    start = start + shift;
    end = end + shift;
    finger->setPosition(start);
    finger->setVisible(false);
    finger->setTag(kTutorialFingerTag);
    tileMap->addChild(finger, 11);

    // Both sprites were added hidden and become visible through an action, so they appear when
    // their actions run rather than at once.
    arrow->runAction(Show::create());
    finger->runAction(Show::create());
    // One second plus the path's share of 1024 layout units: a path of 512 units takes 1.5
    // seconds.
    const float duration = start.distance(end) / CCPScaleUtil::xWithScale(1024) + 1;
    // Place puts the finger back at the start after each pass. Without it the next MoveTo would
    // begin where it should end, and the finger would stand still.
    finger->runAction(RepeatForever::create(
        Sequence::create(EaseOut::create(MoveTo::create(duration, end), 2), Place::create(start), nullptr)));
}

// ---- the message popup --------------------------------------------------------------------------

bool TutorialAbstract::isMessagePopup(tavishe::SimplePopup* popup) const { return popup && popup == messagePopup; }

// Either timer may be null and is then skipped. onStageStart stops both before the first step, and
// dismissing the message popup sets them going again through resumeTimers.
void TutorialAbstract::pauseTimers()
{
    if (timeLimitTimer) timeLimitTimer->pause();
    if (elapsedTimer) elapsedTimer->pause();
}

void TutorialAbstract::resumeTimers()
{
    if (timeLimitTimer) timeLimitTimer->resume();
    if (elapsedTimer) elapsedTimer->resume();
}

// The base scene handles the show first, so the two clear-layer buttons are switched off after its
// own work on the popup and not before.
void TutorialAbstract::onSimplePopupShow(tavishe::SimplePopup* popup, float duration)
{
    GameScene::onSimplePopupShow(popup, duration);
    // A lesson's clear leaves through its next-stage button only.
    if (auto* clear = dynamic_cast<ClearLayer*>(popup)) {
        clear->setEnableMenuItem(false, ClearLayerMenuTagMap);
        clear->setEnableMenuItem(false, ClearLayerMenuTagRetry);
    }
    if (isMessagePopup(popup)) pauseTimers();
}

void TutorialAbstract::onSimplePopupDismiss(tavishe::SimplePopup* popup, float duration)
{
    GameScene::onSimplePopupDismiss(popup, duration);
    if (isMessagePopup(popup)) resumeTimers();
}

// The dismissed message stays in the scene, hidden, to be shown again; the back key leaves it.
void TutorialAbstract::onSimplePopupDismissFinished(tavishe::SimplePopup* popup)
{
    if (!isMessagePopup(popup)) GameScene::onSimplePopupDismissFinished(popup);
}

void TutorialAbstract::onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup)
{
    if (!isMessagePopup(popup)) GameScene::onSimplePopupKeyBackClicked(popup);
}

void TutorialAbstract::onSimplePopupMenuTouched(tavishe::SimplePopup* popup, MenuItem* item)
{
    if (!isMessagePopup(popup)) GameScene::onSimplePopupMenuTouched(popup, item);
}

// A touch on the message popup goes to the script's onPopupTouched, and only while the touch gate
// is open; the base scene does not hear of it. Touches on other popups take the base scene's path.
void TutorialAbstract::onSimplePopupTouchBegan(tavishe::SimplePopup* popup, Touch* touch)
{
    if (!isMessagePopup(popup)) {
        GameScene::onSimplePopupTouchBegan(popup, touch);
        return;
    }
    if (isPopupTouchable) onPopupTouched();
}

// ---- step patterns -------------------------------------------------------------------------------


void TutorialAbstract::openMessagePopup()
{
    auto* popup = createAutoreleased<tavishe::SimplePopup>(&tavishe::SimplePopup::init);
    if (!popup) return;
    const Size win = Director::getInstance()->getWinSize();
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setPosition(Point(win.width * 0.5f, win.height * 0.5f));
    popup->ignoreAnchorPointForPosition(false);
    popup->setDelegate(this);
    addChild(popup, 4);
    popup->show(nullptr, true);
    messagePopup = popup;

    if (Sprite* frame = Sprite::create("small_pop.png")) {
        // The popup takes the frame's size, and the frame is centred at half that size, so the two
        // cover the same box. If the picture does not load, the popup stays open without a frame.
        popup->setContentSize(frame->getContentSize());
        frame->setPosition(Point(frame->getContentSize().width / 2, frame->getContentSize().height / 2));
        popup->addChild(frame);
        popupFrame = frame;
    }
}

// The tag marks the picture as the one changeMessage may replace. The gate is started even when
// the picture fails to load, so the player can still touch through the step.
void TutorialAbstract::openMessage(const char* picture)
{
    openMessagePopup();
    if (Sprite* message = addMessagePicture(picture, 0.5f, 0.5f)) message->setTag(kTutorialMessageTag);
    startTouchGate();
}

Sprite* TutorialAbstract::addMessagePicture(const char* picture, float fx, float fy)
{
    Sprite* sprite = messagePopup ? Sprite::create(picture) : nullptr;
    if (!sprite) {
        devLog("lesson message: no picture \"%s\"", picture);
        return nullptr;
    }
    const Rect r = frameBox();
    sprite->setPosition(Point(static_cast<float>(r.origin.x + double(fx) * r.size.width),
                              static_cast<float>(r.origin.y + double(fy) * r.size.height)));
    messagePopup->addChild(sprite);
    return sprite;
}

Rect TutorialAbstract::frameBox() const { return popupFrame ? popupFrame->boundingBox() : Rect(); }

// Swaps the tagged picture inside the popup that is already open, and closes the gate again so
// that a quick second touch does not skip the new message.
void TutorialAbstract::changeMessage(const char* picture, float fx, float fy)
{
    if (!messagePopup) return;
    messagePopup->removeChildByTag(kTutorialMessageTag, true);
    if (Sprite* message = addMessagePicture(picture, fx, fy)) message->setTag(kTutorialMessageTag);
    startTouchGate();
}

// Popup touches are ignored for half a second. The action writes through a pointer to a member,
// which stays valid because the action runs on the same object that holds the flag.
void TutorialAbstract::startTouchGate()
{
    isPopupTouchable = false;
    runAction(Sequence::create(DelayTime::create(0.5f), tavishe::CCUpdateDataBool::create(this, &isPopupTouchable, true),
                               nullptr));
}

void TutorialAbstract::dismissMessage()
{
    if (messagePopup) messagePopup->dismiss(nullptr, true);
}

// Blocks all pieces first and then frees the one on pieceCell; the other order would block it
// again. The piece's cell and the arrow's start are separate arguments, so the arrow may begin at
// another cell of the cat. With no cat found, the arrow is still drawn and the light is left
// without a target.
void TutorialAbstract::dragStep(const Point& pieceCell, const Point& from, const Point& to)
{
    disableAllTileGroup();
    TileGroup* piece = occupantAt(pieceCell);
    if (piece)
        piece->setIsNotMovable(false);
    else
        devLog("lesson step %d: no cat on (%g, %g)", tutorialStep, pieceCell.x, pieceCell.y);
    setArrowWithCoord(from, to);
    if (!lightingNode) return;
    lightingNode->removeAllTargets();
    if (piece && piece->getDisplaySprite()) lightingNode->addTarget(piece->getDisplaySprite());
}

// The lesson is stored before the transition starts, since tranToNextScene takes no argument.
// assignRetained keeps a reference, so the new scene survives until then.
void TutorialAbstract::retryWith(Scene* lesson)
{
    assignRetained(nextScene, lesson);
    tranToNextScene();
}

// Takes away the highlighted targets but leaves the lighting node itself in place.
void TutorialAbstract::endOfScript()
{
    if (lightingNode) lightingNode->removeAllTargets();
}
