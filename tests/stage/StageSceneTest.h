#pragma once
// A running stage scene as the game makes it: the core's state of a fresh process, the game's
// resources and search paths (a fixture folder of extra stage maps in front), the sound tables
// the splash registers over a recording sound backend, the overlay, a player's user info, and
// the stage entered as the map enters it.

#include <cstdio>
#include <memory>
#include <string>

#include "core/CCJson.h"
#include "core/UserInfo.h"
#include "core/boot/SplashScene.h"
#include "core/overlay/NotificationNode.h"
#include "core/sound/SoundManager.h"
#include "core/CoreTest.h"
#include "core/Numbers.h"
#include "engine/base/Array.h"
#include "engine/data/FileUtils.h"
#include "engine/nodes/Scene.h"
#include "engine/sound/SoundBackend.h"
#include "engine/sound/SoundEngine.h"
#include "stage/GameScene.h"
#include "support/Fixtures.h"
#include "support/Pixels.h"
#include "support/Textures.h"

namespace stagetest {

class StageSceneTest : public coretest::CoreTest {
protected:
    bool needsGL() const override { return true; }

    void SetUp() override
    {
        CoreTest::SetUp();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setResourceRoot(NEKO_RESOURCES_DIR);
        files->setSearchPaths({testsupport::fixtureFolder(__FILE__) + "stages/", "images/hd", "images/hd/mongon",
                               "images/hd/catroom", "images/hd/cutin"});
        sound = static_cast<engine::RecordingSoundBackend*>(
            engine::SoundEngine::getInstance()->setBackend(std::make_unique<engine::RecordingSoundBackend>()));
        SoundManager::purgeInstance();
        SplashScene::loadResources();
        NotificationNode::installIntoDirector();
        sound->clear();
    }

    // A user info made from JSON text, installed as `userInfo`.
    static CCDictionaryNoCheat* installUser(const std::string& json)
    {
        auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString("[" + json + "]"));
        auto* record = rows ? dynamic_cast<CCDictionaryNoCheat*>(rows->firstObject()) : nullptr;
        EXPECT_NE(record, nullptr) << json;
        if (record) updateUserInfo(record);
        return userInfo;
    }

    // What the map does before a stage: the retry flags cleared (unless given), the stage and
    // its room chosen; then the new stage scene (or the lesson's, from `make`) runs and its
    // board loads.
    GameScene* enterStage(int stage, bool retry = false, bool afterClear = false, bool afterGameover = false,
                          engine::Scene* (*make)() = &GameScene::scene)
    {
        isRetry = retry;
        isRetryAfterClear = afterClear;
        isRetryAfterGameover = afterGameover;
        lastSelectedStageTag->setValue(stage);
        stageBgImgFile = "stage_room1.png";
        engine::Scene* scene = make();
        if (!scene) return nullptr;
        if (director()->getRunningScene())
            director()->replaceScene(scene);
        else
            director()->runWithScene(scene);
        run(3);
        return stageLayer();
    }

    // The running scene's stage layer, or null.
    static GameScene* stageLayer()
    {
        engine::Scene* scene = director()->getRunningScene();
        engine::Array* children = scene ? scene->getChildren() : nullptr;
        return children && !children->empty() ? dynamic_cast<GameScene*>(children->firstObject()) : nullptr;
    }

    static int lives() { return userInfo ? intReading(userInfo->objectForKey("life_num")) : -1; }

    // The screen as an opaque PNG of that name in the test's temporary folder, to look at.
    static void writeScreenPicture(const std::string& name)
    {
        const testsupport::Pixels screen = testsupport::readScreen();
        const std::string path = ::testing::TempDir() + name;
        ASSERT_TRUE(testsupport::writePNG(path, screen.w, screen.h, [&](int x, int y) {
            engine::Color4B c = screen.at(x, screen.h - 1 - y);
            c.a = 255;
            return c;
        }));
        std::printf("picture: %s\n", path.c_str());
    }

    engine::RecordingSoundBackend* sound = nullptr;
};

}  // namespace stagetest
