#pragma once
// Process-wide state (a service, a cache, a global) that tests put back between cases. The file
// that defines the state registers its reset there, once, with a static ResettableState:
//
//     const engine::ResettableState resetCache(engine::ResettableState::kCaches,
//                                              [] { Cache::getInstance()->resetForTests(); });
//
// The test harness runs every registered reset after each test, so no state can be left off a
// list. Outside the tests nothing runs them; a registration costs two pointers at load.

namespace engine {

class ResettableState {
public:
    // Stages run in this order: the code built on the engine (the library, the game) first,
    // then the scenes, then the caches the scenes used, then the services underneath.
    enum Stage { kClients, kScenes, kCaches, kServices };

    ResettableState(Stage stage, void (*reset)()) noexcept;
    ResettableState(const ResettableState&) = delete;
    ResettableState& operator=(const ResettableState&) = delete;

    // Every registered reset, stage by stage; the autorelease pool is drained after each stage,
    // so what one stage lets go of is gone before the next. Within a stage the order is open.
    static void resetAll();
    // The resets of one stage, then a drain.
    static void resetStage(Stage stage);

private:
    Stage m_stage;
    void (*m_reset)();
    const ResettableState* m_next;
};

}  // namespace engine
