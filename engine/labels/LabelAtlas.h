#pragma once
// A character-map label: each character is a cell of a single-row strip image.

#include <string>
#include <vector>

#include "engine/gl/Vertex.h"
#include "engine/nodes/NodeRGBA.h"

namespace engine {

class Texture;

class LabelAtlas : public NodeRGBA {
public:
    // Cell i of the strip shows the character (startChar + i). itemWidth and itemHeight
    // are in points; the strip holds pixelsWide / (itemWidth * content scale) cells.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, unsigned itemWidth,
                              unsigned itemHeight, unsigned startChar);
    static LabelAtlas* create(const std::string& text, Texture* texture, unsigned itemWidth,
                              unsigned itemHeight, unsigned startChar);
    LabelAtlas();
    ~LabelAtlas() override;

    // Null texture (file not found) fails.
    bool initWithString(const std::string& text, const std::string& charMapFile, unsigned itemWidth,
                        unsigned itemHeight, unsigned startChar);
    bool initWithString(const std::string& text, Texture* texture, unsigned itemWidth, unsigned itemHeight,
                        unsigned startChar);

    // Content size = character count x item width by item height; characters outside the
    // strip keep their cell but draw nothing.
    void setString(const std::string& text);
    const std::string& getString() const { return m_string; }

    Texture* getTexture() const { return m_texture.get(); }
    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }
    // Quads of the drawn cells, in node space.
    const std::vector<QuadV3F_C4B_T2F>& getQuads() const { return m_quads; }

    void draw() override;

    // Colour changes recolour the quads.
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;

private:
    void updateQuads();
    void updateColors();

    std::string m_string;
    Ref<Texture> m_texture;
    unsigned m_itemWidth = 0, m_itemHeight = 0;
    unsigned m_startChar = 0;
    BlendFunc m_blendFunc;
    std::vector<QuadV3F_C4B_T2F> m_quads;
};

}  // namespace engine
