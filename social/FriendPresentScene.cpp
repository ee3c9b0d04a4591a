/*
 * Takes a friend's code or a serial code from the player, sends it to the game server and pays out
 * the presents listed in the reply. The widgets are built once, after the entry transition, and
 * editBoxEnter chooses the endpoint by which box is filled. The reply reaches cbHttpRequest, which
 * merges the presents into userInfo and opens a RewardLayer, or opens a refusal popup, and then
 * moves the shared request queue on or takes the loading indicator down. Closing the RewardLayer
 * is what sends the saved user record. Popups are children of the screen and report back through
 * the onSimplePopup callbacks, which share one retained dimLayer.
 */
#include "social/FriendPresentScene.h"

#include <cmath>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "core/VeskHttpClient.h"
#include "core/helpers/CommonHelpers.h"
#include "core/platform/NativeCodeLauncher.h"
#include "core/platform/NativeCodePartyTrack.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Scale9Sprite.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/data/HttpResponseUtils.h"
#include "library/data/StringUtils.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "social/GameServerRequest.h"
#include "social/PopupParts.h"
#include "social/Presents.h"
#include "social/RewardLayer.h"
#include "social/TokutenListLayer.h"

using engine::Point;
using engine::Rect;
using engine::Size;
using tavishe::CCPScaleUtil;

namespace {

// Sent once for each present that is merged and saved, not once for each reply.
constexpr int kPresentEvent = 1014;
// Looked for inside the reply's result text, so it has to keep the reply's exact wording, grammar
// included.
constexpr const char* kAlreadyUsed = "you already input code in past";

float ux(float v) { return CCPScaleUtil::xWithScale(v, true); }
float uy(float v) { return CCPScaleUtil::yWithScale(v); }

// A picture (an empty node when the file is missing) anchored and placed, added at z-order 0.
engine::Node* place(engine::Node* parent, engine::Node* node, const Point& anchor, const Point& position)
{
    // build calls boundingBox() on the result straight away, so null must not get out. An empty
    // node has a zero-size box at its position, and the items chained below it still get a usable
    // point.
    if (!node) node = engine::Node::create();
    // With the flag on, the position would name the lower left corner instead of the anchor, and
    // the boxes chained from this one would shift.
    node->ignoreAnchorPointForPosition(false);
    node->setAnchorPoint(anchor);
    node->setPosition(position);
    parent->addChild(node, 0);
    return node;
}

engine::Node* placeSprite(engine::Node* parent, const char* file, const Point& anchor, const Point& position)
{
    return place(parent, engine::Sprite::create(file), anchor, position);
}

tavishe::CCMenuItemElasticButton* button(const char* file, engine::Object* target, engine::SelMenu selector)
{
    // The item comes back without a parent and may be null; build positions it first and then
    // collects it into the menu.
    tavishe::CCMenuItemElasticButton* item =
        tavishe::createCentredElasticButton(engine::Sprite::create(file), target, selector);
    if (item) item->ignoreAnchorPointForPosition(false);
    return item;
}

std::string boxText(engine::EditBox* box)
{
    // Trims here as well as in editBoxReturn, so a box holding nothing but kTrimmed characters
    // counts as empty. A box that could not be made also reads as empty.
    return box ? tavishe::string_trim(box->getText(), FriendPresentScene::kTrimmed) : std::string();
}

}  // namespace

// ---- making and entering ---------------------------------------------------------------------

engine::Scene* FriendPresentScene::scene()
{
    engine::Scene* scene = engine::Scene::create();
    // When create fails, the scene is still returned, just without the screen in it.
    if (FriendPresentScene* screen = create()) scene->addChild(screen);
    return scene;
}

FriendPresentScene* FriendPresentScene::create()
{
    // The result is autoreleased, so it survives only once something, such as scene(), adds it as
    // a child.
    return engine::createAutoreleased<FriendPresentScene>(&FriendPresentScene::init);
}

