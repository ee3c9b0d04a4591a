/*
 * Moves a set of follower nodes towards the centre of a leader node on each update and tells a
 * delegate which of them touch it. An update first fixes the leader's world rectangle, then moves
 * and tests each follower, and calls the delegate only after the moves are done. The lists exist
 * from init until the node exits the tree, so leader, delegate and followers have to be set after
 * init.
 */
#include "core/helpers/FollowLogic.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/director/Director.h"

using engine::Array;
using engine::Dictionary;
using engine::Node;
using engine::Point;
using engine::Rect;

FollowLogicVelocity* FollowLogicVelocity::create(float velocity, bool useDouble)
{
    return engine::autoreleased(new FollowLogicVelocity(velocity, useDouble));
}

FollowLogic::~FollowLogic()
{
    // A logic that never entered the tree still holds its lists.
    releaseProperties();
}

bool FollowLogic::init()
{
    if (!Node::init()) return false;
    // A repeated init would otherwise leak the lists of the one before.
    releaseProperties();
    m_delegate = nullptr;
    m_followers = new Array();
    m_followersOnLeader = new Array();
    m_followVelocities = new Dictionary();
    m_leadersWorldRect = Rect();
    return true;
}

void FollowLogic::onExit()
{
    // The leader goes too, so entering the tree again doesn't resume the following without a new
    // init and setup.
    releaseProperties();
    Node::onExit();
}

void FollowLogic::releaseProperties()
{
    engine::safeRelease(m_leader);
    engine::safeRelease(m_followers);
    engine::safeRelease(m_followersOnLeader);
    engine::safeRelease(m_followVelocities);
}

void FollowLogic::setLeader(Node* leader)
{
    // Null is accepted and stops the following, as update returns without a leader.
    if (leader == m_leader) return;
    engine::assignRetained(m_leader, leader);
}

void FollowLogic::addFollower(Node* follower) { addFollower(follower, nullptr); }

void FollowLogic::addFollower(Node* follower, FollowLogicVelocity* velocity)
{
    // The lists are gone after onExit until the next init.
    if (!follower || !m_followers || isFollower(follower)) return;
    m_followers->addObject(follower);
    // Keyed by the node's ID; without an entry calcVelocity falls back to its default.
    if (velocity) m_followVelocities->setObject(velocity, static_cast<int>(follower->getID()));
}

bool FollowLogic::isFollower(Node* follower) const
{
    return m_followers && follower && m_followers->containsObject(follower);
}

void FollowLogic::removeFollower(Node* follower)
{
    if (!m_followers || !follower) return;
    // The ID is read before the list lets go of the follower, as that may be the last reference to
    // it.
    m_followVelocities->removeObjectForKey(static_cast<int>(follower->getID()));
    m_followers->removeObject(follower);
}

void FollowLogic::removeAllFollower()
{
    if (m_followers) m_followers->removeAllObjects();
    if (m_followVelocities) m_followVelocities->removeAllObjects();
}

FollowLogicVelocity* FollowLogic::getFollowVelocity(Node* follower) const
{
    if (!m_followVelocities || !follower) return nullptr;
    return engine::objectForKeyAs<FollowLogicVelocity>(m_followVelocities, static_cast<int>(follower->getID()));
}

Rect FollowLogic::worldRectOf(Node* node)
{
    Rect box = node->boundingBox();
    // The bounding box is in the parent's space, so its origin is converted through the parent.
    if (Node* parent = node->getParent()) box.origin = parent->convertToWorldSpace(box.origin);
    return box;
}

void FollowLogic::update(float dt)
{
    if (!m_leader || !m_followers || m_followers->empty() || !m_leader->getParent()) return;

    // A delegate may drop the leader, the followers or this logic itself from its handler.
    engine::Ref<FollowLogic> self(this);
    engine::Ref<Node> leader(m_leader);
    engine::Ref<Array> touching(m_followersOnLeader);

    m_leadersWorldRect = worldRectOf(leader.get());
    m_leaderPoint = Point(m_leadersWorldRect.getMidX(), m_leadersWorldRect.getMidY());
    const Rect leaderRect = m_leadersWorldRect;

    // The list and its count are read again on each turn, so the walk stops if the list goes away
    // or gets shorter.
    for (unsigned i = 0; m_followers && i < m_followers->count(); ++i) {
        auto* follower = dynamic_cast<Node*>(m_followers->objectAtIndex(i));
        if (!follower) break;
        if (!follower->getParent()) continue;
        const Point target = getLeaderPoint(dt, follower);
        updateFollower(dt, follower, target);
        // Tested after the move, so contact is judged at the new position.
        if (isIntersectsToLeader(follower, leaderRect)) touching->addObject(follower);
    }

    // Only this update fills the list, so the handlers cannot change it under the walk.
    for (engine::Object* o : *touching) {
        // Checked on each turn because a handler may clear the delegate.
        if (!m_delegate) break;
        auto* follower = static_cast<Node*>(o);
        m_delegate->onFollowerIntersectsLeader(this, leader.get(), leaderRect, follower, worldRectOf(follower));
    }
    // Goes through the local reference, since a handler may have caused the member to be released.
    touching->removeAllObjects();
}

void FollowLogic::updateFollower(float dt, Node* follower, const Point& target)
{
    const Rect box = worldRectOf(follower);
    const Point centre(box.getMidX(), box.getMidY());
    const Point step = calcMovePoint(dt, follower, target, centre);
    const Point position = follower->getPosition();
    // The step points from the leader to the follower, so it is subtracted. Leader at x 100,
    // follower at 0, speed 60, dt 0.5: the angle is pi, the step x is -30, and the follower moves
    // to 30.
    follower->setPosition(Point(position.x - step.x, position.y - step.y));
}

float FollowLogic::calcRadian(Node*, const Point& from, const Point& to)
{
    return std::atan2(to.y - from.y, to.x - from.x);
}

float FollowLogic::calcVelocity(float, Node* follower, float, const Point&, const Point&)
{
    if (FollowLogicVelocity* v = getFollowVelocity(follower)) return v->getVelocity();
    // The default is half the shorter window side per unit of time: 640 by 960 gives 320.
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    return std::min(win.width, win.height) * 0.5f;
}

Point FollowLogic::calcMovePoint(float dt, Node* follower, const Point& from, const Point& to)
{
    const float angle = calcRadian(follower, from, to);
    const float speed = calcVelocity(dt, follower, angle, from, to);
    FollowLogicVelocity* v = getFollowVelocity(follower);
    if (v && v->getUseDouble()) {
        // Multiplies in double and narrows to float only at the end, which keeps rounding smaller.
        const double distance = static_cast<double>(speed) * dt;
        return Point(static_cast<float>(distance * std::cos(static_cast<double>(angle))),
                     static_cast<float>(distance * std::sin(static_cast<double>(angle))));
    }
    return Point(speed * dt * std::cos(angle), speed * dt * std::sin(angle));
}

bool FollowLogic::isIntersectsToLeader(Node* follower, const Rect& leaderRect)
{
    return worldRectOf(follower).intersectsRect(leaderRect);
}

// Same target for each follower: the centre that update stored before its loop.
Point FollowLogic::getLeaderPoint(float, Node*) { return m_leaderPoint; }
