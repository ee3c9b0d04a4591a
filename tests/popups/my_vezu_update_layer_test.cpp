// The cat picker against the local server: every cat in table order, the radio buttons of owned
// cats, grey silhouettes of cats not owned, pictures that reach only their own cat's row however
// the loads come back, and a changed choice saved, announced and stored on the server.

#include <map>

#include "MapPopupServerTest.h"
#include "core/CCJson.h"
#include "core/GameTables.h"
#include "core/LocalServerTest.h"
#include "core/UserInfo.h"
#include "engine/base/Value.h"
#include "engine/data/UserDefault.h"
#include "engine/labels/LabelTTF.h"
#include "engine/menus/Menu.h"
#include "engine/textures/TextureCache.h"
#include "engine/views/TableView.h"
#include "library/render/CCMask.h"
#include "library/ui/CCRadioMenu.h"
#include "popups/MyVezuUpdateLayer.h"

namespace {

using coretest::NotificationLog;
using Picker = MyVezuUpdateLayer;

// Runs the cat picker for a player who owns mike, syam and tya and has mike chosen. The table's
// container holds both the rows and the radio menu: a row is found by the text of its id label,
// and its button by the row stored as the button's user object. A choice goes through myVezuUpdate
// and is followed, after the popup is dismissed, in the notification log and the server's record.
// Two tests put the texture cache in deferred mode and complete the picture loads by hand, which
// lets them choose the order of arrival.
class MyVezuTest : public MapPopupServerTest {
protected:
    void SetUp() override
    {
        MapPopupServerTest::SetUp();
        // The tests lean on this set: mike is the choice at opening, syam is another owned cat,
        // and suco is absent, so it counts as not owned.
        player(R"("vezu_data":["mike","syam","tya"],"my_vezu":"mike")");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // user info.
        ASSERT_NE(userInfo, nullptr);
    }
    Picker* open() { return openAsMap<Picker>(); }
    static engine::TableView* table(Picker* p) { return static_cast<engine::TableView*>(p->getChildByTag(Picker::kTable)); }
    static tavishe::CCRadioMenu* radio(Picker* p)
    {
        return static_cast<tavishe::CCRadioMenu*>(table(p)->getContainer()->getChildByTag(Picker::kRadioMenu));
    }
    // Gives an empty string when the row has no such label, which matches no cat's id.
    static std::string idOf(engine::Node* row)
    {
        auto* label = dynamic_cast<engine::LabelTTF*>(row->getChildByTag(Picker::kIdLabel));
        return label ? label->getString() : std::string();
    }
    // The row on show for that cat, or null.
    static engine::TableViewCell* rowOf(Picker* p, const std::string& id)
    {
        // The radio menu is a child of the same container, so the cast is what picks out the rows.
        for (engine::Object* o : *table(p)->getContainer()->getChildren())
            if (auto* row = dynamic_cast<engine::TableViewCell*>(o))
                if (idOf(row) == id) return row;
        return nullptr;
    }
    static engine::MenuItem* buttonOf(Picker* p, engine::Node* row)
    {
        // Compares row pointers, not ids, so the answer holds for the row as it is now; after a
        // scroll both row and button should be looked up again.
        for (engine::Object* o : *radio(p)->getChildren())
            if (static_cast<engine::Node*>(o)->getUserObject() == row) return static_cast<engine::MenuItem*>(o);
        return nullptr;
    }
    static std::string imageOf(const std::string& id)
    {
        return engine::objectForKeyAs<engine::String>(getVezuDictForVezuID(id.c_str()), "image")->str();
    }
    // Frames until the pictures of every row on show have come.
    bool picturesLoaded(Picker* p)
    {
        // One hidden picture is enough to keep waiting. The condition is also true when there are
        // no rows at all, so the picker must be open with its table filled before this is called.
        return pumpUntil([&] {
            for (engine::Object* o : *table(p)->getContainer()->getChildren())
                if (auto* row = dynamic_cast<engine::TableViewCell*>(o))
                    if (!row->getChildByTag(Picker::kCatPicture)->isVisible()) return false;
            return true;
        });
    }
};

TEST_F(MyVezuTest, ListsEveryCatInTableOrder)
{
    Picker* picker = open();
    engine::Array* cats = getMyVezuInfoArray();
    engine::TableView* list = table(picker);
    ASSERT_EQ(list->numberOfCellsInUse() > 0, true);
    EXPECT_EQ(picker->numberOfCellsInTableView(list), cats->count());
    EXPECT_EQ(list->getViewSize(), engine::Size(600, 602));
    // Only rows in view have a cell, so ids are gathered by index over a whole sweep. The size
    // check comes before the comparison because seen[i] would quietly add an empty entry for a row
    // that was missed.
    std::map<unsigned, std::string> seen;
    const float bottom = list->minContainerOffset().y;
    // Small steps let each row come into view at some point; the last offset tried is less than 50
    // away from 0.
    for (float y = bottom; y <= 0; y += 50) {
        list->setContentOffset(engine::Point(0, y));
        step();
        for (unsigned i = 0; i < cats->count(); ++i)
            if (engine::TableViewCell* cell = list->cellAtIndex(i)) seen[i] = idOf(cell);
    }
    ASSERT_EQ(seen.size(), cats->count());
    for (unsigned i = 0; i < cats->count(); ++i)
        EXPECT_EQ(seen[i], engine::objectForKeyAs<engine::String>(static_cast<engine::Dictionary*>(cats->objectAtIndex(i)), "id")->str());
}

TEST_F(MyVezuTest, ClosingUnchangedSendsAndPostsNothing)
{
    // Set up before the picker opens, so a post made during opening would be caught as well.
    NotificationLog log({"9", "16"});
    Picker* picker = open();
    dismissAsMap(picker);
    // Sixty frames give a late post or request time to appear before both records are checked for
    // being empty.
    run(60);
    EXPECT_TRUE(log.posts().empty());
    EXPECT_TRUE(journal().empty());
}

TEST_F(MyVezuTest, ChoosingAnotherOwnedCatMovesTheSelectionAndIsStoredOnClose)
{
    NotificationLog log({"9", "17"});
    Picker* picker = open();
    step();
    engine::TableViewCell* mike = rowOf(picker, "mike");
    engine::TableViewCell* syam = rowOf(picker, "syam");
    ASSERT_TRUE(mike && syam);
    EXPECT_EQ(radio(picker)->getSelectedRadioItem(), buttonOf(picker, mike));
    // Counted just before the choice, so sounds played while opening do not satisfy the check
    // below.
    const size_t sounds = sound->count("playEffect");
    // The handler is called with the button as its sender, without a touch.
    picker->myVezuUpdate(buttonOf(picker, syam));
    EXPECT_GT(sound->count("playEffect"), sounds) << "the cat's sound";
    step();
    EXPECT_EQ(radio(picker)->getSelectedRadioItem(), buttonOf(picker, syam));
    dismissAsMap(picker);
    // Storing takes some frames, so the test waits for "17". By then "9" must have been posted
    // exactly once, and the first post in the log must carry the new cat's id. The server's record
    // is read last, as an earlier look could still find mike.
    ASSERT_TRUE(pumpUntil([&] { return log.count("17") == 1; }));
    ASSERT_EQ(log.count("9"), 1);
    EXPECT_EQ(log.posts()[0].objectText, "syam");
    EXPECT_NE(serverRecord().find(R"("my_vezu":"syam")"), std::string::npos) << serverRecord();
}

TEST_F(MyVezuTest, ACatNotOwnedShowsThePlaceholderNameADisabledButtonAndAGreySilhouette)
{
    Picker* picker = open();
    // Pictures arrive asynchronously; the visibility and pixel checks below need rows that are
    // complete.
    ASSERT_TRUE(picturesLoaded(picker));
    step();
    engine::TableViewCell* suco = rowOf(picker, "suco");
    engine::TableViewCell* syam = rowOf(picker, "syam");
    ASSERT_TRUE(suco && syam);
    EXPECT_TRUE(shows(suco->getChildByTag(Picker::kNamePicture), "mongon74.png"));
    EXPECT_FALSE(buttonOf(picker, suco)->isEnabled());
    EXPECT_TRUE(buttonOf(picker, syam)->isEnabled());
    engine::Node* silhouette = suco->getChildByTag(Picker::kSilhouette);
    ASSERT_NE(silhouette, nullptr);
    EXPECT_TRUE(silhouette->isVisible());
    ASSERT_NE(syam->getChildByTag(Picker::kSilhouette), nullptr);
    EXPECT_FALSE(syam->getChildByTag(Picker::kSilhouette)->isVisible());
    // Grey inside the shape, the popup's frame in the corners the shape leaves.
    step();
    testsupport::Pixels pixels = testsupport::readScreen();
    const engine::Size s = silhouette->getContentSize();
    const engine::Point centre = silhouette->convertToWorldSpace(engine::Point(s.width / 2, s.height / 2));
    // A point 4% in from two sides, (4, 4) on a 100 by 100 picture, lies inside the rectangle but
    // outside the cat. Finding the frame's colour there shows that the grey is cut to the shape
    // and does not fill the whole box. World coordinates serve directly as pixel indices, so this
    // relies on one pixel per unit.
    const engine::Point corner = silhouette->convertToWorldSpace(engine::Point(s.width * 0.04f, s.height * 0.04f));
    EXPECT_TRUE(testsupport::nearRgb(pixels.at(int(centre.x), int(centre.y)), engine::Color4B(126, 102, 96, 255), 1));
    EXPECT_TRUE(testsupport::nearRgb(pixels.at(int(corner.x), int(corner.y)), kFrameColour, 2));
}

TEST_F(MyVezuTest, ANameWiderThanTheColumnIsSqueezedAndANarrowOneKeepsItsSize)
{
    Picker* picker = open();
    engine::Node* mike = rowOf(picker, "mike")->getChildByTag(Picker::kNamePicture);
    engine::Node* syam = rowOf(picker, "syam")->getChildByTag(Picker::kNamePicture);
    // The drawn width is the content width times the scale: a picture 240 wide would need a scale
    // of 0.75 to come to 180.
    EXPECT_FLOAT_EQ(mike->getContentSize().width * mike->getScaleX(), 180);
    EXPECT_FLOAT_EQ(syam->getScaleX(), 1);
}

TEST_F(MyVezuTest, AFastScrollPutsEveryPictureOnlyIntoItsOwnCatsRow)
{
    engine::TextureCache* textures = engine::TextureCache::getInstance();
    // Must come before open(), which already starts loads.
    textures->setDeferredMode(true);
    Picker* picker = open();
    engine::TableView* list = table(picker);
    // Down and back up while the loads come back newest first, one a frame.
    const float bottom = list->minContainerOffset().y;
    std::vector<float> offsets;
    // With a bottom of -300 the offsets are -300, -210, -120, -30, then 0, -130, -260. The two
    // step sizes differ, so the way back stops at other places.
    for (float y = bottom; y <= 0; y += 90) offsets.push_back(y);
    for (float y = 0; y >= bottom; y -= 130) offsets.push_back(y);
    for (float y : offsets) {
        list->setContentOffset(engine::Point(0, y));
        std::vector<std::string> pending = textures->pendingAsyncLoads();
        // The last index is the newest load. Older ones stay pending while the table scrolls on,
        // so they can come back when their row already belongs to another cat.
        if (!pending.empty()) textures->completeAsyncLoad(pending.size() - 1);
        step();
    }
    // Completes what is left from the oldest on. The limit of 40 ends the loop even if the list
    // never empties.
    for (int i = 0; i < 40 && !textures->pendingAsyncLoads().empty(); ++i) {
        textures->completeAsyncLoad(0);
        run(2);
    }
    run(2);
    int checked = 0;
    for (engine::Object* o : *list->getContainer()->getChildren()) {
        auto* row = dynamic_cast<engine::TableViewCell*>(o);
        if (!row) continue;
        auto* picture = static_cast<engine::Sprite*>(row->getChildByTag(Picker::kCatPicture));
        const std::string id = idOf(row);
        // The wanted image name is stored on the picture and must match the row's present cat even
        // while the picture is still hidden.
        EXPECT_EQ(static_cast<engine::String*>(picture->getUserObject())->str(), imageOf(id));
        if (!picture->isVisible()) continue;
        EXPECT_TRUE(shows(picture, imageOf(id).c_str())) << id;
        ++checked;
    }
    // Hidden pictures were skipped above, so at least four must have been compared for the result
    // to mean something.
    EXPECT_GT(checked, 3);
}

TEST_F(MyVezuTest, ALoadThatArrivesAfterThePickerLeftChangesNothing)
{
    engine::TextureCache* textures = engine::TextureCache::getInstance();
    textures->setDeferredMode(true);
    Picker* picker = open();
    // Without a load still on its way the rest of the test would prove nothing.
    ASSERT_FALSE(textures->pendingAsyncLoads().empty());
    picker->removeFromParent();
    step();
    // The loads finish with the picker already removed. Its pointer may no longer be valid, so
    // from here on only the opener is looked at.
    for (int i = 0; i < 40 && !textures->pendingAsyncLoads().empty(); ++i) {
        textures->completeAsyncLoad(0);
        run(2);
    }
    EXPECT_TRUE(opener->getChildren()->empty() || !dynamic_cast<Picker*>(opener->getChildren()->lastObject()));
}

TEST_F(MyVezuTest, Screenshot)
{
    Picker* picker = open();
    ASSERT_TRUE(picturesLoaded(picker));
    run(2);
    shoot("cat_picker.png", picker, 0.5f, 0.04f);
}

}  // namespace
