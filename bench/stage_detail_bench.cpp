// The stage detail's wall time (Google Benchmark), headless 640x1136 on EGL / Mesa, against the
// local game server in-process on loopback.
//
//  StageDetail/fullRanking  from the popup's init to the first drawn frame that shows all six
//                           cells of its friends' ranking (the player and five friends): the
//                           friend list from the Facebook stand-in, the "get_ranking" round trip,
//                           the cells built, one frame drawn
//
// Real time per iteration (the server's answer included); counter cells: the cells shown.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/CurrentDate.h"
#include "core/Globals.h"
#include "core/UserInfo.h"
#include "core/VeskHttpClient.h"
#include "core/boot/GameEntry.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "core/platform/JniExports.h"
#include "devserver/DevServer.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/gl/GL.h"
#include "engine/network/HttpClient.h"
#include "engine/nodes/Scene.h"
#include "engine/testing/Harness.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/values/CCScore.h"
#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/FacebookStandIn.h"
#include "popups/StageDetailLayer.h"

namespace {

constexpr float kDt = 1.f / 60;
constexpr unsigned kStage = 12;
constexpr unsigned kCells = 6;

engine::testing::Harness& harness() { return engine::testing::Harness::instance(); }

// "play_data" up to the stage, its entry with that many moves.
std::string plays(int moves)
{
    std::string rows;
    for (unsigned s = 1; s <= kStage; ++s)
        rows += (s > 1 ? "," : "") + std::string(R"({"stage_no":)") + std::to_string(s) +
                R"(,"score_time":0,"score_move":)" + std::to_string(s == kStage ? moves : 3) + "}";
    return "[" + rows + "]";
}

// The udid of a player seeded with that record.
std::string seed(httplib::Client& admin, const std::string& record)
{
    auto res = admin.Post("/admin/seed_user", R"({"record":)" + record + "}", "application/json");
    if (!res || res->status != 200) return std::string();
    auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(res->body));
    auto* ids = rows ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
    auto* udid = engine::objectForKeyAs<engine::String>(ids, "udid");
    return udid ? udid->str() : std::string();
}

void fullRanking(benchmark::State& state)
{
    if (!harness().setUp(640, 1136, engine::Size(640, 1136))) {
        state.SkipWithError("no headless GLES2 context");
        return;
    }
    initializeGame();
    listJniExports();
    listGameJniExports();
    platform::desktop::DesktopJava& java = platform::desktop::DesktopJava::instance();
    java.reset();
    java.install();
    tavishe::CCPScaleUtil::initWithDisplaySize(640, 1024, 640, 1136);
    engine::FileUtils::getInstance()->setResourceRoot(NEKO_RESOURCES_DIR);
    engine::FileUtils::getInstance()->setSearchPaths({"images/hd", "images/hd/mongon"});

    devserver::DevServer server(devserver::Options{});
    if (!server.start()) {
        state.SkipWithError("the local game server did not start");
        harness().reset();
        return;
    }
    quilloryServerURL = server.baseUrl();
    httplib::Client admin("127.0.0.1", server.port());
    const std::string me = seed(admin, R"({"facebook_id":"fb_me","my_vezu":"mike","play_data":)" + plays(6) + "}");
    std::vector<platform::desktop::FacebookStandIn::Person> friends;
    for (int i = 1; i <= 5; ++i) {
        seed(admin, R"({"facebook_id":"fb_f)" + std::to_string(i) + R"(","my_vezu":"mike","play_data":)" +
                        plays(6 + i) + "}");
        friends.push_back({"fb_f" + std::to_string(i), "Friend" + std::to_string(i), ""});
    }
    engine::UserDefault::getInstance()->setStringForKey("udid", me);
    java.facebook().setLoggedIn(true);
    java.facebook().setFriends(friends);
    auto* meRows = dynamic_cast<engine::Array*>(
        tavishe2::CCJson::JSONObjectWithString(R"([{"id":"fb_me","first_name":"Mio"}])"));
    dictionaryFBMe = meRows ? dynamic_cast<engine::Dictionary*>(meRows->firstObject()) : nullptr;
    engine::safeRetain(dictionaryFBMe);
    auto* record = dynamic_cast<engine::Array*>(
        tavishe2::CCJson::JSONObjectWithString("[{\"udid\":\"" + me + "\",\"play_data\":" + plays(6) + "}]"));
    updateUserInfo(record ? dynamic_cast<CCDictionaryNoCheat*>(record->firstObject()) : nullptr);
    currentDate = new CurrentDate(1798195800);

    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    harness().run(2, kDt);
    unsigned shown = 0;
    bool complete = true;
    for (auto _ : state) {
        lastSelectedStageTag->setValue(static_cast<int32_t>(kStage));
        auto* popup = new StageDetailLayer();
        popup->init(kStage);
        scene->addChild(popup, 1);
        popup->release();
        // Shown at once: its friend list is asked for when the show ends.
        popup->show(nullptr, false);
        // Frames until all cells stand; the replies arrive on frames.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (popup->rankingCellCount < kCells && std::chrono::steady_clock::now() < deadline) harness().step(kDt);
        harness().step(kDt);
        glFinish();
        shown = popup->rankingCellCount;
        complete = complete && shown >= kCells;
        state.PauseTiming();
        popup->removeFromParentAndCleanup(true);
        engine::HttpClient::getInstance()->waitUntilIdle();
        harness().run(2, kDt);
        state.ResumeTiming();
    }
    state.counters["cells"] = shown;
    if (!complete) state.SkipWithError("the ranking did not fill all six cells");
    engine::HttpClient::getInstance()->waitUntilIdle();
    harness().reset();
    engine::safeRelease(dictionaryFBMe);
    server.stop();
}

}  // namespace

BENCHMARK(fullRanking)->Name("StageDetail/fullRanking")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
