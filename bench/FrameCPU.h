#pragma once
// One frame's CPU work as the frame benchmarks time it: the scheduler's update and, unless left
// out, the scene's visit. Handing the batch to GL is the driver's work (llvmpipe runs its vertex
// stage on this thread), so it stays out of the time; the CPU batching of the visit stays in.
#include <benchmark/benchmark.h>

#include <functional>

#include "engine/director/Director.h"
#include "engine/gl/GL.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Renderer.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"

namespace bench {

// `beforeFrame` is timed with the frame, first (a scripted finger's move, say); `afterFrame`
// runs untimed once the batch is handed over (what the end of a drawn frame does).
inline void timeFrames(benchmark::State& state, engine::Scene* scene, float dt, bool visit = true,
                       const std::function<void()>& beforeFrame = {}, const std::function<void()>& afterFrame = {})
{
    glFinish();
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    engine::MatrixStack& stack = engine::MatrixStack::instance();
    for (auto _ : state) {
        if (beforeFrame) beforeFrame();
        scheduler->update(dt);
        if (!visit) continue;
        stack.setMode(engine::MatrixStack::kModelView);
        stack.push();
        scene->visit();
        stack.pop();
        state.PauseTiming();
        engine::Renderer::instance().flush();
        glFinish();
        if (afterFrame) afterFrame();
        state.ResumeTiming();
    }
    glFinish();
}

}  // namespace bench
