#pragma once
// A demonstration layer: a close button, a title and a picture that blurs from radius 30 down
// to 0 over and over.

#include "engine/nodes/Layer.h"

namespace engine {
class Scene;
}  // namespace engine

class HelloWorld : public engine::Layer {
public:
    static HelloWorld* create();
    // A new scene holding one HelloWorld layer.
    static engine::Scene* scene();

    bool init() override;
    // Ends the director.
    void menuCloseCallback(engine::Object* sender);
};
