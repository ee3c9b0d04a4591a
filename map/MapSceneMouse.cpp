// The rewarded-video mouse on the map: it runs in beside its introduction popup, sits looking
// about, then roams the page in runs of one to three seconds, bouncing off the sides, until it
// leaves five seconds later (or once tapped) and is removed ten seconds after that. A tap
// plays the rewarded video; a video watched to its end earns one catnip, sent to the server,
// and the reply brings the cut-in.
#include <algorithm>
#include <cmath>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "core/VeskHttpClient.h"
#include "core/helpers/CommonHelpers.h"
#include "core/sound/SoundManager.h"
#include "core/ui/PopupBuilding.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/Random.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/nodes/Layer.h"
#include "engine/network/HttpRequest.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/actions/DataUpdateActions.h"
#include "library/actions/InstantActions.h"
#include "library/actions/IntervalActions.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "map/MapScene.h"
#include "map/RewardedVideoMouse.h"

using namespace engine;
using tavishe::CCPScaleUtil;

namespace {

// Five action tags and the flag isMouseRunning tie the scheduled methods together. Two tags name
// pausable animations that stay on the mouse and take turns. The cycle tag marks the sit-then-run
// sequence, which schedules updateMouse and ends by having mouseRunStart build the next one. The
// roam limit or a tap sets the flag; updateMouse then drops the cycle and starts the removal
// action. The mouse begins as a child of the scene and moves to pageMap when roaming starts, so
// which parent a method searches decides the phase it acts in.
constexpr int kLookAroundTag = 88;
constexpr int kRunAnimationTag = 99;
constexpr int kRunCycleTag = 951;
constexpr int kRoamLimitTag = 3164;
constexpr int kRemovalTag = 7777;
constexpr const char* kMapMusic = "top_sannpobiyori";
constexpr const char* kSeatedFrame = "nezumi_suwaru1.png";

float xs(float v) { return CCPScaleUtil::xWithScale(v, true); }
float ys(float v) { return CCPScaleUtil::yWithScale(v, true); }

// A random whole number of seconds from 1 to 3.
float randomSeconds() { return float(std::floor(1 + 3 * random::unitLrand48())); }

// The animation of these whole-image frames, 0.125 s each, forever, in a pausable wrapper.
Action* pausableAnimation(const std::vector<const char*>& files, bool paused, int tag)
{
    // Files that give no frame are skipped, so the animation gets shorter rather than failing;
    // with none left the result is null, which callers test before runAction.
    Array* frames = Array::create();
    for (const char* file : files)
        if (SpriteFrame* frame = spriteFrameForFile(file)) frames->addObject(frame);
    if (frames->empty()) return nullptr;
    Animation* animation = Animation::createWithSpriteFrames(frames, 0.125f);
    Action* action = tavishe::CCPausable::create(RepeatForever::create(Animate::create(animation)), paused);
    // The tag sits on the wrapper, not on the inner RepeatForever, because pausable() looks up by
    // tag and casts to the wrapper type.
    action->setTag(tag);
    return action;
}

// Null for a null node, a missing action or one of another type, so callers can pass a child
// lookup straight in.
tavishe::CCPausable* pausable(Node* node, int tag)
{
    return node ? dynamic_cast<tavishe::CCPausable*>(node->getActionByTag(tag)) : nullptr;
}

// Unpauses the wrapper and advances it once by the last frame's time, at most 0.04 s.
void resumeAndAdvance(tavishe::CCPausable* action)
{
    if (!action) return;
    action->setPaused(false);
    // The cap keeps a slow frame from skipping ahead: a 0.2 s hitch advances the animation by 0.04
    // s here.
    if (!action->isDone()) action->step(std::min(Director::getInstance()->getDeltaTime(), 0.04f));
}

void restoreMapMusic()
{
    SoundManager* sound = SoundManager::getInstance();
    // Both the end of the video and the mouse's removal come through here; the name check keeps
    // the second call from starting the same track again.
    if (sound->getCurrentBGM() != kMapMusic) sound->playBGM(kMapMusic, true);
}

// Every popup under the node, at any depth.
void collectPopups(Node* node, std::vector<tavishe::SimplePopup*>& out)
{
    Array* children = node ? node->getChildren() : nullptr;
    if (!children) return;
    for (Object* o : *children) {
        auto* child = static_cast<Node*>(o);
        // A popup is listed before those nested in it, and the search goes on below it. Nothing is
        // dismissed during the walk, so the child arrays being iterated stay unchanged.
        if (auto* popup = dynamic_cast<tavishe::SimplePopup*>(child)) out.push_back(popup);
        collectPopups(child, out);
    }
}

}  // namespace

