#pragma once
// One depth slice of the claw machine's floor, with its near and far edge as the camera sees
// them, and the objects standing on it.

#include "engine/base/Object.h"

namespace engine {
class Array;
class Node;
}  // namespace engine

class Obstacle;
class Enemy;

struct SegmentPoint {
    struct {
        float x = 0, y = 0, z = 0;
    } world, camera;
    struct {
        float x = 0, y = 0, w = 0;
    } screen;
    float scale = 0;
};

// Projects one edge: camera space, then the scale, then the screen point (centre rounded half
// away from zero, the sums in double) and the projected half-width of the floor.
void projectSegmentPoint(SegmentPoint& point, float cameraX, float cameraY, float cameraZ, float cameraDepth,
                         float width, float height, float roadWidth, float centreX, float centreY);

class Segment : public engine::Object {
public:
    Segment();
    ~Segment() override;

    // Vertex z of a node at `ratio` through the segment's depth, camera-relative.
    void updateNodeVertexZ(engine::Node* node, float ratio, float base);

    // A missing object is ignored; the segment holds one reference to each.
    void addObstacle(Obstacle* object);
    void addEnemy(Enemy* object);
    // Objects not in the list are ignored.
    void removeObstacle(Obstacle* object);
    void removeEnemy(Enemy* object);
    // Every obstacle, then every enemy, each once, appended to `array`.
    void getAllObstacles(engine::Array* array);
    // exit() on every object, then every reference dropped.
    void onExit();

    engine::Array* getObstacles() const { return obstacles; }
    engine::Array* getEnemies() const { return enemies; }

    int index = 0;
    SegmentPoint p1;
    SegmentPoint p2;
    float curve = 0;
    Segment* previous = nullptr;  // not owned
    Segment* next = nullptr;      // not owned

private:
    engine::Array* obstacles = nullptr;  // made on the first addition
    engine::Array* enemies = nullptr;
};