FriendPresentScene::~FriendPresentScene()
{
    // onExit has normally released the layer already; the second call relies on safeRelease having
    // cleared the pointer.
    engine::safeRelease(dimLayer);
}

void FriendPresentScene::onEnter()
{
    engine::Layer::onEnter();
    // Moves the whole layer, so the children's own coordinates stay as they are. It happens before
    // build runs, so the world-coordinate test on the back button there already includes the
    // shift.
    if (isShortDevice()) setPositionY(getPositionY() + CCPScaleUtil::yWithScale(60, false));
}

void FriendPresentScene::onEnterTransitionDidFinish()
{
    engine::Layer::onEnterTransitionDidFinish();
    // The engine calls this again when a scene pushed on top is popped; the flag prevents a second
    // set of widgets.
    if (!m_built) build();
    // Enabled only after the transition, so the back key cannot pop the scene halfway through it.
    setKeypadEnabled(true);
}

void FriendPresentScene::onExit()
{
    engine::Layer::onExit();
    // Drops the screen's own reference. Popup callbacks that arrive after this find dimLayer null
    // and skip the dimming.
    engine::safeRelease(dimLayer);
}

void FriendPresentScene::keyBackClicked()
{
    // Shared by the device's back key and the on-screen back button. It pops, so the screen is
    // expected to have been pushed.
    engine::Director::getInstance()->popScene();
}

void FriendPresentScene::backButton(engine::Object*)
{
    keyBackClicked();
}

void FriendPresentScene::editBoxReturn(engine::EditBox* box)
{
    // Writes the trimmed text back, so the player sees the same code that editBoxEnter will send.
    if (box) box->setText(tavishe::string_trim(box->getText(), kTrimmed));
}

// ---- the picture -----------------------------------------------------------------------------

engine::EditBox* FriendPresentScene::createCodeBox(const char* background)
{
    // The white frame gives the size whatever background is asked for, so the white and yellow
    // boxes match. Without that picture the size falls back to 440 by 70 scaled units.
    engine::Texture* white = engine::TextureCache::getInstance()->addImage("friend_present_waku_white.png");
    const Size size = white ? white->getContentSizeInPixels() : Size(ux(440), uy(70));
    engine::Texture* texture = engine::TextureCache::getInstance()->addImage(background);
    engine::Scale9Sprite* nine =
        texture ? engine::Scale9Sprite::create(background, Rect(Point(), texture->getContentSize()), Rect())
                : nullptr;
    engine::EditBox* box = nine ? engine::EditBox::create(size, nine) : nullptr;
    // Null means the background could not be used. Callers may pass it on: place puts an empty
    // node in its stead, and boxText reads it as empty.
    if (!box) return nullptr;
    box->setFont("Arial", static_cast<int>(ux(40)));
    box->setFontColor(fontColorCommonGray);
    box->setMaxLength(kCodeMaxLength);
    box->setReturnType(engine::kKeyboardReturnTypeDone);
    // Sensitive input keeps the typed code out of the keyboard's word prediction.
    box->setInputFlag(engine::kEditBoxInputFlagSensitive);
    box->setInputMode(engine::kEditBoxInputModeUrl);
    // The end of editing is reported to editBoxReturn, which does the trimming.
    box->setDelegate(this);
    return box;
}

