// The stage's header: the limit's title, icon and counter by stage kind, shown in the first
// frame, and a picture of stage 1 with its header.

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "engine/base/Array.h"
#include "engine/data/FileUtils.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "core/ui/CCMenuExt.h"
#include "core/Globals.h"
#include "stage/StageSceneTest.h"
#include "support/Pixels.h"
#include "support/TempDir.h"
#include "support/Textures.h"

using namespace engine;
using stagetest::StageSceneTest;

namespace {

class HeadsUp : public StageSceneTest {
protected:
    void SetUp() override
    {
        StageSceneTest::SetUp();
        installUser(R"({"udid":"u1","life_num":5,"my_vezu":"mike","play_data":[]})");
    }

    // Whether the header holds a sprite of each picture named.
    static ::testing::AssertionResult headerShows(GameScene* stage, std::initializer_list<const char*> pictures)
    {
        Node* header = stage->limitLabel ? stage->limitLabel->getParent() : nullptr;
        if (!header || !header->getChildren()) return ::testing::AssertionFailure() << "no header";
        for (const char* picture : pictures) {
            Texture* texture = TextureCache::getInstance()->addImage(picture);
            bool found = false;
            for (Object* o : *header->getChildren()) {
                auto* sprite = dynamic_cast<Sprite*>(o);
                found = found || (texture && sprite && sprite->getTexture() == texture);
            }
            if (!found) return ::testing::AssertionFailure() << "the header lacks " << picture;
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(HeadsUp, TheLimitIsShownByStageKindFromTheFirstFrame)
{
    struct Row {
        int stage;
        bool timed;
        const char* text;
        const char* title;
        const char* icon;
    };
    for (const Row& row : {Row{1, false, "10", "idoukaisuu.png", "stage_header_idouseigenn_icon.png"},
                           Row{7, true, "00:45.00", "seigenjikan.png", "stage_header_seigenjikan_icon.png"}}) {
        SCOPED_TRACE(row.stage);
        GameScene* stage = enterStage(row.stage);
        ASSERT_NE(stage, nullptr);
        ASSERT_EQ(isStageTypeTimeLimit, row.timed);
        ASSERT_NE(stage->limitLabel, nullptr);
        // The countdown has run a frame or two, but less than a hundredth of its shown time.
        if (row.timed)
            EXPECT_EQ(stage->limitLabel->getString().substr(0, 4), "00:4");
        else
            EXPECT_EQ(stage->limitLabel->getString(), row.text);
        EXPECT_TRUE(headerShows(stage, {row.title, row.icon}));
        EXPECT_EQ(stage->limitLabel->getParent(), stage->goalLabel->getParent());
    }
}

TEST_F(HeadsUp, ATimeStageCountsDownInItsLabel)
{
    GameScene* stage = enterStage(7);
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(isStageTypeTimeLimit);
    const std::string first = stage->limitLabel->getString();
    EXPECT_TRUE(first == "00:45.00" || first.substr(0, 5) == "00:44") << first;
    run(5, 1.0f);
    EXPECT_EQ(stage->limitLabel->getString().substr(0, 5), "00:40");
}

// On the launch's 640x1136 and on a 640x900 design that the launch never picks, set on the
// director directly: the header's bottom at H - 228, a taller picture lowered below H - 10.
TEST_F(HeadsUp, ATallerHeaderIsLoweredBelowTheTopOfTheWindow)
{
    struct Row {
        float design;
        int height;
        bool lowered;
    };
    for (const Row& row : {Row{1136, 200, false}, Row{1136, 240, true}, Row{900, 200, false}, Row{900, 240, true}}) {
        SCOPED_TRACE(std::to_string(int(row.design)) + " high, header " + std::to_string(row.height));
        if (row.design != Director::getInstance()->getWinSize().height) {
            harness().setFrameSize(640, int(row.design));
            harness().setDesignSize(Size(640, row.design));
        }
        const float H = Director::getInstance()->getWinSize().height;
        ASSERT_FLOAT_EQ(H, row.design);
        const float top = H - tavishe::CCPScaleUtil::yWithScale(10);
        const float y0 = H - tavishe::CCPScaleUtil::yWithScale(228);
        testsupport::TempDir dir;
        ASSERT_TRUE(testsupport::writeSolidPNG(dir.file("stage_header.png"), 600, row.height, testsupport::kWhite));
        FileUtils* files = FileUtils::getInstance();
        std::vector<std::string> paths = files->getSearchPaths();
        paths.insert(paths.begin(), dir.path());
        files->setSearchPaths(paths);
        GameScene* stage = enterStage(1);
        ASSERT_NE(stage, nullptr);
        const Rect box = stage->limitLabel->getParent()->boundingBox();
        EXPECT_FLOAT_EQ(box.size.height, float(row.height));
        EXPECT_FLOAT_EQ(box.getMinY(), row.lowered ? top - row.height : y0);
        EXPECT_LE(box.getMaxY(), top);
        EXPECT_FLOAT_EQ(box.getMidX(), 320);
        paths.erase(paths.begin());
        files->setSearchPaths(paths);
        director()->replaceScene(Scene::create());
        run(2);
        TextureCache::getInstance()->removeAllTextures();
    }
}

// The menu stands where the header and the window put it, unless its buttons would end below
// the bottom margin: on a 640x900 design, set on the director directly, the item buttons hang
// lower than the settings button and lift the whole menu, help button and badges with it.
TEST_F(HeadsUp, AShortWindowLiftsTheWholeMenuAboveTheBottomMargin)
{
    struct Row {
        float design;
        float lift;
    };
    for (const Row& row : {Row{1136, 0}, Row{1024, 0}, Row{900, 26}}) {
        SCOPED_TRACE(std::to_string(int(row.design)) + " high");
        harness().setFrameSize(640, int(row.design));
        harness().setDesignSize(Size(640, row.design));
        const float H = Director::getInstance()->getWinSize().height;
        ASSERT_FLOAT_EQ(H, row.design);
        GameScene* stage = enterStage(1);
        ASSERT_NE(stage, nullptr);
        ASSERT_NE(stage->hudMenu, nullptr);
        EXPECT_FLOAT_EQ(stage->hudMenu->getPositionY(), row.lift);

        const float margin = tavishe::CCPScaleUtil::yWithScale(10);
        const float row0 = H * 0.5f - tavishe::CCPScaleUtil::yWithScale(350) + row.lift;
        struct Button {
            int tag;
            float top;
        };
        const Button buttons[] = {{0, row0}, {2, H - tavishe::CCPScaleUtil::yWithScale(228) + row.lift},
                                  {10003, row0 - 20}, {10004, row0 - 20}, {10001, row0 - 20}, {10002, row0 - 20}};
        float lowest = H;
        for (const Button& b : buttons) {
            SCOPED_TRACE(b.tag);
            Node* button = stage->hudMenu->getChildByTag(b.tag);
            ASSERT_NE(button, nullptr);
            const Rect box = tavishe::getNodeWorldRect(button);
            EXPECT_FLOAT_EQ(box.getMaxY(), b.top);
            // The button with its frame and badge, inside the window.
            const Rect whole = tavishe::getTotalBoundingbox(button, true, false);
            EXPECT_GE(whole.getMinY(), margin);
            EXPECT_LE(whole.getMaxY(), H);
            lowest = std::min(lowest, whole.getMinY());
        }
        // Lifted just enough.
        if (row.lift > 0) {
            EXPECT_FLOAT_EQ(lowest, margin);
        }
        director()->replaceScene(Scene::create());
        run(2);
    }
}

TEST_F(HeadsUp, StageOneWithItsHeaderAsAPicture)
{
    GameScene* stage = enterStage(1);
    ASSERT_NE(stage, nullptr);
    run(1);
    const testsupport::Pixels screen = testsupport::readScreen();
    const std::string path = ::testing::TempDir() + "stage1_header.png";
    ASSERT_TRUE(testsupport::writePNG(path, screen.w, screen.h, [&](int x, int y) {
        return screen.at(x, screen.h - 1 - y);
    }));
    std::printf("picture: %s\n", path.c_str());
    // The header is drawn: its top band is not the clear colour.
    Node* header = stage->limitLabel->getParent();
    const Rect box = header->boundingBox();
    EXPECT_FALSE(testsupport::near(screen.at(int(box.getMidX()), int(box.getMidY())), testsupport::kBlack));
}

}  // namespace
