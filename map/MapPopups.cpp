// The popups the map opens from its HUD and its loading sequence, each its own folder's class.
#include "map/MapPopups.h"

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "map/MapScene.h"
#include "popups/MainMenuLayer.h"
#include "popups/ReviewLayer.h"
#include "popups/ScratcheLayer.h"
#include "popups/ShopLayer.h"
#include "popups/TestScene.h"

using namespace engine;

// An empty reward list still gives init an empty array rather than null.
tavishe::SimplePopup* createDailyBonusPopup(const std::vector<std::string>& rewards)
{
    Array* names = Array::create();
    for (const std::string& name : rewards) names->addObject(String::create(name));
    // The cast picks the init overload that takes an Array; the bare member name would not say
    // which overload is meant.
    return createAutoreleased<ScratcheLayer>(static_cast<bool (ScratcheLayer::*)(Array*)>(&ScratcheLayer::init),
                                             names);
}

tavishe::SimplePopup* createReviewPopup() { return createAutoreleased<ReviewLayer>(&ReviewLayer::init); }

tavishe::SimplePopup* createMainMenuPopup() { return createAutoreleased<MainMenuLayer>(&MainMenuLayer::init); }

tavishe::SimplePopup* createShopPopup(MapScene* map)
{
    // The delegate is set after init has run, so init cannot count on having one. Passing the map
    // as its ShopLayerDelegate base needs the full class, hence the MapScene.h include.
    auto* shop = createAutoreleased<ShopLayer>(&ShopLayer::init);
    shop->setShopLayerDelegate(map);
    return shop;
}

tavishe::SimplePopup* createAskFriendsPopup(SendMessageLayerMessageType kind)
{
    // As with the daily card, the cast selects the init overload, here the one that receives kind.
    return createAutoreleased<SendMessageLayer>(
        static_cast<bool (SendMessageLayer::*)(SendMessageLayerMessageType)>(&SendMessageLayer::init), kind);
}

engine::Scene* createTestScreen() { return TestScene::scene(); }