void FriendPresentScene::build()
{
    // The layout runs from top to bottom, and most items are placed from the bounding box of an
    // earlier one. Moving or resizing one shifts what hangs from it, and an anchor has to be set
    // before the box is read.
    m_built = true;
    const Size win = engine::Director::getInstance()->getWinSize();

    engine::Sprite* pageSprite = engine::Sprite::create("friend_present_page.png");
    const float pageHeight = pageSprite ? pageSprite->getContentSize().height : win.height;
    // A page taller than the window loses a quarter of the excess at the top and three quarters at
    // the bottom. With a page of 1136 and a window of 960 the centre is 480 - 44 = 436, so the
    // page runs from -132 to 1004. A missing page picture counts as window height and gives the
    // plain centre.
    const Rect page = place(this, pageSprite, Point(0.5f, 0.5f),
                            Point(win.width / 2, win.height / 2 - (pageHeight - win.height) / 4))
                          ->boundingBox();
    const Rect title = placeSprite(this, "mongon191.png", Point(0.5f, 0),
                                   Point(page.getMinX() + page.size.width * 0.5f,
                                         page.getMinY() + page.size.height * 0.705f))
                           ->boundingBox();
    const Rect both = placeSprite(this, "mongon192.png", Point(0, 1), Point(title.getMinX() - ux(50), title.getMinY()))
                          ->boundingBox();
    auto* digit = new tavishe::ScoreLabel();
    engine::Node* digitNode = digit;
    // The label joins the autorelease pool only after a successful init. On failure nothing else
    // holds it, so it is deleted directly and place substitutes an empty node, which keeps the
    // picture to its right in position.
    if (digit->initWithFormat("stageseigen_count_number.png", "%d", '.', 13)) {
        digit->autorelease();
        digit->setString("1");
    } else {
        delete digit;
        digitNode = nullptr;
    }
    const Rect one = place(this, digitNode, Point(0, 0.5f), Point(both.getMaxX(), both.getMidY()))->boundingBox();
    placeSprite(this, "mongon193.png", Point(0, 0), Point(one.getMaxX(), one.getMinY()));

    friendCodeBox = createCodeBox("friend_present_waku_white.png");
    const Rect friendBox =
        place(this, friendCodeBox, Point(0.5f, 1), Point(title.getMidX(), title.getMinY() - uy(40)))->boundingBox();
    const Rect ownCaption =
        placeSprite(this, "mongon130.png", Point(0.5f, 1), Point(friendBox.getMidX(), friendBox.getMinY() - uy(5)))
            ->boundingBox();
    myCodeBox = createCodeBox("friend_present_waku_yellow.png");
    if (myCodeBox) {
        // The player's own code is for display only: touch is off, and the box stays empty when
        // userInfo holds no code. codecopy later reads the text back from this box.
        auto* code = engine::objectForKeyAs<engine::String>(userInfo, "invitation_code");
        myCodeBox->setText(code ? code->str() : std::string());
        myCodeBox->setTouchEnabled(false);
    }
    const Rect ownBox =
        place(this, myCodeBox, Point(0.5f, 1), Point(ownCaption.getMidX(), ownCaption.getMinY() - uy(5)))->boundingBox();
    const Rect share =
        placeSprite(this, "mongon131.png", Point(0.5f, 1), Point(ownBox.getMidX(), ownBox.getMinY() - uy(10)))
            ->boundingBox();

    tavishe::CCMenuItemElasticButton* bonus = button("tokuten_ichiran_btn.png", this, engine::sel(&FriendPresentScene::tokutenList));
    tavishe::CCMenuItemElasticButton* copy = button("codecopy_btn.png", this, engine::sel(&FriendPresentScene::codecopy));
    tavishe::CCMenuItemElasticButton* send = button("setting_btn.png", this, engine::sel(&FriendPresentScene::editBoxEnter));
    tavishe::CCMenuItemElasticButton* back = button("map_modoru_btn.png", this, engine::sel(&FriendPresentScene::backButton));
    // Stands in for a missing bonus button: a zero-size box at the point where the button's top
    // centre would be, so the serial code section still has something to hang from.
    Rect bonusBox(share.getMidX(), share.getMinY() - uy(5), 0, 0);
    if (bonus) {
        bonus->setAnchorPoint(Point(0.5f, 1));
        bonus->setPosition(Point(share.getMidX(), share.getMinY() - uy(5)));
        bonusBox = bonus->boundingBox();
    }
    if (copy) {
        // Shares the bonus button's row, with its right edge in line with the right edge of the
        // player's own code box.
        copy->setAnchorPoint(Point(1, 1));
        copy->setPosition(Point(ownBox.getMaxX(), share.getMinY() - uy(5)));
    }
    const Rect serialTitle =
        placeSprite(this, "present_input_title.png", Point(0.5f, 1), Point(bonusBox.getMidX(), bonusBox.getMinY() - uy(10)))
            ->boundingBox();
    const Rect serialCaption =
        placeSprite(this, "mongon23.png", Point(0.5f, 1), Point(serialTitle.getMidX(), serialTitle.getMinY() - uy(5)))
            ->boundingBox();
    serialCodeBox = createCodeBox("friend_present_waku_white.png");
    const Rect serialBox =
        place(this, serialCodeBox, Point(0.5f, 1), Point(serialCaption.getMidX(), serialCaption.getMinY() - uy(5)))
            ->boundingBox();

    engine::Array* items = engine::Array::create();
    for (engine::MenuItem* item : {static_cast<engine::MenuItem*>(bonus), static_cast<engine::MenuItem*>(copy),
                                   static_cast<engine::MenuItem*>(send), static_cast<engine::MenuItem*>(back)})
        if (item) items->addObject(item);
    CCMenuExt* menu = CCMenuExt::createWithArray(items);
    // With the menu's corner at the layer's origin, positions worked out from the layer's boxes
    // hold for the buttons inside the menu too.
    place(this, menu, Point(0, 0), Point(0, 0));
    if (send && back) {
        send->setAnchorPoint(Point(0.5f, 0.5f));
        back->setAnchorPoint(Point(0.5f, 0.5f));
        // Done after the menu has joined the layer, because the check that follows measures the
        // back button in world coordinates through its parents.
        tavishe::alignItemsVerticallyWithPadding(Point(serialBox.getMidX(), serialBox.getMinY() - uy(100)), uy(10), send,
                                                 back, nullptr);
        // Too low for the window: side by side, a little higher.
        if (tavishe::getNodeWorldRect(back).getMinY() < uy(10))
            tavishe::alignItemsHorizontallyWithPadding(Point(serialBox.getMidX(), serialBox.getMinY() - uy(80)), ux(10),
                                                       send, back, nullptr);
    }

    engine::safeRelease(dimLayer);
    dimLayer = engine::LayerColor::create(engine::Color4B(0, 0, 0, 255), win.width * 2, win.height * 2);
    // The layer is a child only while a popup is up, so without this reference removing it from
    // its parent would free it.
    dimLayer->retain();
    dimLayer->ignoreAnchorPointForPosition(false);
    dimLayer->setAnchorPoint(Point(0.5f, 0.5f));
    dimLayer->setPosition(Point(win.width, win.height));
}

