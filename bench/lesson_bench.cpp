// The off-screen pages of the goal lesson (Google Benchmark), headless on EGL / Mesa, over the
// generated resources, with the real claw game and cat room.
//
//  LessonPage/clawGame   wall time of the claw-game page: the claw game built off screen,
//                        drawn once into its 160x225 picture and taken down again
//  LessonPage/catRoom    the same for the cat-room page
//  LessonFrame/after     CPU time of one frame's update and visit of the lesson's stage once
//                        both pages have been shown, which must carry no leftover cost of them
//  LessonFrame/before    the same frame with the message popup up before the pages, to compare
#include <benchmark/benchmark.h>

#include "bench/FrameCPU.h"
#include "bench/StageBench.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/UserInfo.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"
#include "engine/testing/Harness.h"
#include "library/values/CCScore.h"
#include "stage/Tutorials.h"

namespace {

using bench::harness;

constexpr float kDt = 1.f / 60;

// Lesson 6 running on its stage, its message popup up.
Tutorial6* startLesson(benchmark::State& state)
{
    if (!bench::setUpStageBench(state, {"images/hd", "images/hd/mongon", "images/hd/catroom", "images/hd/cutin"}))
        return nullptr;
    lastSelectedStageTag->setValue(6);
    engine::Scene* scene = Tutorial6::scene();
    engine::Director::getInstance()->runWithScene(scene);
    harness().run(6, kDt);
    auto* lesson = static_cast<Tutorial6*>(scene->getChildren()->firstObject());
    if (!lesson->boardReady || !lesson->messagePopup) {
        state.SkipWithError("the lesson did not start");
        return nullptr;
    }
    return lesson;
}

void LessonPage(benchmark::State& state, unsigned step)
{
    Tutorial6* lesson = startLesson(state);
    if (!lesson) return;
    for (auto _ : state) {
        lesson->tutorialForIdx(step);
        state.PauseTiming();
        harness().run(1, kDt);
        state.ResumeTiming();
    }
    harness().reset();
}

void LessonFrame(benchmark::State& state, bool afterPages)
{
    Tutorial6* lesson = startLesson(state);
    if (!lesson) return;
    if (afterPages) {
        lesson->tutorialForIdx(4);
        lesson->tutorialForIdx(5);
    }
    harness().run(2, kDt);
    bench::timeFrames(state, engine::Director::getInstance()->getRunningScene(), kDt);
    harness().reset();
}

BENCHMARK_CAPTURE(LessonPage, clawGame, 4u)
    ->Name("LessonPage/clawGame")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(LessonPage, catRoom, 5u)
    ->Name("LessonPage/catRoom")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(LessonFrame, before, false)
    ->Name("LessonFrame/before")->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(LessonFrame, after, true)
    ->Name("LessonFrame/after")->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
