// The map's touches: the page scrolls in its scroll view; pulled past its top or bottom edge it
// draws a page banner in, and a banner pulled all the way in turns the page on release. The
// stage buttons' menu takes no touches itself: the map hands them on. The developer test
// button is dragged here too.
#include <cmath>

#include "core/Globals.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/draw/DrawNode.h"
#include "engine/nodes/Scene.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/actions/DataUpdateActions.h"
#include "library/actions/IntervalActions.h"
#include "library/render/CCDrawNodeExt.h"
#include "library/render/RenderTextureUtils.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "library/values/CCValue.h"
#include "library/views/CCScrollViewPinch.h"
#include "map/MapPopups.h"
#include "map/MapScene.h"

using namespace engine;
using tavishe::CCPScaleUtil;

namespace {

float xs(float v) { return CCPScaleUtil::xWithScale(v, true); }
float ys(float v) { return CCPScaleUtil::yWithScale(v, true); }

using BoxedPoint = tavishe::CCValue<Point>;

// Null is allowed, so callers can pass a getChildByTag result straight in. The fade starts at 0,
// so a node that is already visible goes dark first and then comes back.
void restoreOpacity(Node* node)
{
    if (node) node->runAction(tavishe::CCFadeToChildrenTogether::create(0, 255));
}

}  // namespace

// Sets up the state that the moved and ended handlers rely on. A touch on the test button starts a
// drag and returns early, so neither the banners nor the stage menu hear of it.
void MapScene::ccTouchesBegan(const TouchSet& touches)
{
    // A banner pull or a button drag switches scrolling off, so each new touch starts with it on
    // again.
    if (scrollView) scrollView->setIsScrollEnable(true);
    isMouseTouched = false;
    if (touches.empty()) return;
    Touch* touch = touches.front();
    const Point p = touch->getLocation();
    isMouseTouched = isMouseTouchable(p);
    Node* testButton = getChildByTag(kMapTagTestButton);
    if (testButton && tavishe::getNodeWorldRect(testButton).containsPoint(p)) {
        // The start position is kept on the button so that the release can tell a tap from a drag.
        // The map's own user object holds the button itself, and while it is set the other
        // handlers treat the touch as a drag.
        testButton->setUserObject(BoxedPoint::createWithValue(testButton->getPosition()));
        setUserObject(testButton);
        if (scrollView) scrollView->setIsScrollEnable(false);
        return;
    }
    // A banner still gliding back out is halted where it is, so the finger can catch it there.
    if (prevPageBanner) prevPageBanner->stopAllActions();
    if (nextPageBanner) nextPageBanner->stopAllActions();
    // Remembers whether the menu took the touch; later moves and the end are forwarded to it only
    // in that case.
    if (stageMenu) isScrollTouchActive = stageMenu->ccTouchBegan(touch);
}

void MapScene::ccTouchesMoved(const TouchSet& touches)
{
    for (Touch* touch : touches) {
        const float dy = touch->getLocation().y - touch->getPreviousLocation().y;
        if (auto* dragged = dynamic_cast<Node*>(getUserObject())) {
            dragged->setPosition(dragged->getPosition() + touch->getDelta());
            return;
        }
        // While a page turn is under way, moves reach neither the banners nor the menu.
        if (isPageTurning) continue;
        // d is the finger's vertical step with its sign flipped and its size capped at y(20). If
        // y(20) is 20, a finger going down by 30 gives d = 20, and pullBanners then lowers the
        // banner by 20.
        float d = std::fmin(std::fabs(dy), ys(20));
        if (dy > 0) d = -d;
        pullBanners(d);
        if (stageMenu && isScrollTouchActive) stageMenu->ccTouchMoved(touch);
        return;
    }
}

