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

void restoreOpacity(Node* node)
{
    if (node) node->runAction(tavishe::CCFadeToChildrenTogether::create(0, 255));
}

}  // namespace

void MapScene::ccTouchesBegan(const TouchSet& touches)
{
    if (scrollView) scrollView->setIsScrollEnable(true);
    isMouseTouched = false;
    if (touches.empty()) return;
    Touch* touch = touches.front();
    const Point p = touch->getLocation();
    if (Node* mouse = getChildByTag(kMapTagMouse))
        isMouseTouched = tavishe::getNodeWorldRect(mouse).containsPoint(p);
    Node* testButton = getChildByTag(kMapTagTestButton);
    if (testButton && tavishe::getNodeWorldRect(testButton).containsPoint(p)) {
        testButton->setUserObject(BoxedPoint::createWithValue(testButton->getPosition()));
        setUserObject(testButton);
        if (scrollView) scrollView->setIsScrollEnable(false);
        return;
    }
    if (prevPageBanner) prevPageBanner->stopAllActions();
    if (nextPageBanner) nextPageBanner->stopAllActions();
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
        if (isPageTurning) continue;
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
    if (isAtTopEdge && nextPageBanner) {
        if (tavishe::getNodeWorldRect(nextPageBanner).getMinY() >= H) {
            bannerPullDistance += d;
            if (bannerPullDistance >= ys(50)) {
                bannerPullDistance = ys(50);
                nextPageBanner->setPositionY(nextPageBanner->getPositionY() - d);
                if (scrollView) scrollView->setIsScrollEnable(false);
            }
        } else {
            nextPageBanner->setPositionY(nextPageBanner->getPositionY() - d);
            const Rect r = tavishe::getNodeWorldRect(nextPageBanner);
            isNextBannerPulled = false;
            if (H - r.getMaxY() > 0) {
                nextPageBanner->setPositionY(nextPageBanner->getPositionY() + (H - r.getMaxY()));
                isNextBannerPulled = true;
            }
            if (r.getMinY() - H >= 0) {
                nextPageBanner->setPositionY(nextPageBanner->getPositionY() - (r.getMinY() - H));
                if (scrollView) scrollView->setIsScrollEnable(true);
                isAtTopEdge = false;
            }
        }
    } else if (isAtBottomEdge && prevPageBanner) {
        if (tavishe::getNodeWorldRect(prevPageBanner).getMaxY() <= 0) {
            bannerPullDistance += d;
            if (bannerPullDistance < -ys(50)) {
                bannerPullDistance = -ys(50);
                prevPageBanner->setPositionY(prevPageBanner->getPositionY() - d);
                if (scrollView) scrollView->setIsScrollEnable(false);
            }
        } else {
            prevPageBanner->setPositionY(prevPageBanner->getPositionY() - d);
            const Rect r = tavishe::getNodeWorldRect(prevPageBanner);
            isPrevBannerPulled = false;
            if (r.getMinY() > 0) {
                prevPageBanner->setPositionY(prevPageBanner->getPositionY() - r.getMinY());
                isPrevBannerPulled = true;
            }
            if (r.getMaxY() <= 0) {
                prevPageBanner->setPositionY(prevPageBanner->getPositionY() - r.getMaxY());
                if (scrollView) scrollView->setIsScrollEnable(true);
                isAtBottomEdge = false;
            }
        }
    }
}

void MapScene::ccTouchesEnded(const TouchSet& touches)
{
    if (!touches.empty()) {
        Touch* touch = touches.front();
        if (isMouseTouched) showMovieAdMouse();
        if (auto* dragged = dynamic_cast<Node*>(getUserObject())) {
            UserDefault* settings = UserDefault::getInstance();
            settings->setFloatForKey("positionX_testButton", dragged->getPositionX());
            settings->setFloatForKey("positionY_testButton", dragged->getPositionY());
            settings->flush();
            auto* start = dynamic_cast<BoxedPoint*>(dragged->getUserObject());
            if (start && start->getValue().distance(dragged->getPosition()) < xs(10)) {
                safeRelease(nextScenePush);
                nextScenePush = createTestScreen();
                if (nextScenePush) {
                    nextScenePush->retain();
                    tranToNextScenePush();
                }
            }
            dragged->setUserObject(nullptr);
            if (scrollView) scrollView->setIsScrollEnable(true);
            setUserObject(nullptr);
            return;
        }
        const float H = Director::getInstance()->getWinSize().height;
        if (nextPageBanner) {
            const Rect r = tavishe::getNodeWorldRect(nextPageBanner);
            const float v = H - r.getMinY();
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
    if (isNextBannerPulled) {
        loadPage(currentPageNo + 1);
        isPageTurning = true;
        isNextBannerPulled = false;
        isAtTopEdge = false;
    } else if (isPrevBannerPulled) {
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
    pressedStageButton = nullptr;
    Node* container = view->getContainer();
    if (!container) return;
    container->setContentSize(view->getContentSize());
    const Rect r = tavishe::getNodeWorldRect(container);
    const float H = Director::getInstance()->getWinSize().height;
    isAtTopEdge = hasNextPage && r.getMaxY() <= H;
    isAtBottomEdge = hasPrevPage && r.getMinY() >= 0;
}

void MapScene::onCCMenuItemSpriteStatusListener_Selected(tavishe::CCMenuItemSpriteStatusListener* item)
{
    pressedStageButton = item;
}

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
    removeChildByTag(kMapTagTestButton, true);
    addChild(button);
}
