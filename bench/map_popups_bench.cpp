// The busy map popups (Google Benchmark), headless 640x1136 on EGL / Mesa. Frames are stepped
// with drawing off, so the time is the CPU's own (scheduler, actions, touches, the lists'
// layout and recycling, the popups' per-frame work) without the software rasteriser's.
//
//  MapPopups/catPickerScroll  the cat picker scrolled top to bottom and back at 30 points a
//                             frame while the deferred texture loader releases one picture per
//                             frame (rows recycled, late pictures handed to their rows)
//  MapPopups/newsDrag         the news popup with 300 rows dragged 12 points a frame towards its
//                             end, one row added per drag callback at the end; rebuilt when all
//                             rows are in
//  MapPopups/newsReply        the news reply of 300 rows handled: parse and first fill
//
// Counters: median_ms and worst_ms of the frames (or replies) timed, rows_added by the drags; the goal for busy screens
// is 1 ms of CPU per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/nodes/Scene.h"
#include "engine/testing/Harness.h"
#include "engine/textures/TextureCache.h"
#include "engine/views/TableView.h"
#include "library/ui/CCPScaleUtil.h"
#include "popups/InformationLayer.h"
#include "popups/MyVezuUpdateLayer.h"

namespace {

using Clock = std::chrono::steady_clock;

engine::testing::Harness& harness() { return engine::testing::Harness::instance(); }

bool setUp(benchmark::State& state)
{
    if (!harness().setUp(640, 1136, engine::Size(640, 1136))) {
        state.SkipWithError("no headless GLES2 context");
        return false;
    }
    initializeGlobalState();
    tavishe::CCPScaleUtil::initWithDisplaySize(640, 1136, 640, 1136);
    engine::FileUtils::getInstance()->setResourceRoot(NEKO_RESOURCES_DIR);
    engine::FileUtils::getInstance()->setSearchPaths({"images/hd", "images/hd/mongon"});
    harness().setNoDraw(true);
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    harness().step();
    return true;
}

void report(benchmark::State& state, std::vector<double> ms)
{
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

engine::Node* scene() { return engine::Director::getInstance()->getRunningScene(); }

void catPickerScroll(benchmark::State& state)
{
    if (!setUp(state)) return;
    userInfo = new CCDictionaryNoCheat();
    userInfo->setObject(engine::Array::create(engine::String::create("mike"), engine::String::create("tya"), nullptr),
                        "vezu_data");
    engine::TextureCache::getInstance()->setDeferredMode(true);
    auto* picker = new MyVezuUpdateLayer();
    picker->init();
    picker->setPosition(engine::Point(20, 138));
    scene()->addChild(picker);
    picker->release();
    picker->setVisible(true);
    auto* table = static_cast<engine::TableView*>(picker->getChildByTag(MyVezuUpdateLayer::kTable));
    const float bottom = table->minContainerOffset().y;
    float y = bottom, speed = 30;
    std::vector<double> ms;
    for (auto _ : state) {
        y += speed;
        if (y > 0 || y < bottom) {
            speed = -speed;
            y = std::clamp(y, bottom, 0.f);
        }
        if (!engine::TextureCache::getInstance()->pendingAsyncLoads().empty())
            engine::TextureCache::getInstance()->completeAsyncLoad(0);
        const auto t0 = Clock::now();
        table->setContentOffset(engine::Point(0, y));
        harness().step();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    report(state, ms);
    harness().reset();
}
BENCHMARK(catPickerScroll)->Name("MapPopups/catPickerScroll")->Unit(benchmark::kMicrosecond);

// A reply of `rows` news rows, as the game server sends it.
engine::HttpResponse* newsReply(int rows)
{
    std::string body = "[";
    for (int i = 0; i < rows; ++i)
        body += std::string(i ? "," : "") + "{\"display_date\":\"2026/12/24\",\"body\":\"news " + std::to_string(i) +
                "\\nsecond line of the news\"}";
    body += "]";
    auto* request = engine::HttpRequest::create();
    request->setTag("get_information");
    auto* response = new engine::HttpResponse(request);
    response->autorelease();
    response->setSucceed(true);
    response->setResponseCode(200);
    response->setResponseData(std::vector<char>(body.begin(), body.end()));
    return response;
}

InformationLayer* openNews()
{
    auto* news = new InformationLayer();
    news->init();
    news->setPosition(engine::Point(20, 138));
    scene()->addChild(news);
    news->release();
    news->setVisible(true);  // as its show leaves it
    return news;
}

void newsReplyBench(benchmark::State& state)
{
    if (!setUp(state)) return;
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        InformationLayer* news = openNews();
        engine::HttpResponse* reply = newsReply(300);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        news->cbHttpRequest(nullptr, reply);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        state.PauseTiming();
        news->removeFromParent();
        harness().step();
        state.ResumeTiming();
    }
    report(state, ms);
    harness().reset();
}
BENCHMARK(newsReplyBench)->Name("MapPopups/newsReply")->Unit(benchmark::kMicrosecond);

void newsDrag(benchmark::State& state)
{
    if (!setUp(state)) return;
    InformationLayer* news = nullptr;
    engine::Point finger;
    std::vector<double> ms;
    double rowsAdded = 0;
    for (auto _ : state) {
        if (!news || !news->getPendingInformation() || news->getPendingInformation()->empty()) {
            state.PauseTiming();
            if (news) {
                harness().touchEnd(1, finger);
                news->removeFromParent();
            }
            news = openNews();
            news->cbHttpRequest(nullptr, newsReply(300));
            const engine::Rect view = news->getInfoScrollView()->getViewRectInWorld();
            finger = engine::Point(view.getMidX(), view.getMinY() + 10);
            harness().touchBegin(1, finger);
            harness().step();
            state.ResumeTiming();
        }
        finger.y += 12;
        const unsigned pending = news->getPendingInformation()->count();
        const auto t0 = Clock::now();
        harness().touchMove(1, finger);
        harness().step();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        rowsAdded += pending - news->getPendingInformation()->count();
        // The finger comes back down without lifting, so the drag goes on at the end.
        if (finger.y > 1000) {
            state.PauseTiming();
            harness().touchEnd(1, finger);
            finger.y = news->getInfoScrollView()->getViewRectInWorld().getMinY() + 10;
            harness().touchBegin(1, finger);
            state.ResumeTiming();
        }
    }
    report(state, ms);
    state.counters["rows_added"] = rowsAdded;
    harness().reset();
}
BENCHMARK(newsDrag)->Name("MapPopups/newsDrag")->Unit(benchmark::kMicrosecond);

}  // namespace