void MapScene::pullBanners(float d)
{
    const float H = Director::getInstance()->getWinSize().height;
    // The two pulls mirror each other: u is the distance outside the window across the edge
    // the banner rests on (the top for the next page, the bottom for the previous one).
    const bool top = isAtTopEdge && nextPageBanner;
    // When a short page touches both edges at once, the top and its next page banner win.
    if (!top && !(isAtBottomEdge && prevPageBanner)) return;
    Sprite* banner = top ? nextPageBanner : prevPageBanner;
    const float s = top ? 1 : -1;
    const float edge = top ? H : 0;
    // inner measures the banner's side nearer the window's middle, outer the far side. Zero or
    // more means that side is outside the window, so inner >= 0 is a banner wholly out and outer <
    // 0 one wholly in. shift moves the banner outwards for a positive du.
    const auto inner = [&](const Rect& r) { return s * ((top ? r.getMinY() : r.getMaxY()) - edge); };
    const auto outer = [&](const Rect& r) { return s * ((top ? r.getMaxY() : r.getMinY()) - edge); };
    const auto shift = [&](float du) { banner->setPositionY(banner->getPositionY() + s * du); };
    if (inner(tavishe::getNodeWorldRect(banner)) >= 0) {
        // Still out: the first y(50) of the pull move nothing.
        bannerPullDistance += d;
        // With y(50) = 50 and steps of 20, the sum runs 20, 40, 60: the third step passes the
        // limit, is cut back to 50 and moves the banner by its full 20. Scrolling stops there, so
        // the page stays put while the banner moves.
        if (top ? bannerPullDistance >= ys(50) : bannerPullDistance < -ys(50)) {
            bannerPullDistance = s * ys(50);
            banner->setPositionY(banner->getPositionY() - d);
            if (scrollView) scrollView->setIsScrollEnable(false);
        }
        return;
    }
    banner->setPositionY(banner->getPositionY() - d);
    const Rect r = tavishe::getNodeWorldRect(banner);
    bool& pulled = top ? isNextBannerPulled : isPrevBannerPulled;
    // Decided afresh on every move, so pushing the banner partly back before the release cancels
    // the page turn.
    pulled = false;
    if (outer(r) < 0) {  // all the way in: it stops on the window's edge
        // With H = 1000 and a banner reaching from 780 to 980, outer is -20 and the banner is
        // raised by 20, so its top lies at 1000.
        shift(-outer(r));
        pulled = true;
    }
    // r predates the shift above, but that does no harm: inner is never greater than outer, so the
    // two branches can't both run. The edge flag stays false until scrollViewDidScroll sets it
    // again.
    if (inner(r) >= 0) {  // pushed back out: the pull ends
        shift(-inner(r));
        if (scrollView) scrollView->setIsScrollEnable(true);
        (top ? isAtTopEdge : isAtBottomEdge) = false;
    }
}

void MapScene::ccTouchesEnded(const TouchSet& touches)
{
    if (!touches.empty()) {
        Touch* touch = touches.front();
        // The mouse is handled before the drag check, because the drag branch returns.
        if (isMouseTouched) mouseTouchEnded(touch->getLocation());
        if (auto* dragged = dynamic_cast<Node*>(getUserObject())) {
            UserDefault* settings = UserDefault::getInstance();
            settings->setFloatForKey("positionX_testButton", dragged->getPositionX());
            settings->setFloatForKey("positionY_testButton", dragged->getPositionY());
            settings->flush();
            auto* start = dynamic_cast<BoxedPoint*>(dragged->getUserObject());
            // A button moved by less than x(10) counts as tapped and opens the test screen; a
            // longer move just leaves it in its new place.
            if (start && start->getValue().distance(dragged->getPosition()) < xs(10)) {
                safeRelease(nextScenePush);
                nextScenePush = createTestScreen();
                if (nextScenePush) {
                    // The map holds its own reference to the screen, which the next tap releases
                    // before making a new one.
                    nextScenePush->retain();
                    tranToNextScenePush();
                }
            }
            dragged->setUserObject(nullptr);
            if (scrollView) scrollView->setIsScrollEnable(true);
            // Until this is cleared, later moves would go on dragging the button.
            setUserObject(nullptr);
            return;
        }
        const float H = Director::getInstance()->getWinSize().height;
        if (nextPageBanner) {
            const Rect r = tavishe::getNodeWorldRect(nextPageBanner);
            const float v = H - r.getMinY();
            // v is the height still showing, so the glide keeps one speed: a full banner takes
            // 0.25 s, a half one 0.125 s. Its last step clears isPageTurning, which
            // turnPageOnRelease below may set in the meantime. A banner that already has an action
            // running is left to it.
            if (v > 0 && nextPageBanner->numberOfRunningActions() == 0)
                nextPageBanner->runAction(Sequence::create(
                    MoveTo::create(v / r.size.height * 0.25f,
                                   Point(nextPageBanner->getPositionX(), H + r.size.height / 2)),
                    tavishe::CCUpdateDataBool::create(this, &isPageTurning, false), nullptr));
        }
        if (prevPageBanner) {
            const Rect r = tavishe::getNodeWorldRect(prevPageBanner);
            const float v = r.getMaxY();
            if (v > 0 && prevPageBanner->numberOfRunningActions() == 0)
                prevPageBanner->runAction(Sequence::create(
                    MoveTo::create(v / r.size.height * 0.25f, Point(prevPageBanner->getPositionX(), -r.size.height / 2)),
                    tavishe::CCUpdateDataBool::create(this, &isPageTurning, false), nullptr));
        }
        if (stageMenu && isScrollTouchActive) {
            isScrollTouchActive = false;
            stageMenu->ccTouchEnded(touch);
        }
    }
    bannerPullDistance = 0;
    turnPageOnRelease();
    isMouseTouched = false;
}

