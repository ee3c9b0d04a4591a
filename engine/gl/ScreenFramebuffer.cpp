/*
 * Builds a framebuffer out of renderbuffers, picking the colour and depth formats from the
 * driver's extension list, then checks and clears it. create() fills in the member names one by
 * one, and a failed check goes through destroy(), which deletes whatever names are non-zero and
 * zeroes them with forget(). Both need the context current.
 */
#include "engine/gl/ScreenFramebuffer.h"

#include <cstring>

#include "engine/data/Log.h"

namespace engine {

bool extensionListHas(const char* list, const char* name)
{
    // A null list counts as one without extensions, so create() falls back to the smaller formats.
    if (!list || !name) return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        // strstr also finds the name inside longer ones: GL_OES_depth24 in GL_OES_depth24_x is
        // followed by '_', so endOk is false and the search goes on behind it.
        const bool startOk = (p == list) || p[-1] == ' ';
        const bool endOk = p[n] == ' ' || p[n] == '\0';
        if (startOk && endOk) return true;
    }
    return false;
}

bool ScreenFramebuffer::create(int w, int h)
{
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    auto storage = [w, h](GLuint* rb, GLenum format) {
        glGenRenderbuffers(1, rb);
        glBindRenderbuffer(GL_RENDERBUFFER, *rb);
        glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    };
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    storage(&m_color, extensionListHas(ext, "GL_OES_rgb8_rgba8") ? GL_RGBA8_OES : GL_RGBA4);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    if (extensionListHas(ext, "GL_OES_packed_depth_stencil")) {
        // One renderbuffer serves both attachment points. Its name is kept in m_depth alone, so
        // destroy() deletes it once.
        storage(&m_depth, GL_DEPTH24_STENCIL8_OES);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    } else {
        storage(&m_depth, extensionListHas(ext, "GL_OES_depth24") ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
        storage(&m_stencil, GL_STENCIL_INDEX8);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_stencil);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        devLog("screen framebuffer incomplete (0x%04x)", status);
        destroy();
        return false;
    }
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClearDepthf(1.f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return true;
}

void ScreenFramebuffer::destroy()
{
    if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
    for (GLuint* rb : {&m_color, &m_depth, &m_stencil})
        if (*rb) glDeleteRenderbuffers(1, rb);
    forget();
}

}  // namespace engine
