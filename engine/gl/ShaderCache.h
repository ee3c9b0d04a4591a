#pragma once
// Named GL programs: the built-in ones and any the game adds. Programs are made from their
// sources on first use, so a program can be looked up before the GL context exists.

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Object.h"

namespace engine {

class GLProgram;

constexpr const char* kShader_PositionTextureColor = "ShaderPositionTextureColor";
// Like position-texture-colour, but discards texels whose alpha is <= u_alphaRef (default 0),
// so fully transparent texels write no depth.
constexpr const char* kShader_PositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";
constexpr const char* kShader_PositionColor = "ShaderPositionColor";
constexpr const char* kShader_PositionTexture = "ShaderPositionTexture";
constexpr const char* kShader_PositionTexture_uColor = "ShaderPositionTexture_uColor";
// Colour from the vertices, alpha = vertex alpha × texture alpha (A8 text textures).
constexpr const char* kShader_PositionTextureA8Color = "ShaderPositionTextureA8Color";
constexpr const char* kShader_Position_uColor = "ShaderPosition_uColor";
// Antialiased discs and segments: the texture coordinate is the distance from the centre line.
constexpr const char* kShader_PositionLengthTexureColor = "ShaderPositionLengthTextureColor";

// Built-in sources, readable by code that builds its own programs.
namespace shaders {
extern const char* const kPositionTextureColorVert;
extern const char* const kPositionTextureColorFrag;
extern const char* const kPositionTextureColorAlphaTestFrag;
extern const char* const kPositionColorVert;
extern const char* const kPositionColorFrag;
extern const char* const kPositionTextureVert;
extern const char* const kPositionTextureFrag;
extern const char* const kPositionTextureUColorVert;
extern const char* const kPositionTextureUColorFrag;
extern const char* const kPositionTextureA8ColorVert;
extern const char* const kPositionTextureA8ColorFrag;
extern const char* const kPositionUColorVert;
extern const char* const kPositionUColorFrag;
extern const char* const kPositionLengthTextureColorVert;
extern const char* const kPositionLengthTextureColorFrag;
// Picture on unit 0 ("u_texture"), mask on unit 1 ("u_mask"):
// vertex colour × vec4(picture.rgb, mask.a × picture.a).
extern const char* const kSwitchMaskFrag;
}  // namespace shaders

class ShaderCache {
public:
    static ShaderCache* getInstance();

    // Null when the key is unknown.
    GLProgram* programForKey(const std::string& key);
    // Retains it; replaces an earlier program of that key.
    void addProgram(GLProgram* program, const std::string& key);

    // Context-rebuild step: starts a new context generation (every older GL name counts as
    // lost), then rebuilds every cached program from its kept sources, keeping the same
    // program objects.
    void reloadDefaultShaders();

    // Drops added programs and restores the built-in set (as unbuilt programs).
    void resetForTests();

private:
    ShaderCache();
    void loadDefaultShaders();

    std::unordered_map<std::string, GLProgram*> m_programs;
    std::vector<std::string> m_order;  // keys in insertion order, for a stable reload order
};

}  // namespace engine
