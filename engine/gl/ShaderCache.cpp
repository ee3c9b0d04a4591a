/*
 * Holds GLSL ES sources and a table that pairs them into the built-in programs, and keeps the
 * cached programs under string keys. The constructor runs loadDefaultShaders(), which gives each
 * program its sources and attribute slots and hands it to addProgram(). m_programs owns one
 * reference per program, while m_order remembers the keys so that reloadDefaultShaders() can walk
 * them in a fixed order after a context loss.
 */
#include "engine/gl/ShaderCache.h"

#include "engine/gl/GLProgram.h"
#include "engine/gl/GLStateCache.h"

namespace engine {

namespace shaders {

const char* const kPositionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
varying lowp vec4 v_color;
varying mediump vec2 v_uv;
void main() {
    gl_Position = u_mvp * a_position;
    v_color = a_color;
    v_uv = a_texCoord;
}
)";

const char* const kPositionTextureColorFrag = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_uv;
uniform sampler2D u_tex0;
void main() {
    gl_FragColor = v_color * texture2D(u_tex0, v_uv);
}
)";

// GLES 2 has no fixed-function alpha test; discarding also keeps the texel out of the depth buffer.
const char* const kPositionTextureColorAlphaTestFrag = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_uv;
uniform sampler2D u_tex0;
uniform float u_alphaRef;
void main() {
    vec4 texel = texture2D(u_tex0, v_uv);
    if (texel.a <= u_alphaRef) discard;
    gl_FragColor = v_color * texel;
}
)";

const char* const kPositionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_mvp;
varying lowp vec4 v_color;
void main() {
    gl_Position = u_mvp * a_position;
    v_color = a_color;
}
)";

const char* const kPositionColorFrag = R"(
precision mediump float;
varying lowp vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

const char* const kPositionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
varying mediump vec2 v_uv;
void main() {
    gl_Position = u_mvp * a_position;
    v_uv = a_texCoord;
}
)";

const char* const kPositionTextureFrag = R"(
precision mediump float;
varying mediump vec2 v_uv;
uniform sampler2D u_tex0;
void main() {
    gl_FragColor = texture2D(u_tex0, v_uv);
}
)";

// The tint comes from a uniform in the fragment stage, so the plain texture vertex source serves
// unchanged. This copies the pointer, so it has to stay below the definition it reads.
const char* const kPositionTextureUColorVert = kPositionTextureVert;

const char* const kPositionTextureUColorFrag = R"(
precision mediump float;
varying mediump vec2 v_uv;
uniform sampler2D u_tex0;
uniform vec4 u_color;
void main() {
    gl_FragColor = texture2D(u_tex0, v_uv) * u_color;
}
)";

const char* const kPositionTextureA8ColorVert = kPositionTextureColorVert;

// Only the texture's alpha is read, since an A8 texture samples as black with alpha. A vertex
// colour of (1, 0, 0, 0.5) over a texel alpha of 0.5 gives (1, 0, 0, 0.25).
const char* const kPositionTextureA8ColorFrag = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_uv;
uniform sampler2D u_tex0;
void main() {
    gl_FragColor = vec4(v_color.rgb, v_color.a * texture2D(u_tex0, v_uv).a);
}
)";

const char* const kPositionUColorVert = R"(
attribute vec4 a_position;
uniform mat4 u_mvp;
uniform float u_pointSize;
void main() {
    gl_Position = u_mvp * a_position;
    gl_PointSize = u_pointSize;
}
)";

const char* const kPositionUColorFrag = R"(
precision mediump float;
uniform vec4 u_color;
void main() {
    gl_FragColor = u_color;
}
)";

// Colour is multiplied by alpha here, so (1, 0.5, 0, 0.5) leaves as (0.5, 0.25, 0, 0.5). That fits
// a blend function with GL_ONE as its source factor.
const char* const kPositionLengthTextureColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
varying lowp vec4 v_color;
varying mediump vec2 v_uv;
void main() {
    gl_Position = u_mvp * a_position;
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_uv = a_texCoord;
}
)";

// Solid inside the unit distance; outside is discarded so a dot used as a stencil clips round.
const char* const kPositionLengthTextureColorFrag = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_uv;
void main() {
    if (length(v_uv) > 1.0) discard;
    gl_FragColor = v_color;
}
)";

// Needs a vertex source that writes both v_color and v_uv, such as kPositionTextureColorVert. It
// has no row in kBuiltIns, and its samplers are not called u_tex0, so the code that builds a
// program from it must point them at their texture units.
const char* const kSwitchMaskFrag = R"(
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_uv;
uniform sampler2D u_texture;
uniform sampler2D u_mask;
void main() {
    vec4 picture = texture2D(u_texture, v_uv);
    vec4 mask = texture2D(u_mask, v_uv);
    gl_FragColor = v_color * vec4(picture.rgb, mask.a * picture.a);
}
)";

}  // namespace shaders

