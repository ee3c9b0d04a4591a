// World map benchmark (Google Benchmark), headless at 640 x 1136 on the generated book.
//
//  MapFrame       CPU time of one frame of page 1 (20 buttons with their numbers, the HUD, the
//                 page banners and the lighting node pulsing on one road piece): the
//                 scheduler's update and the scene's visit, without waiting for the GPU; median
//                 and 95th percentile over the repetitions, against the 1 ms budget
//  MapFrameUnderPopup  the same frame with the main menu up over the map and the dim layer
//                 behind it (the popup's rise over, the cross-promotion ad shown)
//  MapFrameMouse  the same frame with the rewarded-video mouse roaming the page (kept roaming),
//                 a popup up over the map and the dim layer behind it
//  PageTurn       wall time of loadPage of the next page (its sheet, pictures and buttons),
//                 through the book and round again
//  PageTable      wall time of reading the page table over the book's 24 pages
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/UserInfo.h"
#include "core/sound/SoundManager.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/gl/GL.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "engine/testing/Harness.h"
#include "library/popup/SimplePopup.h"
#include "library/ui/CCPScaleUtil.h"
#include "map/MapPageInfo.h"
#include "map/MapScene.h"
#include "core/ui/CCMenuExt.h"

namespace {

constexpr float kDt = 1.f / 60;

engine::testing::Harness& harness() { return engine::testing::Harness::instance(); }

double percentile(std::vector<double> v, double q)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

// A map on page 1 of the book, entered and loaded, with a lit road piece.
MapScene* openMap()
{
    harness().reset();
    if (!harness().setUp(640, 1136, engine::Size(640, 1136))) return nullptr;
    initializeGlobalState();
    tavishe::CCPScaleUtil::initWithDisplaySize(640, 1136, 640, 1136);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setResourceRoot(NEKO_RESOURCES_DIR);
    files->setSearchPaths({"images/hd", "images/hd/mongon", NEKO_MAP_BENCH_BOARDS});
    auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(
        "[{\"udid\":\"bench\",\"life_num\":5,\"matatabi_num\":120,\"niku9_num\":30}]"));
    if (rows) updateUserInfo(dynamic_cast<CCDictionaryNoCheat*>(rows->firstObject()));
    engine::Scene* scene = MapScene::scene(false);
    engine::Director::getInstance()->runWithScene(scene);
    harness().run(3, kDt);
    auto* map = static_cast<MapScene*>(scene->getChildren()->objectAtIndex(0));
    if (auto* road = dynamic_cast<engine::Node*>(map->getStageMarkSprites()->objectForKey(3)))
        map->getLightingNode()->addTarget(road);
    harness().run(3, kDt);
    return map;
}

// Times the frames of the running map: update and visit only, drawn outside the measure.
void measureFrames(benchmark::State& state)
{
    engine::Director* director = engine::Director::getInstance();
    std::vector<double> frames;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        director->getScheduler()->update(kDt);
        director->getRunningScene()->visit();
        const auto end = std::chrono::steady_clock::now();
        frames.push_back(std::chrono::duration<double>(end - start).count());
        state.SetIterationTime(frames.back());
        state.PauseTiming();
        harness().step(kDt);  // the frame drawn and finished, outside the measure
        state.ResumeTiming();
    }
    // Per frame, in microseconds, against the 1000 us budget.
    state.counters["median_us"] = percentile(frames, 0.5) * 1e6;
    state.counters["p95_us"] = percentile(frames, 0.95) * 1e6;
    state.counters["budget_us"] = 1000;
}

void MapFrame(benchmark::State& state)
{
    if (!openMap()) {
        state.SkipWithError("no GL context");
        return;
    }
    measureFrames(state);
}
BENCHMARK(MapFrame)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

void MapFrameUnderPopup(benchmark::State& state)
{
    MapScene* map = openMap();
    if (!map) {
        state.SkipWithError("no GL context");
        return;
    }
    map->menu(map->getHudMenu()->getChildByTag(0));  // the main menu
    harness().run(90, kDt);
    if (!map->getDimLayer() || map->getDimLayer()->getParent() != map) {
        state.SkipWithError("the main menu did not come up");
        return;
    }
    measureFrames(state);
}
BENCHMARK(MapFrameUnderPopup)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

void MapFrameMouse(benchmark::State& state)
{
    MapScene* map = openMap();
    if (!map) {
        state.SkipWithError("no GL context");
        return;
    }
    // A later visit's mouse: its unseen introduction closes by itself after about 3.5 s.
    engine::UserDefault::getInstance()->setIntegerForKey("isMouseDescriptionShowed", 1);
    map->showMovieAdMouse();
    harness().run(4 * 60, kDt);
    engine::Node* mouse = map->getPageMap() ? map->getPageMap()->getChildByTag(kMapTagMouse) : nullptr;
    if (!mouse) {
        state.SkipWithError("the mouse did not reach the page");
        return;
    }
    mouse->stopActionByTag(3164);  // no leaving: it roams for the whole run
    auto* popup = engine::createAutoreleased<tavishe::SimplePopup>(&tavishe::SimplePopup::init);
    if (engine::Sprite* frame = engine::Sprite::create("small_pop.png")) {
        popup->setContentSize(frame->getContentSize());
        frame->setPosition(engine::Point(frame->getContentSize().width / 2, frame->getContentSize().height / 2));
        popup->addChild(frame);
    }
    map->presentPopup(popup, 0);
    harness().run(60, kDt);
    measureFrames(state);
}
BENCHMARK(MapFrameMouse)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

void PageTurn(benchmark::State& state)
{
    MapScene* map = openMap();
    if (!map) {
        state.SkipWithError("no GL context");
        return;
    }
    const int pages = mapPageCount();
    for (auto _ : state) {
        const int next = currentPageNo % pages + 1;
        map->loadPage(next);
        benchmark::DoNotOptimize(map->getStageMenu());
    }
}
BENCHMARK(PageTurn)->Iterations(48)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void PageTable(benchmark::State& state)
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setResourceRoot(NEKO_RESOURCES_DIR);
    files->setSearchPaths({"images/hd", "images/hd/mongon", NEKO_MAP_BENCH_BOARDS});
    for (auto _ : state) {
        MapPageTable table = readMapPageTable();
        benchmark::DoNotOptimize(table.size());
    }
}
BENCHMARK(PageTable)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace
