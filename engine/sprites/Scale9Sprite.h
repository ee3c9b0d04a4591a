#pragma once
// A nine-slice sprite: the frame is cut into a 3 × 3 grid by its cap insets, and setting the
// content size resizes it without scaling: the corners keep their size, the edges stretch
// along one axis and the centre along both. Drawn as nine quads in one batch.

#include <string>

#include "engine/base/Geometry.h"
#include "engine/gl/Vertex.h"
#include "engine/nodes/NodeRGBA.h"

namespace engine {

class SpriteFrame;
class Texture;

class Scale9Sprite : public NodeRGBA {
public:
    // Cap insets: the centre slice as a rect in the frame (points, origin top-left, y down).
    // A zero rect means the centre third on each axis. Null when the image or frame is missing.
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* create(const std::string& file, const Rect& capInsets);
    // `rect`: the part of the image to use (points, origin top-left).
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets);

    Scale9Sprite();
    ~Scale9Sprite() override;

    // No image: draws nothing. Anchor (0.5, 0.5).
    bool init() override;
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    // Same texture, rect and rotation as the frame; the content size is kept.
    virtual bool setSpriteFrame(SpriteFrame* frame);

    // Corners kept, edges and centre stretched. Smaller than the two corners together on an
    // axis: the corners shrink in proportion and the centre vanishes.
    void setContentSize(const Size& size) override;
    // The frame's own size.
    const Size& getOriginalSize() const { return m_originalSize; }
    // The same as the content size.
    void setPreferredSize(const Size& size) { setContentSize(size); }
    const Size& getPreferredSize() const { return getContentSize(); }
    void setCapInsets(const Rect& capInsets);
    // As given (a zero rect when the default centre third is in use).
    const Rect& getCapInsets() const { return m_capInsets; }

    Texture* getTexture() const { return m_texture.get(); }
    // Default from the texture: premultiplied (ONE, ONE_MINUS_SRC_ALPHA), else straight alpha.
    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool value) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;

    void draw() override;

    // Slices with area, at most nine (tests and batch checks).
    unsigned getQuadCount() const { return m_quadCount; }
    const QuadV3F_C4B_T2F* getQuads() const { return m_quads; }

protected:
    bool initWithTexture(Texture* texture, const Rect& rect, bool rotated, const Rect& capInsets);
    // Rebuilds the nine quads from the frame, the insets and the content size.
    void updateQuads();
    void updateColor();
    // Texture coordinates of a point of the frame (points from its top-left corner).
    Tex2F texCoordAt(float x, float y) const;

    Ref<Texture> m_texture;
    Rect m_rect;                   // the frame in the texture, points, origin top-left
    bool m_rotated = false;
    Size m_originalSize;
    Rect m_capInsets;
    BlendFunc m_blendFunc;
    QuadV3F_C4B_T2F m_quads[9];
    unsigned m_quadCount = 0;
};

}  // namespace engine
