/*
 * Draws sprites through raw GLES2 calls with as little CPU and shader work as it can. The start
 * method builds the program, the texture and the fixed index buffer once; submit then turns sprite
 * centres into corners in CPU memory, uploads them in one go and draws them in slices that share
 * those indices. It sets the GL state it relies on in each call, so other GL code may run between
 * frames. A GL context must be current throughout, and the order is start, any number of submits,
 * then stop.
 */
#pragma once
// The least work per sprite this machine's GLES2 can do, to measure the engine against: moving
// 32x32 sprites of one texture, positions and texture coordinates only (16 bytes a vertex), one
// streamed vertex buffer, one draw per 16,000 quads, premultiplied blend, a shader that only
// samples. No engine code runs inside a frame; it draws into the framebuffer it is given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/gl/GL.h"

namespace bench {

class ReferenceSpriteLoop {
public:
    // Four vertices a quad make 64,000 here, so the highest index is 63,999, within the 65,535 a
    // GLushort holds.
    static constexpr int kQuadsPerDraw = 16000;  // below the 16-bit index limit of 16,384

    // The origin is the bottom left corner with y upwards, as the vertex shader maps pixel 0 to
    // clip coordinate -1.
    struct Sprite {
        float x, y;  // centre, pixels
    };

    // `rgba` is side x side premultiplied pixels.
    void start(GLuint framebuffer, int width, int height, const uint8_t* rgba, int side, float spriteSize,
               size_t count)
    {
        // Only the name is kept: the framebuffer stays the caller's, and stop() leaves it alone.
        m_framebuffer = framebuffer;
        m_width = width;
        m_height = height;
        m_half = spriteSize / 2;
        // This fixes the most sprites a submit may carry, since submit writes four vertices a
        // sprite without growing the array.
        m_vertices.resize(count * 4);

        // With a width of 640 the scale is 2/640, so x = 0 lands on -1, 320 on 0 and 640 on 1.
        const char* vs =
            "attribute vec2 a_pos;\nattribute vec2 a_uv;\nuniform vec2 u_scale;\nvarying mediump vec2 v_uv;\n"
            "void main() { v_uv = a_uv; gl_Position = vec4(a_pos * u_scale - 1.0, 0.0, 1.0); }\n";
        const char* fs =
            "precision mediump float;\nvarying mediump vec2 v_uv;\nuniform sampler2D u_tex;\n"
            "void main() { gl_FragColor = texture2D(u_tex, v_uv); }\n";
        m_program = glCreateProgram();
        const GLuint shaders[2] = {compile(GL_VERTEX_SHADER, vs), compile(GL_FRAGMENT_SHADER, fs)};
        for (GLuint s : shaders) glAttachShader(m_program, s);
        // Locations take effect at link time, so they are bound before it; 0 and 1 are the numbers
        // submit uses for its pointers.
        glBindAttribLocation(m_program, 0, "a_pos");
        glBindAttribLocation(m_program, 1, "a_uv");
        glLinkProgram(m_program);
        // An attached shader is only marked here and goes when the program is deleted.
        for (GLuint s : shaders) glDeleteShader(s);
        m_scaleLoc = glGetUniformLocation(m_program, "u_scale");
        m_texLoc = glGetUniformLocation(m_program, "u_tex");

        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Only level 0 is uploaded, and the default minifying filter wants mipmaps, without which
        // the texture would be incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

        // Corners in the order tl, tr, bl, br: triangles (0 1 2) and (2 1 3).
        std::vector<GLushort> indices(size_t(kQuadsPerDraw) * 6);
        for (int q = 0; q < kQuadsPerDraw; ++q) {
            // Quad 1 starts at vertex 4 and gets 4 5 6, 6 5 7.
            const auto b = static_cast<GLushort>(q * 4);
            GLushort* i = &indices[size_t(q) * 6];
            i[0] = b, i[1] = GLushort(b + 1), i[2] = GLushort(b + 2);
            i[3] = GLushort(b + 2), i[4] = GLushort(b + 1), i[5] = GLushort(b + 3);
        }
        glGenBuffers(1, &m_vbo);
        glGenBuffers(1, &m_ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)), indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // Writes the quads of `sprites` and submits them; the caller finishes the frame.
    void submit(const std::vector<Sprite>& sprites)
    {
        const float h = m_half;
        Vertex* v = m_vertices.data();
        for (const Sprite& s : sprites) {
            // Texture row 0 goes to the upper edge. With a size of 32, a centre of (100, 50) gives
            // a top left of (84, 66) and a bottom right of (116, 34).
            v[0] = {s.x - h, s.y + h, 0, 0};
            v[1] = {s.x + h, s.y + h, 1, 0};
            v[2] = {s.x - h, s.y - h, 0, 1};
            v[3] = {s.x + h, s.y - h, 1, 1};
            v += 4;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glViewport(0, 0, m_width, m_height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        // The scissor would also limit the clear below, so it goes off first.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(m_program);
        glUniform2f(m_scaleLoc, 2.f / float(m_width), 2.f / float(m_height));
        glUniform1i(m_texLoc, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        // Respecifying the whole store lets the driver hand out fresh memory instead of waiting
        // for draws that still read the last upload.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sprites.size() * 4 * sizeof(Vertex)), m_vertices.data(),
                     GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        // GLES2 promises at least eight attributes; one left enabled by other code could still
        // read from a buffer that is gone or too short.
        for (GLuint a = 2; a < 8; ++a) glDisableVertexAttribArray(a);
        // 40,000 sprites give draws of 16,000, 16,000 and 8,000; none at all leaves just the
        // clear.
        for (size_t first = 0; first < sprites.size(); first += kQuadsPerDraw) {
            const size_t n = sprites.size() - first < size_t(kQuadsPerDraw) ? sprites.size() - first : kQuadsPerDraw;
            // GLES2 has no base vertex for indexed draws, so the pointers move instead: the second
            // slice starts at byte 1,024,000.
            const auto* base = reinterpret_cast<const char*>(first * 4 * sizeof(Vertex));
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), base);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), base + offsetof(Vertex, u));
            glDrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT, nullptr);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // No destructor does this, so the owner calls it while the context is current. The names
    // become 0, which GL ignores when deleting, so a second call does nothing.
    void stop()
    {
        glDeleteBuffers(1, &m_vbo);
        glDeleteBuffers(1, &m_ibo);
        glDeleteTextures(1, &m_texture);
        glDeleteProgram(m_program);
        m_vbo = m_ibo = m_texture = m_program = 0;
    }

private:
    // Stride and offsets in submit come from this layout, which is also what is uploaded.
    struct Vertex {
        float x, y, u, v;
    };

    static GLuint compile(GLenum type, const char* source)
    {
        const GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        return s;
    }

    GLuint m_framebuffer = 0;
    int m_width = 0;
    int m_height = 0;
    float m_half = 0;
    std::vector<Vertex> m_vertices;
    GLuint m_program = 0;
    GLint m_scaleLoc = -1;
    GLint m_texLoc = -1;
    GLuint m_texture = 0;
    GLuint m_vbo = 0;
    GLuint m_ibo = 0;
};

}  // namespace bench
