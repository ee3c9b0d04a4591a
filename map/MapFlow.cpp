// What the map does with its popups and a stage tap: the standard presentation, the
// delegate callbacks (dimming, back key, cross-promotion ad, the scene change after the last
// dismissal) and the one dispatcher of every popup's buttons, decided by the popup's class and
// the button's tag; then the stage selection. Popups of classes not built in yet are closed
// by any button, like the map's own notices.
#include <cstdio>
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/SceneFlow.h"
#include "core/StageGate.h"
#include "core/helpers/CommonHelpers.h"
#include "core/sound/SoundManager.h"
#include "core/platform/NativeCodeAD.h"
#include "core/platform/NativeCodeLauncher.h"
#include "core/ui/CCMenuExt.h"
#include "core/ui/PopupBuilding.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "library/popup/SimplePopup.h"
#include "library/render/CCRenderTextureExt.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "map/MapPopups.h"
#include "map/MapScene.h"
#include "map/RewardedVideoMouse.h"
#include "popups/DataTransferLayers.h"
#include "popups/HelpScene.h"
#include "popups/InformationLayer.h"
#include "popups/LifeLimiterLayer.h"
#include "popups/MainMenuLayer.h"
#include "popups/MyVezuUpdateLayer.h"
#include "popups/PopupFrame.h"
#include "popups/PopupParts.h"
#include "popups/RecordScene.h"
#include "popups/ReviewLayer.h"
#include "popups/ScratcheLayer.h"
#include "popups/SettingLayer.h"
#include "popups/ShopLayer.h"
#include "popups/StageDetailLayer.h"
#include "popups/StageLimiterLayer.h"
#include "social/FriendPresentScene.h"
#include "social/ReceiveMessageLayer.h"
#include "social/SendMessageLayer.h"

using namespace engine;

namespace {

// The size the map hands the settings' and the data-transfer popups.
Size transferPopupSize() { return Size(popupparts::xs(520), popupparts::ys(260)); }

template <class T>
T* newTransferPopup()
{
    // The cast picks the init overload that takes a size; without it the overloaded name would be
    // ambiguous as a template argument.
    return createAutoreleased<T>(static_cast<bool (T::*)(const Size&)>(&T::init), transferPopupSize());
}

// The lesson a stage starts instead of the ordinary stage scene, or 0.
int lessonForStage(int stage)
{
    // A lesson runs only if it is beyond the player's tutorial_idx. With tutorial 3 on the stage,
    // an index of 2 gives lesson 3, while an index of 3 gives 0 and so the ordinary stage. Numbers
    // outside 1 to 7 also give 0.
    Dictionary* info = getStageInfo(unsigned(stage));
    Object* lesson = info ? info->objectForKey("tutorial") : nullptr;
    if (!lesson) return 0;
    const int n = intReading(lesson);
    return n > intReading(lookupValue(userInfo, "tutorial_idx")) && n >= 1 && n <= 7 ? n : 0;
}

// The stage whose detail a tap opens: the tapped one when its board is there, else stage 1.
unsigned detailStage(int stage)
{
    // Room enough for any int: 5 letters, up to 11 characters of number, 4 of extension and the
    // closing zero make 21.
    char name[32];
    std::snprintf(name, sizeof name, "stage%d.tmx", stage);
    FileUtils* files = FileUtils::getInstance();
    return stage > 0 && files->isFileExist(files->fullPathForFilename(name)) ? unsigned(stage) : 1u;
}

// Keeps the scene (retained) in the slot, dropping what it held.
void keepScene(Scene*& slot, Scene* scene)
{
    // The slot owns one reference, because the scene is built at the button press but used only
    // after the popup has gone and a further delay has passed.
    safeRelease(slot);
    slot = scene;
    safeRetain(slot);
}

}  // namespace

// ---- presentation and callbacks ------------------------------------------------------------

void MapScene::openPopup(tavishe::SimplePopup* popup)
{
    if (popup) presentPopup(popup, 0);
}

