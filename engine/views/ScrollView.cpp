/*
 * Turns touches, timed moves and zoom changes into positions of one container node, and draws the
 * children clipped to the view rect. A drag, a fling tick, an animation tick and a zoom all reach
 * applyContentOffset, which moves the container, runs the subclass hook and then tells the
 * delegate. One scheduled tick serves both flings and animations, with a flag for each;
 * stopScrolling clears both before a new move begins. Delegate callbacks can re-enter the view or
 * release it, so state is settled before them, checked again after them, and a local reference is
 * held across them.
 */
#include "engine/views/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/gl/GL.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Renderer.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

namespace {

// Disjoint rects give a zero size rather than a negative one, which glScissor rejects: x spans
// 0..10 and 20..30 give x0 = 20, x1 = 10 and width 0, so nothing is drawn.
Rect intersection(const Rect& a, const Rect& b)
{
    const float x0 = std::max(a.getMinX(), b.getMinX()), y0 = std::max(a.getMinY(), b.getMinY());
    const float x1 = std::min(a.getMaxX(), b.getMaxX()), y1 = std::min(a.getMaxY(), b.getMaxY());
    return Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}

// A scissor box in framebuffer pixels back in points, the inverse of setScissorInPoints.
Rect scissorBoxInPoints(const GLView* view, const GLint box[4])
{
    // An offscreen target has no viewport offset or scale to undo. On screen the viewport origin
    // comes off the position but not the size: with origin y 40 and scale 2, a box at y 140 of
    // height 200 becomes y 50, height 100.
    if (view->isOffscreenTargetBound()) return Rect(float(box[0]), float(box[1]), float(box[2]), float(box[3]));
    const Rect& vp = view->getViewPortRect();
    const float sx = view->getScaleX(), sy = view->getScaleY();
    return Rect((float(box[0]) - vp.origin.x) / sx, (float(box[1]) - vp.origin.y) / sy, float(box[2]) / sx,
                float(box[3]) / sy);
}

}  // namespace

ScrollView* ScrollView::create()
{
    return createAutoreleased<ScrollView>(&ScrollView::init);
}

ScrollView* ScrollView::create(const Size& viewSize, Node* container)
{
    return createAutoreleased<ScrollView>(&ScrollView::initWithViewSize, viewSize, container);
}

ScrollView::ScrollView() : m_touches(adoptRef(new Array())) {}

ScrollView::~ScrollView()
{
    // Releases the view's own reference, which is separate from the one the child list holds.
    safeRelease(m_container);
}

bool ScrollView::init() { return initWithViewSize(Director::getInstance()->getWinSize(), nullptr); }

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container)
{
    if (!Node::init()) return false;
    // Set before setContainer, which works out the anchor from it.
    m_viewSize = viewSize;
    setContainer(container ? container : Node::create());
    setTouchMode(kTouchesOneByOne);
    setTouchEnabled(true);
    updateAnchorInPoints();
    return true;
}

// ---- sizes ---------------------------------------------------------------------------------

void ScrollView::updateAnchorInPoints()
{
    // The node's box is the view rect, whatever the content size is.
    m_anchorPointInPoints = Point(m_viewSize.width * m_anchorPoint.x, m_viewSize.height * m_anchorPoint.y);
    markTransformDirty();
}

void ScrollView::setViewSize(const Size& size)
{
    m_viewSize = size;
    updateAnchorInPoints();
}

// The anchor is recomputed last so that it ends up based on the view size, not on the content size
// just given to the base class. The container is null until setContainer has run, hence the check.
void ScrollView::setContentSize(const Size& size)
{
    if (m_container) m_container->setContentSize(size);
    Layer::setContentSize(size);
    updateAnchorInPoints();
}

void ScrollView::setAnchorPoint(const Point& anchor)
{
    Layer::setAnchorPoint(anchor);
    updateAnchorInPoints();
}

Rect ScrollView::boundingBox() { return nodeToParentTransform().apply(Rect(Point(), m_viewSize)); }

Rect ScrollView::getViewRectInWorld() { return nodeToWorldTransform().apply(Rect(Point(), m_viewSize)); }

void ScrollView::setContainer(Node* container)
{
    if (!container || container == m_container) return;
    // A fling or animation aimed at the old container must not go on to move the new one.
    stopScrolling();
    if (m_container) {
        // Removed from the children while the view still holds its own reference, so the old
        // container stays alive through the removal.
        removeChild(m_container, true);
        safeRelease(m_container);
    }
    assignRetained(m_container, container);
    container->ignoreAnchorPointForPosition(true);
    container->setAnchorPoint(Point());
    // Positioned directly rather than through applyContentOffset, so swapping containers sends no
    // did-scroll.
    container->setPosition(Point());
    addChild(container);
    Layer::setContentSize(container->getContentSize());
    updateAnchorInPoints();
}

