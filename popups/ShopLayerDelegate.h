#pragma once

class ShopLayer;

// What the shop tells its owner about the offer wall: that it was opened, and that the user info
// was refreshed after it closed. The map and the stage derive from it and keep both defaults.
class ShopLayerDelegate {
public:
    virtual ~ShopLayerDelegate();
    virtual void onShopLayerTapjoyStarted(ShopLayer* shop);
    virtual void onShopLayerTapjoyFinished(ShopLayer* shop);
};