Node* MapScene::findMovieAdMouse()
{
    // The mouse hangs under the scene during its entrance and under the page afterwards, with the
    // same tag in both places.
    if (Node* mouse = getChildByTag(kMapTagMouse)) return mouse;
    return pageMap ? pageMap->getChildByTag(kMapTagMouse) : nullptr;
}

// ---- the entrance --------------------------------------------------------------------------

void MapScene::showMovieAdMouse()
{
    // One mouse at a time: a second call while one is entering or roaming leaves it, its timers
    // and its music alone.
    if (findMovieAdMouse()) return;
    SoundManager::getInstance()->playBGM("nezumiAD", true);
    const Size win = Director::getInstance()->getWinSize();

    auto* popup = createAutoreleased<MoviewAdMouseLayer>(&MoviewAdMouseLayer::init);
    if (!popup) return;
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setPosition(Point(win.width * 0.5f, win.height * 0.35f));
    popup->setDelegate(this);
    addChild(popup, 1);
    popup->show(DelayTime::create(0.5f), true);
    UserDefault* settings = UserDefault::getInstance();
    if (settings->getIntegerForKey("isMouseDescriptionShowed", 0) == 0) {
        settings->setIntegerForKey("isMouseDescriptionShowed", 1);
        settings->flush();
        // The zero-length fade hides the popup at once. It stays hidden for 3 s, past the mouse's
        // 2 s arrival, and is fully visible at about 3.5 s.
        popup->runAction(Sequence::create(tavishe::CCFadeToChildrenTogether::create(0, 0), DelayTime::create(3),
                                          EaseIn::create(tavishe::CCFadeToChildrenTogether::create(0.5f, 255), 10),
                                          nullptr));
    } else {
        // Later visits: it only dims the map and closes by itself unseen.
        popup->runAction(tavishe::CCFadeToChildrenTogether::create(0, 0));
        popup->dismiss(DelayTime::create(3), true);
    }

    Sprite* bg = popup->popupBG();
    // Measured in the popup's own space; the text, the finger and the mouse's arrival point are
    // all laid out from this rectangle, or from the content size if there is no background.
    const Rect b = bg ? bg->boundingBox() : Rect(Point(), popup->getContentSize());
    if (Sprite* text = Sprite::create("mongon235.png")) {
        text->setPosition(Point(b.getMidX(), b.getMidY()));
        popup->addChild(text);
    }
    if (Sprite* finger = Sprite::create("yubimark.png")) {
        const Point at(b.getMaxX() - xs(20), b.getMinY() + ys(50));
        finger->setAnchorPoint(Point(0.5f, 0.5f));
        finger->setRotation(-90);
        finger->setPosition(at);
        // Place puts the finger back at its start after each half-second stroke. With MoveBy alone
        // it would sink another ys(20) on every repeat.
        finger->runAction(RepeatForever::create(
            Sequence::create(EaseOut::create(MoveBy::create(0.5f, Point(0, -ys(20))), 2), Place::create(at), nullptr)));
        popup->addChild(finger);
    }

    MovieAdMouse* mouse = MovieAdMouse::create(kSeatedFrame);
    if (!mouse) return;
    // One above the dimming layer, or at 1 when there is none.
    addChild(mouse, (dimLayer ? dimLayer->getZOrder() : 0) + 1, kMapTagMouse);
    popup->setNezumi(mouse);
    const Size m = mouse->getContentSize();
    // The mouse is a child of the scene, not of the popup, so the point goes through world space.
    // Its right edge ends xs(40) inside the background's right edge and its top ys(25) below the
    // bottom: with unit scale, a right edge at 500 and a mouse 100 wide, the centre is at x = 500
    // - 40 - 50 = 410.
    const Point arrival = convertToNodeSpace(popup->convertToWorldSpace(
        Point(b.getMaxX() - xs(40) - m.width * 0.5f, b.getMinY() - ys(25) - m.height * 0.5f)));
    mouse->setAnchorPoint(Point(0.5f, 0.5f));
    mouse->setPosition(arrival + Point(xs(200), 0));
    mouse->setRotation(30);
    // It glides in from xs(200) to the right, tilted by 30 degrees, then straightens and swaps
    // animations. The tagged actions are added just below, well before this sequence reaches them
    // at 2 s.
    mouse->runAction(Sequence::create(MoveTo::create(2, arrival), tavishe::CCResume::create(kLookAroundTag),
                                      RotateTo::create(0, 0), tavishe::CCPause::create(kRunAnimationTag), nullptr));
    // Eight frames of 0.125 s make a one-second loop, and the last five hold the second picture
    // for 0.625 s.
    const std::vector<const char*> lookAround = {"nezumi_suwaru1.png", "nezumi_suwaru2.png", "nezumi_suwaru3.png",
                                                 "nezumi_suwaru2.png", "nezumi_suwaru2.png", "nezumi_suwaru2.png",
                                                 "nezumi_suwaru2.png", "nezumi_suwaru2.png"};
    if (Action* a = pausableAnimation(lookAround, true, kLookAroundTag)) mouse->runAction(a);
    if (Action* a = pausableAnimation({"nezumi_hashiru1.png", "nezumi_hashiru2.png"}, false, kRunAnimationTag))
        mouse->runAction(a);

    // Timers left from an earlier mouse would otherwise act on this one.
    unschedule(sel(&MapScene::pauseMouseKyorokyoro));
    unschedule(sel(&MapScene::resumeMouseKyorokyoro));
    unschedule(sel(&MapScene::updateMouse));
    // The mouse arrives at 2 s, so it looks about for some 3 s before the first pause.
    scheduleOnce(sel(&MapScene::pauseMouseKyorokyoro), 5);
    // Ready by the time a reward's cut-in needs it.
    TextureCache::getInstance()->addImageAsync("cut_in_matatabikakutoku.png", nullptr, nullptr);
    isMovieAdMouseDue = true;
    // Here the flag means leaving for good, not merely moving: it stays false through the ordinary
    // runs.
    isMouseRunning = false;
}