bool ScrollView::isVisibleInTree() const
{
    // Hiding an ancestor leaves this node's own flag set, so the whole chain up to the root is
    // checked.
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// ---- offset --------------------------------------------------------------------------------

Point ScrollView::getContentOffset() const { return m_container ? m_container->getPosition() : Point(); }

// The offset at which the content's top right corner meets the view's. A view 100 wide over
// content 300 wide at zoom 1 gives -200; at zoom 2 it gives -500.
Point ScrollView::minContainerOffset() const
{
    if (!m_container) return Point();
    const Size& cs = m_container->getContentSize();
    return Point(m_viewSize.width - cs.width * m_container->getScaleX(),
                 m_viewSize.height - cs.height * m_container->getScaleY());
}

// With a view 100 high and content 60 high, lo.y is 40 and hi.y is 0: an offset of 10 is first cut
// to 0, then raised to 40, which leaves the gap below the content.
Point ScrollView::clampOffset(const Point& offset) const
{
    // Content shorter than the view has min > max: the min wins, so it sits at the top
    // (or the right).
    const Point lo = minContainerOffset(), hi = maxContainerOffset();
    return Point(std::max(lo.x, std::min(hi.x, offset.x)), std::max(lo.y, std::min(hi.y, offset.y)));
}

void ScrollView::setContentOffset(const Point& offset, bool animated)
{
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedScrollDuration);
        return;
    }
    stopScrolling();
    applyContentOffset(offset, !m_bounceable);
}

void ScrollView::setContentOffsetInDuration(const Point& offset, float duration)
{
    stopScrolling();
    // Clamped once here, so the ticks can apply their steps unclamped. With bounce on, the target
    // may lie outside the bounds and the content stays there when the move ends.
    const Point target = m_bounceable ? offset : clampOffset(offset);
    // Also keeps a zero duration out of scrollTick, which divides by it.
    if (duration <= 0) {
        applyContentOffset(target, false);
        return;
    }
    // Read after the previous move was stopped, so a new animation carries on from wherever that
    // one had got to.
    m_animFrom = getContentOffset();
    m_animTo = target;
    m_animDuration = duration;
    m_animElapsed = 0;
    m_animating = true;
    if (!getScheduler()->isScheduled(sel(&ScrollView::scrollTick), this)) schedule(sel(&ScrollView::scrollTick));
}

void ScrollView::applyContentOffset(Point offset, bool clamp)
{
    if (!m_container) return;
    if (clamp) offset = clampOffset(offset);
    m_container->setPosition(offset);
    // The delegate may drop the last other reference to this view.
    Ref<ScrollView> keep(this);
    offsetDidChange();
    if (m_delegate) m_delegate->scrollViewDidScroll(this);
}

// Leaves the container where it is, even outside the bounds; bringing it back is up to
// relocateContainer.
void ScrollView::stopScrolling()
{
    m_decelerating = false;
    m_animating = false;
    unschedule(sel(&ScrollView::scrollTick));
}

void ScrollView::relocateContainer(bool animated)
{
    const Point current = getContentOffset();
    const Point inside = clampOffset(current);
    // Content already inside the bounds is not set again, so no did-scroll is sent for it.
    if (inside == current) return;
    if (animated)
        setContentOffsetInDuration(inside, kAnimatedScrollDuration);
    else
        setContentOffset(inside, false);
}

void ScrollView::scrollTick(float dt)
{
    Ref<ScrollView> keep(this);
    if (m_animating) {
        m_animElapsed += dt;
        const float t = std::min(1.f, m_animElapsed / m_animDuration);
        // Halfway through the time (t = 0.5) the move has covered 0.75 of the distance.
        const float eased = 1 - (1 - t) * (1 - t);  // ease-out
        // Cleared before the offset is applied: if the delegate starts another animation from
        // did-scroll, its flag survives and the tick stays scheduled.
        if (t >= 1) m_animating = false;
        // The last step uses the target itself, so rounding in the interpolation leaves no
        // remainder.
        applyContentOffset(t >= 1 ? m_animTo : m_animFrom + (m_animTo - m_animFrom) * eased, false);
    } else if (m_decelerating) {
        // Per frame, not per second: the fling keeps the last drag step as its speed.
        const Point next = getContentOffset() + m_scrollDistance;
        // With bounce off the step is cut at the edge, and the difference from `next` ends the
        // fling below. With bounce on it may run past the edge and is brought back once it has
        // slowed down.
        const Point applied = m_bounceable ? next : clampOffset(next);
        // A last drag step of 10 points shrinks to 9.5, then 9.025, and drops below 0.5 after 59
        // frames, having moved the content about 190 points if no edge stops it.
        m_scrollDistance = m_scrollDistance * kDecelerationFactor;
        applyContentOffset(applied, false);
        // The flag is read again because the delegate may have stopped the fling during
        // did-scroll.
        if (m_decelerating && (m_scrollDistance.length() < kMinFlingSpeed || applied != next)) {
            m_decelerating = false;
            if (m_bounceable) relocateContainer(true);
        }
    }
    // Checked at the end so that a move begun during this tick, such as the animated return after
    // a fling, keeps its ticks.
    if (!m_animating && !m_decelerating) unschedule(sel(&ScrollView::scrollTick));
}

