#include "engine/gl/GLStateCache.h"

namespace engine {
namespace gl {

namespace {
// "Unknown" marks a slot whose GL value is not known, so the next call always reaches GL.
constexpr GLuint kUnknown = 0xffffffffu;

struct State {
    GLuint program = kUnknown;
    GLenum blendSrc = kUnknown;
    GLenum blendDst = kUnknown;
    int blending = -1;  // -1 unknown, 0 off, 1 on
    GLuint textures[kMaxTextureUnits] = {kUnknown, kUnknown, kUnknown, kUnknown,
                                         kUnknown, kUnknown, kUnknown, kUnknown};
    unsigned activeUnit = kUnknown;
    unsigned attribFlags = kUnknown;
    unsigned generation = 1;
};

State& state()
{
    static State s;
    return s;
}

// What the stencil buffer holds, apart from the cached state: raw GL that invalidates the cache
// leaves the buffer as it was. Unknown at first and in a new context, so the first clear takes it.
bool g_stencilWritten = true;
}  // namespace

void markStencilWritten() { g_stencilWritten = true; }

bool takeStencilWritten()
{
    const bool written = g_stencilWritten;
    g_stencilWritten = false;
    return written;
}

void activeTexture(unsigned unit)
{
    State& s = state();
    if (s.activeUnit != unit) {
        s.activeUnit = unit;
        glActiveTexture(GL_TEXTURE0 + unit);
    }
}

void bindTexture2D(GLuint name) { bindTexture2DN(0, name); }

void bindTexture2DN(unsigned unit, GLuint name)
{
    State& s = state();
    if (unit >= kMaxTextureUnits) {
        activeTexture(unit);
        glBindTexture(GL_TEXTURE_2D, name);
        return;
    }
    if (s.textures[unit] != name) {
        s.textures[unit] = name;
        activeTexture(unit);
        glBindTexture(GL_TEXTURE_2D, name);
    } else if (unit == 0) {
        // Callers of the unit-0 form expect unit 0 active afterwards (raw glTexParameter...).
        activeTexture(0);
    }
}

void deleteTexture(GLuint name)
{
    if (name == 0) return;
    State& s = state();
    for (GLuint& t : s.textures)
        if (t == name) t = kUnknown;
    glDeleteTextures(1, &name);
}

void useProgram(GLuint program)
{
    State& s = state();
    if (s.program != program) {
        s.program = program;
        glUseProgram(program);
    }
}

void deleteProgram(GLuint program)
{
    if (program == 0) return;
    State& s = state();
    if (s.program == program) s.program = kUnknown;
    glDeleteProgram(program);
}

void blendFunc(GLenum src, GLenum dst)
{
    State& s = state();
    if (src == GL_ONE && dst == GL_ZERO) {
        if (s.blending != 0) {
            s.blending = 0;
            glDisable(GL_BLEND);
        }
        return;
    }
    if (s.blending != 1) {
        s.blending = 1;
        glEnable(GL_BLEND);
    }
    if (s.blendSrc != src || s.blendDst != dst) {
        s.blendSrc = src;
        s.blendDst = dst;
        glBlendFunc(src, dst);
    }
}

bool currentBlendFunc(GLenum* src, GLenum* dst)
{
    const State& s = state();
    if (s.blending == 0) {
        *src = GL_ONE;
        *dst = GL_ZERO;
        return true;
    }
    if (s.blending < 0 || s.blendSrc == kUnknown || s.blendDst == kUnknown) return false;
    *src = s.blendSrc;
    *dst = s.blendDst;
    return true;
}

void enableVertexAttribs(unsigned flags)
{
    State& s = state();
    if (s.attribFlags == flags) return;
    const unsigned old = s.attribFlags == kUnknown ? ~flags : s.attribFlags;
    for (GLuint i = 0; i < 3; ++i) {
        const unsigned bit = 1u << i;
        const bool want = (flags & bit) != 0;
        if (want == ((old & bit) != 0)) continue;
        if (want)
            glEnableVertexAttribArray(i);
        else
            glDisableVertexAttribArray(i);
    }
    s.attribFlags = flags;
}

void invalidateStateCache()
{
    const unsigned generation = state().generation;
    state() = State();
    state().generation = generation;
}

void startNewContextGeneration()
{
    invalidateStateCache();
    ++state().generation;
    g_stencilWritten = true;
}

unsigned contextGeneration() { return state().generation; }

}  // namespace gl
}  // namespace engine
