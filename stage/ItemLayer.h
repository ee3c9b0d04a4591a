#pragma once
// The item exchange over the stage: the six items, one table row each with the count owned and
// an exchange button at its price in catnip, the player's catnip in the header and the offer
// wall's button. A row's press posts the item's id; the stage exchanges and reports back the
// new count and catnip. After the offer wall closes the popup sends the saved user info itself
// and installs the record that comes back.

#include "engine/views/TableView.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Array;
class HttpClient;
class HttpResponse;
class MenuItem;
}  // namespace engine

namespace tavishe {
class ScoreLabel;
}  // namespace tavishe

class ItemLayer : public tavishe::SimplePopup,
                  public engine::TableViewDataSource,
                  public engine::TableViewDelegate {
public:
    enum { kBackgroundTag = 1, kCloseTag = 300, kOfferWallTag = 301, kCaptionEndTag = 1234, kHeaderTag = 1235,
           kTableTag = 2222, kRowMenuTag = 999 };
    // Children of a row.
    enum { kRowLayer = 122, kItemId = 123, kPicture = 124, kCount = 125 };

    ItemLayer() = default;
    ~ItemLayer() override;

    bool init() override;
    void onExit() override;

    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView*) override {}
    void tableCellTouched(engine::TableView*, engine::TableViewCell*) override {}
    engine::Size tableCellSizeForIndex(engine::TableView* table, unsigned idx) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override;

    void purchase(engine::Object* sender);
    void itemNumUpdated(engine::Object* object);
    void matatabiNumUpdated(engine::Object* = nullptr);
    void showTapjoy(engine::Object* = nullptr);
    void tapjoyOnRequestSuccess(engine::Object* = nullptr) {}
    void tapjoyOnRequestFailure(engine::Object* = nullptr);
    void tapjoyOnContentReady(engine::Object* = nullptr) {}
    void tapjoyOnContentShow(engine::Object* = nullptr) {}
    void tapjoyOnContentDismiss(engine::Object* = nullptr);
    void cbHttpRequest(engine::HttpClient* client, engine::HttpResponse* response);

    // The exchange button of a row, found through its user object; null when it has none.
    engine::MenuItem* buttonForRow(engine::Node* row);

    engine::Array* itemArray = nullptr;           // the built-in item table, borrowed
    tavishe::ScoreLabel* matatabiLabel = nullptr;  // child of the background

private:
    // Enabled and white below the cap, disabled and grey at it.
    static void showButtonState(engine::MenuItem* button, bool enabled);
};