// The look-around while it sits after its entrance; it ends by itself once the mouse is on the page.
void MapScene::pauseMouseKyorokyoro(float)
{
    // Searching the scene's own children is what ends this chain: after mouseRunStart has moved
    // the mouse to the page, the lookup gives null and nothing more is scheduled.
    tavishe::CCPausable* look = pausable(getChildByTag(kMapTagMouse), kLookAroundTag);
    if (!look) return;
    look->setPaused(true);
    scheduleOnce(sel(&MapScene::resumeMouseKyorokyoro), randomSeconds());
}

void MapScene::resumeMouseKyorokyoro(float)
{
    tavishe::CCPausable* look = pausable(getChildByTag(kMapTagMouse), kLookAroundTag);
    if (!look) return;
    resumeAndAdvance(look);
    scheduleOnce(sel(&MapScene::pauseMouseKyorokyoro), randomSeconds());
}

void MapScene::movieAdMouseLayerDismissed()
{
    isMovieAdMouseDue = false;
    isMouseRunning = false;
    // A zero delay makes the first run start without a sit; later ones come through
    // mouseRunStartDelay with 1.5 s.
    mouseRunStart(Float::create(0));
}

// ---- roaming -------------------------------------------------------------------------------

void MapScene::mouseRunStart(Object* delay)
{
    // Found here on the first call, and on the page on later ones. Without a page there is nowhere
    // to roam and the method does nothing.
    Node* mouse = getChildByTag(kMapTagMouse);
    if (mouse && pageMap) {
        // Onto the page, staying where it is on screen.
        Ref<Node> keep(mouse);
        // Read before the removal, while the position still refers to the scene. The Ref keeps the
        // mouse alive between its two parents, and removing without cleanup keeps its tagged
        // animations.
        const Point world = convertToWorldSpace(mouse->getPosition());
        mouse->removeFromParentAndCleanup(false);
        pageMap->addChild(mouse, 0, kMapTagMouse);
        mouse->setPosition(pageMap->convertToNodeSpace(world));
    } else {
        mouse = pageMap ? pageMap->getChildByTag(kMapTagMouse) : nullptr;
    }
    if (!mouse) return;
    if (tavishe::CCPausable* run = pausable(mouse, kRunAnimationTag)) run->setPaused(true);
    resumeAndAdvance(pausable(mouse, kLookAroundTag));
    auto* sprite = dynamic_cast<Sprite*>(mouse);
    // The paused run animation would leave its last running picture on show until the look-around
    // changes frame.
    if (SpriteFrame* seated = spriteFrameForFile(kSeatedFrame); sprite && seated) sprite->setDisplayFrame(seated);
    unschedule(sel(&MapScene::pauseMouseKyorokyoro));
    unschedule(sel(&MapScene::resumeMouseKyorokyoro));
    // This is what ends a run: the cycle starts updateMouse but does not stop it, so the mouse
    // would keep moving through its sit.
    unschedule(sel(&MapScene::updateMouse));

    auto* seconds = dynamic_cast<Float*>(delay);
    // Sit for the delay, run for 1 to 3 s with updateMouse called every frame, then start over.
    // After a 2 s first run, for example, it sits from 2 to 3.5 s and then runs again.
    Action* cycle = Sequence::create(
        DelayTime::create(seconds ? seconds->getValue() : 0),
        tavishe::CCScheduleSelector::create(sel(&MapScene::updateMouse), this, 0, kRepeatForever, 0, false),
        DelayTime::create(randomSeconds()), CallFunc::create(this, sel(&MapScene::mouseRunStartDelay)), nullptr);
    cycle->setTag(kRunCycleTag);
    mouse->runAction(cycle);

    // A whole number from 0 to 35, which updateMouse multiplies by ten to get degrees: a random
    // value of 0.5 gives 18, a heading of 180 degrees.
    mouseRunAngle = float(std::floor(36 * random::unitLrand48()));
    // Taken after the change of parent, so the first step's heading compares two points in page
    // space.
    mouseLastPosition = mouse->getPosition();
    // Bounces flip these signs and leave the angle alone, so a new angle must start with both at
    // 1.
    mouseDirX = mouseDirY = 1;
    mouse->setRotation(0);
    if (sprite) sprite->setFlipY(false);
    // The five seconds count from the first sit. Later cycles find the limit still running and
    // leave it, since restarting it each time would keep putting off the departure.
    if (!mouse->getActionByTag(kRoamLimitTag)) {
        Action* limit = Sequence::create(DelayTime::create(5),
                                         tavishe::CCUpdateDataBool::create(this, &isMouseRunning, true), nullptr);
        limit->setTag(kRoamLimitTag);
        mouse->runAction(limit);
    }
}

