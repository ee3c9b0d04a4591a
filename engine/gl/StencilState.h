#pragma once
// Everything the glStencil* calls and glClearStencil can change, read back so a stencil layer
// can put it all back when it is done.

#include "engine/gl/GL.h"

namespace engine {

struct StencilState {
    GLboolean enabled = GL_FALSE;
    GLint writeMask = 0, func = GL_ALWAYS, ref = 0, valueMask = 0;
    GLint fail = GL_KEEP, passDepthFail = GL_KEEP, passDepthPass = GL_KEEP;
    GLint clearValue = 0;

    void save()
    {
        enabled = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        glGetIntegerv(GL_STENCIL_REF, &ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &passDepthFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &passDepthPass);
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearValue);
    }
    void restore() const
    {
        glStencilFunc(static_cast<GLenum>(func), ref, static_cast<GLuint>(valueMask));
        glStencilOp(static_cast<GLenum>(fail), static_cast<GLenum>(passDepthFail), static_cast<GLenum>(passDepthPass));
        glStencilMask(static_cast<GLuint>(writeMask));
        glClearStencil(clearValue);
        if (!enabled) glDisable(GL_STENCIL_TEST);
    }
};

}  // namespace engine
