#pragma once
// The play records: one table row per stage up to the last one cleared, with the best time,
// the best move count and the paws that record earns. A scene of its own, pushed over the map
// and left by popping it; it only reads the user info and the stage table.

#include "engine/nodes/Layer.h"
#include "engine/views/TableView.h"

namespace engine {
class Array;
class Scene;
}  // namespace engine

class RecordScene : public engine::Layer, public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    // Children of a row, found again by tag when the table reuses it.
    enum {
        kRowColour = 111,
        kStageCaption = 112,
        kStageNumber = 113,
        kTimeCaption = 114,
        kTime = 115,
        kMovesCaption = 116,
        kMoves = 117,
        kPaws = 118,
    };
    static constexpr int kTableTag = 2222;

    static engine::Scene* scene();
    static RecordScene* create();
    ~RecordScene() override;

    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void keyBackClicked() override;

    void scrollViewDidScroll(engine::ScrollView*) override {}
    void scrollViewDidZoom(engine::ScrollView*) override {}
    void tableCellTouched(engine::TableView*, engine::TableViewCell*) override {}
    engine::Size cellSizeForTable(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override;

    // The menu handler of the back button.
    void back(engine::Object* sender);

    int recordStageLimit = 0;
    engine::Array* nikukyuuSprites = nullptr;  // owned while the screen stands

private:
    engine::TableViewCell* buildRow(const engine::Size& size);
    bool isBuilt = false;
};

// The last play record's stage number, within the stage table (0 without a readable record).
int lastRecordedStage();
