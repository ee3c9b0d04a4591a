/*
 * Collects the settings of a single draw and applies them all together when draw() is called. The
 * constructor flushes pending batched sprites and activates the program; the chained setters
 * merely record blend, textures, masks, line width and array pointers. draw() saves the state it
 * is about to change, applies the recorded values, issues the call and restores blend, colour mask
 * and line width. Since arrays are recorded as pointers, the caller's vertex memory must stay
 * alive and in place until draw() returns.
 */
#include "engine/gl/CustomDraw.h"

#include "engine/gl/GLProgram.h"
#include "engine/gl/Renderer.h"
#include "engine/textures/Texture.h"

namespace engine {
namespace gl {

// The attribute overloads hand these types to GL as raw components, so any padding would shift
// every element after the first.
static_assert(sizeof(Point) == 2 * sizeof(float), "points are read as two packed floats");
static_assert(sizeof(Vertex3F) == 3 * sizeof(float), "positions are read as three packed floats");
static_assert(sizeof(Tex2F) == 2 * sizeof(float), "texture coordinates are read as two packed floats");
static_assert(sizeof(Color4B) == 4, "byte colours are read as four packed bytes");
static_assert(sizeof(Color4F) == 4 * sizeof(float), "float colours are read as four packed floats");

CustomDraw::CustomDraw(GLProgram* program) : m_program(program)
{
    if (!program) return;
    // The batch's buffers are unbound by the flush, so the client arrays below are read.
    Renderer::instance().flush();
    program->use();
    // An unlinked program leaves this false after the flush has already happened, and draw() then
    // does nothing.
    m_ready = program->isLinked();
    if (m_ready) program->setUniformsForBuiltins();
}

CustomDraw& CustomDraw::blend(const BlendFunc& func)
{
    m_hasBlend = true;
    m_blend = func;
    return *this;
}

CustomDraw& CustomDraw::texture(const Texture* texture, unsigned unit)
{
    if (unit >= kMaxTextureUnits) return *this;
    // A null texture still sets the unit's bit, so draw() binds name 0 there rather than leaving
    // the previous texture in place.
    m_textures[unit] = texture ? texture->getName() : 0;
    m_textureUnits |= 1u << unit;
    return *this;
}

CustomDraw& CustomDraw::colorMask(bool red, bool green, bool blue, bool alpha)
{
    m_hasColorMask = true;
    m_colorMask[0] = red ? GL_TRUE : GL_FALSE;
    m_colorMask[1] = green ? GL_TRUE : GL_FALSE;
    m_colorMask[2] = blue ? GL_TRUE : GL_FALSE;
    m_colorMask[3] = alpha ? GL_TRUE : GL_FALSE;
    return *this;
}

CustomDraw& CustomDraw::lineWidth(float width)
{
    m_hasLineWidth = true;
    m_lineWidth = width;
    return *this;
}

CustomDraw& CustomDraw::array(VertexAttrib index, GLint components, GLenum type, bool normalized, GLsizei stride,
                              const void* data)
{
    // There are just three array slots, so a higher attribute index is ignored instead of writing
    // past them.
    if (index > kVertexAttrib_TexCoords) return *this;
    Array& a = m_arrays[index];
    a.set = true;
    a.components = components;
    a.type = type;
    a.normalized = normalized ? GL_TRUE : GL_FALSE;
    a.stride = stride;
    a.data = data;
    return *this;
}

CustomDraw& CustomDraw::attribute(VertexAttrib index, const float* data, int components, GLsizei stride)
{
    return array(index, components, GL_FLOAT, false, stride, data);
}

CustomDraw& CustomDraw::attribute(VertexAttrib index, const Point* data, GLsizei stride)
{
    return array(index, 2, GL_FLOAT, false, stride, data);
}

CustomDraw& CustomDraw::attribute(VertexAttrib index, const Vertex3F* data, GLsizei stride)
{
    return array(index, 3, GL_FLOAT, false, stride, data);
}

CustomDraw& CustomDraw::attribute(VertexAttrib index, const Tex2F* data, GLsizei stride)
{
    return array(index, 2, GL_FLOAT, false, stride, data);
}

CustomDraw& CustomDraw::attribute(VertexAttrib index, const Color4B* data, GLsizei stride)
{
    // Normalised, so a byte of 255 reaches the shader as 1.0 and 128 as about 0.502.
    return array(index, 4, GL_UNSIGNED_BYTE, true, stride, data);
}

CustomDraw& CustomDraw::attribute(VertexAttrib index, const Color4F* data, GLsizei stride)
{
    return array(index, 4, GL_FLOAT, false, stride, data);
}

bool CustomDraw::draw(GLenum mode, GLsizei count, GLint first)
{
    if (!m_ready || count <= 0) return false;

    GLenum oldSrc = GL_ONE, oldDst = GL_ZERO;
    // The old function has to be read before the new one is set. Nothing is restored when it is
    // unknown or already equal to the requested one.
    const bool restoreBlend = m_hasBlend && currentBlendFunc(&oldSrc, &oldDst) &&
                              (oldSrc != m_blend.src || oldDst != m_blend.dst);
    if (m_hasBlend) blendFunc(m_blend.src, m_blend.dst);

    // The highest unit first, so unit 0 ends up the active one.
    for (unsigned unit = kMaxTextureUnits; unit-- > 0;)
        if (m_textureUnits & (1u << unit)) bindTexture2DN(unit, m_textures[unit]);
    // Needed only if a unit other than 0 was named: with unit 1 alone the mask is 2, and the loop
    // would leave unit 1 active.
    if (m_textureUnits & ~1u) activeTexture(0);

    GLboolean oldMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    if (m_hasColorMask) {
        // Queried from GL before the change, so a mask set by an enclosing draw comes back
        // afterwards.
        glGetBooleanv(GL_COLOR_WRITEMASK, oldMask);
        glColorMask(m_colorMask[0], m_colorMask[1], m_colorMask[2], m_colorMask[3]);
    }
    GLfloat oldLineWidth = 1;
    if (m_hasLineWidth) {
        glGetFloatv(GL_LINE_WIDTH, &oldLineWidth);
        glLineWidth(m_lineWidth);
    }

    // Bit i stands for array i, so position and texture coordinates without colour give 1 + 4 = 5.
    // Arrays that were not named must stay disabled, or GL could read through old pointers.
    unsigned flags = kVertexAttribFlag_None;
    for (GLuint i = 0; i < 3; ++i)
        if (m_arrays[i].set) flags |= 1u << i;
    enableVertexAttribs(flags);
    for (GLuint i = 0; i < 3; ++i) {
        const Array& a = m_arrays[i];
        if (a.set) glVertexAttribPointer(i, a.components, a.type, a.normalized, a.stride, a.data);
    }
    glDrawArrays(mode, first, count);
    Renderer::instance().addDrawCalls(1);

    if (m_hasLineWidth) glLineWidth(oldLineWidth);
    if (m_hasColorMask) glColorMask(oldMask[0], oldMask[1], oldMask[2], oldMask[3]);
    if (restoreBlend) blendFunc(oldSrc, oldDst);
    return true;
}

}  // namespace gl
}  // namespace engine
