#pragma once
// The item shop: the game server's items, one table row each with its art, amount and price
// button, and first the row that opens the offer wall. After the offer wall closes the shop
// sends the user info and installs the record that comes back, then tells its owner.

#include "engine/views/TableView.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Array;
class HttpClient;
class HttpResponse;
}  // namespace engine
class ShopLayerDelegate;

class ShopLayer : public tavishe::SimplePopup,
                  public engine::TableViewDataSource,
                  public engine::TableViewDelegate {
public:
    enum { kFrameTag = 1, kLoadingTag = 2, kCloseTag = 300, kTableTag = 2222, kRowMenuTag = 999 };
    // Children of a row.
    enum { kRowBackground = 122, kPurchaseId = 123, kArt = 124, kAmount = 125, kAmountCaption = 126, kFreeCaption = 127 };
    // Children of a row button's picture.
    enum { kPrice = 1, kPriceCaption = 2, kSaleBadge = 3, kFreeMark = 4 };

    ShopLayer() = default;
    ~ShopLayer() override;

    bool init() override;
    void update(float dt) override;
    void onExit() override;
    void showStart(engine::Object* boxedDuration) override;
    void showFinished() override;

    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView*) override {}
    void tableCellTouched(engine::TableView*, engine::TableViewCell*) override {}
    engine::Size tableCellSizeForIndex(engine::TableView* table, unsigned idx) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override;

    virtual ShopLayerDelegate* getShopLayerDelegate() const { return shopLayerDelegate; }
    virtual void setShopLayerDelegate(ShopLayerDelegate* delegate) { shopLayerDelegate = delegate; }

    void cbHttpRequest(engine::HttpClient* client, engine::HttpResponse* response);
    void purchase(engine::Object* sender);
    void tapjoyOnRequestSuccess(engine::Object* = nullptr);
    void tapjoyOnRequestFailure(engine::Object* = nullptr);
    void tapjoyOnContentReady(engine::Object* = nullptr);
    void tapjoyOnContentShow(engine::Object* = nullptr);
    void tapjoyOnContentDismiss(engine::Object* = nullptr);

    engine::HttpResponse* itemListResponse = nullptr;  // retained until the next update reads it
    engine::Array* itemList = nullptr;                 // owned
    ShopLayerDelegate* shopLayerDelegate = nullptr;    // not owned

private:
    void buildList();
    void showFailure();
    engine::Rect frameRect();
};

// The price a row shows for the server's price: the whole part (at least 0) with 8 % added,
// rounded up.
long long shownShopPrice(double serverPrice);
