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
//
// Plain quads (opaque white, at depth 0 once transformed), which most sprites are, take 16 bytes a
// vertex (V2F_T2F) and are drawn by the program's variant without the colour product. The first
// quad of a batch that is not plain ends its plain run: the run is drawn, and the batch goes on
// in the full layout, so a batch takes at most one draw call more.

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
        if (continuesBatch(texture, program, blend) && appendTransformed(quad, MatrixStack::instance().modelView()))
            return;
        drawQuads(texture, program, blend, &quad, 1);
    }
    // A quad whose corners are an axis-aligned rect at z 0 (a sprite's), under the model-view
    // matrix times t and the depth z, as pushAffine(t, z) would make it.
    void drawRectQuad(Texture* texture, GLProgram* program, const BlendFunc& blend, const QuadV3F_C4B_T2F& quad,
                      const AffineTransform& t, float z)
    {
        const MatrixStack& stack = MatrixStack::instance();
        if (continuesBatch(texture, program, blend, stack) && appendRect(quad, stack.modelView(), t, z)) return;
        drawQuadsUnder(texture, program, blend, &quad, 1, stack.modelViewTimes(t, z));
    }
    void drawQuads(Texture* texture, GLProgram* program, const BlendFunc& blend, const QuadV3F_C4B_T2F* quads,
                   size_t count)
    {
        drawQuadsUnder(texture, program, blend, quads, count, MatrixStack::instance().modelView());
    }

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
    // The mapped buffer: room for the most one draw can take in the full layout.
    static constexpr size_t kBufferBytes = kVertexCapacity * sizeof(V3F_C4B_T2F);

    // Draws the pending quads; keeps the renderer's buffers bound.
    void drawPending();
    void ensureBuffers();
    // Finds the mapping calls of the current context, if it has them and mapping is allowed.
    void resolveMapping();
    // Gives the batch about to start its storage: the mapped buffer, or memory.
    void openStorage();
    // Makes room for one more quad in memory; false when the batch must be drawn first.
    bool growStorage();
    // Opens storage for the batch's first quad, and makes room for one more quad, drawing the
    // batch and starting it again when its storage or the 16-bit indices are used up.
    void makeRoom(const Mat4& projection);
    // The storage left, in vertices of the batch's layout; at most one draw's worth.
    size_t roomFor(size_t bytes) const;
    void startBatch(Texture* texture, GLProgram* program, const BlendFunc& blend);
    // Draws the pending quads and starts a batch of the same state, plain if it may be.
    void restartBatch(const Mat4& projection, bool plainLayout);
    void releaseBatchState();
    // The batch's program, or the one without the colour product when that draws the same.
    GLProgram* programToDraw() const;
    void unbindBuffers();
    // One more quad of the batch in progress fits and draws the same.
    bool continuesBatch(Texture* texture, GLProgram* program, const BlendFunc& blend,
                        const MatrixStack& stack = MatrixStack::instance()) const
    {
        return m_vertexCount != 0 && m_vertexCount + 4 <= m_room && texture == m_texture && program == m_program &&
               blend == m_blend && stack.projectionVersion() == m_projectionVersion;
    }
    // drawQuads under the model-view matrix mv instead of the stack's.
    void drawQuadsUnder(Texture* texture, GLProgram* program, const BlendFunc& blend, const QuadV3F_C4B_T2F* quads,
                        size_t count, const Mat4& mv);
    // Writes the quad transformed by mv; false, writing nothing, when it is not plain and the
    // batch is.
    bool appendTransformed(const QuadV3F_C4B_T2F& quad, const Mat4& mv);
    // appendTransformed for a rect at z 0 under mv times t and z, with the same arithmetic for
    // each corner.
    bool appendRect(const QuadV3F_C4B_T2F& quad, const Mat4& mv, const AffineTransform& t, float z);
    // Writes the transformed corners with the quad's colours and texture coordinates in the
    // batch's layout; false, as appendTransformed.
    bool writeQuad(const QuadV3F_C4B_T2F& quad, const Float4 (&corners)[4]);
    bool sameBatch(Texture* texture, GLProgram* program, const BlendFunc& blend, const MatrixStack& stack) const;

    // Where the pending vertices are written (the first m_vertexCount of them), with room for
    // m_room in the batch's layout and m_writeBytes in all: the mapped buffer, or m_memory, which
    // only grows. Null while no storage is open.
    unsigned char* m_write = nullptr;
    size_t m_writeBytes = 0;
    size_t m_room = 0;
    size_t m_vertexCount = 0;
    bool m_plainLayout = false;  // the pending vertices are V2F_T2F, else V3F_C4B_T2F
    std::vector<unsigned char> m_memory;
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
    size_t m_vboUsed = kBufferBytes;  // bytes drawn from since the buffer was orphaned
    unsigned m_drawCalls = 0;
};

}  // namespace engine
