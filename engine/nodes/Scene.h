#pragma once
// Root of a screen. Window-sized, anchor (0.5, 0.5), positioned by its lower-left corner.

#include "engine/nodes/Node.h"

namespace engine {

class Scene : public Node {
public:
    static Scene* create();
    Scene();
    bool init() override;
};

}  // namespace engine
