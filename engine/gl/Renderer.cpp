#include "engine/gl/Renderer.h"

#include <cstdint>
#include <cstring>

#include <EGL/egl.h>

#include "engine/gl/GLProgram.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/ScreenFramebuffer.h"
#include "engine/textures/Texture.h"

namespace engine {

inline bool Renderer::sameBatch(Texture* texture, GLProgram* program, const BlendFunc& blend, const MatrixStack& stack) const
{
    if (texture != m_texture || program != m_program || !(blend == m_blend)) return false;
    // Most quads come under the very projection of the batch; the matrices are compared only
    // after the stack changed it, since a pushed and restored projection still batches.
    return stack.projectionVersion() == m_projectionVersion ||
           std::memcmp(stack.projection().m, m_projection.m, sizeof(m_projection.m)) == 0;
}

void Renderer::drawQuadsUnder(Texture* texture, GLProgram* program, const BlendFunc& blend,
                              const QuadV3F_C4B_T2F* quads, size_t count, const Mat4& mv)
{
    if (!texture || !program || !quads || count == 0) return;
    const MatrixStack& stack = MatrixStack::instance();
    const Mat4& projection = stack.projection();
    if (m_vertexCount == 0 || !sameBatch(texture, program, blend, stack)) {
        drawPending();
        startBatch(texture, program, blend);
        m_projection = projection;
    }
    m_projectionVersion = stack.projectionVersion();
    for (size_t i = 0; i < count; ++i) {
        makeRoom(projection);
        if (appendTransformed(quads[i], mv)) continue;
        // Not plain: the batch goes on in the full layout, after drawing its plain run.
        if (m_vertexCount != 0) {
            restartBatch(projection, false);
            makeRoom(projection);
        } else {
            m_plainLayout = false;
            m_room = roomFor(m_writeBytes);
        }
        appendTransformed(quads[i], mv);
    }
}

void Renderer::makeRoom(const Mat4& projection)
{
    if (!m_write) openStorage();
    if (m_vertexCount + 4 <= m_room || growStorage()) return;
    restartBatch(projection, true);
    openStorage();
}

void Renderer::restartBatch(const Mat4& projection, bool plainLayout)
{
    Texture* t = m_texture;
    GLProgram* p = m_program;
    const BlendFunc blend = m_blend;
    t->retain();
    p->retain();
    drawPending();
    startBatch(t, p, blend);
    m_plainLayout = m_plainLayout && plainLayout;
    m_projection = projection;
    t->release();
    p->release();
}

size_t Renderer::roomFor(size_t bytes) const
{
    const size_t room = bytes / (m_plainLayout ? sizeof(V2F_T2F) : sizeof(V3F_C4B_T2F));
    return room < kVertexCapacity ? room : kVertexCapacity;
}

namespace {

// The four bytes of a vertex colour as one word: all ones is opaque white.
uint32_t packed(const Color4B& c)
{
    uint32_t word;
    std::memcpy(&word, &c, sizeof word);
    return word;
}

}  // namespace

bool Renderer::appendTransformed(const QuadV3F_C4B_T2F& quad, const Mat4& mv)
{
    const Float4 c0 = mv.column(0), c1 = mv.column(1), c2 = mv.column(2), c3 = mv.column(3);
    const V3F_C4B_T2F* src = &quad.tl;
    Float4 corners[4];
    for (int i = 0; i < 4; ++i) {
        const Vertex3F& p = src[i].vertices;
        corners[i] = c0 * p.x + c1 * p.y + c2 * p.z + c3;
    }
    return writeQuad(quad, corners);
}

bool Renderer::appendRect(const QuadV3F_C4B_T2F& quad, const Mat4& mv, const AffineTransform& t, float z)
{
    // The product's columns as modelViewTimes makes them, kept in registers. Two x and two y
    // products serve the four corners: with z 0 the depth term adds an exact zero, so each
    // corner is the very number appendTransformed gives.
    const auto [c0, c1, c3] = timesAffine(mv, t, z);
    const Float4 left = c0 * quad.tl.vertices.x, right = c0 * quad.tr.vertices.x;
    const Float4 top = c1 * quad.tl.vertices.y, bottom = c1 * quad.bl.vertices.y;
    const Float4 corners[4] = {left + top + c3, left + bottom + c3, right + top + c3, right + bottom + c3};
    return writeQuad(quad, corners);
}

inline bool Renderer::writeQuad(const QuadV3F_C4B_T2F& quad, const Float4 (&corners)[4])
{
    const V3F_C4B_T2F* src = &quad.tl;
    uint32_t colours = ~0u;
    for (int i = 0; i < 4; ++i) colours &= packed(src[i].colors);
    if (m_plainLayout) {
        // A corner off depth 0, or not a number, sets a bit of its z lane beside the sign.
        using Bits4 = uint32_t __attribute__((vector_size(16)));
        const Bits4 zBits = (Bits4)corners[0] | (Bits4)corners[1] | (Bits4)corners[2] | (Bits4)corners[3];
        if (colours != ~0u || (zBits[2] & 0x7fffffffu) != 0) return false;
        // Each vertex is its corner's x and y beside the texture coordinates: one store.
        unsigned char* dst = m_write + m_vertexCount * sizeof(V2F_T2F);
        using Float2 = float __attribute__((vector_size(8)));
        for (int i = 0; i < 4; ++i) {
            Float2 uv;
            std::memcpy(&uv, &src[i].texCoords, sizeof uv);
            const Float4 v = __builtin_shufflevector(corners[i], __builtin_shufflevector(uv, uv, 0, 1, 0, 1), 0, 1, 4, 5);
            std::memcpy(dst + i * sizeof(V2F_T2F), &v, sizeof v);
        }
    } else {
        auto* dst = reinterpret_cast<V3F_C4B_T2F*>(m_write) + m_vertexCount;
        for (int i = 0; i < 4; ++i)
            dst[i] = {{corners[i][0], corners[i][1], corners[i][2]}, src[i].colors, src[i].texCoords};
        m_untinted = m_untinted && colours == ~0u;
    }
    m_vertexCount += 4;
    return true;
}

void Renderer::startBatch(Texture* texture, GLProgram* program, const BlendFunc& blend)
{
    // Held while pending, so a node freed before the flush cannot take them along.
    assignRetained(m_texture, texture);
    assignRetained(m_program, program);
    m_blend = blend;
    m_untinted = true;
    m_plainLayout = program->getWhiteVertexVariant() != nullptr;
}

void Renderer::releaseBatchState()
{
    safeRelease(m_texture);
    safeRelease(m_program);
}

void Renderer::startFrame()
{
    m_drawCalls = 0;
    if (!m_mapped) m_vboUsed = kBufferBytes;  // a batch being written keeps its range
}

void Renderer::ensureBuffers()
{
    if (m_generation != gl::contextGeneration()) {
        // Made in a context that is gone: forget, don't delete. A mapping went with it.
        m_vbo = m_ibo = 0;
        m_vboCapacity = 0;
        m_buffersBound = false;
        if (m_mapped) {
            m_mapped = false;
            m_write = nullptr;
            m_writeBytes = m_room = m_vertexCount = 0;
        }
        m_generation = gl::contextGeneration();
        resolveMapping();
    }
    if (m_ibo == 0) {
        // Two triangles per quad over the strip order tl, bl, tr, br.
        std::vector<GLushort> indices(kMaxQuadsPerDraw * 6);
        for (size_t q = 0; q < kMaxQuadsPerDraw; ++q) {
            const auto base = static_cast<GLushort>(q * 4);
            GLushort* i = &indices[q * 6];
            i[0] = base;
            i[1] = base + 1;
            i[2] = base + 2;
            i[3] = base + 3;
            i[4] = base + 2;
            i[5] = base + 1;
        }
        glGenBuffers(1, &m_ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                     indices.data(), GL_STATIC_DRAW);
        m_buffersBound = false;
    }
    if (m_vbo == 0) {
        glGenBuffers(1, &m_vbo);
        m_buffersBound = false;
    }
    if (m_mapRange && m_vboCapacity == 0) {
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        m_vboCapacity = kBufferBytes;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vboCapacity), nullptr, GL_DYNAMIC_DRAW);
        m_buffersBound = false;
    }
    if (!m_buffersBound) {
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        m_buffersBound = true;
    }
}

