/*
 * Keeps a tree of nodes sorted for drawing, turns each node's geometry into a cached affine
 * transform, and passes enter, exit, cleanup and visit down the tree. Adding a child sorts it into
 * its parent's list, links it and enters it at once if the parent is running; removal runs exit,
 * optional cleanup and unlinking before the list lets go. Geometry setters only store and mark
 * dirty, and the next reader recomputes. The running flag decides whether new actions and
 * selectors start paused. Lifecycle walks go over a retained snapshot because handlers may change
 * the tree, while visit walks the live list.
 */
#include "engine/nodes/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionManager.h"
#include "engine/data/Log.h"
#include "engine/director/Director.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/Matrix.h"
#include "engine/input/Touch.h"
#include "engine/nodes/Camera.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

namespace {
// Process-wide and only growing, so later adds sort after earlier ones of the same z.
unsigned g_orderOfArrival = 0;

// Strict order by z, then by arrival: (z 0, arrival 7) comes before (z 0, arrival 9), which comes
// before (z 1, arrival 3).
bool sortsBefore(const Node* a, const Node* b)
{
    return a->getZOrder() < b->getZOrder() ||
           (a->getZOrder() == b->getZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
}
}  // namespace

Node* Node::create()
{
    return createAutoreleased<Node>(&Node::init);
}

Node::Node() = default;

// Only unlinks and releases. It runs neither onExit nor cleanup, for this node or its children.
Node::~Node()
{
    safeRelease(m_userObject);
    safeRelease(m_camera);
    safeRelease(m_shaderProgram);
    if (m_children) {
        // Children that outlive us (held elsewhere) must not point back at a dead parent.
        for (Object* o : *m_children) {
            auto* c = static_cast<Node*>(o);
            // A child whose parent pointer already names another node keeps it.
            if (c->m_parent == this) c->m_parent = nullptr;
        }
        safeRelease(m_children);
    }
    safeRelease(m_scheduler);
    safeRelease(m_actionManager);
}

bool Node::init() { return true; }

// ---- tree ------------------------------------------------------------------------------

void Node::addChild(Node* child) { if (child) addChild(child, child->m_zOrder, child->m_tag); }

void Node::addChild(Node* child, int zOrder) { if (child) addChild(child, zOrder, child->m_tag); }

void Node::addChild(Node* child, int zOrder, int tag)
{
    if (!child) {
        devLog("Node::addChild: null child refused");
        return;
    }
    // One parent at a time: a node listed twice would be visited twice and get its lifecycle calls
    // twice.
    if (child->m_parent || child == this) {
        devLog("Node::addChild: child already has a parent (or is the node itself); refused");
        return;
    }
    child->m_tag = tag;
    child->m_zOrder = zOrder;
    // The sort keys must be set before insertSorted, which compares by them.
    child->m_orderOfArrival = ++g_orderOfArrival;
    insertSorted(child);
    child->setParent(this);
    // The parent is linked by now, so the child's handlers can reach it. Under a parent that is
    // not running, the child waits for the parent's own onEnter.
    if (m_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::insertSorted(Node* child)
{
    Array* kids = getChildren();
    const auto& items = kids->data();
    // After every child that sorts before or equal: stable for equal keys.
    auto it = std::upper_bound(items.begin(), items.end(), child, [](const Node* c, const Object* o) {
        return sortsBefore(c, static_cast<const Node*>(o));
    });
    // The iterator becomes an index before the insert changes the array. With z values 0, 0, 1 in
    // the list, a newly arrived child of z 0 goes in at index 2.
    kids->insertObject(child, static_cast<unsigned>(it - items.begin()));
}

void Node::resortChild(Node* child)
{
    if (!m_children) return;
    int i = m_children->indexOfObject(child);
    // A child moved out of the list by hand has no place to fix. Its new keys count when it is
    // next sorted in.
    if (i < 0) return;
    // The list may hold the only reference, so this one keeps the child alive between the removal
    // and the insert.
    child->retain();
    m_children->removeObjectAtIndex(static_cast<unsigned>(i));
    insertSorted(child);
    child->release();
}

// The parent is cleared last, so exit and cleanup handlers still see it. The caller must hold a
// reference, since those handlers can drop the list's.
void Node::detachChild(Node* child, bool cleanup)
{
    if (child->m_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    child->setParent(nullptr);
}

void Node::removeChild(Node* child, bool cleanup)
{
    // Membership is judged by the list, not by the parent pointer.
    if (!child || !m_children || !m_children->containsObject(child)) return;
    // An exit handler may take the child out of the list itself, dropping the list's reference.
    Ref<Node> keep(child);
    detachChild(child, cleanup);
    // The handlers may have changed the list.
    m_children->removeObject(child);
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    // The parent's list may hold the last reference, so this node may be destroyed when the call
    // returns.
    if (m_parent) m_parent->removeChild(this, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    if (!m_children || m_children->empty()) return;
    std::vector<Object*> snapshot = m_children->data();
    // These references keep every child valid through the handlers and the final removal, even if
    // a handler drops one from the list.
    for (Object* o : snapshot) o->retain();
    for (Object* o : snapshot) {
        auto* c = static_cast<Node*>(o);
        // A child that an earlier handler already removed has no parent or a new one, and must not
        // exit again.
        if (c->m_parent == this) detachChild(c, cleanup);
    }
    if (m_children->data() == snapshot) {
        m_children->removeAllObjects();
    } else {
        // Handlers changed the list: drop only what we detached.
        for (Object* o : snapshot) m_children->removeObject(o);
    }
    for (Object* o : snapshot) o->release();
}

void Node::reorderChild(Node* child, int zOrder)
{
    // Children moved out of the list by hand keep their parent and may still be reordered.
    if (!child || (child->m_parent != this && !(m_children && m_children->containsObject(child)))) return;
    child->m_zOrder = zOrder;
    // Even an unchanged z gives a new arrival number: with A, B, C all at z 0, reordering A to 0
    // gives B, C, A.
    child->m_orderOfArrival = ++g_orderOfArrival;
    resortChild(child);
}

Array* Node::getChildren()
{
    if (!m_children) m_children = new Array();
    return m_children;
}

Node* Node::getChildByTag(int tag) const
{
    if (!m_children) return nullptr;
    for (Object* o : *m_children) {
        auto* c = static_cast<Node*>(o);
        if (c->m_tag == tag) return c;
    }
    return nullptr;
}

void Node::setUserObject(Object* o) { assignRetained(m_userObject, o); }

void Node::setZOrder(int z)
{
    // The list must never hold a z it was not sorted by, so a node with a parent leaves the write
    // to reorderChild.
    if (m_parent)
        m_parent->reorderChild(this, z);
    else
        m_zOrder = z;
}

void Node::setOrderOfArrival(unsigned order)
{
    // The shared counter stays as it is; later adds go on numbering from there.
    m_orderOfArrival = order;
    if (m_parent) m_parent->resortChild(this);
}

// ---- geometry ----------------------------------------------------------------------------

void Node::setPosition(const Point& p)
{
    m_position = p;
    markTransformDirty();
}

void Node::setAnchorPoint(const Point& anchor)
{
    if (anchor == m_anchorPoint) return;
    m_anchorPoint = anchor;
    // Kept in step here and in setContentSize, so the transform code need not multiply: size 200 x
    // 100 with anchor (0.5, 0.5) gives (100, 50).
    m_anchorPointInPoints = Point(m_contentSize.width * anchor.x, m_contentSize.height * anchor.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& size)
{
    if (size == m_contentSize) return;
    m_contentSize = size;
    m_anchorPointInPoints = Point(size.width * m_anchorPoint.x, size.height * m_anchorPoint.y);
    markTransformDirty();
}

void Node::ignoreAnchorPointForPosition(bool ignore)
{
    if (ignore == m_ignoreAnchorPointForPosition) return;
    // Only the flag changes. transformToParent adds the anchor offset to the position when it
    // recomputes.
    m_ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setScale(float s)
{
    m_scaleX = m_scaleY = s;
    markTransformDirty();
}

void Node::setScaleX(float sx)
{
    m_scaleX = sx;
    markTransformDirty();
}

void Node::setScaleY(float sy)
{
    m_scaleY = sy;
    markTransformDirty();
}

void Node::setRotation(float degrees)
{
    m_rotationX = m_rotationY = degrees;
    markTransformDirty();
}

void Node::setRotationX(float degrees)
{
    m_rotationX = degrees;
    markTransformDirty();
}

void Node::setRotationY(float degrees)
{
    m_rotationY = degrees;
    markTransformDirty();
}

void Node::setSkewX(float degrees)
{
    m_skewX = degrees;
    markTransformDirty();
}

void Node::setSkewY(float degrees)
{
    m_skewY = degrees;
    markTransformDirty();
}

// ---- transforms --------------------------------------------------------------------------

AffineTransform Node::nodeToParentTransform() { return transformToParent(); }

// Caller passes p with the anchor offset already added if the ignore flag is set. Example:
// rotation 90, scale 1, no skew gives a = 0, b = -1, c = 1, d = 0, so the x axis points down, a
// clockwise turn with y up.
AffineTransform Node::turnedTransform(const Point& p)
{
    // R turns clockwise: its x axis follows rotationY, its y axis rotationX.
    float cry = 1, sry = 0, crx = 1, srx = 0;
    if (m_rotationX != 0 || m_rotationY != 0) {
        const float ry = degreesToRadians(m_rotationY), rx = degreesToRadians(m_rotationX);
        cry = std::cos(ry);
        sry = std::sin(ry);
        crx = std::cos(rx);
        srx = std::sin(rx);
    }
    // K: x' = x + tan(skewX)·y, y' = y + tan(skewY)·x.
    const float tkx = m_skewX != 0 ? std::tan(degreesToRadians(m_skewX)) : 0.f;
    const float tky = m_skewY != 0 ? std::tan(degreesToRadians(m_skewY)) : 0.f;

    // M = R·K·S
    AffineTransform t;
    t.a = m_scaleX * (cry + srx * tky);
    t.b = m_scaleX * (crx * tky - sry);
    t.c = m_scaleY * (cry * tkx + srx);
    t.d = m_scaleY * (crx - sry * tkx);

    // T(p)·M·T(−aip), with p moved by aip when the corner sits at the position.
    const Point& aip = m_anchorPointInPoints;
    // Chosen so that the anchor lands exactly on p. In the 90 degree example with p (200, 100) and
    // anchor offset (50, 25), tx = 200 - 25 = 175 and ty = 100 + 50 = 150.
    t.tx = p.x - (t.a * aip.x + t.c * aip.y);
    t.ty = p.y - (t.b * aip.x + t.d * aip.y);

    m_transform = t;
    m_transformDirty = false;
    return t;
}

AffineTransform Node::parentToNodeTransform()
{
    // The inverse has its own flag because reading the forward transform clears only the other
    // one.
    if (m_inverseDirty || m_transformDirty) {
        // Goes through the virtual call, so a subclass's own transform is the one inverted.
        m_inverse = nodeToParentTransform().invert();
        m_inverseDirty = false;
    }
    return m_inverse;
}

AffineTransform Node::nodeToWorldTransform()
{
    AffineTransform t = nodeToParentTransform();
    // Each concat applies the parent after what is gathered so far. A child at (10, 5) under a
    // parent at (100, 0) with scale 2 and zero anchors puts its origin at (120, 10).
    for (Node* p = m_parent; p; p = p->m_parent) t = t.concat(p->nodeToParentTransform());
    return t;
}

// Walks to the root and inverts on each call, with no cache. To convert many points, take the
// transform once and apply it to each.
AffineTransform Node::worldToNodeTransform() { return nodeToWorldTransform().invert(); }

Point Node::convertToNodeSpace(const Point& worldPoint) { return worldToNodeTransform().apply(worldPoint); }

Point Node::convertToWorldSpace(const Point& nodePoint) { return nodeToWorldTransform().apply(nodePoint); }

Point Node::convertToNodeSpaceAR(const Point& worldPoint)
{
    // With an anchor offset of (50, 25), the node point (60, 30) becomes (10, 5).
    return convertToNodeSpace(worldPoint) - m_anchorPointInPoints;
}

Point Node::convertToWorldSpaceAR(const Point& nodePoint)
{
    return convertToWorldSpace(nodePoint + m_anchorPointInPoints);
}

Point Node::convertTouchToNodeSpace(Touch* touch)
{
    // A null touch gives (0, 0), which looks the same as a touch on the node's corner.
    return touch ? convertToNodeSpace(touch->getLocation()) : Point();
}

Point Node::convertTouchToNodeSpaceAR(Touch* touch)
{
    return touch ? convertToNodeSpaceAR(touch->getLocation()) : Point();
}

// Covers this node's own content only, not its children. A 100 x 50 node turned by 90 degrees
// gives a box 50 wide and 100 high.
Rect Node::boundingBox() { return nodeToParentTransform().apply(Rect(Point(), m_contentSize)); }

// ---- lifecycle ---------------------------------------------------------------------------

template <class Fn>
void Node::forEachChildSnapshot(Fn fn)
{
    if (!m_children || m_children->empty()) return;
    // Most nodes have few children: keep the snapshot on the stack then.
    constexpr unsigned kInline = 16;
    Object* inlineBuf[kInline];
    std::vector<Object*> heapBuf;
    // The count is fixed here, so children added by a handler are not part of this walk.
    const unsigned n = m_children->count();
    Object** snap = inlineBuf;
    if (n > kInline) {
        heapBuf.assign(m_children->begin(), m_children->end());
        snap = heapBuf.data();
    } else {
        std::copy(m_children->begin(), m_children->end(), inlineBuf);
    }
    // All are retained before the first call, because the parent check below reads each child even
    // after a handler has removed it.
    for (unsigned i = 0; i < n; ++i) snap[i]->retain();
    for (unsigned i = 0; i < n; ++i) {
        // A child removed by an earlier sibling's handler has had its exit already.
        auto* c = static_cast<Node*>(snap[i]);
        if (c->m_parent == this) fn(c);
    }
    for (unsigned i = 0; i < n; ++i) snap[i]->release();
}

void Node::onEnter()
{
    // Set before the children enter: a child added by one of their handlers is then entered by
    // addChild, as the snapshot will not reach it.
    m_running = true;
    forEachChildSnapshot([](Node* c) { c->onEnter(); });
    // Unconditional, so entering also resumes a node that was paused by hand before.
    resumeSchedulerAndActions();
}

void Node::onEnterTransitionDidFinish()
{
    forEachChildSnapshot([](Node* c) { c->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart()
{
    forEachChildSnapshot([](Node* c) { c->onExitTransitionDidStart(); });
}

void Node::onExit()
{
    pauseSchedulerAndActions();
    // Cleared before the children exit, so a child added by one of their handlers is not entered
    // under a node that is leaving.
    m_running = false;
    forEachChildSnapshot([](Node* c) { c->onExit(); });
}

void Node::cleanup()
{
    stopAllActions();
    unscheduleAllSelectors();
    forEachChildSnapshot([](Node* c) { c->cleanup(); });
}

// ---- drawing -----------------------------------------------------------------------------

void Node::transform()
{
    // Multiplies onto the current matrix without a push. A caller that needs the old matrix back
    // must push and pop around it.
    MatrixStack& ms = MatrixStack::instance();
    ms.setMode(MatrixStack::kModelView);
    ms.multiplyAffine(nodeToParentTransform(), m_vertexZ);
    if (m_camera && m_camera->isDirty()) applyCamera();
}

void Node::applyCamera()
{
    // The look-at turns the content about the anchor.
    MatrixStack& ms = MatrixStack::instance();
    const Point& aip = m_anchorPointInPoints;
    ms.translate(aip.x, aip.y, 0);
    ms.multiply(m_camera->lookAtMatrix());
    // Undoes the first move, so the look-at works with the anchor as its origin.
    ms.translate(-aip.x, -aip.y, 0);
}

inline void Node::prefetchChild(unsigned index) const
{
    // Children are visited one after another but lie apart in memory; asking for one a few
    // places ahead while this one is visited hides most of the wait (the next one alone is
    // too close: a sprite's visit is shorter than a trip to memory). A sprite's block is this long.
    constexpr int kBytes = 448;
    if (index >= m_children->count()) return;
    const char* p = reinterpret_cast<const char*>(m_children->objectAtIndex(index));
    // 448 bytes in steps of 64 make 7 requests. A prefetch is only a hint and does not fault, so
    // it may run past the end of a smaller node.
    for (int offset = 0; offset < kBytes; offset += 64) __builtin_prefetch(p + offset);
}

namespace {
// How many children ahead of the one being visited prefetchChild asks for.
constexpr unsigned kPrefetchAhead = 8;
}  // namespace

void Node::visit()
{
    // Hides the whole subtree, as the children are reached only from here.
    if (!m_visible) return;
    MatrixStack& ms = MatrixStack::instance();
    ms.pushAffine(nodeToParentTransform(), m_vertexZ);
    if (m_camera && m_camera->isDirty()) applyCamera();

    if (m_children && !m_children->empty()) {
        // Index walk with the count re-read: the list is sorted, so z < 0 comes first.
        unsigned i = 0;
        for (; i < m_children->count(); ++i) {
            auto* c = static_cast<Node*>(m_children->objectAtIndex(i));
            // Leaves i at the first child with z >= 0, where the second loop goes on. With z
            // values -1, 0, 2 the order is -1, this node, 0, 2.
            if (c->m_zOrder >= 0) break;
            // Visiting child 0 asks for child 8, so the first eight children are never asked for
            // by this walk.
            prefetchChild(i + kPrefetchAhead);
            c->visit();
        }
        draw();
        for (; i < m_children->count(); ++i) {
            prefetchChild(i + kPrefetchAhead);
            static_cast<Node*>(m_children->objectAtIndex(i))->visit();
        }
    } else {
        draw();
    }

    // Children may leave another mode selected.
    ms.setMode(MatrixStack::kModelView);
    // Balances pushAffine above, so the next sibling starts from the parent's matrix again.
    ms.pop();
}

void Node::setShaderProgram(GLProgram* program) { assignRetained(m_shaderProgram, program); }

Camera* Node::getCamera()
{
    if (!m_camera) m_camera = new Camera();
    return m_camera;
}

// ---- actions -----------------------------------------------------------------------------

ActionManager* Node::getActionManager()
{
    // Taken from the director on first use and then retained, so a later change of the director's
    // manager does not reach this node.
    if (!m_actionManager) assignRetained(m_actionManager, Director::getInstance()->getActionManager());
    return m_actionManager;
}

void Node::setActionManager(ActionManager* manager)
{
    if (manager == m_actionManager) return;
    // Done while the old manager is still held, since the assignment below may release it.
    if (m_actionManager) m_actionManager->removeAllActionsFromTarget(this);
    assignRetained(m_actionManager, manager);
}

Action* Node::runAction(Action* action)
{
    if (!action) return nullptr;
    // Paused off stage; onEnter resumes it.
    getActionManager()->addAction(action, this, !m_running);
    return action;
}

void Node::stopAllActions() { getActionManager()->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action)
{
    if (action) getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) { getActionManager()->removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) { return getActionManager()->getActionByTag(tag, this); }

unsigned Node::numberOfRunningActions() { return getActionManager()->numberOfRunningActionsInTarget(this); }

// ---- scheduling --------------------------------------------------------------------------

Scheduler* Node::getScheduler()
{
    // Looked up and retained on first use, as with the action manager.
    if (!m_scheduler) assignRetained(m_scheduler, Director::getInstance()->getScheduler());
    return m_scheduler;
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler == m_scheduler) return;
    // Selectors stay with the scheduler they were added to and do not move to the new one, so
    // callers must schedule them again.
    if (m_scheduler) m_scheduler->unscheduleAllForTarget(this);
    assignRetained(m_scheduler, scheduler);
}

void Node::schedule(SelSchedule selector) { schedule(selector, 0, kRepeatForever, 0); }

void Node::schedule(SelSchedule selector, float interval) { schedule(selector, interval, kRepeatForever, 0); }

void Node::schedule(SelSchedule selector, float interval, unsigned repeat, float delay)
{
    if (!selector) return;
    // Off-stage nodes start paused; enter resumes them.
    getScheduler()->scheduleSelector(selector, this, interval, repeat, delay, !m_running);
}

// A repeat of 0 means no further calls after the first.
void Node::scheduleOnce(SelSchedule selector, float delay) { schedule(selector, 0, 0, delay); }

void Node::unschedule(SelSchedule selector)
{
    if (selector) getScheduler()->unscheduleSelector(selector, this);
}

void Node::unscheduleAllSelectors() { getScheduler()->unscheduleAllForTarget(this); }

void Node::scheduleUpdateWithPriority(int priority)
{
    // Follows the same rule as custom selectors: paused until the node enters.
    getScheduler()->scheduleUpdateForTarget(this, priority, !m_running);
}

void Node::unscheduleUpdate() { getScheduler()->unscheduleUpdateForTarget(this); }

// Called by onExit before the children exit, so this node's own timers and actions are already
// paused when their handlers run.
void Node::pauseSchedulerAndActions()
{
    getScheduler()->pauseTarget(this);
    getActionManager()->pauseTarget(this);
}

void Node::resumeSchedulerAndActions()
{
    getScheduler()->resumeTarget(this);
    getActionManager()->resumeTarget(this);
}

}  // namespace engine
