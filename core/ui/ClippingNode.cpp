/*
 * Limits drawing to the node's box by setting the GL scissor around the normal visit. The box is
 * worked out in world points, narrowed by a scissor that is already on, and the earlier scissor
 * state is put back afterwards, so clips can nest.
 */
#include "core/ui/ClippingNode.h"

#include <algorithm>
#include <cmath>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/gl/GL.h"
#include "engine/gl/Renderer.h"

using engine::Point;
using engine::Rect;

namespace {

// A scissor box in framebuffer pixels back in design points.
Rect scissorBoxInPoints(const engine::GLView* view, const GLint box[4])
{
    // With an offscreen target bound, the box is taken as it is, without viewport offset or scale.
    // Otherwise, with a viewport starting at x 10 and a scale of 2, a box at pixel 110 with width
    // 200 becomes x 50 and width 100.
    if (view->isOffscreenTargetBound()) return Rect(float(box[0]), float(box[1]), float(box[2]), float(box[3]));
    const Rect& vp = view->getViewPortRect();
    const float sx = view->getScaleX(), sy = view->getScaleY();
    return Rect((float(box[0]) - vp.origin.x) / sx, (float(box[1]) - vp.origin.y) / sy, float(box[2]) / sx,
                float(box[3]) / sy);
}

Rect intersection(const Rect& a, const Rect& b)
{
    const float x0 = std::max(a.getMinX(), b.getMinX()), y0 = std::max(a.getMinY(), b.getMinY());
    const float x1 = std::min(a.getMaxX(), b.getMaxX()), y1 = std::min(a.getMaxY(), b.getMaxY());
    // Boxes that don't meet would give a negative size: 0 to 10 and 20 to 30 give 10 - 20, which
    // becomes width 0, so nothing is drawn.
    return Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}

}  // namespace

ClippingNode* ClippingNode::create()
{
    return engine::createAutoreleased<ClippingNode>(&ClippingNode::init);
}

void ClippingNode::visit()
{
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (!view || !isVisible()) {
        Node::visit();
        return;
    }
    const Point a = convertToWorldSpace(Point(0, 0));
    const Point b = convertToWorldSpace(Point(getContentSize().width, getContentSize().height));
    // Taking the minimum and the absolute difference keeps the size positive when a negative scale
    // swaps the corners.
    Rect clip(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));

    // What was drawn before belongs to the old clip.
    engine::Renderer::instance().flush();
    const bool wasOn = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    GLint saved[4] = {0, 0, 0, 0};
    if (wasOn) {
        // Inside an enclosing clip (a scroll view, say): only where both allow.
        glGetIntegerv(GL_SCISSOR_BOX, saved);
        clip = intersection(clip, scissorBoxInPoints(view, saved));
    } else {
        glEnable(GL_SCISSOR_TEST);
    }
    view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);

    Node::visit();

    // Batched drawing has to go out while this clip is still set, or it would be drawn under the
    // restored state.
    engine::Renderer::instance().flush();
    if (wasOn)
        glScissor(saved[0], saved[1], saved[2], saved[3]);
    else
        glDisable(GL_SCISSOR_TEST);
}
