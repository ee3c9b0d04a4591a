#pragma once
// A gate list for one test's scope: the game's own list is empty, so the gated popups and passes
// are reached only through this guard, which puts the empty list back when it goes.

#include <string>

#include "core/StageGate.h"

namespace core::testing {

class ScopedGateStages {
public:
    explicit ScopedGateStages(const std::string& list) { stagegate::setGateStageListForTests(list); }
    ~ScopedGateStages() { stagegate::setGateStageListForTests(stagegate::kGateStageList); }
    ScopedGateStages(const ScopedGateStages&) = delete;
    ScopedGateStages& operator=(const ScopedGateStages&) = delete;
};

}  // namespace core::testing
