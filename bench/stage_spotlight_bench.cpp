// The stage's spotlight and cut-ins (Google Benchmark), headless on EGL / Mesa, over the
// generated resources and the bench board (bench/stage_board/stage400.tmx: 9 by 9, twenty cats).
//
//  CutinFreeze      CPU time of one GameScene::showUseItemCutin: the whole tree's actions
//                   paused, the cut-in made and its three steps queued (undone untimed).
//  DragFrame        CPU time of one frame while a scripted drag carries the player back and
//                   forth along the bottom row: the finger's move, the scheduler's update (the
//                   spotlight's mask redrawn into its texture, the footprints fading) and the
//                   visit; handing the batch to GL stays out. The stage start's spotlight is
//                   kept up, held, for the whole run. Median of the repetitions; the goal for
//                   such a frame is 1 ms at 640x1136.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/FrameCPU.h"
#include "bench/StageBench.h"
#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/popup/SimplePopup.h"
#include "library/tilemap/TMXUtils.h"
#include "library/util/Utils.h"
#include "stage/CutinLayer.h"
#include "stage/GameScene.h"
#include "stage/TileGroup.h"

namespace {

using bench::harness;

constexpr float kDt = 1.f / 60;

// The bench board loaded and running; null (with the reason given to the state) when not.
GameScene* enterBenchBoard(benchmark::State& state)
{
    if (!bench::setUpStageBench(state)) return nullptr;
    GameScene* layer = nullptr;
    engine::Director::getInstance()->runWithScene(bench::stageScene(bench::kBenchBoard, &layer));
    harness().run(4, kDt);
    if (!layer->boardReady) {
        state.SkipWithError("the bench board did not load");
        return nullptr;
    }
    return layer;
}

void CutinFreeze(benchmark::State& state)
{
    GameScene* stage = enterBenchBoard(state);
    if (!stage) return;
    for (auto _ : state) {
        state.PauseTiming();
        engine::Sprite* picture = engine::Sprite::create("cut_in_item_niboshi.png");
        state.ResumeTiming();
        CutinLayer* cutin = stage->showUseItemCutin(picture);
        state.PauseTiming();
        if (tavishe::SimplePopupActionManager* queue = tavishe::SimplePopupActionManager::getInstanceIfExists())
            queue->stopAllActionForPopup(cutin);
        cutin->removeFromParentAndCleanup(true);
        stage->pauseOrResumeStageActions(false);
        state.ResumeTiming();
    }
    engine::Ref<engine::Array> nodes = engine::adoptRef(new engine::Array());
    tavishe::getAllNodesFromRoot(stage, nodes.get());
    state.counters["nodes"] = nodes->count();
    state.counters["cats"] = stage->tileGroups->count();
    harness().reset();
}

void DragFrame(benchmark::State& state)
{
    GameScene* stage = enterBenchBoard(state);
    if (!stage) return;
    std::vector<engine::Ref<engine::Node>> lit;
    for (engine::Object* o : *stage->spotLightTargets) lit.emplace_back(static_cast<engine::Node*>(o));
    auto* player = static_cast<TileGroup*>(stage->playerTileGroups->firstObject());
    const engine::Size tile = stage->tileMap->getTileSize();
    const engine::Point corner = tavishe::positionAt(stage->tileMap, engine::Point(0, 8));
    const engine::Point start =
        stage->tileMap->convertToWorldSpace(corner + engine::Point(tile.width / 2, tile.height / 2));
    // Four tiles there and back, a fifth of a tile a frame (the board is scaled down: the drag
    // magnifies the finger's travel).
    const float scale = stage->tileMap->getScale();
    const float step = tile.width / 5 / (1 + (1 - scale));
    const int leg = 20;
    harness().touchBegin(1, start);
    // The touch ended the stage start's lights: they come back, held for the run.
    for (const engine::Ref<engine::Node>& node : lit) stage->shineASpotLightToNode(node.get(), -1, 0);

    int frame = 0;
    engine::Point finger = start;
    bench::timeFrames(
        state, engine::Director::getInstance()->getRunningScene(), kDt, true,
        [&] {
            finger.x += (frame / leg) % 2 == 0 ? step : -step;
            ++frame;
            harness().touchMove(1, finger);
        },
        // The end of a drawn frame shows the spotlight's targets again.
        [stage] { stage->spotLightTargets_setVisible(); });
    state.counters["lit"] = stage->spotLightTargets->count();
    state.counters["footprints"] = stage->footprintBatch ? stage->footprintBatch->getChildrenCount() : 0;
    state.counters["held"] = stage->heldTileGroup == player;
    harness().touchEnd(1, finger);
    harness().reset();
}

BENCHMARK(CutinFreeze)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(DragFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