// ---- buttons ---------------------------------------------------------------------------------

tavishe::SimplePopup* FriendPresentScene::showSmallPopup()
{
    // The popup is already showing when it is returned, and callers add their pictures afterwards.
    // They take child 0 to be the frame, so nothing may be added to the popup ahead of it. The
    // result is null when the popup could not be made.
    tavishe::SimplePopup* popup = tavishe::SimplePopup::create();
    if (!popup) return nullptr;
    const Size win = engine::Director::getInstance()->getWinSize();
    engine::Sprite* frame = addPopupFrame(popup, "small_pop.png");
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setPosition(Point(win.width / 2, win.height / 2));
    popup->setDelegate(this);
    // Order 1 keeps the popup above dimLayer, which goes in at 0. The parent is set before show
    // because onSimplePopupShow compares parents to find duplicates.
    addChild(popup, 1);
    popup->show(nullptr, true);
    (void)frame;
    return popup;
}

void FriendPresentScene::codecopy(engine::Object*)
{
    // Copies the text as the box shows it, or an empty string when the box could not be made.
    plexovesk::NativeCodeLauncher::copyClipBoard(myCodeBox ? myCodeBox->getText() : std::string());
    tavishe::SimplePopup* popup = showSmallPopup();
    if (!popup) return;
    engine::Node* frame = popup->getChildren() && popup->getChildren()->count() ? dynamic_cast<engine::Node*>(popup->getChildren()->objectAtIndex(0)) : nullptr;
    const Size size = popup->getContentSize();
    placeSprite(popup, "mongon226.png", Point(0.5f, 0.5f), Point(size.width / 2, size.height / 2));
    addPopupCloseButton(popup, dynamic_cast<engine::Sprite*>(frame), 0);
}

