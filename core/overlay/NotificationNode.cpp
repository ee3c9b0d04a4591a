/*
 * Runs the system popups from the director's notification slot, apart from the running scene:
 * errors, maintenance, forced update, return to title and the loading indicator. Requests arrive
 * as notifications; a handler checks which popups outrank it, clears the old one with reset() and
 * builds its own through buildPopup(), addBackground() and addButton(). While a popup is up,
 * allKeyBackDisable() pauses the scene on every frame. The loading indicator gives the scene back
 * through resumeScene(), while the OK buttons lead to the title scene or the market. Game-request
 * logging and a debug label share the node.
 */
#include "core/overlay/NotificationNode.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/boot/TitleScene.h"
#include "core/overlay/LoadingSprite.h"
#include "core/platform/Market.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/labels/LabelTTF.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "library/values/CCValue.h"

using namespace engine;
using tavishe::CCPScaleUtil;
using tavishe::SimplePopup;

namespace {

// Lets updateDebugInfo() find and remove the label it added last time.
constexpr int kDebugInfoLabelTag = 2626;

float ys(float v) { return CCPScaleUtil::yWithScale(v, true); }

Point windowCenter()
{
    Size win = Director::getInstance()->getWinSize();
    return Point(win.width * 0.5f, win.height * 0.5f);
}

// A missing picture must not take the popup down with it.
Sprite* spriteOrEmpty(const char* file)
{
    Sprite* s = Sprite::create(file);
    if (!s) {
        devLog("overlay: missing picture %s", file);
        s = Sprite::create();
    }
    return s;
}

// The first child of the running scene, or null without a scene or children. Pausing and resuming
// both start here, so siblings of that child are left alone by both.
Node* sceneRoot()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene || scene->getChildrenCount() == 0) return nullptr;
    return static_cast<Node*>(scene->getChildren()->objectAtIndex(0));
}

}  // namespace

// Creates the overlay when the slot is empty and calls onEnter() by hand once it is in place. Each
// call also resets an overlay that was already there, closing its popup and dropping its pending
// callback. Returns null when init() failed or the slot holds a node of another type.
NotificationNode* NotificationNode::installIntoDirector()
{
    Director* director = Director::getInstance();
    if (!director->getNotificationNode()) {
        auto node = adoptRef(new NotificationNode());
        if (node->init()) {
            director->setNotificationNode(node.get());
            node->onEnter();
        }
    }
    auto* overlay = dynamic_cast<NotificationNode*>(director->getNotificationNode());
    if (overlay) overlay->reset();
    return overlay;
}

NotificationNode::~NotificationNode()
{
    // The observers registered in init() point at this node, so they have to go before it does, or
    // a later post would reach a freed object.
    NotificationCenter::getInstance()->removeAllObservers(this);
    safeRelease(nodeScratch);
    safeRelease(keypadDisabledLayers);
    safeRelease(debugUptimeLines);
}

bool NotificationNode::init()
{
    if (!Node::init()) return false;
    // Created up front, unlike nodeScratch, because reset(), resumeScene() and showLoadingSprite()
    // use it without a null check.
    keypadDisabledLayers = new Array();
    NotificationCenter* nc = NotificationCenter::getInstance();
    nc->addObserver(this, sel(&NotificationNode::showNetworkErrorPopup), notificationName_showNetworkErrorPopup);
    nc->addObserver(this, sel(&NotificationNode::forceReplaceSceneToTitleScene),
                    notificationName_forceReplaceSceneToTitleScene);
    nc->addObserver(this, sel(&NotificationNode::showLoadingSprite), notificationName_showLoadingSprite);
    nc->addObserver(this, sel(&NotificationNode::isNotificationNodePopupShowing),
                    notificationName_isNotificationNodePopupShowing);
    nc->addObserver(this, sel(&NotificationNode::showServerMaintenancePopup),
                    notificationName_showServerMaintenancePopup);
    nc->addObserver(this, sel(&NotificationNode::showAppForceUpdatePopup), notificationName_showAppForceUpdatePopup);
    nc->addObserver(this, sel(&NotificationNode::updateDebugInfo), "update_debug_info");
    nc->addObserver(this, sel(&NotificationNode::gotSystemUptimeIOS), "gotSystemUptimeIOS");
    nc->addObserver(this, sel(&NotificationNode::cb_sendGameRequestToAppUserFinished),
                    "sendGameRequestToAppUserFinished");
    nc->addObserver(this, sel(&NotificationNode::cb_sendGameRequestToAppNonUserFinished),
                    "sendGameRequestToAppNonUserFinished");
    nc->addObserver(this, sel(&NotificationNode::onStageStart), "onStageStart");
    nc->addObserver(this, sel(&NotificationNode::onStageEnd), "onStageEnd");
    // The rewarded-video load messages and the next-stage button exist only under developer
    // switches that are off (debug_adfurikun_loading_status, debug_show_next_stage_button).
    return true;
}

