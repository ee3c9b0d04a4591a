#pragma once
// The bonus list: how many friends used the player's invitation code, fetched each time the
// popup has finished showing, over the six fixed bonus tiers. Its OK button and the back key go
// to the delegate.

#include "engine/views/TableView.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Array;
class HttpClient;
class HttpResponse;
}  // namespace engine

class TokutenListLayer : public tavishe::SimplePopup,
                         public engine::TableViewDataSource,
                         public engine::TableViewDelegate {
public:
    static constexpr int kFrameTag = 1;
    static constexpr int kFriendCountTag = 999;
    static constexpr int kBottomRuleTag = 123;
    static constexpr int kFriendPictureTag = 124;
    static constexpr int kRewardBoxTag = 125;
    static constexpr int kRewardPictureTag = 125;
    static constexpr int kBonusCountTag = 126;
    static constexpr int kUnitPictureTag = 127;
    static constexpr int kOkButtonTag = 300;
    static constexpr unsigned kTierCount = 6;

    TokutenListLayer() = default;
    ~TokutenListLayer() override;

    bool init() override;
    void onExit() override;
    // Shows as the base does, then asks for the count of friends who used the code.
    void showFinished() override;
    void cbHttpRequest(engine::HttpClient* client, engine::HttpResponse* response);

    void scrollViewDidScroll(engine::ScrollView*) override {}
    void scrollViewDidZoom(engine::ScrollView*) override {}
    void tableCellTouched(engine::TableView*, engine::TableViewCell*) override {}
    engine::Size cellSizeForTable(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override;

    engine::Array* getBonusRows() const { return bonusRows; }
    engine::TableView* getTableView() const { return m_table; }

    // The friend count a reply body shows: the rows of an array, 1 for an object, -1 (hidden)
    // for anything else.
    static int friendCountFromBody(const std::string& body);

private:
    engine::Array* bonusRows = nullptr;     // owned; the six tier records
    engine::TableView* m_table = nullptr;  // a child
};
