/*
 * Measures the real time from launch until the title screen is the running layer with its menu
 * enabled, the overlay idle and the user info present. The app talks to an in-process development
 * server and is stepped by hand for at most 20 seconds. The time and outcome are only printed, so
 * a timeout shows as ok=0.
 */
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "BootFixture.h"
#include "core/boot/TitleScene.h"
#include "devserver/DevServer.h"
#include "engine/menus/Menu.h"
#include "engine/network/HttpClient.h"

TEST_F(BootTest, TmpWallTimeToStart)
{
    devserver::DevServer server(devserver::Options{});
    ASSERT_TRUE(server.start());
    quilloryServerURL = server.baseUrl();
    harness().setRendererInit(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    auto* app = new GameApplication();
    app->applicationDidFinishLaunching();
    auto last = t0;
    bool ok = false;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
        auto now = std::chrono::steady_clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        step(dt);
        TitleScene* t = runningLayer<TitleScene>();
        if (t && t->getMenu() && t->getMenu()->isEnabled() && overlay() && overlay()->isIdle() && userInfo) { ok = true; break; }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("WALL %.3f ok=%d\n", s, ok);
    delete app;
    // Requests still in flight need the server, so they finish before it stops.
    engine::HttpClient::getInstance()->waitUntilIdle();
    server.stop();
    quilloryServerURL = kDefaultServerURL;
}