void Renderer::resolveMapping()
{
    m_mapRange = nullptr;
    m_unmap = nullptr;
    m_vboCapacity = 0;  // sized anew for the way it is filled
    m_vboUsed = kBufferBytes;
    if (!m_mappingAllowed) return;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensionListHas(extensions, "GL_EXT_map_buffer_range") || !extensionListHas(extensions, "GL_OES_mapbuffer"))
        return;
    m_mapRange = reinterpret_cast<PFNGLMAPBUFFERRANGEEXTPROC>(eglGetProcAddress("glMapBufferRangeEXT"));
    m_unmap = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(eglGetProcAddress("glUnmapBufferOES"));
    if (!m_unmap) m_mapRange = nullptr;
}

void Renderer::setBufferMapping(bool allowed)
{
    flush();
    m_mappingAllowed = allowed;
    if (m_generation == gl::contextGeneration()) resolveMapping();
}

void Renderer::openStorage()
{
    ensureBuffers();
    if (m_mapRange) {
        GLbitfield access = GL_MAP_WRITE_BIT_EXT | GL_MAP_INVALIDATE_RANGE_BIT_EXT | GL_MAP_UNSYNCHRONIZED_BIT_EXT;
        if (m_vboUsed + sizeof(QuadV3F_C4B_T2F) > kBufferBytes) {
            // Orphaned: draws still reading the old storage keep it, and this range is free.
            m_vboUsed = 0;
            access = GL_MAP_WRITE_BIT_EXT | GL_MAP_INVALIDATE_BUFFER_BIT_EXT;
        }
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        void* p = m_mapRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(m_vboUsed),
                             static_cast<GLsizeiptr>(kBufferBytes - m_vboUsed), access);
        if (p) {
            m_write = static_cast<unsigned char*>(p);
            m_writeBytes = kBufferBytes - m_vboUsed;
            m_room = roomFor(m_writeBytes);
            m_mapped = true;
            return;
        }
        // Refused: gather in memory from now on.
        m_mapRange = nullptr;
        m_vboCapacity = 0;
    }
    m_write = m_memory.data();
    m_writeBytes = m_memory.size();
    m_room = roomFor(m_writeBytes);
}

