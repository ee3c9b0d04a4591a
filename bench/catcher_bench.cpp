// The claw game's frame at 640 x 1136 with all 19 cats and the highlight on, while the claw
// aims and while it carries a cat: CPU time of the main thread per frame (update and visit; the
// software rasteriser's own threads are not counted), median and 99th percentile. And the build
// of the long cat room (map load, 19 animated cats).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "catcher/Arm.h"
#include "catcher/CatCatcherScene.h"
#include "catcher/CatRoomScene.h"
#include "catcher/ClawMachineState.h"
#include "catcher/Obstacle.h"
#include "catcher/Segment.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/UserInfo.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Random.h"
#include "engine/director/Director.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Scene.h"
#include "engine/testing/Harness.h"
#include "platform/desktop/DesktopJava.h"

namespace {

constexpr float kDt = 1.f / 60;
engine::testing::Harness& harness() { return engine::testing::Harness::instance(); }

// Time this thread spends asleep or waiting is left out. Only the difference of two readings taken
// on the same thread means anything.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// On false the state already carries the error, so the caller returns without touching a scene.
bool setUp(benchmark::State& state)
{
    if (!harness().setUp(640, 1136, engine::Size(640, 1136))) {
        state.SkipWithError("no headless GLES2 context");
        return false;
    }
    initializeGlobalState();
    auto& java = platform::desktop::DesktopJava::instance();
    java.reset();
    java.install();
    java.setAppVersion("1.6");
    appVersion.clear();
    gametables::resetForTests();
    engine::FileUtils::getInstance()->setResourceRoot(NEKO_RESOURCES_DIR);
    engine::FileUtils::getInstance()->setSearchPaths(
        {"images/hd", "images/hd/mongon", "images/hd/catroom", "images/hd/cutin"});
    // A fixed seed, so that whatever draws from this generator gets the same sequence in each run.
    engine::random::srand48(26);
    CCDictionaryNoCheat* record = CCDictionaryNoCheat::create();
    record->setObject(engine::Float::create(45), "niku9_num");
    record->setObject(engine::Array::create(engine::String::create("mike"), nullptr), "vezu_data");
    updateUserInfo(record);
    return true;
}

// Sorts the caller's samples in place, so their frame order is lost. 600 samples put the median at
// index 300 and the 99th percentile at index 594; an empty list adds no counters.
void report(benchmark::State& state, std::vector<double>& times)
{
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1e3;
    state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)] * 1e3;
}

// A paid play with the claw over a cat (highlighted); carrying: the claw has lifted it.
void ClawFrame(benchmark::State& state)
{
    if (!setUp(state)) return;
    engine::Scene* scene = CatCatcherScene::scene();
    auto* game = static_cast<CatCatcherScene*>(scene->getChildren()->objectAtIndex(0));
    engine::Director::getInstance()->runWithScene(scene);
    // Untimed steps, to get the start of the scene out of the way before the arm is placed.
    for (int i = 0; i < 10; ++i) harness().step(kDt);
    game->scheduleUpdate();
    Enemy* cat = static_cast<Enemy*>(static_cast<Segment*>(segments->objectAtIndex(10))->getEnemies()->firstObject());
    game->arm->floorPosition.x = cat->floorPosition.x;
    // The arm's position is written directly, over the cat in x and 60 beyond it in z, so the
    // calls below bring the last position and the arm's segment into line with it.
    game->arm->z = cat->z + 60;
    game->armLastPosition = game->arm->floorPosition;
    game->moveEnemy(game->arm->segment, game->findSegment(unsigned(game->arm->z)), game->arm);
    const bool carrying = state.range(0) == 1;
    if (carrying) {
        game->rightButton->setEnabled(false);
        game->backButton->setEnabled(false);
        // Steps until the arm is on its way back, but for no more than 840 frames (14 seconds of
        // game time), so the wait ends in either case.
        for (int i = 0; i < 60 * 14 && !game->isArmReturning; ++i) harness().step(kDt);
    } else {
        game->rightButton->setEnabled(false);
        game->backButton->setEnabled(true);
        // Selecting the button without a touch stands for a finger held on it, which keeps the arm
        // in its aiming state.
        game->backButton->selected();
    }
    for (int i = 0; i < 10; ++i) harness().step(kDt);
    std::vector<double> times;
    for (auto _ : state) {
        const double start = threadSeconds();
        harness().step(kDt);
        // The difference is taken before push_back runs, so growth of the vector stays out of the
        // sample.
        times.push_back(threadSeconds() - start);
        // Aiming would otherwise run on through the 600 frames; past 3600 the arm goes back to the
        // cat's z, after the sample is taken.
        if (!carrying && game->arm->z > 3600) game->arm->z = cat->z;
    }
    report(state, times);
    harness().reset();
}

// The scene is never handed to the director: the enter and exit calls are made by hand, so that
// just the step between them is timed.
void LongCatRoomBuild(benchmark::State& state)
{
    if (!setUp(state)) return;
    for (auto _ : state) {
        auto* room = CatRoomScene::create();
        // Set before onEnter, so that it already holds when the room is built.
        room->showAllVezu = true;
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(room);
        room->onEnter();
        const double start = threadSeconds();
        // The room's build happens in this call; creating the room and entering it stay outside
        // the measured time.
        room->onEnterTransitionDidFinish();
        state.SetIterationTime(threadSeconds() - start);
        room->onExit();
    }
    harness().reset();
}

}  // namespace

// Arg 0 aims and 1 carries. The fixed iteration count gives the percentile 600 samples in each
// repetition.
BENCHMARK(ClawFrame)->Name("ClawGame/frame")->Arg(0)->Arg(1)->Iterations(600)->Repetitions(3)->Unit(benchmark::kMillisecond);
// Manual time makes the reported figure the one passed to SetIterationTime.
BENCHMARK(LongCatRoomBuild)
    ->Name("CatRoom/long_build")
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
