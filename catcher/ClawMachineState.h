#pragma once
// The claw game's file-level state, shared by every instance of the scene (one runs at a time):
// the floor's segments, the cat grid, the camera and the pseudo-3D view's tuning values. The
// camera height and the vertex-z divider are the game's globals (core/Globals.h).

namespace engine {
class Array;
class Dictionary;
}  // namespace engine

// The floor's segments in depth order; made at the first build with room for 500, never freed.
extern engine::Array* segments;
// The cat grid's free cells, each a boxed point (cell, row), and row to cell count.
extern engine::Dictionary* freeCells;
extern engine::Dictionary* rowCellCounts;
// 1 / tan(fieldOfView / 2), recomputed at the start of every frame.
extern float cameraDepth;

extern unsigned drawDistance;
extern unsigned fieldOfView;
extern unsigned roadWidth;
extern float spriteScale;

// Depth of one segment.
constexpr unsigned kSegmentLength = 200;

// The camera depth of a field of view in degrees: the angle halved as a whole number, worked
// in double and turned to float, then 1 / tanf of it.
float cameraDepthForFieldOfView(unsigned degrees);
