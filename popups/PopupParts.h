#pragma once
// The small pieces every popup and side screen of this folder builds from: pictures that may be
// missing, points given as fractions of a frame, layout lengths, menus placed at the origin,
// and the digit labels drawn from a glyph strip.

#include <string>

#include "engine/base/Geometry.h"
#include "engine/nodes/Scene.h"

namespace engine {
class Dictionary;
class Menu;
class Node;
class Sprite;
}  // namespace engine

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

// A menu whose items' positions are in its parent's space, taking touches at `priority`.
void placeAtOrigin(engine::Menu* menu, int priority);

// A text member, "" when missing or not a text.
std::string textOf(engine::Dictionary* dictionary, const char* key);

// A digit label on a strip of the 13 glyphs "./0123456789:" with its text set; autoreleased.
// An empty node (and a developer line) when the strip does not load.
engine::Node* digitLabel(const char* strip, const std::string& text);
// Sets the text of a digit label; nothing for the empty stand-in.
void setDigits(engine::Node* label, const std::string& text);
// A best time in hundredths as "%02d:%02d.%02d"; a negative time shows "00:00.00".
std::string recordTimeText(int hundredths);

// A new scene holding the layer T made by T::create().
template <class T>
engine::Scene* sceneWith()
{
    engine::Scene* scene = engine::Scene::create();
    if (T* layer = T::create()) scene->addChild(layer);
    return scene;
}

}  // namespace popupparts
