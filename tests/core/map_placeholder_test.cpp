// The world map while it is a placeholder: it says what it is, and the back key leads to the
// title, so the screen never looks frozen.
#include <string>

#include "BootFixture.h"
#include "core/boot/TitleScene.h"
#include "engine/director/Director.h"
#include "engine/labels/LabelTTF.h"
#include "engine/nodes/Scene.h"
#include "map/MapScene.h"

namespace {

class MapPlaceholder : public boottest::BootTest {
protected:
    void SetUp() override
    {
        BootTest::SetUp();
        quilloryServerURL = "http://127.0.0.1:1";  // the title's requests fail at once
    }
    void TearDown() override
    {
        BootTest::TearDown();
        quilloryServerURL = kDefaultServerURL;
    }
};

TEST_F(MapPlaceholder, SaysWhatItIsAndTheBackKeyReturnsToTheTitle)
{
    director()->runWithScene(MapScene::scene(true));
    step();
    MapScene* map = runningLayer<MapScene>();
    ASSERT_NE(map, nullptr);
    std::string words;
    for (engine::Object* o : *map->getChildren())
        if (auto* label = dynamic_cast<engine::LabelTTF*>(o)) words += label->getString() + "\n";
    EXPECT_NE(words.find("World map"), std::string::npos) << words;
    EXPECT_NE(words.find("back"), std::string::npos) << words;

    harness().back();
    run(60);  // the fade to the title
    EXPECT_NE(runningLayer<TitleScene>(), nullptr);
}

}  // namespace
