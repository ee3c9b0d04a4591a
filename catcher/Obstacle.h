#pragma once
// What stands on the claw machine's floor: an Obstacle lies on one segment and is placed,
// scaled and depth-sorted from its projection every frame; an Enemy also has a depth and moves
// through the segments at its depth speed (the cats, the claw and its shadow).

#include "engine/base/Geometry.h"
#include "engine/sprites/Sprite.h"

namespace engine {
class Array;
}  // namespace engine

class Segment;

class Obstacle : public engine::Sprite {
public:
    Obstacle() = default;
    ~Obstacle() override;

    void setVisible(bool visible) override;

    virtual void onCreate(Segment* segment);
    virtual void exitImpl();
    virtual void preUpdate(Segment* a, Segment* b, float value, float dt);
    // True keeps the object out of the frame.
    virtual bool onUpdate(Segment* a, Segment* b, float value, float dt);
    virtual void postUpdate(Segment* a, Segment* b, float value, float dt);
    // Adds lane x 2 x margin to the value.
    virtual void applayMaginRailAndRail(float* value, float margin);
    virtual void stopAllActions();

    // Actions and selectors stopped, user object cleared, then exitImpl().
    void exit();
    // Yields the object itself once after each reset, then null.
    Obstacle* getObstacleFromQueue(bool force);
    void resetQueue();

    engine::Point floorPosition;
    float depthRatio = 0;
    float depthOffset = 0;
    float scaleFactorX = 0;
    float scaleFactorY = 0;
    float minScale = 0;
    float maxScale = 0;
    int lane = 0;
    Segment* segment = nullptr;  // not owned

private:
    bool queueYielded = false;
};

class Enemy : public Obstacle {
public:
    Enemy() = default;

    void onCreate(Segment* segment) override;
    // The first time only: z from the home segment and the depth ratio, then into the array.
    virtual void enterToEnemiesAry(engine::Array* array, Segment* segment);
    virtual void updateZ(float dt);
    virtual void postUpdateZ(float dt);

    float z = 0;
    float zSpeed = 0;
    Segment* homeSegment = nullptr;  // not owned
};
