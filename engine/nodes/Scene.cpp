/*
 * Sizes a scene to the director's window once, in init, after the constructor has fixed how it is
 * anchored.
 */
#include "engine/nodes/Scene.h"

#include "engine/director/Director.h"

namespace engine {

Scene* Scene::create()
{
    return createAutoreleased<Scene>(&Scene::init);
}

Scene::Scene()
{
    m_ignoreAnchorPointForPosition = true;
    setAnchorPoint(Point(0.5f, 0.5f));
}

bool Scene::init()
{
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace engine
