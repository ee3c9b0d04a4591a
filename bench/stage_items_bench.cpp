// The stage's items (Google Benchmark), headless on EGL / Mesa, over the generated resources.
//
//  ItemsFrame/nezumi_lit   CPU time of one frame's update and visit of stage 8 with the mouse
//                          placed and held over a cat, its three targets (the cats drawn alike)
//                          in the lighting node's targets and in the lasting spotlight's
//  ItemsFrame/item_popup   the same with the item popup open over stage 8: its six rows and
//                          their exchange buttons kept on their rows
// The driver's share of drawing is left out; medians of the repetitions.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/FrameCPU.h"
#include "bench/StageBench.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/UserInfo.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/testing/Harness.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/tilemap/TMXUtils.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "stage/GameScene.h"

namespace {

using bench::harness;

constexpr float kDt = 1.f / 60;

// Stage 8 running, its board loaded, with three of each item but none of the heater.
GameScene* runStage8(benchmark::State& state)
{
    if (!bench::setUpStageBench(state, {"images/hd", "images/hd/mongon", "images/hd/cutin"})) return nullptr;
    auto* user = new CCDictionaryNoCheat();
    user->setObject(engine::String::create("bench"), "udid");
    user->setObject(engine::Float::create(99), "life_num");
    user->setObject(engine::Float::create(50), "matatabi_num");
    auto* items = new CCDictionaryNoCheat();
    for (const char* id : {"nekojarashi", "nezumi", "catfood"}) items->setObject(engine::Float::create(3), id);
    user->setObject(items, "item_data");
    items->release();
    updateUserInfo(user);
    user->release();
    lastSelectedStageTag->setValue(8);
    engine::Scene* scene = GameScene::scene();
    auto* layer = static_cast<GameScene*>(scene->getChildren()->firstObject());
    engine::Director::getInstance()->runWithScene(scene);
    harness().run(4, kDt);
    if (!layer->boardReady || !layer->hudMenu) {
        state.SkipWithError("stage 8 did not load");
        return nullptr;
    }
    harness().run(300, kDt);  // past the start spotlight
    return layer;
}

// The window point of a board cell's centre.
engine::Point cellPoint(GameScene* layer, const engine::Point& cell)
{
    engine::TMXTiledMap* map = layer->tileMap;
    const engine::Size tile = map->getTileSize();
    return map->convertToWorldSpace(tavishe::positionAt(map, cell) + engine::Point(tile.width / 2, tile.height / 2));
}

void NezumiLit(benchmark::State& state)
{
    GameScene* layer = runStage8(state);
    if (!layer) return;
    layer->itemButtonTouched(layer->hudMenu->getChildByTag(10004));
    harness().run(40, kDt);
    // A finger on the item carries it over the cat on (4,5): the item moves 1.5 times the finger.
    const engine::Point from = tavishe::getNodeWorldPosition(layer->placedItemSprite);
    const float scale = std::fabs(layer->tileMap->getScale());
    const float travel = 1 / ((1 + std::fabs(scale - 1)) * scale * 1.5f);
    harness().touchBegin(1, from);
    harness().touchMove(1, from + (cellPoint(layer, engine::Point(4, 5)) - from) * travel);
    if (!layer->itemTargets || layer->itemTargets->count() != 3) {
        state.SkipWithError("the mouse lights no three cats");
        return;
    }
    bench::timeFrames(state, engine::Director::getInstance()->getRunningScene(), kDt);
    state.counters["targets"] = layer->itemTargets->count();
    harness().reset();
}

void ItemPopup(benchmark::State& state)
{
    GameScene* layer = runStage8(state);
    if (!layer) return;
    layer->itemButtonTouched(layer->hudMenu->getChildByTag(10002));  // none owned: the popup
    harness().run(90, kDt);
    if (!layer->getChildByTag(2345)) {
        state.SkipWithError("no item popup");
        return;
    }
    bench::timeFrames(state, engine::Director::getInstance()->getRunningScene(), kDt);
    harness().reset();
}

BENCHMARK(NezumiLit)->Name("ItemsFrame/nezumi_lit")->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(ItemPopup)->Name("ItemsFrame/item_popup")->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
