#pragma once
// A draw of the node's own vertices outside the sprite batch, in the one order every such
// draw needs. Constructing it flushes the batch and makes the program current with its
// built-in uniforms; the caller then sets its own uniforms through the program and names the
// blend, textures and vertex arrays; draw() enables exactly those arrays, points them at the
// client memory, draws, counts the draw call and puts back the state it changed.
//
//     gl::CustomDraw d(getShaderProgram());
//     if (!d.ready()) return;
//     d.blend(m_blendFunc).texture(m_texture);
//     d.attribute(gl::kVertexAttrib_Position, points).attribute(gl::kVertexAttrib_Color, colours);
//     d.draw(GL_TRIANGLE_FAN, count);
//
// After draw() the blend function, colour mask and line width are what they were before, and
// texture unit 0 is the active one. The program, the bound textures and the enabled arrays
// stay as the draw left them: every draw sets those for itself through the state cache.

#include "engine/base/Geometry.h"
#include "engine/gl/GL.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Vertex.h"

namespace engine {

class GLProgram;
class Texture;

namespace gl {

class CustomDraw {
public:
    // A null program makes a draw that is never ready and never flushes.
    explicit CustomDraw(GLProgram* program);
    CustomDraw(const CustomDraw&) = delete;
    CustomDraw& operator=(const CustomDraw&) = delete;

    // The program is in use and linked: its uniforms may be set, and draw() draws.
    bool ready() const { return m_ready; }
    GLProgram* program() const { return m_program; }

    CustomDraw& blend(const BlendFunc& func);
    CustomDraw& blend(GLenum src, GLenum dst) { return blend(BlendFunc{src, dst}); }
    // Binds on `unit` for the draw; unit 0 is active again afterwards.
    CustomDraw& texture(const Texture* texture, unsigned unit = 0);
    // For this draw only.
    CustomDraw& colorMask(bool red, bool green, bool blue, bool alpha);
    CustomDraw& lineWidth(float width);

    // Client-side arrays: tightly packed, or interleaved `stride` bytes apart.
    CustomDraw& attribute(VertexAttrib index, const float* data, int components, GLsizei stride = 0);
    CustomDraw& attribute(VertexAttrib index, const Point* data, GLsizei stride = 0);
    CustomDraw& attribute(VertexAttrib index, const Vertex3F* data, GLsizei stride = 0);
    CustomDraw& attribute(VertexAttrib index, const Tex2F* data, GLsizei stride = 0);
    // Bytes, read as 0 .. 1.
    CustomDraw& attribute(VertexAttrib index, const Color4B* data, GLsizei stride = 0);
    CustomDraw& attribute(VertexAttrib index, const Color4F* data, GLsizei stride = 0);
    // One field of interleaved vertices that start at `first`.
    template <class Vertex, class Field>
    CustomDraw& attribute(VertexAttrib index, const Vertex* first, Field Vertex::*field)
    {
        return attribute(index, &(first->*field), static_cast<GLsizei>(sizeof(Vertex)));
    }

    // glDrawArrays over the named arrays; false (nothing drawn or counted) when not ready.
    bool draw(GLenum mode, GLsizei count, GLint first = 0);

private:
    struct Array {
        bool set = false;
        GLint components = 0;
        GLenum type = GL_FLOAT;
        GLboolean normalized = GL_FALSE;
        GLsizei stride = 0;
        const void* data = nullptr;
    };
    CustomDraw& array(VertexAttrib index, GLint components, GLenum type, bool normalized, GLsizei stride,
                      const void* data);

    GLProgram* m_program = nullptr;
    bool m_ready = false;
    bool m_hasBlend = false;
    BlendFunc m_blend;
    GLuint m_textures[kMaxTextureUnits] = {};
    unsigned m_textureUnits = 0;  // bit per unit named
    bool m_hasColorMask = false;
    GLboolean m_colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    bool m_hasLineWidth = false;
    float m_lineWidth = 1;
    Array m_arrays[3];
};

}  // namespace gl
}  // namespace engine