void FriendPresentScene::tokutenList(engine::Object*)
{
    auto* popup = new TokutenListLayer();
    popup->init();
    const Size win = engine::Director::getInstance()->getWinSize();
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setPosition(Point(win.width / 2, win.height / 2));
    popup->setDelegate(this);
    popup->show(nullptr, true);
    addChild(popup, 1);
    // Gives up the reference from new, leaving the popup to its parent; removing it in
    // onSimplePopupDismissFinished then lets it go.
    popup->release();
}

tavishe::SimplePopup* FriendPresentScene::showFailerLayer(engine::Sprite* message)
{
    tavishe::SimplePopup* popup = showSmallPopup();
    if (!popup) return nullptr;
    engine::Node* frame = dynamic_cast<engine::Node*>(popup->getChildren()->objectAtIndex(0));
    // The heading's centre sits at 70% of the frame's height, so at 280 in a frame 400 high that
    // starts at 0, and the message hangs 20 units under it. Without a frame the popup's own size
    // is used.
    const Rect f = frame ? frame->boundingBox() : Rect(Point(), popup->getContentSize());
    const Rect heading = placeSprite(popup, "mongon46.png", Point(0.5f, 0.5f),
                                     Point(f.getMinX() + f.size.width * 0.5f, f.getMinY() + f.size.height * 0.7f))
                             ->boundingBox();
    // A null message leaves a popup with just the heading and the close button.
    if (message) place(popup, message, Point(0.5f, 1), Point(f.getMidX(), heading.getMinY() - uy(20)));
    addPopupCloseButton(popup, dynamic_cast<engine::Sprite*>(frame), 0);
    return popup;
}

void FriendPresentScene::editBoxEnter(engine::Object*)
{
    // Exactly one of the two boxes must be filled. Both filled and both empty are turned away here
    // with different pictures, before anything is sent.
    const std::string friendCode = boxText(friendCodeBox);
    const std::string serialCode = boxText(serialCodeBox);
    if (!friendCode.empty() && !serialCode.empty()) {
        showFailerLayer(engine::Sprite::create("mongon72.png"));
        return;
    }
    if (friendCode.empty() && serialCode.empty()) {
        showFailerLayer(engine::Sprite::create("mongon73.png"));
        return;
    }
    // One box is filled and the other empty by now, so this single flag can choose the value, its
    // field name and the endpoint.
    const bool isFriendCode = !friendCode.empty();
    engine::Dictionary* fields = engine::Dictionary::create();
    fields->setObject(engine::String::create(engine::UserDefault::getInstance()->getStringForKey("udid", "")), "udid");
    fields->setObject(engine::String::create(isFriendCode ? friendCode : serialCode),
                      isFriendCode ? "friend_invitation_code" : "serial_code");
    // cbHttpRequest tests for these endpoint names without the .php ending, so the two places have
    // to change together.
    engine::HttpRequest* request =
        createGameServerRequest(isFriendCode ? "send_friend_code.php" : "send_serial_code.php",
                                "json=" + tavishe2::CCJson::outputJsonFromDictionary(fields), this,
                                engine::sel(&FriendPresentScene::cbHttpRequest));
    // Only the serial code request carries the common headers, and they must be set before send.
    if (!isFriendCode) request->setHeaders(createCommonHttpRequestHeaders());
    VeskHttpClient::getInstance()->send(request);
    // The indicator stays up while the request is under way; sendQueueOrDismissLoading takes it
    // down when no request is left at the head of the queue.
    engine::NotificationCenter::getInstance()->postNotification(notificationName_showLoadingSprite, nullptr);
}

// ---- replies ---------------------------------------------------------------------------------

RequestQueueHook FriendPresentScene::hook()
{
    RequestQueueHook h;
    h.screen = this;
    return h;
}

