/*
 * Builds autoreleased NodeRGBA objects, with the init it inherits as initialiser.
 */
#include "engine/nodes/NodeRGBA.h"

namespace engine {

NodeRGBA* NodeRGBA::create()
{
    return createAutoreleased<NodeRGBA>(&NodeRGBA::init);
}

}  // namespace engine
