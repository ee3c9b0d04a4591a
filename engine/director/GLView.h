#pragma once
// The drawing surface as the engine sees it: frame size in pixels, the design resolution
// mapped onto it, the viewport, scissoring in design points and a few device facts.

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Object.h"
#include "engine/gl/GL.h"

namespace engine {

enum class ResolutionPolicy {
    // Uniform scale that fits the whole design rect; bars on the sides that are left over.
    kShowAll,
};

class GLView : public Object {
public:
    static GLView* create();
    GLView() = default;

    // Pixels. Without a design resolution the design size follows the frame size.
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return m_frameSize; }

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return m_designSize; }
    ResolutionPolicy getResolutionPolicy() const { return m_policy; }

    // Pixels per design point.
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }

    // Under show-all the whole design rect is visible.
    Size getVisibleSize() const { return m_designSize; }
    Point getVisibleOrigin() const { return Point(); }

    // The design rect on the frame, in pixels (origin bottom-left).
    const Rect& getViewPortRect() const { return m_viewPort; }
    // glViewport for a rect given in design points.
    void setViewPortInPoints(float x, float y, float w, float h);

    // glScissor for a rect in design points. While an offscreen target (a render texture)
    // is bound, points map 1:1 onto its pixels instead of onto the screen.
    void setScissorInPoints(float x, float y, float w, float h);
    // Render targets call these around their drawing; they nest.
    void pushOffscreenTarget() { ++m_offscreenDepth; }
    void popOffscreenTarget() { if (m_offscreenDepth > 0) --m_offscreenDepth; }
    bool isOffscreenTargetBound() const { return m_offscreenDepth > 0; }

    // Window pixels (y down) to design points (y up).
    Point convertToGL(const Point& windowPixels) const;
    // Design points to window pixels; the inverse of convertToGL.
    Point convertToWindow(const Point& designPoint) const;

    // The framebuffer that stands for the screen: 0 for a window, an FBO headless.
    void setFramebuffer(GLuint framebuffer) { m_framebuffer = framebuffer; }
    GLuint getFramebuffer() const { return m_framebuffer; }

    // Dots per inch; default 160. Never 0: callers divide by it.
    void setDPI(int dpi) { m_dpi = dpi > 0 ? dpi : kDefaultDPI; }
    int getDPI() const { return m_dpi; }

    // The GL renderer string, or the override when one is set (tests pose as other GPUs).
    // An empty override clears it.
    void setRendererOverride(const std::string& renderer) { m_rendererOverride = renderer; }
    std::string getRendererString() const;

    int getStencilBits() const;

    static constexpr int kDefaultDPI = 160;

private:
    void updateScale();

    Size m_frameSize;
    Size m_designSize;
    bool m_hasDesignSize = false;
    ResolutionPolicy m_policy = ResolutionPolicy::kShowAll;
    float m_scaleX = 1;
    float m_scaleY = 1;
    Rect m_viewPort;
    GLuint m_framebuffer = 0;
    int m_offscreenDepth = 0;
    int m_dpi = kDefaultDPI;
    std::string m_rendererOverride;
};

}  // namespace engine
