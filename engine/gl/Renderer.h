#pragma once
// Automatic batching of textured quads. Sprites hand their node-space quads to drawQuad,
// which transforms them on the CPU by the current model-view matrix and appends them to one
// vertex stream; consecutive quads that share texture, program and blend function go out in
// a single draw call, wherever their nodes sit in the tree.
//
// The batch is flushed when the state changes, before any custom draw (raw GL code must call
// flush() first), and at the end of each frame.
//
// Where the driver can map buffers, quads are written straight into the vertex buffer: each batch
// maps the part no draw has used since the buffer was last orphaned (once a frame, or when full),
// so no write waits for a draw and nothing is copied. Elsewhere they gather in memory and are
// copied into the buffer when drawn.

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
    void drawQuad(Texture* texture, GLProgram* program, const BlendFunc& blend, const QuadV3F_C4B_T2F& quad)
    {
        // Inline, the common case: one more quad of the batch in progress.
        const MatrixStack& stack = MatrixStack::instance();
        if (m_vertexCount != 0 && m_vertexCount + 4 <= m_room && texture == m_texture &&
            program == m_program && blend == m_blend && stack.projectionVersion() == m_projectionVersion) {
            appendTransformed(quad, stack.modelView());
            return;
        }
        drawQuads(texture, program, blend, &quad, 1);
    }
    void drawQuads(Texture* texture, GLProgram* program, const BlendFunc& blend, const QuadV3F_C4B_T2F* quads,
                   size_t count);

    // Draws what is pending and leaves GL with no vertex or index buffer bound, so raw GL
    // with client-side arrays works next.
    void flush();

    // A frame begins: the draw calls are counted from zero, and the frame's quads go to fresh
    // vertex storage, so none overwrites what an earlier frame may still be drawing from.
    void startFrame();

    // Whether quads go straight into a mapped buffer where the context can map one (the
    // default); off, they gather in memory and are copied when drawn. Pending quads are drawn
    // first.
    void setBufferMapping(bool allowed);

    // Draw calls since the frame began; custom draws add theirs.
    void addDrawCalls(unsigned n = 1) { m_drawCalls += n; }
    unsigned drawCalls() const { return m_drawCalls; }

    size_t pendingQuads() const { return m_vertexCount / 4; }

    // Quads per draw call at most (16-bit indices).
    static constexpr size_t kMaxQuadsPerDraw = 65536 / 4;

private:
    Renderer() = default;
    static constexpr size_t kVertexCapacity = kMaxQuadsPerDraw * 4;

    // Draws the pending quads; keeps the renderer's buffers bound.
    void drawPending();
    void ensureBuffers();
    // Finds the mapping calls of the current context, if it has them and mapping is allowed.
    void resolveMapping();
    // Gives the batch about to start its storage: the mapped buffer, or memory.
    void openStorage();
    // Makes room for one more quad in memory; false when the batch must be drawn first.
    bool growStorage();
    void startBatch(Texture* texture, GLProgram* program, const BlendFunc& blend);
    void releaseBatchState();
    // The batch's program, or the one without the colour product when that draws the same.
    GLProgram* programToDraw() const;
    void unbindBuffers();
    void appendTransformed(const QuadV3F_C4B_T2F& quad, const Mat4& mv);
    bool sameBatch(Texture* texture, GLProgram* program, const BlendFunc& blend, const MatrixStack& stack) const;

    // Where the pending vertices are written (the first m_vertexCount of them), with room for
    // m_room: the mapped buffer, or m_vertices, which only grows.
    V3F_C4B_T2F* m_write = nullptr;
    size_t m_room = 0;
    size_t m_vertexCount = 0;
    std::vector<V3F_C4B_T2F> m_vertices;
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
    PFNGLMAPBUFFERRANGEEXTPROC m_mapRange = nullptr;  // null: the context cannot map buffers
    PFNGLUNMAPBUFFEROESPROC m_unmap = nullptr;
    bool m_mappingAllowed = true;
    bool m_mapped = false;  // m_write points into the mapped buffer
    size_t m_vboUsed = kVertexCapacity;  // vertices drawn since the buffer was orphaned
    unsigned m_drawCalls = 0;
};

}  // namespace engine
