#include "engine/base/ResettableState.h"

#include "engine/base/Object.h"

namespace engine {

namespace {
// Constant-initialised, so registrations from any file's static initialisers find it ready.
const ResettableState* g_first = nullptr;
}  // namespace

ResettableState::ResettableState(Stage stage, void (*reset)()) noexcept
    : m_stage(stage), m_reset(reset), m_next(g_first)
{
    g_first = this;
}

void ResettableState::resetAll()
{
    for (Stage stage : {kClients, kScenes, kCaches, kServices}) resetStage(stage);
}

void ResettableState::resetStage(Stage stage)
{
    for (const ResettableState* s = g_first; s; s = s->m_next)
        if (s->m_stage == stage) s->m_reset();
    AutoreleasePool::instance().drain();
}

}  // namespace engine