void MapScene::mouseRunStartDelay() { mouseRunStart(Float::create(1.5f)); }

void MapScene::updateMouse(float dt)
{
    Node* mouse = pageMap ? pageMap->getChildByTag(kMapTagMouse) : nullptr;
    if (!mouse) {
        // Once the mouse has been removed, the next frame's call ends its own schedule here.
        unschedule(sel(&MapScene::updateMouse));
        return;
    }
    if (tavishe::CCPausable* look = pausable(mouse, kLookAroundTag)) look->setPaused(true);
    resumeAndAdvance(pausable(mouse, kRunAnimationTag));

    // With mouseRunAngle at 18 the cosine is -1, so the mouse moves left at xs(300) a second until
    // a bounce flips mouseDirX.
    const float theta = mouseRunAngle * 10 * float(M_PI) / 180;
    const float v = xs(300);
    mouse->setPosition(mouse->getPosition() +
                       Point(std::cos(theta) * v * dt * mouseDirX, std::sin(theta) * v * dt * mouseDirY));
    const Point now = mouse->getPosition();
    auto* sprite = dynamic_cast<Sprite*>(mouse);
    // Without movement there is no direction to measure, so the last rotation and flips stay.
    if (sprite && !(now == mouseLastPosition)) {
        const Point back = mouseLastPosition - now;
        const float a = std::atan2(back.y, back.x) * 57.29578f;
        const bool right = now.x > mouseLastPosition.x;
        sprite->setFlipX(!right);
        // The vector points back along the path, and its angle is negated because node rotation is
        // clockwise. Going straight left, a is 0 and the rotation -150; flipping both axes equals
        // a half turn, so the result is the same 30 degree tilt as in the entrance. Going right
        // gives the mirror image.
        sprite->setFlipY(true);
        sprite->setRotation(right ? -a - 30 : -a - 150);
    }

    if (isMouseRunning) {
        // Leaving: straight on, off the screen, no more bounces or sits.
        if (!mouse->getActionByTag(kRemovalTag)) {
            // Added on the first leaving frame; the tag test keeps later frames from stacking
            // further removals.
            Action* removal = Sequence::create(DelayTime::create(10),
                                               CallFunc::create(this, sel(&MapScene::movieAdMouseFinished)), nullptr);
            removal->setTag(kRemovalTag);
            mouse->runAction(removal);
        }
        // Otherwise the cycle's end would call mouseRunStart and seat the mouse again. updateMouse
        // stays scheduled and carries it on along its last heading.
        mouse->stopActionByTag(kRunCycleTag);
    } else {
        // Held on the page: x against the window in world space, y against the page's height.
        const Point world = mouse->getParent()->convertToWorldSpace(now);
        // The mouse's position is the top right corner of this box, so the left and bottom tests
        // react xs(40) and ys(40) before the position itself reaches the edge.
        const Rect probe(world.x - xs(40), world.y - ys(40), xs(40), ys(40));
        const float width = Director::getInstance()->getWinSize().width;
        if (probe.getMinX() < 0) {
            // Moving it back by the overlap comes with the flip: a mouse still over the edge on
            // the next frame would flip again and stick there. With unit scale, a world x of 30
            // puts the box at -10 and the mouse moves 10 to the right.
            mouse->setPositionX(mouse->getPositionX() - probe.getMinX());
            mouseDirX = -mouseDirX;
        } else if (probe.getMaxX() > width) {
            mouse->setPositionX(mouse->getPositionX() - (probe.getMaxX() - width));
            mouseDirX = -mouseDirX;
        }
        // The vertical test is separate from the horizontal one, so in a corner both directions
        // flip in the same frame.
        const Rect onPage = tavishe::convertToNodeRect(pageMap, probe);
        const float height = tavishe::mapHeight(pageMap);
        if (onPage.getMinY() < 0) {
            mouse->setPositionY(mouse->getPositionY() - onPage.getMinY());
            mouseDirY = -mouseDirY;
        } else if (onPage.getMaxY() > height) {
            mouse->setPositionY(mouse->getPositionY() - (onPage.getMaxY() - height));
            mouseDirY = -mouseDirY;
        }
    }
    // Read again after the corrections, so the next heading is measured from where the mouse
    // really stands.
    mouseLastPosition = mouse->getPosition();
}

