#pragma once
// Fixture for the way in (launch, splash, title, overlay): the core fixture with GL, the game's
// process-wide objects made once, the desktop Java stand-ins answering, and helpers to find the
// running layer and to drive frames.

#include <filesystem>
#include <string>
#include <vector>

#include "CoreTest.h"
#include "core/boot/GameApplication.h"
#include "core/boot/GameEntry.h"
#include "core/boot/SplashScene.h"
#include "core/boot/TitleScene.h"
#include "core/overlay/NotificationNode.h"
#include "core/platform/JniExports.h"
#include "core/sound/SoundManager.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/menus/Menu.h"
#include "engine/network/HttpRequest.h"
#include "engine/nodes/Scene.h"
#include "engine/textures/Texture.h"
#include "library/ui/CCPScaleUtil.h"
#include "platform/desktop/DesktopJava.h"

namespace boottest {

using platform::desktop::DesktopJava;

class BootTest : public CoreTest {
protected:
    bool needsGL() const override { return true; }

    void SetUp() override
    {
        CoreTest::SetUp();
        initializeGame();
        listJniExports();
        listGameJniExports();
        java().reset();
        java().install();
        java().setAppVersion("1.6");
        // The core fixture's uptime, which the test moves, in place of the stand-in's clock.
        java().setUptimeSource([] { return uptime(); });
        tavishe::CCPScaleUtil::initWithDisplaySize(640, 1024, 640, 1136);
        maxStageNo = 374;
        isShowMovieAdMouse = false;
        // The generated placeholder art of this build (BUILD/resources), when it was made.
        std::error_code ec;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        std::filesystem::path res = exe.parent_path().parent_path() / "resources";
        hasResources = !ec && std::filesystem::exists(res / "images/hd/splash.png");
        if (hasResources) engine::FileUtils::getInstance()->setResourceRoot(res.string());
        engine::FileUtils::getInstance()->setSearchPaths({"images/hd", "images/hd/mongon"});
    }

    void TearDown() override
    {
        engine::safeRelease(textureFBMe);
        engine::safeRelease(roundedRectTexture);
        engine::safeRelease(dictionaryFBMe);
        SoundManager::purgeInstance();
        java().reset();
        CoreTest::TearDown();
        maxStageNo = 374;
        isShowMovieAdMouse = false;
    }

    bool hasResources = false;

    static DesktopJava& java() { return DesktopJava::instance(); }

    static NotificationNode* overlay()
    {
        return dynamic_cast<NotificationNode*>(engine::Director::getInstance()->getNotificationNode());
    }

    // The first child of the running scene as T, or null.
    template <class T>
    static T* runningLayer()
    {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        if (!scene || scene->getChildrenCount() == 0) return nullptr;
        return dynamic_cast<T*>(static_cast<engine::Node*>(scene->getChildren()->objectAtIndex(0)));
    }

    // Where screenshots go: outside the source tree, kept after the run.
    // A new process over the same writable folder: no game clock, no user info, no queue (the
    // splash rebuilds it from the saved file).
    static void restart()
    {
        engine::safeRelease(userInfo);
        engine::safeRelease(currentDate);
        engine::safeRelease(httpReqestQueue);
    }

    // Runs a new title scene until its boot is done (controls enabled, indicator gone) or an
    // overlay popup is up; the tags sent, in order.
    std::vector<std::string> boot(bool expectDone = true, int timeoutMs = 20000)
    {
        NotificationNode::installIntoDirector();
        engine::Scene* scene = TitleScene::scene();
        auto* fresh = static_cast<TitleScene*>(scene->getChildren()->objectAtIndex(0));
        if (director()->getRunningScene())
            director()->replaceScene(scene);
        else
            director()->runWithScene(scene);
        std::vector<std::string> tags;
        const engine::HttpRequest* last = nullptr;
        auto done = [&] {
            if (engine::HttpRequest* r = VeskHttpClient::getInstance()->getRequestInFlight(); r && r != last) {
                tags.push_back(r->getTag());
                last = r;
            }
            TitleScene* title = runningLayer<TitleScene>();
            NotificationNode* o = overlay();
            if (!o || title != fresh) return false;
            if (o->getNetworkErrorPopup() || o->getMaintenancePopup() || o->getForceUpdatePopup()) return true;
            return title && title->getMenu() && title->getMenu()->isEnabled() && o->isIdle() &&
                   VeskHttpClient::getInstance()->isIdle();
        };
        const bool finished = pumpUntil(done, timeoutMs);
        if (expectDone) {
            EXPECT_TRUE(finished) << "the boot did not end";
        }
        return tags;
    }

    // The game run again over the same files after a run that ended on the network-error
    // popup: the overlay cleared, the state of the process dropped, the splash's queue rebuilt
    // from the saved requests, then the boot; the tags it sent.
    std::vector<std::string> bootAgain()
    {
        if (NotificationNode* o = overlay()) o->reset();
        director()->resume();
        restart();
        SplashScene::loadResources();
        return boot();
    }

    static std::string screenshotPath(const std::string& name)
    {
        std::filesystem::path dir = std::filesystem::temp_directory_path() / "neko-boot-screenshots";
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    }
};

}  // namespace boottest

using boottest::BootTest;
