// The map's heads-up display: shop and menu buttons at the lower left (the menu with its news
// badge), catnip and paw-pad banners at the upper left, the life bar with its count and
// countdown at the upper right; and the handler of its buttons and of the offer-wall button.
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/helpers/CommonHelpers.h"
#include "core/platform/NativeCodeAD.h"
#include "core/social/CCBadgeNumberSprite.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/popup/SimplePopup.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "map/MapPopups.h"
#include "map/MapScene.h"

using namespace engine;
using tavishe::CCPScaleUtil;

namespace {

float xs(float v) { return CCPScaleUtil::xWithScale(v, true); }
float ys(float v) { return CCPScaleUtil::yWithScale(v, true); }

constexpr const char* kDigitFormat = "%d";

// Can return null when the strip gives no label, so callers check before using it.
tavishe::ScoreLabel* counterLabel(const char* strip)
{
    tavishe::ScoreLabel* label = tavishe::ScoreLabel::createWithFormat(strip, kDigitFormat, '.', 13);
    if (label) label->setAnchorPoint(Point(0.5f, 0.5f));
    return label;
}

// Reads the global user record on every call and keeps no copy, so a label shows whatever the
// record holds at that moment.
int userNumber(const char* key) { return intReading(lookupValue(userInfo, key)); }

// An elastic button of the HUD around the picture, the map as its target.
tavishe::CCMenuItemElasticButton* hudButton(MapScene* map, const char* file, int tag)
{
    Sprite* picture = Sprite::create(file);
    // A missing picture becomes an empty sprite, so the button still exists and can be found by
    // its tag.
    if (!picture) picture = Sprite::create();
    tavishe::CCMenuItemElasticButton* button =
        tavishe::createCentredElasticButton(picture, map, sel(&MapScene::menu));
    if (button) button->setTag(tag);
    return button;
}

// The order matters: menu pairs these names by index with its list of handlers, and its loop
// counts to five. A name added or moved here needs the same change there.
const char* const kOfferWallEvents[] = {"tapjoyOnRequestSuccess", "tapjoyOnRequestFailure", "tapjoyOnContentReady",
                                        "tapjoyOnContentShow", "tapjoyOnContentDismiss"};

}  // namespace

void MapScene::createHud()
{
    const Size win = Director::getInstance()->getWinSize();
    Array* items = Array::create();

    tavishe::CCMenuItemElasticButton* shop = hudButton(this, "shop_btn.png", 1);
    tavishe::CCMenuItemElasticButton* menuButton = hudButton(this, "menu_btn.png", 0);
    // The order here is the order in the column, and a button that couldn't be made is left out.
    for (tavishe::CCMenuItemElasticButton* b : {shop, menuButton}) {
        if (!b) continue;
        b->setAnchorPoint(Point(0, 0));
        items->addObject(b);
    }
    if (menuButton) {
        Node* menuSprite = menuButton->getNormalImage();
        Texture* badgeImage = TextureCache::getInstance()->addImage("syoji2.png");
        // The second rectangle marks the middle quarter of the picture at full height. In a
        // picture 80 wide it starts at 30 and is 20 wide, leaving 30 at each end. The texture is
        // loaded first because these sizes come from it; without it there is no badge.
        auto* badge = badgeImage ? engine::createAutoreleased<CCBadgeNumberSprite>(
                                       &CCBadgeNumberSprite::initWithFile, "syoji2.png",
                                       Rect(0, 0, badgeImage->getContentSize().width, badgeImage->getContentSize().height),
                                       Rect(badgeImage->getContentSize().width * 0.375f, 0,
                                            badgeImage->getContentSize().width * 0.25f,
                                            badgeImage->getContentSize().height))
                                 : nullptr;
        if (badge && menuSprite) {
            badge->setAnchorPoint(Point(0.5f, 0.5f));
            badge->setPosition(Point(menuSprite->getContentSize().width - xs(5), ys(10)));
            // The badge is shrunk to nothing and hidden in no time, then shown and sprung up to
            // full size in 0.75 seconds. Without the first step it would appear at full size and
            // have nothing to grow from.
            badge->setActionForAppearance(Sequence::create(
                Spawn::create(ScaleTo::create(0, 0), Hide::create()), Show::create(),
                EaseElasticOut::create(ScaleTo::create(0.75f, 1.0f), 0.6f), nullptr));
            if (tavishe::ScoreLabel* number = counterLabel("map_info_number1.png")) {
                number->setAnchorPoint(Point(0.5f, 0.503125f));
                // Half the scale on the small screen: 0.475 against 0.95.
                number->setScale(isIphoneSD ? 0.475f : 0.95f);
                number->setString(std::to_string(sceneBadgeNumber));
                badge->setScoreLabel(number);
            }
            // The badge gets the variable's address, not its value, so the variable must stay
            // valid for as long as the badge watches it.
            badge->startMonitoringNumberVariable(&sceneBadgeNumber);
            // As a child of the button's picture the badge moves and scales with it when the
            // button is pressed.
            menuSprite->addChild(badge);
        }
    }
    // Runs before the life bar joins the same array; otherwise the bar would be lined up in this
    // column too.
    tavishe::alignItemsVerticallyWithPadding(Point(xs(10), ys(110)), ys(10), items);

    if (tavishe::CCMenuItemElasticButton* lifeBar = hudButton(this, "main_life_bar.png", 2)) {
        lifeBar->setAnchorPoint(Point(1, 1));
        lifeBar->setPosition(Point(win.width - xs(10), win.height - ys(95)));
        items->addObject(lifeBar);
        // Both labels hang on the bar's picture, so their positions are measured from its lower
        // left corner, not from the window's.
        Node* bar = lifeBar->getNormalImage();
        const Size size = bar->getContentSize();
        lifeNumLabel = counterLabel("map_tairyoku_number.png");
        if (lifeNumLabel) {
            lifeNumLabel->setPosition(Point(size.width * 0.5f, size.height * 0.5f + ys(10)));
            lifeNumLabel->setString(std::to_string(userNumber("life_num")));
            bar->addChild(lifeNumLabel);
        }
        lifeTimerLabel = counterLabel("map_kosuu_number.png");
        if (lifeTimerLabel) {
            lifeTimerLabel->setPosition(Point(size.width * 0.5f, ys(22.5f)));
            lifeTimerLabel->setString("0:00");
            bar->addChild(lifeTimerLabel);
        }
    }

    // One menu holds the two buttons and the life bar. decideLimiters looks in it for the shop
    // button by tag, so the tags must stay distinct.
    hudMenu = CCMenuExt::createWithArray(items);
    if (hudMenu) {
        // With the anchor and the position both at the lower left, the positions given to the
        // buttons are window coordinates.
        hudMenu->ignoreAnchorPointForPosition(false);
        hudMenu->setAnchorPoint(Point(0, 0));
        hudMenu->setPosition(Point(0, 0));
        addChild(hudMenu);
    }

    Array* banners = Array::create();
    Sprite* catnip = addCounterBanner("matatabi_banner.png", kMapTagCatnipBanner, win.height - ys(10),
                                      &matatabiNumLabel, "matatabi_num");
    if (catnip) banners->addObject(catnip);
    // Takes its place from the lower edge of the catnip banner, or from the top of the window when
    // that banner is missing.
    Sprite* pawPads = addCounterBanner("nikukyuu.png", kMapTagPawPadBanner,
                                       (catnip ? catnip->boundingBox().getMinY() : win.height) - ys(10),
                                       &meet9NumLabel, "niku9_num");
    if (pawPads) banners->addObject(pawPads);
    tavishe::alignItemsVerticallyWithPadding(Point(xs(10), win.height - ys(160)), ys(15), banners);
}

