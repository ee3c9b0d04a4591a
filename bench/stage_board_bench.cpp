// The stage board (Google Benchmark), headless on EGL / Mesa, over the generated resources.
//
//  StageLoad/first    wall time of GameScene::loadData for stage 12 as a process's first load
//                     does it: the cat-group tables and the catalogue read again (every one of
//                     the 164 candidate paths looked up), the cats' pictures flattened anew
//  StageLoad/again    the same load once the tables and the pictures are there
//  StageFrame         CPU time of one frame's update and visit of the loaded bench board
//                     (bench/stage_board/stage400.tmx: 9 by 9, twenty breathing cats), the
//                     driver's share of drawing left out; median of the repetitions. The goal
//                     for such a frame is 1 ms at 640x1136.
//  StageFlick         CPU time of one ccTouchesMoved that flicks the held player of the bench
//                     board across its empty bottom row to the edge (and the next one back):
//                     seven tiles in quarter-tile steps, each probing the cell ahead; median.
#include <benchmark/benchmark.h>

#include "bench/FrameCPU.h"
#include "bench/StageBench.h"
#include "engine/base/ResettableState.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "engine/nodes/Scene.h"
#include "engine/testing/Harness.h"
#include "library/values/CCScore.h"
#include "stage/GameScene.h"
#include "stage/TileGroup.h"

namespace {

using bench::harness;
using bench::stageScene;

constexpr float kDt = 1.f / 60;

void StageLoad(benchmark::State& state, bool first)
{
    if (!bench::setUpStageBench(state)) return;
    for (auto _ : state) {
        state.PauseTiming();
        // What a new process starts without: the board tables, the cats' flattened pictures.
        if (first) engine::ResettableState::resetStage(engine::ResettableState::kCaches);
        GameScene* layer = nullptr;
        engine::Ref<engine::Scene> scene(stageScene(12, &layer));
        harness().run(1, kDt);
        state.ResumeTiming();
        layer->loadData();
        state.PauseTiming();
        layer->onExit();
        scene = nullptr;
        harness().run(1, kDt);
        state.ResumeTiming();
    }
    harness().reset();
}

void StageFrame(benchmark::State& state)
{
    if (!bench::setUpStageBench(state)) return;
    engine::Director* director = engine::Director::getInstance();
    GameScene* layer = nullptr;
    engine::Scene* scene = stageScene(bench::kBenchBoard, &layer);
    director->runWithScene(scene);
    harness().run(4, kDt);
    if (!layer->boardReady) {
        state.SkipWithError("the bench board did not load");
        return;
    }
    bench::timeFrames(state, scene, kDt);
    state.counters["cats"] = layer->tileGroups->count();
    harness().reset();
}

void StageFlick(benchmark::State& state)
{
    if (!bench::setUpStageBench(state)) return;
    GameScene* layer = nullptr;
    engine::Scene* scene = stageScene(400, &layer);
    engine::Director::getInstance()->runWithScene(scene);
    harness().run(4, kDt);
    const engine::Point start = layer->cellWorldPoint(engine::Point(0, 8));
    harness().touchBegin(1, start);
    if (!layer->boardReady || !layer->heldTileGroup) {
        state.SkipWithError("the bench board's player is not held");
        return;
    }
    // Nine cells' worth of finger in one event: the edge stops the piece after seven.
    const engine::Point across = layer->dragWorldPoint(engine::Point(0, 8), engine::Point(9, 8));
    engine::Touch touch(1);
    touch.setTouchInfo(start, start, true);
    const engine::TouchSet touches{&touch};
    // One flick there and back before the timing: the piece must reach the edge.
    const float x0 = layer->heldTileGroup->getPositionX();
    touch.setTouchInfo(across, across, false);
    layer->ccTouchesMoved(touches);
    const float tiles = (layer->heldTileGroup->getPositionX() - x0) / layer->tileMap->getTileSize().width;
    touch.setTouchInfo(start, start, false);
    layer->ccTouchesMoved(touches);
    if (tiles < 6.9f || tiles > 7.1f) {
        state.SkipWithError("the flick did not carry the piece to the edge");
        return;
    }
    bool right = true;
    for (auto _ : state) {
        const engine::Point to = right ? across : start;
        touch.setTouchInfo(to, to, false);
        layer->ccTouchesMoved(touches);
        right = !right;
    }
    state.counters["tiles"] = tiles;
    harness().reset();
}

BENCHMARK_CAPTURE(StageLoad, first, true)->Name("StageLoad/first")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(StageLoad, again, false)->Name("StageLoad/again")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StageFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(StageFlick)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