void MapScene::movieAdMouseFinished()
{
    isMouseRunning = false;
    // Cleanup also stops the mouse's remaining actions; updateMouse notices the missing mouse by
    // itself.
    if (Node* mouse = findMovieAdMouse()) mouse->removeFromParentAndCleanup(true);
    restoreMapMusic();
}

// ---- the tap and the video -----------------------------------------------------------------

bool MapScene::isMouseTouchable(const Point& p)
{
    Node* mouse = pageMap ? pageMap->getChildByTag(kMapTagMouse) : nullptr;
    // The user object marks a mouse whose video has started. During the entrance the mouse is not
    // yet on the page, so it does not count as touchable.
    return mouse && !mouse->getUserObject() && tavishe::getNodeWorldRect(mouse).containsPoint(p);
}

void MapScene::mouseTouchEnded(const Point& p)
{
    Node* mouse = pageMap ? pageMap->getChildByTag(kMapTagMouse) : nullptr;
    if (!mouse || !tavishe::getNodeWorldRect(mouse).containsPoint(p)) return;
    VeskAdfurikunMovieReward::getInstance()->play(this, adfurikun_selector(&MapScene::adfurikun_response));
    // The tap takes over the limit's job by setting the flag itself. If the mouse is sitting, its
    // cycle runs on until it schedules updateMouse, which then begins the departure.
    mouse->stopActionByTag(kRoamLimitTag);
    isMouseRunning = true;
}