namespace {

// vert and frag point at the source pointers, not at the text, so loadDefaultShaders()
// dereferences them once. attribs must name the attributes that the vertex source declares.
struct BuiltIn {
    const char* key;
    const char* const* vert;
    const char* const* frag;
    unsigned attribs;
};

// Row order becomes the order in m_order, and so the reload order. The Position_uColor row, for
// example, sets only the position flag because its vertex source declares only a_position.
const BuiltIn kBuiltIns[] = {
    {kShader_PositionTextureColor, &shaders::kPositionTextureColorVert, &shaders::kPositionTextureColorFrag,
     gl::kVertexAttribFlag_PosColorTex},
    {kShader_PositionTextureColorAlphaTest, &shaders::kPositionTextureColorVert,
     &shaders::kPositionTextureColorAlphaTestFrag, gl::kVertexAttribFlag_PosColorTex},
    {kShader_PositionColor, &shaders::kPositionColorVert, &shaders::kPositionColorFrag,
     gl::kVertexAttribFlag_Position | gl::kVertexAttribFlag_Color},
    {kShader_PositionTexture, &shaders::kPositionTextureVert, &shaders::kPositionTextureFrag,
     gl::kVertexAttribFlag_Position | gl::kVertexAttribFlag_TexCoords},
    {kShader_PositionTexture_uColor, &shaders::kPositionTextureUColorVert, &shaders::kPositionTextureUColorFrag,
     gl::kVertexAttribFlag_Position | gl::kVertexAttribFlag_TexCoords},
    {kShader_PositionTextureA8Color, &shaders::kPositionTextureA8ColorVert, &shaders::kPositionTextureA8ColorFrag,
     gl::kVertexAttribFlag_PosColorTex},
    {kShader_Position_uColor, &shaders::kPositionUColorVert, &shaders::kPositionUColorFrag,
     gl::kVertexAttribFlag_Position},
    {kShader_PositionLengthTexureColor, &shaders::kPositionLengthTextureColorVert,
     &shaders::kPositionLengthTextureColorFrag, gl::kVertexAttribFlag_PosColorTex},
};

}  // namespace

ShaderCache* ShaderCache::getInstance()
{
    static ShaderCache* s = new ShaderCache();
    return s;
}

ShaderCache::ShaderCache() { loadDefaultShaders(); }

void ShaderCache::loadDefaultShaders()
{
    // Sources and attribute bindings only: each GL program is made on its first use(), so the
    // cache works before a context exists and after one was lost.
    for (const BuiltIn& b : kBuiltIns) {
        auto* p = new GLProgram();
        p->setSources(*b.vert, *b.frag);
        if (b.attribs & gl::kVertexAttribFlag_Position) p->addAttribute(kAttributeNamePosition, gl::kVertexAttrib_Position);
        if (b.attribs & gl::kVertexAttribFlag_Color) p->addAttribute(kAttributeNameColor, gl::kVertexAttrib_Color);
        if (b.attribs & gl::kVertexAttribFlag_TexCoords)
            p->addAttribute(kAttributeNameTexCoord, gl::kVertexAttrib_TexCoords);
        addProgram(p, b.key);
        // addProgram() took its own reference, so giving up the one from new leaves the cache as
        // sole owner.
        p->release();
    }
    // Sprites are mostly drawn untinted and opaque: the product with white changes no texel.
    programForKey(kShader_PositionTextureColor)->setWhiteVertexVariant(programForKey(kShader_PositionTexture));
}

// The pointer is borrowed: a caller that keeps it past a replacement or a reset must retain it.
GLProgram* ShaderCache::programForKey(const std::string& key)
{
    auto it = m_programs.find(key);
    return it == m_programs.end() ? nullptr : it->second;
}

void ShaderCache::addProgram(GLProgram* program, const std::string& key)
{
    if (!program) return;
    auto it = m_programs.find(key);
    if (it != m_programs.end()) {
        // The key keeps its old place in m_order; pushing it again would reload the program twice.
        assignRetained(it->second, program);
        return;
    }
    program->retain();
    m_programs.emplace(key, program);
    m_order.push_back(key);
}

void ShaderCache::reloadDefaultShaders()
{
    // Only ever called after a context loss: every GL name made so far died with the old
    // context, so owners must forget theirs rather than delete them.
    gl::startNewContextGeneration();
    // Each key in m_order is also in m_programs, as both are filled and cleared together, so
    // operator[] inserts no null entry here.
    for (const std::string& key : m_order) m_programs[key]->reload();
}

void ShaderCache::resetForTests()
{
    for (auto& kv : m_programs) kv.second->release();
    // The map must be empty before the defaults load: addProgram() would otherwise find the old
    // keys and replace programs whose reference is already given up.
    m_programs.clear();
    m_order.clear();
    loadDefaultShaders();
}

}  // namespace engine