// ---- zoom ----------------------------------------------------------------------------------

float ScrollView::getZoomScale() const { return m_container ? m_container->getScale() : 1.f; }

void ScrollView::setZoomScale(float scale)
{
    if (!m_container) return;
    // With the default limits of 1 and 1 every request ends up as 1, so zooming needs a wider
    // range first.
    scale = std::max(m_minScale, std::min(m_maxScale, scale));
    const float oldX = m_container->getScaleX(), oldY = m_container->getScaleY();
    if (scale == oldX && scale == oldY) return;
    // The container point under `centre` stays under it.
    const Point centre = m_touchLength == 0 ? Point(m_viewSize.width / 2, m_viewSize.height / 2) : m_touchPoint;
    const Point pos = m_container->getPosition();
    // Scales the distance from the container's origin to the centre. With centre 50, position -30
    // and zoom 1 to 2, the result is 50 - 80 * 2 = -110; content point 80 then lies at -110 + 160
    // = 50, as before.
    const Point moved(centre.x - (centre.x - pos.x) * scale / oldX, centre.y - (centre.y - pos.y) * scale / oldY);
    // Scaled before the offset is applied, because the bounds depend on the zoom. `moved` is
    // already computed, so it replaces any offset the delegate sets in did-zoom.
    m_container->setScale(scale);
    Ref<ScrollView> keep(this);
    if (m_delegate) m_delegate->scrollViewDidZoom(this);
    applyContentOffset(moved, !m_bounceable);
}

// ---- drawing -------------------------------------------------------------------------------

void ScrollView::visit()
{
    if (!m_visible) return;
    MatrixStack& ms = MatrixStack::instance();
    ms.setMode(MatrixStack::kModelView);
    ms.push();
    transform();

    GLView* glView = Director::getInstance()->getOpenGLView();
    const bool clip = m_clippingToBounds && glView;
    if (clip) {
        // The view rect where it is drawn: through the current model-view, so the rect is
        // right on screen and inside a render texture alike.
        Renderer::instance().flush();
        const Mat4& mv = ms.modelView();
        const float xs[4] = {0, m_viewSize.width, 0, m_viewSize.width};
        const float ys[4] = {0, 0, m_viewSize.height, m_viewSize.height};
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // A scissor box cannot be rotated, so all four corners are transformed and the upright
        // rect around them is used.
        for (int i = 0; i < 4; ++i) {
            float x, y, z;
            mv.transformPoint(xs[i], ys[i], 0, x, y, z);
            x0 = i ? std::min(x0, x) : x;
            x1 = i ? std::max(x1, x) : x;
            y0 = i ? std::min(y0, y) : y;
            y1 = i ? std::max(y1, y) : y;
        }
        Rect frame(x0, y0, x1 - x0, y1 - y0);
        m_scissorWasOn = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
        if (m_scissorWasOn) {
            // Inside an enclosing clip: draw only where both allow.
            GLint box[4];
            glGetIntegerv(GL_SCISSOR_BOX, box);
            // The raw pixels are kept so the enclosing clip is restored exactly, without a trip
            // through points and back.
            std::copy(box, box + 4, m_savedScissor);
            frame = intersection(frame, scissorBoxInPoints(glView, box));
        } else {
            glEnable(GL_SCISSOR_TEST);
        }
        glView->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }

    if (m_children && !m_children->empty()) {
        unsigned i = 0;
        for (; i < m_children->count(); ++i) {
            auto* c = static_cast<Node*>(m_children->objectAtIndex(i));
            // Relies on the children being in z order: those below zero are drawn behind this
            // node, and the first one at zero or above ends the loop.
            if (c->getZOrder() >= 0) break;
            c->visit();
        }
        draw();
        for (; i < m_children->count(); ++i) static_cast<Node*>(m_children->objectAtIndex(i))->visit();
    } else {
        draw();
    }

    if (clip) {
        // Queued drawing has to go out while this clip is still set, otherwise it would be cut by
        // the enclosing one or not at all.
        Renderer::instance().flush();
        if (m_scissorWasOn)
            glScissor(m_savedScissor[0], m_savedScissor[1], m_savedScissor[2], m_savedScissor[3]);
        else
            glDisable(GL_SCISSOR_TEST);
    }
    // Selected again so the pop matches the push above, whichever matrix mode the children left
    // behind.
    ms.setMode(MatrixStack::kModelView);
    ms.pop();
}

