#pragma once
// A text label: UTF-8 text rendered by freetype into its own texture, drawn as a sprite.

#include <string>

#include "engine/labels/FontRenderer.h"
#include "engine/sprites/Sprite.h"

namespace engine {

class LabelTTF : public Sprite {
public:
    // fontName "" and "Arial" mean the default font (one that covers Japanese); other
    // names go through the font table, or may be a font file path.
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize);
    // dimensions (w, 0) wrap at w and grow downwards; (w, h) fix the box; (0, 0) fit the text.
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, TextAlignment hAlign,
                            VerticalTextAlignment vAlign = kVerticalTextAlignmentTop);
    LabelTTF();
    ~LabelTTF() override;

    bool init() override;
    bool initWithString(const std::string& text, const std::string& fontName, float fontSize);
    bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                        const Size& dimensions, TextAlignment hAlign, VerticalTextAlignment vAlign);

    // Each setter re-renders when the value changes; content size follows the rendered block.
    void setString(const std::string& text);
    const std::string& getString() const { return m_string; }
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return m_fontName; }
    void setFontSize(float fontSize);
    float getFontSize() const { return m_fontSize; }
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return m_dimensions; }
    void setHorizontalAlignment(TextAlignment alignment);
    TextAlignment getHorizontalAlignment() const { return m_hAlign; }
    void setVerticalAlignment(VerticalTextAlignment alignment);
    VerticalTextAlignment getVerticalAlignment() const { return m_vAlign; }

    // The font table shared by all labels; `face` picks a face of a collection (negative:
    // its Japanese face). Affects labels rendered afterwards.
    static void setFontFile(const std::string& name, const std::string& path, int face = -1);

private:
    // Renders the text into the label's texture: the same object every time, so frames built
    // on it stay valid. The texture is on the reload list with the text it shows, so it is
    // drawn again after a context loss, also once the label is gone.
    void updateTexture();

    std::string m_string;
    std::string m_fontName;
    float m_fontSize = 12;
    Size m_dimensions;
    TextAlignment m_hAlign = kTextAlignmentLeft;
    VerticalTextAlignment m_vAlign = kVerticalTextAlignmentTop;
    Ref<Texture> m_labelTexture;
};

}  // namespace engine