void NotificationNode::visit()
{
    // The children are visited first, so listeners hear of the frame after the overlay has been
    // gone through as well.
    Node::visit();
    NotificationCenter::getInstance()->postNotification(kNotificationFrameDrawn);
}

bool NotificationNode::isIdle() const
{
    return !networkErrorPopup && !titleReturnPopup && !forceUpdatePopup && !loadingPopup && !maintenancePopup;
}

// ---- building popups ----------------------------------------------------------------------

SimplePopup* NotificationNode::buildPopup(SimplePopup*& field, bool replay)
{
    // Shared start of every popup: centred on the window, added as a child and stored in the
    // caller's field. The field is a plain pointer and the child list keeps the popup alive, which
    // is why reset() clears the field when it removes the child. With replay, the show action is
    // taken out and run again from its start. Null means nothing was added or scheduled.
    SimplePopup* popup = SimplePopup::create();
    if (!popup) return nullptr;
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setPosition(windowCenter());
    popup->setDelegate(this);
    popup->setTouchPriority(kSystemPopupTouchPriority);
    popup->setKeypadEnabled(false);
    addChild(popup);
    field = popup;
    popup->show(nullptr, false);
    if (replay) {
        // Held across the removal, which may drop the last reference to it.
        Ref<Action> showAction(popup->getActionByTag(tavishe::kSimplePopupShowActionTag));
        popup->stopAllActions();
        if (showAction) popup->runAction(showAction.get());
    }
    // Repeated every frame, so that nodes added while the popup is up, or a scene that replaces
    // the current one, are paused too.
    schedule(sel(&NotificationNode::allKeyBackDisable));
    return popup;
}

// Gives the popup the picture's size, or the window's size without a picture, so callers must run
// this before they lay out from getContentSize(). The dark layer has the window's size and shares
// the popup's centre: with a 640x960 window and a 500x400 picture it sits at (250, 200) in the
// popup and still covers the whole window.
void NotificationNode::addBackground(SimplePopup* popup, const char* image)
{
    Size win = Director::getInstance()->getWinSize();
    Size size = win;
    Sprite* picture = nullptr;
    if (image) {
        picture = spriteOrEmpty(image);
        size = picture->getContentSize();
    }
    popup->setContentSize(size);
    LayerColor* dark = LayerColor::create(Color4B(0, 0, 0, 100), win.width, win.height);
    dark->ignoreAnchorPointForPosition(false);
    dark->setAnchorPoint(Point(0.5f, 0.5f));
    dark->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    popup->addChild(dark, -1);
    if (picture) {
        picture->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
        popup->addChild(picture);
    }
}

// The menu's origin is pinned to the popup's origin, so the position is in popup coordinates. The
// button reports presses to this node, which animates it in the status listener methods below.
void NotificationNode::addButton(SimplePopup* popup, const Point& position, SelMenu handler)
{
    auto* button = tavishe::createCentredElasticButton(spriteOrEmpty("ok_btn.png"), this, handler);
    button->setStatusListener(this);
    button->setPosition(position);
    CCMenuExt* menu = CCMenuExt::create(button, nullptr);
    if (!menu) return;
    menu->ignoreAnchorPointForPosition(false);
    menu->setAnchorPoint(Point(0, 0));
    menu->setPosition(Point(0, 0));
    // A lower number is served first, so the button gets a touch before the popup around it.
    menu->setTouchPriority(popup->getTouchPriority() - 1);
    popup->addChild(menu, 1, kMenuTag);
    popup->setMenu(menu);
}

// ---- requests -----------------------------------------------------------------------------

