#pragma once
// Touches on a stage board: the window point at a board cell's centre, the point the tests and
// the scripted host runs aim at, and the finger travel that carries a piece a map distance.
// Both are the stage's own rule, which the headless host's board events use too.

#include "engine/base/Geometry.h"
#include "engine/testing/Harness.h"
#include "stage/GameScene.h"

namespace testsupport {

// The centre of cell (x from the left, y from the top row) of a loaded stage in world space:
// design points, as touches are injected.
inline engine::Point boardCellPoint(GameScene* stage, const engine::Point& cell) { return stage->cellWorldPoint(cell); }

// Finger points that move a piece `mapUnits` along its axis.
inline float fingerTravelFor(GameScene* stage, float mapUnits) { return stage->fingerTravelFor(mapUnits); }

// A finger down on `cell`, `moves` even moves that carry its piece `mapDelta` map units, and up.
inline void dragCell(GameScene* stage, const engine::Point& cell, const engine::Point& mapDelta, int moves)
{
    engine::testing::Harness& h = engine::testing::Harness::instance();
    const engine::Point start = boardCellPoint(stage, cell);
    const engine::Point finger = mapDelta * fingerTravelFor(stage, 1);
    h.touchBegin(1, start);
    for (int i = 1; i <= moves; ++i) h.touchMove(1, start + finger * (float(i) / float(moves)));
    h.touchEnd(1, start + finger);
}

}  // namespace testsupport
