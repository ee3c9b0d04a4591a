#pragma once
// An invisible node that walks follower nodes towards a leader node every frame, each at its
// own speed, and reports every follower whose world box touches the leader's. The owner
// allocates it, calls init(), adds it to the scene and schedules its update. Positions are
// compared in world space.

#include "engine/base/Geometry.h"
#include "engine/nodes/Node.h"

namespace engine {
class Array;
class Dictionary;
}  // namespace engine

class FollowLogic;

// A follower's speed in world units per second. The double-precision flag changes how the step
// is computed, not its value.
class FollowLogicVelocity : public engine::Object {
public:
    static FollowLogicVelocity* create(float velocity, bool useDouble = false);
    FollowLogicVelocity(float velocity, bool useDouble) : m_velocity(velocity), m_useDouble(useDouble) {}

    float getVelocity() const { return m_velocity; }
    void setVelocity(float velocity) { m_velocity = velocity; }
    bool getUseDouble() const { return m_useDouble; }
    void setUseDouble(bool useDouble) { m_useDouble = useDouble; }

private:
    float m_velocity;
    bool m_useDouble;
};

class FollowLogicDelegate {
public:
    virtual ~FollowLogicDelegate() = default;
    virtual void onFollowerIntersectsLeader(FollowLogic* logic, engine::Node* leader, engine::Rect leaderRect,
                                            engine::Node* follower, engine::Rect followerRect) = 0;
};

class FollowLogic : public engine::Node {
public:
    FollowLogic() = default;
    ~FollowLogic() override;

    virtual void releaseProperties();
    virtual engine::Node* getLeader() const { return m_leader; }
    virtual void setLeader(engine::Node* leader);
    virtual void addFollower(engine::Node* follower);
    // Ignored when the node already follows; the velocity (may be null) is retained.
    virtual void addFollower(engine::Node* follower, FollowLogicVelocity* velocity);
    virtual bool isFollower(engine::Node* follower) const;
    virtual void removeFollower(engine::Node* follower);
    virtual void removeAllFollower();
    virtual void setDelegate(FollowLogicDelegate* delegate) { m_delegate = delegate; }
    virtual FollowLogicVelocity* getFollowVelocity(engine::Node* follower) const;
    virtual engine::Array* getFollowers() const { return m_followers; }
    virtual engine::Rect getLeadersWorldRect() const { return m_leadersWorldRect; }

    // Moves the follower by calcMovePoint(dt, follower, target, its world centre).
    virtual void updateFollower(float dt, engine::Node* follower, const engine::Point& target);
    // atan2 of to - from.
    virtual float calcRadian(engine::Node* follower, const engine::Point& from, const engine::Point& to);
    // The follower's own speed, else half the window's smaller side.
    virtual float calcVelocity(float dt, engine::Node* follower, float angle, const engine::Point& from,
                               const engine::Point& to);
    // speed × dt along the angle from `from` to `to`; subtracted from the follower's position.
    virtual engine::Point calcMovePoint(float dt, engine::Node* follower, const engine::Point& from,
                                        const engine::Point& to);
    virtual bool isIntersectsToLeader(engine::Node* follower, const engine::Rect& leaderRect);
    // Where the follower heads: the leader's world centre.
    virtual engine::Point getLeaderPoint(float dt, engine::Node* follower);

    void update(float dt) override;
    bool init() override;
    void onExit() override;

    // The node's box with its origin taken to world space by its parent.
    static engine::Rect worldRectOf(engine::Node* node);

private:
    FollowLogicDelegate* m_delegate = nullptr;  // not retained
    engine::Node* m_leader = nullptr;
    engine::Array* m_followers = nullptr;
    engine::Array* m_followersOnLeader = nullptr;
    engine::Dictionary* m_followVelocities = nullptr;  // follower id -> velocity
    engine::Point m_leaderPoint;
    engine::Rect m_leadersWorldRect;
};