void MapScene::onSimplePopupShow(tavishe::SimplePopup* popup, float duration)
{
    // The base class goes first and may take the popup out again, so the parent is checked before
    // the keypad or the dimming is touched.
    FacebookScene::onSimplePopupShow(popup, duration);
    if (!popup || popup->getParent() != this) return;  // a second one of its class went
    // While a popup is up the map itself must not react to the back key;
    // onSimplePopupDismissFinished turns the keypad on again.
    setKeypadEnabled(false);
    // Only the first popup adds the layer. One stacked on top finds it in place, so the map isn't
    // darkened twice and the fade to 127 of 255, about half, doesn't start over.
    if (dimLayer && !dimLayer->getParent()) {
        dimLayer->setOpacity(0);
        dimLayer->stopAllActions();
        dimLayer->runAction(FadeTo::create(duration, 127));
        addChild(dimLayer);
    }
    // Paired with the call in onSimplePopupDismiss, so both are tied to the main menu alone.
    if (dynamic_cast<MainMenuLayer*>(popup)) VeskExt::NativeCodeAD::displayVeskcon();
}

void MapScene::onSimplePopupShowFinished(tavishe::SimplePopup*) {}

void MapScene::onSimplePopupDismiss(tavishe::SimplePopup* popup, float duration)
{
    // The popup on its way out is still a child here and still counted, so a count of 1 means it
    // is the last. With 2 the dimming stays for the one that remains. The layer itself is taken
    // out later, when the dismissal has finished.
    if (dimLayer && getAddedPopupCount(this) == 1) {
        dimLayer->stopAllActions();
        dimLayer->runAction(FadeTo::create(duration, 0));
    }
    if (dynamic_cast<MainMenuLayer*>(popup)) VeskExt::NativeCodeAD::nonDisplayVeskcon();
}

void MapScene::onSimplePopupDismissFinished(tavishe::SimplePopup* popup)
{
    FacebookScene::onSimplePopupDismissFinished(popup);
    // Removed before the count below, which must cover only the popups that stay.
    if (popup) popup->removeFromParentAndCleanup(true);
    const bool popupsLeft = getAddedPopupCount(this) > 0;
    // A button may have stored a scene while its popup was closing; this is where it is acted on.
    // If both slots are filled, nextScene wins. The keypad stays off, so the back key can't start
    // anything else during the quarter second before the change.
    if (nextScene || nextScenePush) {
        setKeypadEnabled(false);
        scheduleOnce(nextScene ? sel(&MapScene::tranToNextSceneLater) : sel(&MapScene::tranToNextScenePushLater),
                     0.25f);
    } else {
        setKeypadEnabled(!popupsLeft);
    }
    if (!popupsLeft && dimLayer && dimLayer->getParent()) dimLayer->removeFromParentAndCleanup(true);
    // Both flags are also handed to SendMessageLayer::decideButton, so what a button of the
    // ask-friends popup put off can be done once that popup is gone.
    carryOutPendingFacebookAction(inviteAfterLogIn, requestAfterLogIn);
    if (dynamic_cast<MoviewAdMouseLayer*>(popup)) movieAdMouseLayerDismissed();
}

// The scheduler calls a function that takes the elapsed time, so this and the next one only adapt
// the signature.
void MapScene::tranToNextSceneLater(float) { tranToNextScene(); }

void MapScene::tranToNextScenePushLater(float) { tranToNextScenePush(); }

// Serves both the back key and the dispatcher, which closes popups by calling this. A popup
// excluded here therefore isn't closed by a button that relies on this call either.
void MapScene::onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup)
{
    if (!popup || !isRootPopup(popup)) return;
    // Stands before the base call, so for this class not even the base handling runs.
    if (dynamic_cast<DeviceTransferSucceedLayer*>(popup)) return;
    FacebookScene::onSimplePopupKeyBackClicked(popup);
    // For this class the base call above has done all there is to do.
    if (dynamic_cast<FacebookMsgPopup*>(popup)) return;
    if (dynamic_cast<MoviewAdMouseLayer*>(popup)) return;  // it closes by itself
    // The stage detail is shown with an action of its own in openStageDetail and likewise leaves
    // with a different one from the other popups.
    if (dynamic_cast<StageDetailLayer*>(popup))
        popup->dismiss(createPopupDismissActionML(popup), true);
    else
        popup->dismiss(createPopupDismissActionMB(popup), true);
}