// ---- touches -------------------------------------------------------------------------------

void ScrollView::onExit()
{
    // The dispatcher forgets the claims; so does the view.
    m_touches->removeAllObjects();
    m_dragging = false;
    m_touchMoved = false;
    Layer::onExit();
}

void ScrollView::registerWithTouchDispatcher()
{
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, m_touchPriority, false);
}

bool ScrollView::ccTouchBegan(Touch* touch)
{
    // A third finger is refused, as is any touch while the view or an ancestor is hidden.
    if (!isVisibleInTree() || m_touches->count() >= 2 || m_touches->containsObject(touch)) return false;
    if (!getViewRectInWorld().containsPoint(touch->getLocation())) return false;
    m_touches->addObject(touch);
    if (m_touches->count() == 1) {
        // A finger on the content holds it: a fling or a move back stops here.
        stopScrolling();
        m_touchPoint = convertTouchToNodeSpace(touch);
        m_touchMoved = false;
        m_dragging = true;
        m_scrollDistance = Point();
        m_touchLength = 0;
    } else {
        const Point a = convertTouchToNodeSpace(static_cast<Touch*>(m_touches->objectAtIndex(0)));
        const Point b = convertTouchToNodeSpace(static_cast<Touch*>(m_touches->objectAtIndex(1)));
        // The midpoint becomes the fixed point for zooming and the distance the base for the zoom
        // ratio. Dragging goes off so that two fingers zoom without panning.
        m_touchPoint = a.midpoint(b);
        m_touchLength = a.distance(b);
        m_dragging = false;
    }
    return true;
}

void ScrollView::ccTouchMoved(Touch* touch)
{
    if (!m_touches->containsObject(touch)) return;
    Ref<ScrollView> keep(this);
    if (m_touches->count() == 1 && m_dragging) {
        const Point p = convertTouchToNodeSpace(touch);
        Point delta = p - m_touchPoint;
        if (!m_touchMoved) {
            // Below the threshold the finger is still tapping: nothing moves yet.
            if (delta.length() <= kDragThreshold) return;
            m_touchMoved = true;
        }
        if (m_direction == ScrollViewDirection::kVertical) delta.x = 0;
        if (m_direction == ScrollViewDirection::kHorizontal) delta.y = 0;
        m_touchPoint = p;
        m_scrollDistance = delta;
        applyContentOffset(getContentOffset() + delta, !m_bounceable);
    } else if (m_touches->count() == 2) {
        const Point a = convertTouchToNodeSpace(static_cast<Touch*>(m_touches->objectAtIndex(0)));
        const Point b = convertTouchToNodeSpace(static_cast<Touch*>(m_touches->objectAtIndex(1)));
        const float length = a.distance(b);
        // Fingers spreading from 100 to 150 points apart multiply the zoom by 1.5. A length of 0,
        // with both fingers on one spot, has no ratio, so that move just records the new distance.
        if (m_touchLength > 0) setZoomScale(getZoomScale() * length / m_touchLength);
        m_touchLength = length;
    }
}

void ScrollView::ccTouchEnded(Touch* touch)
{
    if (!m_touches->containsObject(touch)) return;
    Ref<ScrollView> keep(this);
    // Read before the touch is removed, after which the count no longer tells.
    const bool last = m_touches->count() == 1;
    m_touches->removeObject(touch);
    if (last) {
        if (m_touchMoved) {
            // A slow release takes this path too: the first tick applies the last step, finds the
            // speed too low and, with bounce on, starts the move back inside.
            m_decelerating = true;
            if (!getScheduler()->isScheduled(sel(&ScrollView::scrollTick), this))
                schedule(sel(&ScrollView::scrollTick));
        } else if (m_bounceable) {
            // A touch that stopped a fling or a return outside the bounds, or ended a pinch there,
            // is put back at once.
            relocateContainer(false);
        }
    }
    // Also cleared when one of two fingers lifts, so the finger left behind neither drags nor
    // starts a fling.
    m_dragging = false;
    m_touchMoved = false;
}

void ScrollView::ccTouchCancelled(Touch* touch)
{
    if (!m_touches->containsObject(touch)) return;
    Ref<ScrollView> keep(this);
    const bool last = m_touches->count() == 1;
    m_touches->removeObject(touch);
    // A cancelled drag starts no fling; the content glides back if it had been dragged and jumps
    // back otherwise.
    if (last && m_bounceable) relocateContainer(m_touchMoved);
    m_dragging = false;
    m_touchMoved = false;
}

}  // namespace engine