void NotificationNode::showNetworkErrorPopup(Object* messageImage)
{
    // This request ranks lowest among the messages: any other message popup, or an error already
    // on screen, makes it give way. A loading indicator does not stop it and is replaced, and its
    // closing callback is then dropped by reset().
    if (networkErrorPopup || titleReturnPopup || maintenancePopup || forceUpdatePopup) return;
    auto* name = dynamic_cast<String*>(messageImage);
    // Copied before reset(), which clears waitingErrorImage. Anything but a non-empty String falls
    // back to the default picture.
    const std::string message = name && !name->str().empty() ? name->str() : std::string("mongon92.png");
    if (loadingPopup && holdErrorsForRetry && loadingElapsed <= kLoadingMinimumSeconds) {
        // Shown once the retry's indicator has been up for its minimum time.
        errorWaitsForRetry = true;
        // A further error during the wait overwrites the picture, so the latest one is shown.
        waitingErrorImage = message;
        return;
    }
    reset();
    SimplePopup* popup = buildPopup(networkErrorPopup, false);
    if (!popup) return;
    addBackground(popup, "small_pop.png");
    const Size size = popup->getContentSize();
    Sprite* text = spriteOrEmpty(message.c_str());
    text->setAnchorPoint(Point(0.5f, 1));
    text->setPosition(Point(size.width * 0.5f, size.height - ys(70)));
    popup->addChild(text);
    // The text hangs from its top edge, so the button follows the picture's height. With a scale
    // factor of 1, a popup 400 high and a text 120 high, the text runs from 330 down to 210 and
    // the button sits at 145.
    const float bottom = text->getPositionY() - text->getContentSize().height * text->getScaleY();
    addButton(popup, Point(text->getPositionX(), bottom - ys(65)), sel(&NotificationNode::okToTitle));
}

void NotificationNode::showServerMaintenancePopup(Object*)
{
    // Maintenance outranks everything: it gives way just to itself and replaces any other popup.
    if (maintenancePopup) return;
    reset();
    SimplePopup* popup = buildPopup(maintenancePopup, true);
    if (!popup) return;
    addBackground(popup, "mentenansu_page.png");
    const Size size = popup->getContentSize();
    addButton(popup, Point(size.width * 0.5f, size.height * 0.5f - ys(290)), sel(&NotificationNode::okToTitle));
}

void NotificationNode::showAppForceUpdatePopup(Object*)
{
    // Replaces an error, a title return or the loading indicator, but yields to maintenance.
    if (maintenancePopup || forceUpdatePopup) return;
    reset();
    SimplePopup* popup = buildPopup(forceUpdatePopup, true);
    if (!popup) return;
    addBackground(popup, "stage_pop.png");
    const Size size = popup->getContentSize();
    Sprite* first = spriteOrEmpty("mongon84.png");
    first->setPosition(Point(size.width * 0.5f, size.height * 0.7f));
    popup->addChild(first);
    Sprite* second = spriteOrEmpty("mongon85.png");
    second->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    popup->addChild(second);
    addButton(popup, Point(size.width * 0.5f, size.height * 0.5f - ys(190)), sel(&NotificationNode::okToMarket));
}

void NotificationNode::forceReplaceSceneToTitleScene(Object*)
{
    // The popup built here has no picture or button. It blocks input and pauses the scene during
    // the change, and its field makes a repeated request return early.
    if (maintenancePopup || titleReturnPopup) return;
    reset();
    SimplePopup* popup = buildPopup(titleReturnPopup, true);
    if (!popup) return;
    popup->setContentSize(Director::getInstance()->getWinSize());
    tranToTitleScene();
}

// Replaces the stored callback just when a CallFunc is given, so a dismissal without one keeps the
// callback passed to showLoadingSprite().
void NotificationNode::keepCallback(Object* object)
{
    if (auto* callback = dynamic_cast<CallFunc*>(object)) onLoadingClosed = callback;
}

