#pragma once
// Automatic batching of textured quads. Sprites hand their node-space quads to drawQuad,
// which transforms them on the CPU by the current model-view matrix and appends them to one
// vertex stream; consecutive quads that share texture, program and blend function go out in
// a single draw call, wherever their nodes sit in the tree.
//
// The batch is flushed when the state changes, before any custom draw (raw GL code must call
// flush() first), and at the end of each frame.

#include <cstddef>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/gl/GL.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Vertex.h"

namespace engine {

class GLProgram;
class Texture;

class Renderer {
public:
    static Renderer& instance()
    {
        static Renderer* r = new Renderer();
        return *r;
    }

    // Quad in the space of the current model-view matrix. A null texture or program draws
    // nothing.
    void drawQuad(Texture* texture, GLProgram* program, const BlendFunc& blend, const QuadV3F_C4B_T2F& quad);
    void drawQuads(Texture* texture, GLProgram* program, const BlendFunc& blend, const QuadV3F_C4B_T2F* quads,
                   size_t count);

    // Draws what is pending and leaves GL with no vertex or index buffer bound, so raw GL
    // with client-side arrays works next.
    void flush();

    // Draw calls since the last reset; custom draws add theirs.
    void addDrawCalls(unsigned n = 1) { m_drawCalls += n; }
    unsigned drawCalls() const { return m_drawCalls; }
    void resetDrawCalls() { m_drawCalls = 0; }

    size_t pendingQuads() const { return m_vertexCount / 4; }

    // Quads per draw call at most (16-bit indices).
    static constexpr size_t kMaxQuadsPerDraw = 65536 / 4;

private:
    Renderer() = default;
    // Draws the pending quads; keeps the renderer's buffers bound.
    void drawPending();
    void ensureBuffers();
    void startBatch(Texture* texture, GLProgram* program, const BlendFunc& blend);
    void releaseBatchState();
    // The batch's program, or the one without the colour product when that draws the same.
    GLProgram* programToDraw() const;
    void unbindBuffers();
    void appendTransformed(const QuadV3F_C4B_T2F& quad, const Mat4& mv);
    bool sameBatch(Texture* texture, GLProgram* program, const BlendFunc& blend, const MatrixStack& stack) const;

    // Storage only grows; the first m_vertexCount entries are pending.
    std::vector<V3F_C4B_T2F> m_vertices;
    size_t m_vertexCount = 0;
    Texture* m_texture = nullptr;  // retained while quads are pending
    GLProgram* m_program = nullptr;  // retained while quads are pending
    BlendFunc m_blend;
    bool m_untinted = true;  // every pending vertex colour is opaque white
    Mat4 m_projection;  // projection the pending quads are meant for
    unsigned m_projectionVersion = 0;  // the stack's version m_projection was last seen equal to

    GLuint m_vbo = 0;
    GLuint m_ibo = 0;
    size_t m_vboCapacity = 0;  // in bytes
    unsigned m_generation = 0;  // context generation the buffers belong to
    bool m_buffersBound = false;
    unsigned m_drawCalls = 0;
};

}  // namespace engine
