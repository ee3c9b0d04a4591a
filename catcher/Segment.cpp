/*
 * Projects the edges of one floor slice and keeps two reference-holding lists of what stands on
 * it, each made when first needed. The projection fills the camera coordinates that the vertex z
 * calculation later reads, so it has to run first in a frame. Teardown gathers both lists into a
 * shared scratch array before it ends the objects.
 */
#include "catcher/Segment.h"

#include <cmath>

#include "catcher/Obstacle.h"
#include "core/Globals.h"
#include "engine/base/Array.h"
#include "engine/nodes/Node.h"

void projectSegmentPoint(SegmentPoint& point, float cameraX, float cameraY, float cameraZ, float cameraDepth,
                         float width, float height, float roadWidth, float centreX, float centreY)
{
    point.camera.x = point.world.x - cameraX;
    point.camera.y = point.world.y - cameraY;
    point.camera.z = point.world.z - cameraZ;
    // Scale falls as depth grows: camera depth 1 at distance 200 gives 0.005. With width 640,
    // centreX 0.5 and camera x 100, screen x is 320 + 0.005 * 100 * 320 = 480.
    point.scale = cameraDepth / point.camera.z;
    const float halfWidth = width * 0.5f;
    const float halfHeight = height * 0.5f;
    point.screen.x = static_cast<float>(std::round(double(width * centreX)) +
                                        double(point.scale * point.camera.x * halfWidth));
    point.screen.y = static_cast<float>(std::round(double(height * centreY)) -
                                        double(point.scale * point.camera.y * halfHeight));
    point.screen.w = static_cast<float>(std::round(double(point.scale) * double(roadWidth) * double(halfWidth)));
}

Segment::Segment() = default;

Segment::~Segment()
{
    engine::safeRelease(obstacles);
    engine::safeRelease(enemies);
}

void Segment::updateNodeVertexZ(engine::Node* node, float ratio, float base)
{
    if (!node) return;
    // The interpolated depth is negated, so farther nodes get a lower vertex z for a positive
    // divider. Camera depths 400 and 600 with ratio 0.5 and base 0 give -500 before the division.
    node->setVertexZ((-(p1.camera.z + base) - (p2.camera.z - p1.camera.z) * ratio) / vertexZDivider);
}

void Segment::addObstacle(Obstacle* object)
{
    if (!object) return;
    if (!obstacles) obstacles = new engine::Array();
    obstacles->addObject(object);
}

void Segment::addEnemy(Enemy* object)
{
    if (!object) return;
    if (!enemies) enemies = new engine::Array();
    enemies->addObject(object);
}

void Segment::removeObstacle(Obstacle* object)
{
    if (object && obstacles) obstacles->removeObject(object);
}

void Segment::removeEnemy(Enemy* object)
{
    if (object && enemies) enemies->removeObject(object);
}

void Segment::getAllObstacles(engine::Array* array)
{
    if (!array) return;
    for (engine::Array* list : {obstacles, enemies}) {
        if (!list) continue;
        for (engine::Object* o : *list) {
            auto* obstacle = static_cast<Obstacle*>(o);
            while (Obstacle* yielded = obstacle->getObstacleFromQueue(true)) array->addObject(yielded);
            // Rearms the one-shot yield; without it the next collection would skip this object.
            obstacle->resetQueue();
        }
    }
}

namespace {
// The teardown's scratch list, shared by every segment.
engine::Array* exitScratch()
{
    static engine::Array* scratch = new engine::Array();
    return scratch;
}
}  // namespace

void Segment::onExit()
{
    engine::Array* scratch = exitScratch();
    getAllObstacles(scratch);
    // Walking the scratch list keeps the loop independent of the segment's own lists, should an
    // exitImpl() override change them.
    for (engine::Object* o : *scratch) static_cast<Obstacle*>(o)->exit();
    scratch->removeAllObjects();
    if (obstacles) obstacles->removeAllObjects();
    if (enemies) enemies->removeAllObjects();
}