void NotificationNode::showLoadingSprite(Object* callback)
{
    // Loading ranks below every message and is ignored while one is up; a second request while the
    // indicator shows is ignored too.
    if (!isIdle()) return;
    keepCallback(callback);
    SimplePopup* popup = buildPopup(loadingPopup, false);
    if (!popup) return;
    addBackground(popup, nullptr);
    LoadingSprite* cat = LoadingSprite::create();
    if (cat) {
        const Size size = popup->getContentSize();
        cat->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
        popup->addChild(cat);
    }
    NotificationCenter* nc = NotificationCenter::getInstance();
    // Registered just for the life of the indicator, so a dismissal posted when none is showing
    // has no effect. reset() removes both.
    nc->addObserver(this, sel(&NotificationNode::dissmissLoadingSprite), notificationName_dismissLoadingSprite);
    nc->addObserver(this, sel(&NotificationNode::dissmissLoadingSpriteSoon),
                    notificationName_dismissLoadingSprite_Soon);
    loadingElapsed = 0;
    isDismissRequested = false;
    // The retry mark set by okToTitle() is used up by the first indicator after it; later
    // indicators let errors through at once.
    holdErrorsForRetry = retryAfterNetworkError;
    retryAfterNetworkError = false;
    keypadDisabledLayers->removeAllObjects();
    schedule(sel(&NotificationNode::updateTimer));
}

void NotificationNode::dissmissLoadingSprite(Object* callback)
{
    // Just records the wish; updateTimer() closes the indicator once its minimum time is over. The
    // other observer stays, so a "soon" dismissal can still cut the wait short.
    isDismissRequested = true;
    keepCallback(callback);
    NotificationCenter::getInstance()->removeObserver(this, notificationName_dismissLoadingSprite);
}

void NotificationNode::dissmissLoadingSpriteSoon(Object* callback)
{
    Ref<NotificationNode> self(this);
    isDismissRequested = true;
    keepCallback(callback);
    // Puts the elapsed time past the minimum so that the direct call below acts at once. This
    // relies on kLoadingMinimumSeconds staying below 100.
    loadingElapsed = 100;
    updateTimer(0);
    NotificationCenter::getInstance()->removeObserver(this, notificationName_dismissLoadingSprite_Soon);
}

void NotificationNode::updateTimer(float)
{
    // Uses the director's frame time, not the argument, and caps it, so one long frame, such as a
    // blocking load, cannot use up the minimum display time.
    loadingElapsed += std::min(Director::getInstance()->getDeltaTime(), kLoadingFrameCap);
    // Tested before the dismissal, so a held error wins over a request to close.
    // showNetworkErrorPopup() resets the overlay, removing the indicator and this timer, hence the
    // return right after it.
    if (errorWaitsForRetry && loadingElapsed > kLoadingMinimumSeconds) {
        holdErrorsForRetry = false;
        showNetworkErrorPopup(String::create(waitingErrorImage));
        return;
    }
    if (!isDismissRequested || loadingElapsed <= kLoadingMinimumSeconds) return;
    isDismissRequested = false;
    loadingElapsed = 0;
    unschedule(sel(&NotificationNode::updateTimer));
    // Must come before reset(), which empties the list of layers whose keypad is to be switched
    // back on.
    resumeScene();
    // The callback may change the scene or post again: hold it and ourselves through the call.
    Ref<NotificationNode> self(this);
    // Moved out of the field, so a callback that leads to reset() cannot release the object being
    // executed.
    Ref<CallFunc> callback = std::move(onLoadingClosed);
    if (callback && callback->getTargetCallback()) callback->execute();
    reset();
}

void NotificationNode::resumeScene()
{
    if (Node* root = sceneRoot()) {
        Ref<Array> nodes(tavishe::getAllNodesFromRoot(root));
        if (nodes)
            for (Object* o : *nodes) static_cast<Node*>(o)->resumeSchedulerAndActions();
    }
    for (Object* o : *keypadDisabledLayers) static_cast<Layer*>(o)->setKeypadEnabled(true);
    keypadDisabledLayers->removeAllObjects();
}

// Closes every popup and brings the overlay back to its idle state. It does not resume the scene:
// paused nodes stay paused, and the list of keypad layers is lost, so a caller that keeps the
// scene has to call resumeScene() first. retryAfterNetworkError is left as it is, because it must
// last from the OK press until the next indicator.
void NotificationNode::reset()
{
    Ref<NotificationNode> self(this);
    TouchDispatcher* touch = Director::getInstance()->getTouchDispatcher();
    // Pointers to the fields, so that the loop can clear the fields themselves and not copies.
    for (SimplePopup** field : {&loadingPopup, &networkErrorPopup, &titleReturnPopup, &forceUpdatePopup,
                                &maintenancePopup}) {
        SimplePopup* popup = *field;
        if (!popup) continue;
        if (auto* menu = dynamic_cast<Layer*>(popup->getChildByTag(kMenuTag)))
            touch->removeDelegate(static_cast<TargetedTouchDelegate*>(menu));
        touch->removeDelegate(static_cast<TargetedTouchDelegate*>(popup));
        if (popup->getParent()) {
            popup->removeFromParentAndCleanup(true);
            *field = nullptr;
        }
    }
    if (nodeScratch) nodeScratch->removeAllObjects();
    keypadDisabledLayers->removeAllObjects();
    onLoadingClosed = nullptr;
    holdErrorsForRetry = false;
    errorWaitsForRetry = false;
    waitingErrorImage.clear();
    // Stops both allKeyBackDisable() and updateTimer(); if the first kept running, the scene would
    // be paused again on the next frame.
    unscheduleAllSelectors();
    NotificationCenter* nc = NotificationCenter::getInstance();
    nc->removeObserver(this, notificationName_dismissLoadingSprite);
    nc->removeObserver(this, notificationName_dismissLoadingSprite_Soon);
}