void MapScene::onSimplePopupTouchBegan(tavishe::SimplePopup* popup, Touch* touch)
{
    FacebookScene::onSimplePopupTouchBegan(popup, touch);
    // A touch anywhere on this popup closes it, with no button needed.
    if (dynamic_cast<MatatabiGotCutin*>(popup)) onSimplePopupKeyBackClicked(popup);
}

// ---- the dispatcher ------------------------------------------------------------------------

void MapScene::onSimplePopupMenuTouched(tavishe::SimplePopup* popup, MenuItem* item)
{
    FacebookScene::onSimplePopupMenuTouched(popup, item);
    if (!popup || dynamic_cast<FacebookMsgPopup*>(popup)) return;
    // Without an item the tag matches no listed button, so popups that check tags ignore the
    // press, while the classes closed by any button still close. The close button of the
    // copied-code notice carries this same tag.
    const int t = item ? item->getTag() : kNodeTagInvalid;
    // Each of these answers true as soon as the popup is of its class, even when the button does
    // nothing. The chain stops there, which keeps such a popup from reaching the last branch below
    // and being closed by mistake.
    if (decideMainMenu(popup, t) || decideStageDetail(popup, t) || decideLimiters(popup, t) ||
        decideSettings(popup, t) || decideDataTransfer(popup, t) || decideAskFriends(popup, t))
        return;
    if (dynamic_cast<ReceiveMessageLayer*>(popup)) {
        if (t == ReceiveMessageLayer::kCloseButtonTag || t == ReceiveMessageLayer::kOkButtonTag)
            onSimplePopupKeyBackClicked(popup);
        if (t == ReceiveMessageLayer::kOkButtonTag) static_cast<ReceiveMessageLayer*>(popup)->sendResponseToFriendRequest();
    } else if (dynamic_cast<ReviewLayer*>(popup)) {
        // Any button closes it and sends the queue; the four answers are also recorded.
        onSimplePopupKeyBackClicked(popup);
        sendHttpRequestQueueHead(mapQueueHook(), false);
        if (t >= ReviewLayer::kClose && t <= ReviewLayer::kLater) answerReview(t);
    } else if (dynamic_cast<ShopLayer*>(popup)) {
        if (t == ShopLayer::kCloseTag) onSimplePopupKeyBackClicked(popup);
    } else if (dynamic_cast<InformationLayer*>(popup)) {
        if (t == InformationLayer::kClose) onSimplePopupKeyBackClicked(popup);
    } else if (dynamic_cast<MyVezuUpdateLayer*>(popup) || dynamic_cast<ScratcheLayer*>(popup)) {
        if (t == 300) onSimplePopupKeyBackClicked(popup);
    } else {
        // Every popup of no listed class closes, the map's own notices among them.
        onSimplePopupKeyBackClicked(popup);
    }
}

bool MapScene::decideMainMenu(tavishe::SimplePopup* popup, int t)
{
    if (!dynamic_cast<MainMenuLayer*>(popup)) return false;
    // These tags leave the menu open. The answer is still true, since the popup has been
    // recognised and must not fall through to the closing branch.
    if (t < 0 || t > MainMenuLayer::kClose || t == 9) return true;
    // The menu starts to close before the choice is carried out. Popups open straight away,
    // whereas scenes are only stored and wait for onSimplePopupDismissFinished.
    onSimplePopupKeyBackClicked(popup);
    switch (t) {
    case MainMenuLayer::kCatcher:
        keepScene(nextScenePush, SceneFlow::clawGame());
        break;
    case MainMenuLayer::kCatRoom:
        keepScene(nextScenePush, SceneFlow::catRoom());
        break;
    case MainMenuLayer::kRecords:
        keepScene(nextScenePush, RecordScene::scene());
        break;
    case MainMenuLayer::kSettings:
        openPopup(newTransferPopup<SettingLayer>());
        break;
    case MainMenuLayer::kNews:
        openPopup(createAutoreleased<InformationLayer>(&InformationLayer::init));
        break;
    case MainMenuLayer::kHelp:
        keepScene(nextScenePush, HelpScene::scene());
        break;
    case MainMenuLayer::kFacebook:
        fbLogin(nullptr);
        break;
    case MainMenuLayer::kInbox:
        openPopup(createAutoreleased<ReceiveMessageLayer>(&ReceiveMessageLayer::init));
        break;
    case MainMenuLayer::kSerialCode:
        keepScene(nextScenePush, FriendPresentScene::scene());
        break;
    // The close button ends up here, as the menu is already on its way out.
    default:
        break;
    }
    return true;
}

