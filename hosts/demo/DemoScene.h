#pragma once
// The demo both hosts run until the game takes over: sprites from a sprite sheet, labels, a
// menu whose button starts an action, and a transition to a second scene and back.
//
// Art comes from resources/demo/ (made by tools/gen_demo_assets.py), looked up through
// FileUtils as "demo/...". The director must have its GL view.

namespace engine {
class Scene;
}

namespace demo {

// Runs the first scene on the director. When FileUtils has no resource root yet, it takes the
// first "resources" folder holding the demo art: in the working directory or above the
// executable. False when the art or the scene cannot be had.
bool runDemo();

// Autoreleased first scene, ready for Director::runWithScene; null when the art is missing.
engine::Scene* createDemoScene();

// Autoreleased second scene (the menu's transition target).
engine::Scene* createSecondScene();

// Design-space centres of the first scene's buttons, for scripted taps.
struct ButtonSpots {
    float jumpX, jumpY, nextX, nextY;
};
ButtonSpots buttonSpots();

}  // namespace demo
