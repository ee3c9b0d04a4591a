#include "engine/nodes/NodeRGBA.h"

namespace engine {

NodeRGBA* NodeRGBA::create()
{
    auto* n = new NodeRGBA();
    if (!n->init()) {
        n->release();
        return nullptr;
    }
    n->autorelease();
    return n;
}

}  // namespace engine
