/*
 * Turns a vertex and a fragment source into a linked GL program and builds it again when its GL
 * context has been replaced. The explicit path is an init call, addAttribute() for the bindings,
 * link(), then updateUniforms(); after setSources(), build() runs those same steps on the first
 * use(). Sources and attributes outlive reset(), while GL names, built-in uniform locations and
 * cached uniform values do not. The uniform setters go through that cache, so a value written with
 * a raw glUniform call is not noticed by it.
 */
#include "engine/gl/GLProgram.h"

#include <cstring>

#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Matrix.h"

namespace engine {

GLProgram::~GLProgram()
{
    // The context generation is compared before anything is deleted, so a program that outlives
    // its context makes no GL delete calls here.
    reset();
    safeRelease(m_whiteVertexVariant);
}

void GLProgram::setWhiteVertexVariant(GLProgram* program) { assignRetained(m_whiteVertexVariant, program); }

bool GLProgram::compile(GLuint* shader, GLenum type, const char* source)
{
    *shader = glCreateShader(type);
    if (*shader == 0) return false;
    glShaderSource(*shader, 1, &source, nullptr);
    glCompileShader(*shader);
    GLint ok = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetShaderInfoLog(*shader, sizeof(log) - 1, nullptr, log);
        devLog("GLProgram: %s shader does not compile: %s", type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        // The zero handle left behind makes link() refuse the program and keeps reset() from
        // deleting this name a second time.
        glDeleteShader(*shader);
        *shader = 0;
        return false;
    }
    return true;
}

bool GLProgram::initWithVertexShaderByteArray(const char* vertexSource, const char* fragmentSource)
{
    if (!vertexSource || !fragmentSource) return false;
    reset();
    m_vertexSource = vertexSource;
    m_fragmentSource = fragmentSource;
    m_attributes.clear();
    m_failed = false;
    m_program = glCreateProgram();
    m_generation = gl::contextGeneration();
    // m_failed stays false here, so a later use() tries again; a compile failure below sets it and
    // stops those retries.
    if (m_program == 0) return false;
    if (!compile(&m_vertShader, GL_VERTEX_SHADER, vertexSource) ||
        !compile(&m_fragShader, GL_FRAGMENT_SHADER, fragmentSource)) {
        m_failed = true;
        return false;
    }
    glAttachShader(m_program, m_vertShader);
    glAttachShader(m_program, m_fragShader);
    return true;
}

void GLProgram::setSources(const char* vertexSource, const char* fragmentSource)
{
    // Null sources become empty strings, and use() takes an empty vertex source to mean there is
    // nothing to build. The attribute list is cleared too, so addAttribute() has to follow this
    // call.
    reset();
    m_vertexSource = vertexSource ? vertexSource : "";
    m_fragmentSource = fragmentSource ? fragmentSource : "";
    m_attributes.clear();
    m_failed = false;
}

bool GLProgram::initWithVertexShaderFilename(const std::string& vertexFile, const std::string& fragmentFile)
{
    FileUtils* fu = FileUtils::getInstance();
    const std::string vs = fu->getStringFromFile(fu->fullPathForFilename(vertexFile));
    const std::string fs = fu->getStringFromFile(fu->fullPathForFilename(fragmentFile));
    // Returning before the init call leaves the present program and its sources as they were.
    if (vs.empty() || fs.empty()) {
        devLog("GLProgram: cannot read %s or %s", vertexFile.c_str(), fragmentFile.c_str());
        return false;
    }
    return initWithVertexShaderByteArray(vs.c_str(), fs.c_str());
}

void GLProgram::addAttribute(const char* name, GLuint index)
{
    // A repeated name replaces its index: a_color added at 1 and then at 2 leaves one entry
    // holding 2. GL applies bindings at the next link, so a call after link() has no effect until
    // a rebuild. With no program yet, the list alone records the binding and build() replays it.
    if (!name) return;
    bool known = false;
    for (auto& a : m_attributes)
        if (a.first == name) {
            a.second = index;
            known = true;
        }
    if (!known) m_attributes.emplace_back(name, index);
    if (m_program) glBindAttribLocation(m_program, index, name);
}

bool GLProgram::link()
{
    if (m_program == 0 || m_vertShader == 0 || m_fragShader == 0) return false;
    glLinkProgram(m_program);
    // Deleting an attached shader only flags it; GL frees it along with the program. With both
    // handles zeroed, a second link() returns false until the stages are compiled again.
    glDeleteShader(m_vertShader);
    glDeleteShader(m_fragShader);
    m_vertShader = m_fragShader = 0;
    GLint ok = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    m_linked = ok != 0;
    if (!m_linked) {
        char log[1024] = {0};
        glGetProgramInfoLog(m_program, sizeof(log) - 1, nullptr, log);
        devLog("GLProgram: link failed: %s", log);
        m_failed = true;
    }
    // Linking puts uniforms back to their initial values, so entries cached earlier would suppress
    // uploads that are needed again.
    forgetUniforms();
    return m_linked;
}

void GLProgram::updateUniforms()
{
    if (!m_program) return;
    // GL gives -1 for a name the linked program does not use, and the setters ignore negative
    // locations.
    m_uMVP = glGetUniformLocation(m_program, kUniformNameMVP);
    m_uSampler = glGetUniformLocation(m_program, kUniformNameSampler);
    m_uAlphaRef = glGetUniformLocation(m_program, kUniformNameAlphaRef);
    m_uColor = glGetUniformLocation(m_program, kUniformNameColor);
    if (m_uSampler >= 0) {
        // glUniform1i writes to the current program, so this one must be current first. It stays
        // current afterwards.
        gl::useProgram(m_program);
        setUniformLocationWith1i(m_uSampler, 0);
    }
}

bool GLProgram::build()
{
    // Keep the sources and attributes across the re-init, which clears them.
    const std::string vs = m_vertexSource, fs = m_fragmentSource;
    const auto attributes = m_attributes;
    if (!initWithVertexShaderByteArray(vs.c_str(), fs.c_str())) return false;
    for (const auto& a : attributes) addAttribute(a.first.c_str(), a.second);
    if (!link()) return false;
    updateUniforms();
    return true;
}

void GLProgram::use()
{
    // A program built in generation 1 is rebuilt here once startNewContextGeneration() has moved
    // the count to 2.
    if ((m_program == 0 || m_generation != gl::contextGeneration()) && !m_failed && !m_vertexSource.empty())
        build();
    gl::useProgram(m_program);
}

void GLProgram::setUniformsForBuiltins()
{
    setUniformsForBuiltins(MatrixStack::instance().mvp());
}

void GLProgram::setUniformsForBuiltins(const Mat4& mvp)
{
    if (m_uMVP >= 0) setUniformLocationWithMatrix4fv(m_uMVP, mvp.m, 1);
}

GLint GLProgram::getUniformLocationForName(const char* name) const
{
    if (!m_program || !name) return -1;
    return glGetUniformLocation(m_program, name);
}

bool GLProgram::updateCache(GLint location, const void* data, size_t bytes)
{
    // A new location gets an empty slot, whose size 0 differs from the setters' data, so the first
    // value is uploaded. Bytes are compared, not numbers: 0.0 followed by -0.0 counts as a change.
    auto& slot = m_uniformCache[location];
    if (slot.size() == bytes && std::memcmp(slot.data(), data, bytes) == 0) return false;
    slot.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    return true;
}

void GLProgram::forgetUniforms() { m_uniformCache.clear(); }

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    if (location < 0) return;
    if (updateCache(location, &i1, sizeof(i1))) glUniform1i(location, i1);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    if (location < 0) return;
    if (updateCache(location, &f1, sizeof(f1))) glUniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2)
{
    if (location < 0) return;
    const GLfloat v[2] = {f1, f2};
    if (updateCache(location, v, sizeof(v))) glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4)
{
    if (location < 0) return;
    const GLfloat v[4] = {f1, f2, f3, f4};
    if (updateCache(location, v, sizeof(v))) glUniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* values, unsigned count)
{
    // count is in four-float vectors, not floats: a count of 2 reads 8 floats and caches 32 bytes.
    if (location < 0 || !values || count == 0) return;
    if (updateCache(location, values, sizeof(GLfloat) * 4 * count))
        glUniform4fv(location, static_cast<GLsizei>(count), values);
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices, unsigned count)
{
    if (location < 0 || !matrices || count == 0) return;
    if (updateCache(location, matrices, sizeof(GLfloat) * 16 * count))
        glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices);
}

void GLProgram::reset()
{
    // Names of a lost context are not ours to delete any more.
    const bool live = m_generation == gl::contextGeneration();
    if (live) {
        if (m_vertShader) glDeleteShader(m_vertShader);
        if (m_fragShader) glDeleteShader(m_fragShader);
        // Deleting through the state cache also forgets the name if it was current; otherwise a
        // new program given the same name would be taken as already in use.
        if (m_program) gl::deleteProgram(m_program);
    }
    m_vertShader = m_fragShader = m_program = 0;
    m_linked = false;
    m_uMVP = m_uSampler = m_uAlphaRef = m_uColor = -1;
    forgetUniforms();
}

bool GLProgram::reload()
{
    // Without a vertex source the existing program is left untouched. Unlike use(), an earlier
    // failure does not block this path.
    if (m_vertexSource.empty()) return false;
    reset();
    m_failed = false;
    return build();
}

}  // namespace engine
