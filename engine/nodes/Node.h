#pragma once
// The scene-graph node: tree, geometry, transforms, lifecycle, visit, and shortcuts to the
// scheduler and the action manager.

#include <cstdint>

#include "engine/base/Array.h"
#include "engine/base/Geometry.h"
#include "engine/base/Object.h"

namespace engine {

class Action;
class ActionManager;
class Camera;
class GLProgram;
class Scheduler;
class Touch;

// Tag of a node nobody tagged; matches no real tag.
constexpr int kNodeTagInvalid = -1;

class Node : public Object {
public:
    static Node* create();
    Node();
    ~Node() override;
    virtual bool init();

    // ---- tree ------------------------------------------------------------------------
    // The one-argument form keeps the child's own z order; the two-argument form keeps its
    // tag. All three end in the three-argument form, which is the one to override
    // (subclasses that override it should add `using Node::addChild;`).
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int zOrder);
    virtual void addChild(Node* child, int zOrder, int tag);
    // No-op for null or a node that is not a child. Order: exit (if running), cleanup (if
    // asked), parent cleared, released from the child list.
    virtual void removeChild(Node* child, bool cleanup);
    void removeChild(Node* child) { removeChild(child, true); }
    void removeChildByTag(int tag, bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // New z, a fresh order of arrival, re-sorted at once.
    virtual void reorderChild(Node* child, int zOrder);

    // Sorted by (z, order of arrival). Mutable on purpose: callers may move children out and
    // back without enter/exit; never null (created empty on first use).
    Array* getChildren();
    // Read-only walks: null while the node never had a child, so leaves cost no array.
    const Array* getChildren() const { return m_children; }
    unsigned getChildrenCount() const { return m_children ? m_children->count() : 0; }
    // First child in child order with that tag, or null.
    Node* getChildByTag(int tag) const;

    Node* getParent() const { return m_parent; }
    // Plain field write (the tree calls it); does not add or remove.
    virtual void setParent(Node* parent) { m_parent = parent; }

    int getTag() const { return m_tag; }
    virtual void setTag(int tag) { m_tag = tag; }
    // Retained; released when replaced or when the node dies.
    Object* getUserObject() const { return m_userObject; }
    virtual void setUserObject(Object* o);
    // Not owned.
    void* getUserData() const { return m_userData; }
    virtual void setUserData(void* data) { m_userData = data; }

    int getZOrder() const { return m_zOrder; }
    // Through the parent's reorder when there is one.
    virtual void setZOrder(int z);
    unsigned getOrderOfArrival() const { return m_orderOfArrival; }
    // Re-sorts the parent's list with the new value.
    virtual void setOrderOfArrival(unsigned order);

    // ---- geometry (setters are virtual: subclasses filter or forward them) ------------
    // The only path by which the engine, actions included, moves a node.
    virtual void setPosition(const Point& p);
    void setPosition(float x, float y) { setPosition(Point(x, y)); }
    void setPositionX(float x) { setPosition(Point(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Point(m_position.x, y)); }
    const Point& getPosition() const { return m_position; }
    void getPosition(float* x, float* y) const { *x = m_position.x; *y = m_position.y; }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }

    virtual void setAnchorPoint(const Point& anchor);
    const Point& getAnchorPoint() const { return m_anchorPoint; }
    const Point& getAnchorPointInPoints() const { return m_anchorPointInPoints; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return m_contentSize; }
    // On: the lower-left corner sits at the position; rotation and scale still act about the anchor.
    virtual void ignoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchorPointForPosition; }

    virtual void setScale(float s);
    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    float getScale() const { return m_scaleX; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    // Degrees, clockwise positive. setRotation sets both axes.
    virtual void setRotation(float degrees);
    virtual void setRotationX(float degrees);
    virtual void setRotationY(float degrees);
    float getRotation() const { return m_rotationX; }
    float getRotationX() const { return m_rotationX; }
    float getRotationY() const { return m_rotationY; }
    // Degrees.
    virtual void setSkewX(float degrees);
    virtual void setSkewY(float degrees);
    float getSkewX() const { return m_skewX; }
    float getSkewY() const { return m_skewY; }
    // Applied on the model-view matrix at draw time only; conversions ignore it.
    virtual void setVertexZ(float z) { m_vertexZ = z; }
    float getVertexZ() const { return m_vertexZ; }
    virtual void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }

    // ---- transforms ------------------------------------------------------------------
    // T(p)·R·K·S·T(−anchorInPoints), or T(p + anchorInPoints)·... with the ignore flag;
    // recomputed lazily after any input changed.
    virtual AffineTransform nodeToParentTransform();
    virtual AffineTransform parentToNodeTransform();
    // Up to the root of whatever tree the node is in (a scene or not).
    AffineTransform nodeToWorldTransform();
    AffineTransform worldToNodeTransform();
    Point convertToNodeSpace(const Point& worldPoint);
    Point convertToWorldSpace(const Point& nodePoint);
    // Relative to the anchor point instead of the lower-left corner.
    Point convertToNodeSpaceAR(const Point& worldPoint);
    Point convertToWorldSpaceAR(const Point& nodePoint);
    Point convertTouchToNodeSpace(Touch* touch);
    Point convertTouchToNodeSpaceAR(Touch* touch);
    // (0, 0, content size) through the node-to-parent transform, axis-aligned, in parent space.
    virtual Rect boundingBox();