void NotificationNode::allKeyBackDisable(float)
{
    Node* root = sceneRoot();
    if (!root) return;
    if (!nodeScratch) nodeScratch = new Array();
    nodeScratch->removeAllObjects();
    tavishe::getAllNodesFromRoot(root, nodeScratch);
    KeypadDispatcher* keypad = Director::getInstance()->getKeypadDispatcher();
    for (Object* o : *nodeScratch) {
        auto* node = static_cast<Node*>(o);
        if (auto* layer = dynamic_cast<Layer*>(node)) {
            if (layer->isKeypadEnabled()) {
                // Switched off through the layer and remembered, so that resumeScene() can switch
                // it back on. On later frames the layer is already off and is passed over; the
                // list check covers one that was switched on again meanwhile.
                layer->setKeypadEnabled(false);
                if (!keypadDisabledLayers->containsObject(layer)) keypadDisabledLayers->addObject(layer);
            }
        } else if (auto* delegate = dynamic_cast<KeypadDelegate*>(node)) {
            keypad->removeDelegate(delegate);
        }
        node->pauseSchedulerAndActions();
    }
}

void NotificationNode::tranToTitleScene()
{
    // Released before the title scene is built, so that scene starts without the old data. If no
    // scene can be made, the current one stays.
    safeRelease(userInfo);
    if (Scene* title = TitleScene::scene()) Director::getInstance()->replaceScene(title);
}

void NotificationNode::showMarket() { Market::showMarket(); }

void NotificationNode::okToTitle(Object*)
{
    // Read before the scene change, while the field still tells which popup was pressed. OK on the
    // maintenance popup uses this handler too and clears the mark.
    retryAfterNetworkError = networkErrorPopup != nullptr;
    tranToTitleScene();
}

// The popup is not closed here, so the demand to update still blocks the game when the player
// returns from the market.
void NotificationNode::okToMarket(Object*) { showMarket(); }

void NotificationNode::isNotificationNodePopupShowing(Object* flag)
{
    // The answer goes back through the poster's own boxed flag, which is set before this returns.
    // Any other object is ignored.
    auto* box = dynamic_cast<tavishe::CCValue<bool>*>(flag);
    if (!box) return;
    Ref<Array> nodes(tavishe::getAllNodesFromRoot(this));
    bool showing = false;
    if (nodes)
        for (Object* o : *nodes)
            if (o != this && dynamic_cast<SimplePopup*>(o)) showing = true;
    box->setValue(showing);
}

// ---- button feedback ------------------------------------------------------------------------

void NotificationNode::onCCMenuItemSpriteStatusListener_Selected(tavishe::CCMenuItemSpriteStatusListener* item)
{
    Node* image = item ? item->getNormalImage() : nullptr;
    if (!image) return;
    // A press that is still animating is cut off and the image put back to full size, so each
    // press shrinks from 1.0 to 0.75 in the same way.
    image->stopAllActions();
    image->setScale(1.0f);
    image->runAction(EaseElasticOut::create(ScaleTo::create(0.75f, 0.75f), 0.6f));
}

void NotificationNode::onCCMenuItemSpriteStatusListener_UnSelected(tavishe::CCMenuItemSpriteStatusListener* item)
{
    Node* image = item ? item->getNormalImage() : nullptr;
    if (!image) return;
    image->setScale(0.75f);
    // Springs back from 0.75 to full size in 0.375 s, half the time the press takes.
    image->runAction(EaseElasticOut::create(ScaleTo::create(0.375f, 1.0f), 0.6f));
}

