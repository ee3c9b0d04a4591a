#pragma once
// One frame's CPU work as the frame benchmarks time it: the scheduler's update and, unless left
// out, the scene's visit. Handing the batch to GL is the driver's work (llvmpipe runs its vertex
// stage on this thread), so it stays out of the time; the CPU batching of the visit stays in.
#include <benchmark/benchmark.h>

#include "engine/director/Director.h"
#include "engine/gl/GL.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Renderer.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"

namespace bench {

inline void timeFrames(benchmark::State& state, engine::Scene* scene, float dt, bool visit = true)
{
    glFinish();
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    engine::MatrixStack& stack = engine::MatrixStack::instance();
    for (auto _ : state) {
        scheduler->update(dt);
        if (!visit) continue;
        stack.setMode(engine::MatrixStack::kModelView);
        stack.push();
        scene->visit();
        stack.pop();
        state.PauseTiming();
        engine::Renderer::instance().flush();
        glFinish();
        state.ResumeTiming();
    }
    glFinish();
}

}  // namespace bench
