#pragma once
#include "engine/gl/GL.h"

namespace engine {

// The offscreen framebuffer that stands for the screen wherever there is no window (the
// headless context, the test harness): RGBA8 colour, 24-bit depth and 8-bit stencil, with the
// smaller formats where the driver lacks the extensions.
class ScreenFramebuffer {
public:
    // Makes it w x h in the current context and leaves it bound and cleared to opaque black,
    // depth 1, stencil 0. False, with a log line and nothing left behind, when it is incomplete.
    bool create(int w, int h);
    // Deletes the GL objects; only with their context current.
    void destroy();
    // Drops the names without deleting them, for when their context is already gone.
    void forget() { m_fbo = m_color = m_depth = m_stencil = 0; }

    GLuint name() const { return m_fbo; }

private:
    GLuint m_fbo = 0;
    GLuint m_color = 0;
    GLuint m_depth = 0;     // depth and stencil when they come packed
    GLuint m_stencil = 0;   // only without packed depth-stencil
};

// True when the space-separated extension list (GL's or EGL's) names `name` as a whole word.
bool extensionListHas(const char* list, const char* name);

}  // namespace engine