void FriendPresentScene::cbHttpRequest(engine::HttpClient*, engine::HttpResponse* response)
{
    std::string tag;
    // A reply that is not accepted ends here, with neither the queue nor the indicator touched by
    // this method.
    if (!acceptGameServerReply(this, response, tag)) return;
    // A reply with another tag skips the payout and just moves the queue on.
    if (tag == "send_friend_code" || tag == "send_serial_code") {
        // The reply is expected to be a JSON array whose first element is the record. When no
        // result is found, the text stays empty and the code is refused like a wrong one.
        auto* rows = dynamic_cast<engine::Array*>(
            tavishe2::CCJson::JSONObjectWithString(tavishe::getResponseDataString(response)));
        auto* record = dynamic_cast<engine::Dictionary*>(rows && rows->count() ? rows->objectAtIndex(0) : nullptr);
        auto* result = engine::objectForKeyAs<engine::String>(record, "result");
        const std::string text = result ? result->str() : std::string();
        if (text == "succeed")
            grantPresents(record);
        else
            refuseCode(text);
    }
    sendQueueOrDismissLoading();
}

void FriendPresentScene::grantPresents(engine::Dictionary* record)
{
    // The popup gets the same array that is merged below. It opens even when the reply has no
    // present list; the merge is then skipped.
    auto* presents = engine::objectForKeyAs<engine::Array>(record, "present");
    auto* popup = new RewardLayer();
    popup->init(presents);
    const Size win = engine::Director::getInstance()->getWinSize();
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setDelegate(this);
    addChild(popup, 1);
    popup->release();
    // Starts the popup out of sight, two of its heights below the bottom edge: one 500 high is
    // centred at -1000, with its top at -750. The size is read after init has run.
    popup->setPosition(Point(win.width / 2, -2 * popup->getContentSize().height));
    popup->show(createPopupShowActionBM(popup), true);

    if (!presents) return;
    for (engine::Object* present : *presents) {
        // Only an object is a present: anything else gets no merge, save or event.
        if (!dynamic_cast<engine::Dictionary*>(present)) continue;
        // Merging, saving and the event are done present by present, so those handled earlier in
        // the list are already saved when a later one is reached.
        mergePresentIntoUserInfo(presentName(present), presentCount(present));
        if (!userInfo) continue;
        // Taken out before the save, so the saved record does not carry this entry.
        userInfo->removeObjectForKey("play_data");
        saveUserInfo(userInfo);
        vesk::NativeCodePartyTrack::sendEvent(kPresentEvent);
    }
}

void FriendPresentScene::refuseCode(const std::string& result)
{
    // Uses the same picture as the case where both boxes are empty. A code used before gets one
    // more line, near the popup's bottom edge.
    tavishe::SimplePopup* popup = showFailerLayer(engine::Sprite::create("mongon73.png"));
    if (!popup || result.find(kAlreadyUsed) == std::string::npos) return;
    const Size size = popup->getContentSize();
    placeSprite(popup, "mongon227.png", Point(0.5f, 0.5f), Point(size.width / 2, size.height * 0.15f));
}

void FriendPresentScene::sendQueueOrDismissLoading()
{
    if (httpReqestQueue && httpReqestQueue->count() > 0 &&
        dynamic_cast<engine::HttpRequest*>(httpReqestQueue->objectAtIndex(0))) {
        // The indicator is still up: the path closes it after the last reply.
        sendHttpRequestQueueHead(hook(), false);
        // Falling through would take the indicator down while the request just sent is still
        // waiting for its reply.
        return;
    }
    engine::NotificationCenter::getInstance()->postNotification(notificationName_dismissLoadingSprite, nullptr);
}

