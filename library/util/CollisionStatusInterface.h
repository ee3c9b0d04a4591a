#pragma once
// A mix-in that records on which sides an object touches something, now and at the previous step.

#include <cstdint>

namespace engine {
class String;
}

namespace tavishe {

enum CollisionSide : int32_t {
    kCollisionRight = 1,
    kCollisionLeft = 2,
    kCollisionTop = 4,
    kCollisionBottom = 8,
};

class CollisionStatusInterface {
public:
    virtual ~CollisionStatusInterface() = default;

    // Adds the sides; 0 starts a new step (the status moves to the previous one and clears).
    void collide(int32_t sides);
    // Previous = now, then the sides are cleared now.
    void uncollide(int32_t sides);
    void uncollidePrev(int32_t sides);
    // All the sides set; 0 asks whether none is.
    bool isCollide(int32_t sides) const;
    bool isCollidePrev(int32_t sides) const;
    int32_t getCollisionStatus() const { return collisionStatus; }
    int32_t getCollisionStatusPrev() const { return collisionStatusPrev; }

    // "top %s / bottom %s / left %s / right %s" with true or false; autoreleased.
    static engine::String* statusToString(int32_t status);
    engine::String* toString() const { return statusToString(collisionStatus); }

protected:
    int32_t collisionStatus = 0;
    int32_t collisionStatusPrev = 0;
};

}  // namespace tavishe
