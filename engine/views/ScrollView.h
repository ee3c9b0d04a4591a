#pragma once
// A window (the view rect) onto a larger container that the finger drags, flings, bounces
// and pinch-zooms.
//
// Two sizes are kept apart. The node's own box is the view rect (0, 0, view size): anchor
// placement, the bounding box, the touch hit test and the clip use it. The content size is
// the container's size: set it through the scroll view, which keeps both in step. The content
// offset is the container's position.

#include "engine/base/Array.h"
#include "engine/nodes/Layer.h"

namespace engine {

class ScrollView;

enum class ScrollViewDirection { kHorizontal, kVertical, kBoth };

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // After every change of the content offset: programmatic, animated, drag, fling, relocation.
    virtual void scrollViewDidScroll(ScrollView*) {}
    // After every change of the zoom scale (a did-scroll follows).
    virtual void scrollViewDidZoom(ScrollView*) {}
};

class ScrollView : public Layer {
public:
    // A window-sized view.
    static ScrollView* create();
    // A null container makes an empty node.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    ScrollView();
    ~ScrollView() override;

    bool init() override;
    // Touch on (targeted, not swallowing, priority 0), bounce on, clipping on, both
    // directions, zoom 1 within [1, 1].
    virtual bool initWithViewSize(const Size& viewSize, Node* container = nullptr);

    // ---- offset ------------------------------------------------------------------------
    // Clamped to the bounds when bounce is off; set as given when it is on. Animated: a 0.15 s
    // ease-out move with a did-scroll every frame. Any set stops a running fling or animation.
    void setContentOffset(const Point& offset, bool animated = false);
    // An ease-out move over `duration` seconds (0: at once).
    void setContentOffsetInDuration(const Point& offset, float duration);
    Point getContentOffset() const;
    // View size − content size × zoom, per axis.
    Point minContainerOffset() const;
    // (0, 0).
    Point maxContainerOffset() const { return Point(); }
    // True while a fling or an animated move runs.
    bool isScrolling() const { return m_decelerating || m_animating; }

    // ---- zoom --------------------------------------------------------------------------
    // Clamped into [min, max]; the point under the touch point stays fixed when the touch
    // length is not 0, else the one under the view's centre. Did zoom, then did scroll.
    void setZoomScale(float scale);
    float getZoomScale() const;
    void setMinScale(float scale) { m_minScale = scale; }
    float getMinScale() const { return m_minScale; }
    void setMaxScale(float scale) { m_maxScale = scale; }
    float getMaxScale() const { return m_maxScale; }

    // ---- configuration -----------------------------------------------------------------
    const Size& getViewSize() const { return m_viewSize; }
    virtual void setViewSize(const Size& size);
    Node* getContainer() const { return m_container; }
    // The old container is removed with cleanup; the new one is added at (0, 0), anchor
    // (0, 0), ignoring its anchor, and its size becomes the content size. Null is ignored.
    virtual void setContainer(Node* container);
    ScrollViewDirection getDirection() const { return m_direction; }
    virtual void setDirection(ScrollViewDirection direction) { m_direction = direction; }
    bool isBounceable() const { return m_bounceable; }
    void setBounceable(bool bounceable) { m_bounceable = bounceable; }
    bool isClippingToBounds() const { return m_clippingToBounds; }
    void setClippingToBounds(bool clipping) { m_clippingToBounds = clipping; }
    // Not retained.
    ScrollViewDelegate* getDelegate() const { return m_delegate; }
    virtual void setDelegate(ScrollViewDelegate* delegate) { m_delegate = delegate; }

    // ---- touch state (subclasses read and write these) ---------------------------------
    bool isDragging() const { return m_dragging; }
    bool isTouchMoved() const { return m_touchMoved; }
    // The claimed touches, at most two.
    Array* getTouches() const { return m_touches.get(); }
    const Point& getTouchPoint() const { return m_touchPoint; }
    void setTouchPoint(const Point& point) { m_touchPoint = point; }
    float getTouchLength() const { return m_touchLength; }
    void setTouchLength(float length) { m_touchLength = length; }

    // ---- node --------------------------------------------------------------------------
    // The content (the container's) size; the view's box does not change.
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Point& anchor) override;
    // The view rect through the node-to-parent transform.
    Rect boundingBox() override;
    // The view rect in world space (design points), through every ancestor.
    Rect getViewRectInWorld();
    // Children drawn clipped to the view rect when clipping is on.
    void visit() override;
    void onExit() override;

    // Targeted, not swallowing, so handlers behind the view see the same touch.
    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(Touch* touch) override;
    void ccTouchMoved(Touch* touch) override;
    void ccTouchEnded(Touch* touch) override;
    void ccTouchCancelled(Touch* touch) override;

    // Distance a single finger travels before the content starts to follow it.
    static constexpr float kDragThreshold = 7;
    // A fling loses this share of its speed every frame ...
    static constexpr float kDecelerationFactor = 0.95f;
    // ... and stops below this speed (points per frame).
    static constexpr float kMinFlingSpeed = 0.5f;
    static constexpr float kAnimatedScrollDuration = 0.15f;

protected:
    // Every offset change ends here: moves the container, calls offsetDidChange, then the
    // delegate's did scroll. `clamp` applies the bounds.
    void applyContentOffset(Point offset, bool clamp);
    // Hook for subclasses, run after the container moved and before did scroll (the table
    // lays out its cells here).
    virtual void offsetDidChange() {}
    Point clampOffset(const Point& offset) const;
    // The view and every ancestor are visible.
    bool isVisibleInTree() const;
    // An animated move back within the bounds when outside them.
    void relocateContainer(bool animated);
    void stopScrolling();
    // Per frame while a fling or an animated move runs.
    void scrollTick(float dt);
    void updateAnchorInPoints();

    Node* m_container = nullptr;  // a child, also retained here
    ScrollViewDelegate* m_delegate = nullptr;
    Size m_viewSize;
    ScrollViewDirection m_direction = ScrollViewDirection::kBoth;
    bool m_bounceable = true;
    bool m_clippingToBounds = true;
    float m_minScale = 1;
    float m_maxScale = 1;

    Ref<Array> m_touches;  // the claimed touches
    bool m_dragging = false;
    bool m_touchMoved = false;
    Point m_touchPoint;       // view space
    float m_touchLength = 0;  // view space
    Point m_scrollDistance;   // last drag step, the fling's starting speed

    // Fling
    bool m_decelerating = false;
    // Animated move
    bool m_animating = false;
    Point m_animFrom;
    Point m_animTo;
    float m_animDuration = 0;
    float m_animElapsed = 0;

    // Scissor state of the enclosing clip, restored after the children are drawn.
    bool m_scissorWasOn = false;
    int m_savedScissor[4] = {};
};

}  // namespace engine