bool MapScene::decideStageDetail(tavishe::SimplePopup* popup, int t)
{
    if (!dynamic_cast<StageDetailLayer*>(popup)) return false;
    if (t == StageDetailLayer::kCloseTag) onSimplePopupKeyBackClicked(popup);
    // startStage only fills nextScene; the change itself happens when this popup's dismissal
    // finishes. Leaving out the dismissal would therefore leave the stage stored but never entered
    // from here.
    if (t == StageDetailLayer::kPlayTag) {
        onSimplePopupKeyBackClicked(popup);
        startStage();
    }
    if (t == StageDetailLayer::kCatTag) {
        auto* picker = createAutoreleased<MyVezuUpdateLayer>(&MyVezuUpdateLayer::init);
        // The detail stays open beneath the picker. A lower number is served first, so the picker
        // takes touches ahead of it: over a detail at -200 it gets -201.
        picker->setTouchPriority(popup->getTouchPriority() - 1);
        openPopup(picker);
    }
    return true;
}

bool MapScene::decideSettings(tavishe::SimplePopup* popup, int t)
{
    if (!dynamic_cast<SettingLayer*>(popup)) return false;
    // Data transfer replaces the settings with its own menu, while the four sound buttons act at
    // once and leave the popup open, so the player can try them.
    if (t == SettingLayer::kClose || t == SettingLayer::kDataTransfer) onSimplePopupKeyBackClicked(popup);
    if (t == SettingLayer::kDataTransfer) openPopup(newTransferPopup<DataTransferMenuLayer>());
    SoundManager* sound = SoundManager::getInstance();
    if (t == SettingLayer::kMusicOn) sound->unMuteBGM();
    if (t == SettingLayer::kMusicOff) sound->muteBGM();
    if (t == SettingLayer::kEffectsOn) sound->unMuteEffect();
    if (t == SettingLayer::kEffectsOff) sound->muteEffect();
    return true;
}

bool MapScene::decideLimiters(tavishe::SimplePopup* popup, int t)
{
    // Both share their tags: 0 ask friends, 1 back, 2 nine catnip, 3 close.
    const bool forStage = dynamic_cast<StageLimiterLayer*>(popup) != nullptr;
    if (!forStage && !dynamic_cast<LifeLimiterLayer*>(popup)) return false;
    // An unknown tag changes nothing, but the popup counts as handled, so it stays open.
    if (t < LifeLimiterLayer::kAskFriends || t > LifeLimiterLayer::kClose) return true;
    onSimplePopupKeyBackClicked(popup);
    if (t == LifeLimiterLayer::kAskFriends)
        openPopup(createAskFriendsPopup(forStage ? SendMessageLayerMessageTypeStage : SendMessageLayerMessageTypeLife));
    // From here on only the refill is left. It needs nine catnip: with 8, or without a user
    // record, the player is sent to the shop, and with 9 the catnip is spent on the stage or on
    // the lives, depending on which popup asked.
    if (t != LifeLimiterLayer::kRefill) return true;
    if (!userInfo || intReading(lookupValue(userInfo, "matatabi_num")) <= 8)
        menu(hudMenu ? hudMenu->getChildByTag(1) : nullptr);
    else if (forStage)
        spendCatnipOnStage();
    else
        spendCatnipOnLives();
    return true;
}