bool Renderer::growStorage()
{
    if (m_mapped || m_memory.size() >= kBufferBytes) return false;
    m_memory.resize(m_memory.empty() ? 1024 * sizeof(V3F_C4B_T2F) : m_memory.size() * 2);
    m_write = m_memory.data();
    m_writeBytes = m_memory.size();
    m_room = roomFor(m_writeBytes);
    return true;
}

GLProgram* Renderer::programToDraw() const
{
    GLProgram* plain = m_untinted || m_plainLayout ? m_program->getWhiteVertexVariant() : nullptr;
    return plain ? plain : m_program;
}

void Renderer::drawPending()
{
    if (m_vertexCount == 0) return;
    ensureBuffers();
    if (m_vertexCount == 0) {
        // They were written into a mapping of a context that is gone.
        releaseBatchState();
        return;
    }
    const size_t bytes = m_vertexCount * (m_plainLayout ? sizeof(V2F_T2F) : sizeof(V3F_C4B_T2F));
    size_t first = 0;  // where the batch begins in the buffer, in bytes
    if (m_mapped) {
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);  // raw GL may have bound another one meanwhile
        m_unmap(GL_ARRAY_BUFFER);
        m_mapped = false;
        first = m_vboUsed;
        m_vboUsed += bytes;
    } else {
        if (bytes > m_vboCapacity) {
            // Storage is made once per capacity and then written in place.
            m_vboCapacity = m_memory.size();
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vboCapacity), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_memory.data());
    }
    const char* base = reinterpret_cast<const char*>(first);
    if (m_plainLayout) {
        const GLsizei stride = sizeof(V2F_T2F);
        glVertexAttribPointer(gl::kVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(V2F_T2F, x));
        glVertexAttribPointer(gl::kVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                              base + offsetof(V2F_T2F, texCoords));
    } else {
        const GLsizei stride = sizeof(V3F_C4B_T2F);
        glVertexAttribPointer(gl::kVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                              base + offsetof(V3F_C4B_T2F, vertices));
        glVertexAttribPointer(gl::kVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              base + offsetof(V3F_C4B_T2F, colors));
        glVertexAttribPointer(gl::kVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                              base + offsetof(V3F_C4B_T2F, texCoords));
    }
    GLProgram* program = programToDraw();
    program->use();
    // The vertices are in model-view space already.
    program->setUniformsForBuiltins(m_projection);
    gl::bindTexture2D(m_texture->getName());
    gl::blendFunc(m_blend.src, m_blend.dst);
    gl::enableVertexAttribs(program == m_program ? gl::kVertexAttribFlag_PosColorTex
                                                 : gl::kVertexAttribFlag_Position | gl::kVertexAttribFlag_TexCoords);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_vertexCount / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    ++m_drawCalls;
    m_vertexCount = 0;
    m_write = nullptr;
    m_writeBytes = m_room = 0;
    releaseBatchState();
}

void Renderer::unbindBuffers()
{
    if (!m_buffersBound) return;
    if (m_generation == gl::contextGeneration()) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    m_buffersBound = false;
}

void Renderer::flush()
{
    drawPending();
    unbindBuffers();
}

}  // namespace engine
