/*
 * Supplies the neutral base behaviour of floor objects: empty hooks, a teardown that ends in the
 * subclass hook, and a flag that lets a collector take an object once per round. Enemies add a
 * depth that moves by speed times elapsed time.
 */
#include "catcher/Obstacle.h"

#include "catcher/Segment.h"
#include "engine/base/Array.h"

Obstacle::~Obstacle() = default;

void Obstacle::setVisible(bool visible) { engine::Sprite::setVisible(visible); }

void Obstacle::onCreate(Segment*) {}

void Obstacle::exitImpl() {}

void Obstacle::preUpdate(Segment*, Segment*, float, float) {}

bool Obstacle::onUpdate(Segment*, Segment*, float, float) { return false; }

void Obstacle::postUpdate(Segment*, Segment*, float, float) {}

void Obstacle::applayMaginRailAndRail(float* value, float margin)
{
    if (value) *value += float(lane) * 2 * margin;
}

void Obstacle::stopAllActions() { engine::Sprite::stopAllActions(); }

void Obstacle::exit()
{
    stopAllActions();
    unscheduleAllSelectors();
    setUserObject(nullptr);
    exitImpl();
}

Obstacle* Obstacle::getObstacleFromQueue(bool)
{
    if (queueYielded) return nullptr;
    queueYielded = true;
    return this;
}

void Obstacle::resetQueue() { queueYielded = false; }

void Enemy::onCreate(Segment*) {}

void Enemy::enterToEnemiesAry(engine::Array* array, Segment* seg)
{
    // Membership is tested before z is written, so a repeated call can't throw a moving enemy back
    // to its start. With edges at 400 and 600 and a ratio of 0.25, z starts at 450.
    if (!array || !seg || array->containsObject(this)) return;
    if (homeSegment) z = homeSegment->p1.world.z + (homeSegment->p2.world.z - homeSegment->p1.world.z) * depthRatio;
    array->addObject(this);
}

void Enemy::updateZ(float dt) { z = z + dt * zSpeed; }

void Enemy::postUpdateZ(float) {}