bool MapScene::decideAskFriends(tavishe::SimplePopup* popup, int t)
{
    // The flags are passed along so that an action that has to wait for the log-in can be
    // remembered; onSimplePopupDismissFinished looks at them again.
    return SendMessageLayer::decideButton(popup, t, this, inviteAfterLogIn, requestAfterLogIn);
}

bool MapScene::decideDataTransfer(tavishe::SimplePopup* popup, int t)
{
    if (dynamic_cast<DataTransferMenuLayer*>(popup)) {
        // As in the other deciders, a tag out of range is swallowed and the menu stays open.
        if (t < DataTransferMenuLayer::kClose || t > DataTransferMenuLayer::kEnterCode) return true;
        onSimplePopupKeyBackClicked(popup);
        if (t == DataTransferMenuLayer::kShowCode) openPopup(newTransferPopup<DataTransferOutputLayer>());
        if (t == DataTransferMenuLayer::kEnterCode) openPopup(newTransferPopup<DataTransferInputLayer>());
        return true;
    }
    if (auto* output = dynamic_cast<DataTransferOutputLayer*>(popup)) {
        if (t == DataTransferOutputLayer::kOk) onSimplePopupKeyBackClicked(popup);
        // The code popup remains open under the notice, so the code can still be read or copied
        // again.
        if (t == DataTransferOutputLayer::kCopy) {
            plexovesk::NativeCodeLauncher::copyClipBoard(output->transferCode);
            showCodeCopiedNotice(output);
        }
        return true;
    }
    if (auto* entry = dynamic_cast<DataTransferInputLayer*>(popup)) {
        if (t == DataTransferInputLayer::kNo) onSimplePopupKeyBackClicked(popup);
        if (t == DataTransferInputLayer::kOk) sendTransferCode(entry);  // the popup stays while it runs
        return true;
    }
    return false;
}

void MapScene::showCodeCopiedNotice(tavishe::SimplePopup* over)
{
    auto* notice = createAutoreleased<tavishe::SimplePopup>(&tavishe::SimplePopup::init);
    // One step ahead of the popup below, and the notice's own menu goes one further. With the
    // popup at -200 the notice has -201 and its button -202, so the button gets a touch before the
    // notice and the notice before the popup.
    notice->setTouchPriority(over->getTouchPriority() - 1);
    Sprite* frame = popupframe::addFrame(notice, "small_pop.png");
    const Rect b = frame->boundingBox();
    popupframe::addPicture(notice, "mongon226.png", Point(0.5f, 0.5f), popupparts::at(b, 0.5f, 0.5f));
    // Needs no tag of its own: the notice is a plain SimplePopup, which the dispatcher closes
    // whatever the button.
    tavishe::CCMenuItemElasticButton* close = popupframe::button(notice, "batu_btn.png", kNodeTagInvalid);
    close->setPosition(Point(b.getMaxX() - popupparts::xs(10), b.getMaxY() - popupparts::ys(10)));
    Array* items = Array::create();
    items->addObject(close);
    addPopupMenu(notice, items, notice->getTouchPriority() - 1);
    const Size win = Director::getInstance()->getWinSize();
    // With the anchor in force the middle of the notice, not its lower left corner, lands on the
    // centre of the window.
    notice->ignoreAnchorPointForPosition(false);
    notice->setAnchorPoint(Point(0.5f, 0.5f));
    notice->setPosition(Point(win.width * 0.5f, win.height * 0.5f));
    // The delegate and the parent must both be set before show. The dispatcher gets the button
    // through the delegate, and onSimplePopupShow skips a popup that isn't a child of the map.
    notice->setDelegate(this);
    addChild(notice, 1);
    notice->show(nullptr, true);
}

// ---- stage selection -----------------------------------------------------------------------

