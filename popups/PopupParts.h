#pragma once
// The small pieces every popup of this folder builds from: pictures that may be missing, points
// given as fractions of a frame, layout lengths, and the digit labels drawn from a glyph strip.

#include "engine/base/Geometry.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine

namespace tavishe {
class ScoreLabel;
}

namespace popupparts {

// The picture of that file, or an empty sprite (and a developer line) when it does not load.
engine::Sprite* spriteOrEmpty(const char* file);

// Layout lengths, unchanged or halved on the smallest window.
float xs(float value);
float ys(float value);

// The point at fractions (fx, fy) of the box, from its bottom-left corner.
engine::Point at(const engine::Rect& box, float fx, float fy);
// The point at fractions of the node's content size, in the node's own space.
engine::Point inside(engine::Node* node, float fx, float fy);

// A digit label on a strip of the 13 glyphs "./0123456789:" with its text set; autoreleased.
// Null (and a developer line) when the strip does not load.
tavishe::ScoreLabel* digitLabel(const char* strip, const char* text);

}  // namespace popupparts
