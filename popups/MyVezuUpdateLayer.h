#pragma once
// The cat picker: every cat of the cat table in a scrolling list, owned cats chosen with a
// radio button, cats not owned as grey silhouettes. Pictures load one file at a time and reach
// the row that wants them, even after the row was recycled. A changed choice is saved, announced
// and sent when the picker closes.

#include <string>

#include "engine/base/Dictionary.h"
#include "engine/base/Object.h"
#include "engine/views/TableView.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Sprite;
class SpriteFrame;
class Texture;
}  // namespace engine

namespace tavishe {
class CCMask;
}

// The one grey picture behind every silhouette; made on first need, kept for the process.
extern engine::Texture* grayOutTexture;

class MyVezuUpdateLayer : public tavishe::SimplePopup,
                          public engine::TableViewDataSource,
                          public engine::TableViewDelegate {
public:
    enum Tag {
        kBackground = 1,
        kRowLayer = 122,
        kIdLabel = 123,
        kCatPicture = 124,
        kNamePicture = 125,
        kSilhouette = 126,
        kClose = 300,
        kRadioMenu = 999,
        kTable = 2222,
    };

    // One pending picture load, standing for the row that asked for it last.
    class VezuTextureLoadEntry : public engine::Object {
    public:
        VezuTextureLoadEntry(MyVezuUpdateLayer* picker, const std::string& path, const std::string& id);
        ~VezuTextureLoadEntry() override;
        virtual engine::TableViewCell* getCell() const { return cell; }
        // Retains the new cell, releases the old one.
        virtual void setCell(engine::TableViewCell* newCell);
        void vezuTextureLoaded(engine::Texture* texture);

        MyVezuUpdateLayer* layer;  // not retained; cleared when the picker leaves
        std::string imagePath;
        std::string vezuID;
        engine::TableViewCell* cell = nullptr;  // retained
    };

    MyVezuUpdateLayer() = default;
    ~MyVezuUpdateLayer() override;

    void update(float dt) override;
    bool init() override;
    void onExit() override;
    void setTouchPriority(int priority) override;
    void dismissStart(engine::Object* boxedDuration) override;

    void scrollViewDidScroll(engine::ScrollView*) override {}
    void scrollViewDidZoom(engine::ScrollView*) override {}
    void tableCellTouched(engine::TableView*, engine::TableViewCell*) override {}
    engine::Size cellSizeForTable(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override;

    void myVezuUpdate(engine::Object* sender);

    static void createGrayOutTexture();
    static tavishe::CCMask* createMaskedSprite(engine::Sprite* sprite);
    static void updateMaskedSpriteScale(tavishe::CCMask* mask, engine::SpriteFrame* frame, engine::Sprite* sprite,
                                        const engine::Size& size);

    const std::string& getSelectedVezuID() const { return selectedVezuID; }
    engine::Dictionary* getTextureFrames() const { return textureFrames; }
    engine::Dictionary* getLoadEntries() const { return loadEntries; }

private:
    // A late picture shown in the row that wants it.
    void showPictureInRow(engine::TableViewCell* row, engine::SpriteFrame* frame, bool owned);
    void dropDictionaries();

    engine::Array* vezuArray = nullptr;  // borrowed
    std::string selectedVezuID;
    engine::Dictionary* textureFrames = nullptr;  // owned
    engine::Dictionary* loadEntries = nullptr;    // owned
};