void MapScene::stage(Object*)
{
    // Taps are dropped while the notice is up, the icon is moving or the film offer is due;
    // without a pressed button there is no stage number to read.
    if ((comingSoonSprite && comingSoonSprite->getParent()) || isIconMoving || isMovieAdMouseDue ||
        !pressedStageButton)
        return;
    if (getChildByTag(kMapTagSpotlight) && spotlightTexture && spotlightTexture->getParent()) {
        spotlightTexture->removeFromParentAndCleanup(true);
        spotlightTexture = nullptr;
    }
    const int s = pressedStageButton->getTag();
    // Stored ahead of every early return below. startStage later reads the stage from here, not
    // from the button.
    if (lastSelectedStageTag) lastSelectedStageTag->setValue(s);
    // A waiting popup uses up this tap, and the player has to tap the stage again.
    if (showFirstQueuedPopup()) return;
    if (isLockedStage(unsigned(s), false, nullptr)) {
        // The record is fetched once per tap; its reply comes back here with the flag set.
        if (!isUserInfoRefreshed) {
            fetchUserInfo();
            return;
        }
        // Cleared as soon as it has served, so the next tap on a locked stage fetches a fresh
        // record instead of trusting this one.
        isUserInfoRefreshed = false;
        auto* lock = createAutoreleased<StageLimiterLayer>(&StageLimiterLayer::init);
        lock->setTag(kMapTagStageLockPopup);
        openPopup(lock);
        return;
    }
    // An open stage clears the flag too; otherwise a reply used up here would spare a locked stage
    // its own fetch later.
    isUserInfoRefreshed = false;
    if (isLockedStage(unsigned(s), true, nullptr)) updateLockSpritesByUnlockInfo(unsigned(s));
    Object* lives = lookupValue(userInfo, "life_num");
    // A missing record or a missing count is treated like no lives at all: the stage stays shut
    // and the life popup opens.
    if (!userInfo || !lives || intReading(lives) == 0) {
        openPopup(createAutoreleased<LifeLimiterLayer>(&LifeLimiterLayer::init));
        return;
    }
    isRetry = isRetryAfterClear = isRetryAfterGameover = false;
    // True only beyond the last cleared stage: with 11 cleared, stage 12 is new and 11 is not.
    // Without a stored last stage it is false.
    isNewStage = lastCleardStageTag && lastCleardStageTag->getValue() < s;
    isMoveToNextStage = false;
    openStageDetail(detailStage(s));
}

void MapScene::openStageDetail(unsigned d)
{
    auto* detail = createAutoreleased<StageDetailLayer>(static_cast<bool (StageDetailLayer::*)(unsigned)>(&StageDetailLayer::init), d);
    detail->setAnchorPoint(Point(0.5f, 0.5f));
    // The position then means the lower left corner, while scaling still works around the centre
    // set above.
    detail->ignoreAnchorPointForPosition(true);
    detail->setDelegate(this);
    addChild(detail, 1);
    // Starts just outside the left edge: a popup 600 wide sits at x = -600, with its right side at
    // 0, and the show action brings it in.
    detail->setPosition(Point(-detail->getContentSize().width, detail->getPositionY()));
    detail->show(createPopupShowActionLM(detail), true);
    // Shrunk until its close button sits under the top edge, as far as 0.7.
    const float top = Director::getInstance()->getWinSize().height - tavishe::CCPScaleUtil::yWithScale(95);
    // The rectangle is measured again after each step because it changes with the scale. From 1.0
    // the steps run 0.975, 0.95 and so on, and the limit ends the loop even if the button never
    // gets low enough. Without a menu or a close button the size is left alone.
    Node* close = detail->getMenu() ? detail->getMenu()->getChildByTag(StageDetailLayer::kCloseTag) : nullptr;
    while (close && tavishe::getNodeWorldRect(close).getMaxY() > top && detail->getScale() > 0.7f)
        detail->setScale(detail->getScale() - 0.025f);
}

void MapScene::startStage()
{
    // Without a stored stage the number is 0, which is then also what the observers receive.
    const int s = lastSelectedStageTag ? lastSelectedStageTag->getValue() : 0;
    const int lesson = lessonForStage(s);
    // Goes into nextScene rather than nextScenePush, the slot the main menu uses, so the dismissal
    // picks the other kind of scene change.
    keepScene(nextScene, lesson ? SceneFlow::lesson(lesson) : SceneFlow::stage());
    NotificationCenter::getInstance()->postNotification("onStageStart", Integer::create(s));
}