    // ---- lifecycle (overrides call the base) -----------------------------------------
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and unschedules selectors, recursively.
    virtual void cleanup();
    bool isRunning() const { return m_running; }

    // ---- drawing ---------------------------------------------------------------------
    // Children with z < 0, then draw(), then the rest, under this node's transform.
    virtual void visit();
    virtual void draw() {}
    // Multiplies this node's transform, vertex z and camera onto the model-view matrix.
    void transform();
    GLProgram* getShaderProgram() const { return m_shaderProgram; }
    virtual void setShaderProgram(GLProgram* program);
    // Made on first request.
    Camera* getCamera();

    // ---- actions ---------------------------------------------------------------------
    // Added paused when the node is not running.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag);
    unsigned numberOfRunningActions();
    // Defaults to the director's. Setting another one drops the actions held by the old one.
    virtual void setActionManager(ActionManager* manager);
    ActionManager* getActionManager();

    // ---- scheduling ------------------------------------------------------------------
    // Defaults to the director's. Setting another one drops the selectors held by the old one.
    virtual void setScheduler(Scheduler* scheduler);
    Scheduler* getScheduler();
    void schedule(SelSchedule selector);
    void schedule(SelSchedule selector, float interval);
    void schedule(SelSchedule selector, float interval, unsigned repeat, float delay);
    void scheduleOnce(SelSchedule selector, float delay);
    void unschedule(SelSchedule selector);
    // Custom selectors and the per-frame update.
    void unscheduleAllSelectors();
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // Selectors and actions of this node only, together.
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

protected:
    void markTransformDirty() { m_transformDirty = m_inverseDirty = true; }
    bool hasCamera() const { return m_camera != nullptr; }
    // Node's own nodeToParentTransform, inline, for a caller that knows no subclass overrides it.
    AffineTransform transformToParent();

private:
    // Puts child into the child list at its (z, arrival) place; the list retains it.
    void insertSorted(Node* child);
    // Takes child out of the list and puts it back at its place; no retain change.
    void resortChild(Node* child);
    // Exit / cleanup / parent-null for one child still in the list.
    void detachChild(Node* child, bool cleanup);
    // Calls fn(child) for each child over a retained snapshot, so handlers may change the tree.
    template <class Fn>
    void forEachChildSnapshot(Fn fn);
    // Starts loading the child at that index, if there is one, ahead of its visit.
    void prefetchChild(unsigned index) const;
    // A dirty camera's look-at onto the model-view matrix.
    void applyCamera();
    // The transform of a turned or skewed node placed at p, kept as the node's; out of line, so
    // the common case stays short.
    [[gnu::noinline]] AffineTransform turnedTransform(const Point& p);

    // Members are laid out by use: what moving a node and visiting it read and write each frame
    // comes first, in the object's first two cache lines; the rest follows.
protected:
    Point m_position;

private:
    bool m_transformDirty = true;
    bool m_inverseDirty = true;

protected:
    bool m_visible = true;
    bool m_ignoreAnchorPointForPosition = false;
    int m_zOrder = 0;
    Array* m_children = nullptr;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotationX = 0, m_rotationY = 0;
    float m_skewX = 0, m_skewY = 0;
    float m_vertexZ = 0;
    Point m_anchorPointInPoints;

private:
    AffineTransform m_transform;
    Camera* m_camera = nullptr;
    GLProgram* m_shaderProgram = nullptr;

protected:
    // Tree
    Node* m_parent = nullptr;
    int m_tag = kNodeTagInvalid;
    unsigned m_orderOfArrival = 0;
    Object* m_userObject = nullptr;
    void* m_userData = nullptr;

    // Geometry
    Point m_anchorPoint;
    Size m_contentSize;

    // State
    bool m_running = false;

private:
    AffineTransform m_inverse;
    Scheduler* m_scheduler = nullptr;
    ActionManager* m_actionManager = nullptr;
};

inline AffineTransform Node::transformToParent()
{
    if (!m_transformDirty) return m_transform;
    Point p = m_position;
    if (m_ignoreAnchorPointForPosition) p += m_anchorPointInPoints;
    if (m_rotationX != 0 || m_rotationY != 0 || m_skewX != 0 || m_skewY != 0) return turnedTransform(p);

    // Most nodes are only moved and scaled: M = S, the numbers the full product gives then.
    const Point& aip = m_anchorPointInPoints;
    const float a = m_scaleX, d = m_scaleY, tx = p.x - a * aip.x, ty = p.y - d * aip.y;
    m_transform = AffineTransform(a, 0, 0, d, tx, ty);
    m_transformDirty = false;
    // Made afresh, not copied from m_transform: loading fresh stores back as one block stalls.
    return AffineTransform(a, 0, 0, d, tx, ty);
}

}  // namespace engine
