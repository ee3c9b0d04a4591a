#pragma once
// A colour laid over exactly the opaque pixels of a node (alpha above 0.01), moving and
// scaling with it: a colour layer clipped to the node's shape.
//
// The geometry it reports is the colour layer's; the node itself adds no transform, so the
// layer and the source sit where the source would sit in this node's parent.

#include "engine/nodes/Node.h"
#include "engine/nodes/RGBAProtocol.h"

namespace engine {
class LayerColor;
class Texture;
}  // namespace engine

namespace tavishe {

class CCClippingNodeExt;

class CCColorFilterSprite : public engine::Node, public engine::RGBAProtocol {
public:
    static constexpr int kClipperTag = 2;

    static CCColorFilterSprite* create(engine::Node* node, const engine::Color4B& colour);
    // Over a new sprite of that texture and rect.
    static CCColorFilterSprite* create(engine::Texture* texture, const engine::Rect& rect,
                                       const engine::Color4B& colour);
    CCColorFilterSprite() = default;
    bool init(engine::Node* node, const engine::Color4B& colour);

    CCClippingNodeExt* getClipper() const { return m_clipper; }
    engine::Node* getSourceNode() const { return m_sourceNode.get(); }
    engine::LayerColor* getColorLayer() const { return m_colorLayer; }

    // ---- colour and opacity: the colour layer's ----------------------------------------
    void setColor(const engine::Color3B& color) override;
    const engine::Color3B& getColor() const override;
    const engine::Color3B& getDisplayedColor() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() const override;
    uint8_t getDisplayedOpacity() const override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;
    void setCascadeColorEnabled(bool enabled) override;
    bool isCascadeColorEnabled() const override;
    void setCascadeOpacityEnabled(bool enabled) override;
    bool isCascadeOpacityEnabled() const override;
    void updateDisplayedColor(const engine::Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;

    // ---- geometry ------------------------------------------------------------------------
    // Anchor and position move the colour and the source together; setPositionX and
    // setPositionY move the colour only. Scales go to the colour, then the source takes the
    // colour's value; skews go to the colour only.
    void setAnchorPoint(const engine::Point& anchor) override;
    void setPosition(const engine::Point& p) override;
    void setPosition(float x, float y) { setPosition(engine::Point(x, y)); }
    void setPositionX(float x);
    void setPositionY(float y);
    void setScale(float s) override;
    void setScaleX(float sx) override;
    void setScaleY(float sy) override;
    void setSkewX(float degrees) override;
    void setSkewY(float degrees) override;
    // The colour layer does the moving; this node stays the identity.
    engine::AffineTransform nodeToParentTransform() override;

private:
    // Mirrors the colour layer's geometry into this node's fields, which the engine's
    // non-virtual getters read.
    void syncFromLayer();

    CCClippingNodeExt* m_clipper = nullptr;   // a child
    engine::Ref<engine::Node> m_sourceNode;  // the clipper's stencil
    engine::LayerColor* m_colorLayer = nullptr;  // a child of the clipper
};

}  // namespace tavishe
