/*
 * Maps design points onto frame pixels. Both size setters end in updateScale(), which derives the
 * scale and the viewport rect that the drawing and conversion methods read, so the sizes may be
 * set in either order.
 */
#include "engine/director/GLView.h"

#include <algorithm>

namespace engine {

GLView* GLView::create()
{
    return autoreleased(new GLView());
}

void GLView::setFrameSize(float width, float height)
{
    m_frameSize = Size(width, height);
    if (!m_hasDesignSize) m_designSize = m_frameSize;
    updateScale();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    // An empty size is ignored and the previous mapping stays.
    if (width <= 0 || height <= 0) return;
    m_designSize = Size(width, height);
    m_hasDesignSize = true;
    m_policy = policy;
    updateScale();
}

void GLView::updateScale()
{
    // Keeps the scale at 1 until both sizes are usable, since convertToGL() divides by it.
    if (m_designSize.width <= 0 || m_designSize.height <= 0 || m_frameSize.width <= 0 || m_frameSize.height <= 0) {
        m_scaleX = m_scaleY = 1;
        m_viewPort = Rect(0, 0, m_frameSize.width, m_frameSize.height);
        return;
    }
    // Show all: one scale that fits both axes; the rest of the frame is bars.
    const float scale = std::min(m_frameSize.width / m_designSize.width, m_frameSize.height / m_designSize.height);
    // A 480x320 design on a 1136x640 frame allows 2.37 across and 2 down, so 2 is used: the
    // picture is 960x640 with bars of 88 pixels left and right.
    m_scaleX = m_scaleY = scale;
    const float w = m_designSize.width * scale;
    const float h = m_designSize.height * scale;
    m_viewPort = Rect((m_frameSize.width - w) / 2, (m_frameSize.height - h) / 2, w, h);
}

void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    glViewport(static_cast<GLint>(x * m_scaleX + m_viewPort.origin.x),
               static_cast<GLint>(y * m_scaleY + m_viewPort.origin.y), static_cast<GLsizei>(w * m_scaleX),
               static_cast<GLsizei>(h * m_scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    if (m_offscreenDepth > 0) {
        glScissor(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        return;
    }
    glScissor(static_cast<GLint>(x * m_scaleX + m_viewPort.origin.x),
              static_cast<GLint>(y * m_scaleY + m_viewPort.origin.y), static_cast<GLsizei>(w * m_scaleX),
              static_cast<GLsizei>(h * m_scaleY));
}

Point GLView::convertToGL(const Point& p) const
{
    // Window y runs down, so it is flipped first: in a 640-pixel frame at scale 2 without bars,
    // window y 0 becomes 320, the design's top.
    return Point((p.x - m_viewPort.origin.x) / m_scaleX,
                 (m_frameSize.height - p.y - m_viewPort.origin.y) / m_scaleY);
}

Point GLView::convertToWindow(const Point& p) const
{
    return Point(p.x * m_scaleX + m_viewPort.origin.x, m_frameSize.height - (p.y * m_scaleY + m_viewPort.origin.y));
}

std::string GLView::getRendererString() const
{
    if (!m_rendererOverride.empty()) return m_rendererOverride;
    const GLubyte* s = glGetString(GL_RENDERER);
    // glGetString returns null when it fails.
    return s ? reinterpret_cast<const char*>(s) : "";
}

int GLView::getStencilBits() const
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    return bits;
}

}  // namespace engine
