#pragma once
// Touches on a stage board: the window point at a board cell's centre, the point the tests and
// the scripted host runs aim at, and the finger travel that carries a piece a map distance.
// Both are the stage's own rule, which the headless host's board events use too.

#include "engine/base/Geometry.h"
#include "stage/GameScene.h"

namespace testsupport {

// The centre of cell (x from the left, y from the top row) of a loaded stage in world space:
// design points, as touches are injected.
inline engine::Point boardCellPoint(GameScene* stage, const engine::Point& cell) { return stage->cellWorldPoint(cell); }

// Finger points that move a piece `mapUnits` along its axis.
inline float fingerTravelFor(GameScene* stage, float mapUnits) { return stage->fingerTravelFor(mapUnits); }

}  // namespace testsupport
