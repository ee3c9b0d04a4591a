// Popup benchmarks (Google Benchmark), headless on EGL / Mesa at 640x1136.
//
//  Popups/shop     the item shop with 200 rows, its table scrolled at a fixed 24 points per
//                  frame back and forth: the row buttons placed after every scroll, the sticky
//                  updaters, the scheduler step and the visit
//  Popups/records  the play records with 476 records, scrolled the same way
//
// Each frame's CPU time (scroll, scheduler step, visit; the GL flush and finish outside the
// time) is sampled: counters median_us and worst_us. The goal for busy screens is 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/UserInfo.h"
#include "engine/base/Array.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/gl/GL.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Renderer.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/testing/Harness.h"
#include "engine/views/TableView.h"
#include "library/ui/CCPScaleUtil.h"
#include "popups/RecordScene.h"
#include "popups/ShopLayer.h"

namespace {

constexpr float kSpeed = 24;  // points per frame
constexpr float kDt = 1.f / 60;

engine::testing::Harness& harness() { return engine::testing::Harness::instance(); }

bool startEngine(benchmark::State& state)
{
    if (!harness().setUp(640, 1136, engine::Size(640, 1136))) {
        state.SkipWithError("no headless GLES2 context");
        return false;
    }
    initializeGlobalState();
    tavishe::CCPScaleUtil::initWithDisplaySize(640, 1024, 640, 1136);
    engine::FileUtils::getInstance()->setResourceRoot(NEKO_RESOURCES_DIR);
    engine::FileUtils::getInstance()->setSearchPaths({"images/hd", "images/hd/mongon"});
    return true;
}

// Scrolls the table by kSpeed, turning round at either end, and times each frame.
void scrollFrames(benchmark::State& state, engine::TableView* table)
{
    float direction = 1;
    std::vector<double> samples;
    engine::MatrixStack& stack = engine::MatrixStack::instance();
    engine::Director* director = engine::Director::getInstance();
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        engine::Point o = table->getContentOffset();
        o.y += direction * kSpeed;
        const float lo = table->minContainerOffset().y;
        if (o.y >= 0 || o.y <= lo) direction = -direction;
        table->setContentOffset(o);
        director->getScheduler()->update(kDt);
        stack.setMode(engine::MatrixStack::kModelView);
        stack.push();
        director->getRunningScene()->visit();
        stack.pop();
        engine::AutoreleasePool::instance().drain();
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        state.PauseTiming();
        engine::Renderer::instance().flush();
        glFinish();
        state.ResumeTiming();
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        state.counters["median_us"] = samples[samples.size() / 2];
        state.counters["worst_us"] = samples.back();
    }
}

void Shop(benchmark::State& state)
{
    if (!startEngine(state)) return;
    std::string rows;
    for (int i = 0; i < 200; ++i)
        rows += std::string(i ? "," : "") + R"({"purchase_id":"item.)" + std::to_string(i) + R"(","price":)" +
                std::to_string(100 + i) + R"(,"image":"item_kakin_matatabi)" + std::to_string(1 + i % 2) +
                R"(.png","price_off_image":)" + (i % 3 ? "\"off_signage_icon1.png\"" : "null") +
                R"(,"num":)" + std::to_string(i) + "}";
    const std::string body = "[" + rows + "]";
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    harness().run(2, kDt);
    auto* shop = new ShopLayer();
    shop->init();
    shop->setVisible(true);
    scene->addChild(shop);
    shop->release();
    auto* request = engine::HttpRequest::create();
    request->setTag("get_purchase_item_list");
    auto* reply = new engine::HttpResponse(request);
    reply->setSucceed(true);
    reply->setResponseCode(200);
    reply->setResponseData(std::vector<char>(body.begin(), body.end()));
    shop->itemListResponse = reply;
    shop->update(0);
    harness().run(2, kDt);
    auto* table = static_cast<engine::TableView*>(shop->getChildByTag(ShopLayer::kTableTag));
    if (!table) {
        state.SkipWithError("the shop built no table");
        harness().reset();
        return;
    }
    scrollFrames(state, table);
    harness().reset();
}

void Records(benchmark::State& state)
{
    if (!startEngine(state)) return;
    maxStageNo = 476;
    std::string plays;
    for (int s = 1; s <= 476; ++s)
        plays += std::string(s > 1 ? "," : "") + R"({"stage_no":)" + std::to_string(s) + R"(,"score_time":)" +
                 std::to_string(1000 + s * 7) + R"(,"score_move":)" + std::to_string(s % 20) + "}";
    auto* records = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString("[{\"play_data\":[" + plays + "]}]"));
    updateUserInfo(static_cast<CCDictionaryNoCheat*>(records->firstObject()));
    engine::Director::getInstance()->runWithScene(RecordScene::scene());
    harness().run(3, kDt);
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    auto* layer = static_cast<engine::Node*>(scene->getChildren()->objectAtIndex(0));
    auto* table = static_cast<engine::TableView*>(layer->getChildByTag(RecordScene::kTableTag));
    if (!table) {
        state.SkipWithError("the records built no table");
        harness().reset();
        return;
    }
    scrollFrames(state, table);
    harness().reset();
}

}  // namespace

// A fixed number of frames: the untimed flush and finish of each frame cost far more than the
// timed part.
BENCHMARK(Shop)->Name("Popups/shop")->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(Records)->Name("Popups/records")->Iterations(600)->Unit(benchmark::kMicrosecond);