// ---- game-request logs ----------------------------------------------------------------------

void NotificationNode::sendGameRequestLog(const char* file, Object* recipients)
{
    auto* to = dynamic_cast<String*>(recipients);
    const std::string udid = UserDefault::getInstance()->getStringForKey("udid", "");
    // With udid "abc" and recipients "12,34" the body is "udid=abc&to=12,34"; recipients that are
    // not a String leave the part after "to=" empty.
    const std::string body = "udid=" + udid + "&to=" + (to ? to->str() : std::string());
    HttpRequest* request = HttpRequest::create();
    request->setUrl(quilloryServerURL + "/" + file);
    request->setRequestType(HttpRequest::kHttpPost);
    request->setRequestData(body.data(), body.size());
    HttpClient::getInstance()->send(request);
}

void NotificationNode::cb_sendGameRequestToAppUserFinished(Object* recipients)
{
    sendGameRequestLog("log_sendGameRequestToAppUserFinished.php", recipients);
}

void NotificationNode::cb_sendGameRequestToAppNonUserFinished(Object* recipients)
{
    sendGameRequestLog("log_sendGameRequestToAppNonUserFinished.php", recipients);
}

// ---- developer aids -------------------------------------------------------------------------

void NotificationNode::updateDebugInfo(Object*)
{
    // Removed first, so repeated updates do not stack labels and the text vanishes once no warning
    // applies.
    removeChildByTag(kDebugInfoLabelTag, true);
    std::string lines;
    auto add = [&lines](const char* line) {
        if (!lines.empty()) lines += "\n";
        lines += line;
    };
    engine::Application* app = engine::Application::getInstance();
    if (app && app->getPackageName().find("test") != std::string::npos) add("テストパッケージです。");
    if (debug_show_last_played_stage) {
        // In UTF-8 the fixed text takes 39 bytes and an int at most 11, so the line fits with its
        // terminator. A longer text would be cut.
        char text[64];
        std::snprintf(text, sizeof text, "最後にプレイしたステージ：%d",
                      UserDefault::getInstance()->getIntegerForKey("lastPlayedStageNo", 0));
        add(text);
    }
    const bool anyDebug = debug_fbTestMode || debug_drawnode || debug_sound_off || debug_no_ad ||
                          debug_winsize_controll || debug_show_fps || debug_tmx_info || debug_unlock_mode ||
                          debug_ccdirector_pause || debug_adfurikun_loading_status ||
                          debug_catcatcher_available_vezu || debug_unlock_all_my_vezu ||
                          debug_show_next_stage_button || debug_ios_uptime || debug_show_last_played_stage ||
                          debug_show_test_page || debug_removeEnemyVezu || debug_warpHoleExists ||
                          debug_allStageUnLockMode || debug_pseudo3d_setting;
    // isFriendIconIsMyVezu counts the other way round: here false is the setting that raises the
    // warning.
    if (anyDebug || isMapSceneZoomEnable || isDebugFrameNo || !isFriendIconIsMyVezu)
        add("デバッグ設定が有効になっています。");
    // 900 here and 86400 below are the values that raise no warning, so a change to the regular
    // intervals has to be repeated here.
    if (lifeInterval != 900) add("ライフタイマーのインターバルがテスト用です。");
    if (stageLockInterval != 86400) add("ステージタイマーのインターバルがテスト用です。");
    if (lines.empty()) return;
    LabelTTF* label = LabelTTF::create(lines, "", ys(20));
    if (!label) return;
    const Size win = Director::getInstance()->getWinSize();
    label->setColor(Color3B(255, 0, 0));
    // Anchored at its bottom edge, so further lines grow upwards from just above the window's
    // lower edge. Order 100 keeps it over the popups, which are added at the default order.
    label->setAnchorPoint(Point(0.5f, 0));
    label->setPosition(Point(win.width * 0.5f + ys(30), ys(10)));
    addChild(label, 100, kDebugInfoLabelTag);
}

void NotificationNode::gotSystemUptimeIOS(Object*)
{
    // Only with debug_ios_uptime, which is off.
}

void NotificationNode::onStageStart(Object*)
{
    // The next-stage menu exists only with debug_show_next_stage_button, which is off.
}

// Empty, but init() registers it as an observer, so the two have to be removed together.
void NotificationNode::onStageEnd(Object*) {}
