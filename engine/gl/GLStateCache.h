#pragma once
// Cached GL state: skips redundant binds, program switches and blend changes. Every engine
// draw and every custom draw goes through these instead of the raw calls.

#include "engine/gl/GL.h"

namespace engine {
namespace gl {

enum VertexAttrib : GLuint {
    kVertexAttrib_Position = 0,
    kVertexAttrib_Color = 1,
    kVertexAttrib_TexCoords = 2,
};

enum VertexAttribFlag : unsigned {
    kVertexAttribFlag_None = 0,
    kVertexAttribFlag_Position = 1 << 0,
    kVertexAttribFlag_Color = 1 << 1,
    kVertexAttribFlag_TexCoords = 1 << 2,
    kVertexAttribFlag_PosColorTex = kVertexAttribFlag_Position | kVertexAttribFlag_Color | kVertexAttribFlag_TexCoords,
};

constexpr unsigned kMaxTextureUnits = 8;

// Binds on unit 0 (and makes unit 0 active).
void bindTexture2D(GLuint name);
// Binds on `unit`; that unit stays active afterwards.
void bindTexture2DN(unsigned unit, GLuint name);
// Makes `unit` the active texture unit.
void activeTexture(unsigned unit);
// Unbinds it from every unit it is cached on, then deletes it.
void deleteTexture(GLuint name);

void useProgram(GLuint program);
void deleteProgram(GLuint program);

// (ONE, ZERO) turns blending off; anything else turns it on with these factors.
void blendFunc(GLenum src, GLenum dst);
// The factors last set, (ONE, ZERO) while blending is off; false when the cache does not know.
bool currentBlendFunc(GLenum* src, GLenum* dst);

// Enables exactly the attributes in `flags` (position 0, colour 1, texture coordinates 2).
void enableVertexAttribs(unsigned flags);

// Stencil writers mark the buffer, so that the frame's clear takes the depth and stencil buffer
// only when something wrote it: on a software renderer that clear is a good part of a light frame.
void markStencilWritten();
// True when the stencil was marked since the last call, which takes the mark.
bool takeStencilWritten();

// Forgets every cached value, so the next call of each kind reaches GL (after raw GL calls,
// and as the first step of the context-rebuild path).
void invalidateStateCache();

// GL names made before the last new generation belong to a lost context: their owners forget
// them (never delete them) and make new ones. The context-rebuild path starts a generation
// when it reloads the programs (ShaderCache::reloadDefaultShaders).
unsigned contextGeneration();
void startNewContextGeneration();

}  // namespace gl
}  // namespace engine