void MapScene::adfurikun_response(VeskAdfurikunMovieReward_Status status)
{
    // May be null, since the mouse can be removed while the video plays; the reward below does not
    // depend on it.
    Node* mouse = findMovieAdMouse();
    switch (status) {
    case VeskAdfurikunMovieReward_Status_StartPlaying:
        // It cannot be tapped again.
        if (mouse) mouse->setUserObject(Bool::create(true));
        return;
    case VeskAdfurikunMovieReward_Status_FinishedPlaying:
        if (!userInfo) {
            // Kept for the core to grant once a user info exists.
            VeskHttpClient::appendSavedReward("matatabi", 1);
        } else {
            // Compared before adding, so a count at the cap stays there and one above it comes
            // down to it.
            const int n = intReading(lookupValue(userInfo, "matatabi_num"));
            userInfo->setObject(Float::create(float(n < int(kCurrencyCap) ? n + 1 : int(kCurrencyCap))),
                                "matatabi_num");
            // The reward's update is the first one queued behind these.
            movieAdRewardAhead = Array::create();
            // The copy must be made before saveAndQueueUserInfo adds the reward's update; taken
            // later it would contain that update, and its reply would not be recognized.
            if (httpReqestQueue) movieAdRewardAhead->addObjectsFromArray(httpReqestQueue);
            saveAndQueueUserInfo();
            sendHttpRequestQueueHead(mapQueueHook());
        }
        restoreMapMusic();
        return;
    case VeskAdfurikunMovieReward_Status_FailedPlaying:
        isMovieAdMouseDue = false;
        restoreMapMusic();
        return;
    }
}

bool MapScene::isMovieAdRewardReply(QueueReply& reply) const
{
    // If an update A was waiting when the reward's update R was queued, A's reply is in the list
    // and is passed over, while R's is not and matches. A null list means no reward is pending.
    return movieAdRewardAhead && reply.tag() == kUpdateUserInfoTag && !movieAdRewardAhead->containsObject(reply.request);
}

void MapScene::cbMovieAdRewardRequest(QueueReply&)
{
    // Cleared first, so later update replies do not bring a second cut-in.
    movieAdRewardAhead = nullptr;
    auto* cutin = createAutoreleased<MatatabiGotCutin>(&MatatabiGotCutin::init);
    if (!cutin) return;
    cutin->ignoreAnchorPointForPosition(false);
    cutin->setAnchorPoint(Point(0.5f, 0.5f));
    cutin->setDelegate(this);
    addChild(cutin, 1);
    std::vector<tavishe::SimplePopup*> others;
    collectPopups(this, others);
    // The cut-in is already a child of the scene and so is in the list too; the test keeps it from
    // being dismissed with the rest.
    for (tavishe::SimplePopup* popup : others)
        if (popup != cutin) popup->dismiss(nullptr, true);
    const Size win = Director::getInstance()->getWinSize();
    // It starts out of sight above the window: with a height of 1000 and a cut-in 200 high, its
    // centre is at 1400 and its lower edge at 1300.
    cutin->setPosition(Point(win.width * 0.5f, win.height + 2 * cutin->getContentSize().height));
    // The catnip counter changes once the cut-in has landed.
    cutin->show(Sequence::create(DelayTime::create(1), createPopupShowActionTM(cutin),
                                 tavishe::CCPostNotification::create(notificationName_matatabiNumUpdated, nullptr),
                                 nullptr),
                true);
}
