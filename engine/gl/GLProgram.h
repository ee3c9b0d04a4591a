#pragma once
// A linked vertex + fragment program. Keeps its sources and attribute bindings so it can be
// rebuilt after a context loss; uniform values are cached per location.

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/base/Object.h"
#include "engine/gl/GL.h"

namespace engine {

struct Mat4;

// Names shared by every built-in shader and the authored shader assets.
constexpr const char* kAttributeNamePosition = "a_position";
constexpr const char* kAttributeNameColor = "a_color";
constexpr const char* kAttributeNameTexCoord = "a_texCoord";
constexpr const char* kUniformNameMVP = "u_mvp";
constexpr const char* kUniformNameSampler = "u_tex0";
constexpr const char* kUniformNameAlphaRef = "u_alphaRef";
constexpr const char* kUniformNameColor = "u_color";
constexpr const char* kUniformNamePointSize = "u_pointSize";

class GLProgram : public Object {
public:
    GLProgram() = default;
    ~GLProgram() override;

    // Compiles both stages (GLSL ES 1.00 sources). False, with the compile log, on failure.
    bool initWithVertexShaderByteArray(const char* vertexSource, const char* fragmentSource);
    // Keeps the sources only; the program is compiled and linked (with the attributes added
    // by then) on the first use().
    void setSources(const char* vertexSource, const char* fragmentSource);
    // Reads both files through the file utilities (search paths apply).
    bool initWithVertexShaderFilename(const std::string& vertexFile, const std::string& fragmentFile);

    // Before link(). Remembered for rebuilds.
    void addAttribute(const char* name, GLuint index);
    // Links and drops the shader objects. False, with the link log, on failure.
    bool link();
    // Reads the locations of the built-in uniforms (u_mvp, u_tex0, u_alphaRef, u_color) and
    // points u_tex0 at texture unit 0.
    void updateUniforms();

    // Makes it current (through the state cache); builds it first when it only has sources.
    void use();
    // u_mvp = projection × model-view from the matrix stack.
    void setUniformsForBuiltins();
    // u_mvp = mvp (the renderer passes the projection alone: its vertices are already in
    // model-view space).
    void setUniformsForBuiltins(const Mat4& mvp);

    GLint getUniformLocationForName(const char* name) const;
    GLint getUniformLocationMVP() const { return m_uMVP; }
    GLint getUniformLocationSampler() const { return m_uSampler; }
    GLint getUniformLocationAlphaRef() const { return m_uAlphaRef; }
    GLint getUniformLocationColor() const { return m_uColor; }

    // Each skips the GL call when the location already holds these values. The program must
    // be in use.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith4fv(GLint location, const GLfloat* values, unsigned count);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices, unsigned count);

    // Deletes the GL program; the object keeps its sources and can be built again.
    void reset();
    // Rebuilds from the kept sources and attributes after a context loss. The old GL name
    // belonged to the lost context and is forgotten, not deleted.
    bool reload();

    GLuint getProgram() const { return m_program; }
    bool isLinked() const { return m_program != 0 && m_linked; }
    const std::string& vertexSource() const { return m_vertexSource; }
    const std::string& fragmentSource() const { return m_fragmentSource; }

    // A program that draws exactly what this one does when every vertex colour is opaque white,
    // with less work (no colour attribute, no product); the renderer uses it for such batches.
    // Null when there is none. Retained.
    GLProgram* getWhiteVertexVariant() const { return m_whiteVertexVariant; }
    void setWhiteVertexVariant(GLProgram* program);

private:
    bool compile(GLuint* shader, GLenum type, const char* source);
    bool build();
    // True when the cached value differs (and stores the new one).
    bool updateCache(GLint location, const void* data, size_t bytes);
    void forgetUniforms();

    GLuint m_program = 0;
    GLProgram* m_whiteVertexVariant = nullptr;
    unsigned m_generation = 0;  // context generation m_program belongs to
    GLuint m_vertShader = 0;
    GLuint m_fragShader = 0;
    bool m_linked = false;
    // Set once a link failed, so use() does not retry every frame.
    bool m_failed = false;
    std::string m_vertexSource, m_fragmentSource;
    std::vector<std::pair<std::string, GLuint>> m_attributes;
    GLint m_uMVP = -1, m_uSampler = -1, m_uAlphaRef = -1, m_uColor = -1;
    std::unordered_map<GLint, std::vector<uint8_t>> m_uniformCache;
};

}  // namespace engine