Sprite* MapScene::addCounterBanner(const char* file, int tag, float top, tavishe::ScoreLabel** label, const char* key)
{
    Sprite* banner = Sprite::create(file);
    // Without a picture nothing is added and the caller's label pointer is left as it was.
    if (!banner) return nullptr;
    banner->setAnchorPoint(Point(0, 1));
    banner->setPosition(Point(xs(10), top));
    addChild(banner, 0, tag);
    *label = counterLabel("map_kosuu_number.png");
    // Anchored at its right edge, so longer numbers grow to the left: on a banner 200 wide the
    // last digit ends at 171, whatever the count.
    if (*label) {
        (*label)->setAnchorPoint(Point(1, 0.5f));
        (*label)->setPosition(Point(banner->getContentSize().width * 0.855f, banner->getContentSize().height * 0.5f));
        (*label)->setString(std::to_string(userNumber(key)));
        banner->addChild(*label);
    }
    return banner;
}

// Called by the HUD buttons and also by decideLimiters, which passes the shop button to open the
// shop when catnip is short.
void MapScene::menu(Object* sender)
{
    // The same conditions under which stage ignores a tap, so neither a popup nor the offer wall
    // opens in the middle of them.
    if (comingSoonSprite && comingSoonSprite->getParent()) return;
    if (isIconMoving || isMovieAdMouseDue) return;
    // Also turns away a null sender, which decideLimiters passes when it finds no shop button.
    auto* item = dynamic_cast<Node*>(sender);
    if (!item) return;
    tavishe::SimplePopup* popup = nullptr;
    switch (item->getTag()) {
    case 0:
        popup = createMainMenuPopup();
        break;
    case 1:
        popup = createShopPopup(this);
        break;
    case 2: {
        Object* lives = lookupValue(userInfo, "life_num");
        // With five or more lives there is nothing to ask for, and the tap does nothing; with 4
        // the popup opens. It also opens when the record or the count is missing.
        if (userInfo && lives && intReading(lives) >= 5) return;
        popup = createAskFriendsPopup(SendMessageLayerMessageTypeLife);
        break;
    }
    case 4:
        if (!VeskExt::NativeCodeAD::isTapjoyShowEnable()) return;
        VeskExt::NativeCodeAD::showTapjoyAD();
        NotificationCenter::getInstance()->postNotification(notificationName_showLoadingSprite);
        {
            NotificationCenter* centre = NotificationCenter::getInstance();
            const SelCallO handlers[] = {sel(&MapScene::tapjoyOnRequestSuccess), sel(&MapScene::tapjoyOnRequestFailure),
                                         sel(&MapScene::tapjoyOnContentReady), sel(&MapScene::tapjoyOnContentShow),
                                         sel(&MapScene::tapjoyOnContentDismiss)};
            for (int i = 0; i < 5; ++i) centre->addObserver(this, handlers[i], kOfferWallEvents[i]);
        }
        // Returns rather than breaks, because the offer wall has no popup to present below.
        return;
    default:
        return;
    }
    if (popup) presentPopup(popup, 0);
}

void MapScene::lifeNumUpdated(Object*)
{
    // The number comes from the user record, not from the argument, so the record must be updated
    // before this is called. The label is tested because createHud may have failed to make it; the
    // next two work alike.
    if (lifeNumLabel) lifeNumLabel->setString(std::to_string(userNumber("life_num")));
}

void MapScene::matatabiNumUpdated(Object*)
{
    if (matatabiNumLabel) matatabiNumLabel->setString(std::to_string(userNumber("matatabi_num")));
}

void MapScene::meet9NumUpdated(Object*)
{
    // Uses the key createHud gave for this banner, so the first number and later ones come from
    // the same entry.
    if (meet9NumLabel) meet9NumLabel->setString(std::to_string(userNumber("niku9_num")));
}