void FriendPresentScene::sendSavedUserRecord()
{
    // The reference to the saved request is dropped here whether or not the request could be
    // queued.
    if (engine::HttpRequest* saved = getSavedHttpRequestForTag("update_user_info")) {
        // An unsent copy already queued is replaced by this one, so the record goes out once.
        if (httpReqestQueue) enqueueHttpRequest(saved);
        saved->release();
    }
    // Runs even when no saved record was found, so requests already waiting go out too. The flag
    // is true here, unlike in sendQueueOrDismissLoading, where the indicator is already up.
    if (httpReqestQueue && httpReqestQueue->count() > 0 &&
        dynamic_cast<engine::HttpRequest*>(httpReqestQueue->objectAtIndex(0)))
        sendHttpRequestQueueHead(hook(), true);
}

// ---- popups ----------------------------------------------------------------------------------

void FriendPresentScene::fadeDim(uint8_t opacity, float duration)
{
    // A fade still running would go on changing the opacity after the new value is set. Callers
    // must have checked that dimLayer exists.
    dimLayer->stopAllActions();
    if (duration <= 0)
        dimLayer->setOpacity(opacity);
    else
        dimLayer->runAction(engine::FadeTo::create(duration, opacity));
}

void FriendPresentScene::onSimplePopupShow(tavishe::SimplePopup* popup, float duration)
{
    // Looks through the screen's nodes for another popup with the same parent and class. The copy
    // notice and the refusal popups are both plain SimplePopup objects, so one of them counts as a
    // duplicate of the other.
    engine::Array* nodes = tavishe::getAllNodesFromRoot(this);
    for (engine::Object* object : *nodes) {
        auto* other = dynamic_cast<tavishe::SimplePopup*>(object);
        if (!other || other == popup || other->getParent() != popup->getParent() ||
            !tavishe::checkObjectType(other, typeid(*popup)))
            continue;
        if (tavishe::SimplePopupActionManager* queue = popup->getSimplePopupActionManager()) {
            // Of two popups of one class, the later show goes away.
            queue->stopAllActionForPopup(popup);
            popup->removeFromParent();
            // Returns before the keypad and dimLayer are touched, since the popup that stays has
            // already set both.
            return;
        }
    }
    // Keeps the back key from popping the whole scene while a popup is open.
    setKeypadEnabled(false);
    if (!dimLayer) return;  // the screen has left: nothing to darken
    // When a popup of another class is already up, the layer is in place and its fade is not
    // started again. Otherwise it fades from clear to 127 of 255, about half dark.
    if (dimLayer->getParent() != this) {
        dimLayer->setOpacity(0);
        fadeDim(127, duration);
        addChild(dimLayer, 0);
    }
}

void FriendPresentScene::onSimplePopupMenuTouched(tavishe::SimplePopup* popup, engine::MenuItem*)
{
    // Whichever menu item is touched, the popup closes the same way as with the back key.
    onSimplePopupKeyBackClicked(popup);
}

void FriendPresentScene::onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup)
{
    // The reward popup was shown with its own action in grantPresents, so it also leaves with one;
    // the others use the default.
    if (dynamic_cast<RewardLayer*>(popup))
        popup->dismiss(createPopupDismissActionMB(popup), true);
    else
        popup->dismiss(nullptr, true);
}

void FriendPresentScene::onSimplePopupDismiss(tavishe::SimplePopup* popup, float duration)
{
    // The closing popup is still a child at this point, so a count of 1 means it is the last one.
    // With a second popup open the screen stays dark.
    if (dimLayer && getAddedPopupCount(this) == 1) fadeDim(0, duration);
    // The record goes out as the reward popup starts to close, after grantPresents has merged and
    // saved the presents.
    if (dynamic_cast<RewardLayer*>(popup)) sendSavedUserRecord();
}

void FriendPresentScene::onSimplePopupDismissFinished(tavishe::SimplePopup* popup)
{
    setKeypadEnabled(true);
    // Removal comes before the count, so 0 now means no popup is left and dimLayer can go. The
    // popup may be freed by this call and is not used afterwards.
    popup->removeFromParent();
    if (dimLayer && getAddedPopupCount(this) == 0 && dimLayer->getParent() == this) dimLayer->removeFromParent();
}
