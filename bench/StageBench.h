#pragma once
// What the stage benchmarks share: the headless harness at 640x1136 with the core's globals, the
// generated resources with the bench boards' folder in front (bench/stage_board: stage400.tmx,
// 9 by 9, twenty cats), a player with lives, and stage scenes made as the map makes them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/UserInfo.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/nodes/Scene.h"
#include "engine/testing/Harness.h"
#include "library/values/CCScore.h"
#include "stage/GameScene.h"

namespace bench {

constexpr int kStageWidth = 640;
constexpr int kStageHeight = 1136;
constexpr int kBenchBoard = 400;

inline engine::testing::Harness& harness() { return engine::testing::Harness::instance(); }

// The folders searched: the bench boards' in front of the generated pictures.
inline std::vector<std::string> stageBenchSearchPaths()
{
#ifdef NEKO_BENCH_DIR
    return {NEKO_BENCH_DIR "/stage_board/", "images/hd", "images/hd/cutin"};
#else
    return {"images/hd", "images/hd/cutin"};
#endif
}

// False, with the reason given to the state, without a GL context.
inline bool setUpStageBench(benchmark::State& state,
                            const std::vector<std::string>& searchPaths = stageBenchSearchPaths())
{
    if (!harness().setUp(kStageWidth, kStageHeight, engine::Size(kStageWidth, kStageHeight))) {
        state.SkipWithError("no headless GLES2 context");
        return false;
    }
    initializeGlobalState();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setResourceRoot(NEKO_RESOURCES_DIR);
    files->setSearchPaths(searchPaths);
    auto* user = new CCDictionaryNoCheat();
    user->setObject(engine::String::create("bench"), "udid");
    user->setObject(engine::Float::create(99), "life_num");
    updateUserInfo(user);
    user->release();
    stageBgImgFile = "stage_room1.png";
    isRetry = false;
    return true;
}

// A stage scene of the stage, not run; its layer in *layer.
inline engine::Scene* stageScene(int stage, GameScene** layer)
{
    lastSelectedStageTag->setValue(stage);
    engine::Scene* scene = GameScene::scene();
    *layer = static_cast<GameScene*>(scene->getChildren()->firstObject());
    return scene;
}

}  // namespace bench