void MapScene::turnPageOnRelease()
{
    // The edge flags are dropped with the turn, as the page now shown has to report its own edges
    // by scrolling.
    if (isNextBannerPulled) {
        loadPage(currentPageNo + 1);
        isPageTurning = true;
        isNextBannerPulled = false;
        isAtTopEdge = false;
    } else if (isPrevBannerPulled) {
        // Turning back from the coming soon picture loads nothing and leaves currentPageNo alone:
        // the picture is taken off and the faded parts return. hasNextPage must be true again, or
        // the top edge would no longer offer a pull.
        if (comingSoonSprite && comingSoonSprite->getParent()) {
            comingSoonSprite->removeFromParentAndCleanup(false);
            restoreOpacity(hudMenu);
            restoreOpacity(getChildByTag(kMapTagCatnipBanner));
            restoreOpacity(getChildByTag(kMapTagPawPadBanner));
            hasNextPage = true;
        } else {
            safeRelease(comingSoonSprite);
            loadPage(currentPageNo - 1);
        }
        isPageTurning = true;
        isPrevBannerPulled = false;
        isAtBottomEdge = false;
    }
}

void MapScene::scrollViewDidScroll(ScrollView* view)
{
    // Any scroll forgets the stage button that the selection listener noted.
    pressedStageButton = nullptr;
    Node* container = view->getContainer();
    if (!container) return;
    // The size is brought up to date before the world box is measured from it.
    container->setContentSize(view->getContentSize());
    const Rect r = tavishe::getNodeWorldRect(container);
    const float H = Director::getInstance()->getWinSize().height;
    // An edge counts as reached when the page's side lies on the window's edge or inside it, and
    // only if there is a page to turn to on that side.
    isAtTopEdge = hasNextPage && r.getMaxY() <= H;
    isAtBottomEdge = hasPrevPage && r.getMinY() >= 0;
}

void MapScene::onCCMenuItemSpriteStatusListener_Selected(tavishe::CCMenuItemSpriteStatusListener* item)
{
    pressedStageButton = item;
}

// Paints a rounded plate into a texture, lays the label over it and wraps both as a button. If a
// step the button needs fails, it returns before the old button is removed.
void MapScene::createTestRoomButton()
{
    const int w = int(xs(100)), h = int(ys(100));
    RenderTexture* canvas = RenderTexture::create(w, h);
    if (!canvas) return;
    auto* shape = engine::createAutoreleased<tavishe::CCDrawNodeExt>(&tavishe::CCDrawNodeExt::init);
    canvas->begin();
    if (shape) {
        shape->drawRoundedRect(Rect(0, 0, w, h), xs(30), Color4F(231 / 255.f, 225 / 255.f, 143 / 255.f, 1));
        shape->visit();
    }
    tavishe::renderTexture_endAndCache(canvas, false, false, true);
    Texture* texture = canvas->getSprite() ? canvas->getSprite()->getTexture() : nullptr;
    if (!texture) return;
    texture->setAntiAliasTexParameters();
    Sprite* picture = Sprite::createWithTexture(texture);
    auto* text = new tavishe::CCTextNode();
    text->autorelease();
    if (text->init("テスト\n画面へ\nこのボタン\nは動かせ\nます", picture->getContentSize().width, xs(15), 0,
                   tavishe::kHorizonalAlignmentCenter, Color3B(0, 0, 0))) {
        text->setPosition(Point(picture->getContentSize().width * 0.5f, picture->getContentSize().height * 0.5f));
        picture->addChild(text);
    }
    tavishe::CCMenuItemElasticButton* button = tavishe::createCentredElasticButton(picture, this, sel(&MapScene::menu));
    if (!button) return;
    button->setTag(kMapTagTestButton);
    button->setAnchorPoint(Point(0, 0));
    UserDefault* settings = UserDefault::getInstance();
    button->setPosition(Point(xs(settings->getFloatForKey("positionX_testButton", 10)),
                              xs(settings->getFloatForKey("positionY_testButton", 230))));
    // The touch handlers find the button by its tag, so the earlier one goes before the new one is
    // added.
    removeChildByTag(kMapTagTestButton, true);
    addChild(button);
}
