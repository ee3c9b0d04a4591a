#pragma once
// A texture and an array of quads drawn with it, in the current model-view space.

#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Object.h"
#include "engine/gl/Vertex.h"

namespace engine {

class GLProgram;
class Texture;

class TextureAtlas : public Object {
public:
    // The file goes through the texture cache; null when it cannot be loaded.
    static TextureAtlas* create(const std::string& file, unsigned capacity);
    static TextureAtlas* createWithTexture(Texture* texture, unsigned capacity);
    TextureAtlas() = default;
    ~TextureAtlas() override;
    bool initWithTexture(Texture* texture, unsigned capacity);

    Texture* getTexture() const { return m_texture; }
    void setTexture(Texture* texture);

    // Quads in use come first; count of them is getTotalQuads().
    QuadV3F_C4B_T2F* getQuads() { return m_quads.data(); }
    const QuadV3F_C4B_T2F* getQuads() const { return m_quads.data(); }
    unsigned getTotalQuads() const { return static_cast<unsigned>(m_quads.size()); }
    unsigned getCapacity() const { return m_capacity; }

    // Replaces quad `index`; an index at the end appends. False when out of range.
    bool updateQuad(const QuadV3F_C4B_T2F& quad, unsigned index);
    // Inserts before `index` (the end appends), growing the capacity when full.
    bool insertQuad(const QuadV3F_C4B_T2F& quad, unsigned index);
    void removeQuadAtIndex(unsigned index);
    void removeAllQuads() { m_quads.clear(); }
    // Never below the quads in use.
    void resizeCapacity(unsigned capacity);

    // Through the renderer, so they batch with whatever drew before with the same state.
    // Without arguments: the position-texture-colour program and the texture's default blend.
    void drawQuads();
    void drawQuads(GLProgram* program, const BlendFunc& blend);
    void drawNumberOfQuads(unsigned count, unsigned start, GLProgram* program, const BlendFunc& blend);

private:
    Texture* m_texture = nullptr;
    std::vector<QuadV3F_C4B_T2F> m_quads;
    unsigned m_capacity = 0;
};

}  // namespace engine
