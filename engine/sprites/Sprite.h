#pragma once
// A textured quad node. Draws through the renderer, so neighbouring sprites of the same
// texture, program and blend batch into one draw call on their own.

#include <string>

#include "engine/base/Geometry.h"
#include "engine/gl/Vertex.h"
#include "engine/nodes/NodeRGBA.h"

namespace engine {

class SpriteBatchNode;
class SpriteFrame;
class Texture;
class TextureAtlas;

class Sprite : public NodeRGBA {
public:
    // No texture, zero rect; draws nothing.
    static Sprite* create();
    // Through the texture cache; null when the file cannot be loaded.
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, const Rect& rect);
    // The whole texture, or a rect of it (points, origin top-left, y down).
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rect);
    static Sprite* createWithTexture(Texture* texture, const Rect& rect, bool rotated);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // Null when the frame cache has no such name.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    Sprite();
    ~Sprite() override;

    // Initialisers may run again on a live sprite. They keep position, scale, rotation, tag,
    // z, parent and children, and reset texture, rect, flips, anchor (0.5, 0.5), colour,
    // opacity, blend function and batch membership. All of them end in the three-argument
    // initWithTexture; file sprites pass through the two-argument one.
    bool init() override;
    virtual bool initWithTexture(Texture* texture);
    virtual bool initWithTexture(Texture* texture, const Rect& rect);
    virtual bool initWithTexture(Texture* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& name);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithFile(const std::string& file, const Rect& rect);

    // ---- texture and rect ------------------------------------------------------------
    // Keeps the current rect and content size; resets the blend function to the texture's
    // default. Inside a batch only the batch's texture is accepted.
    virtual void setTexture(Texture* texture);
    Texture* getTexture() const { return m_texture; }
    // Not rotated; content size = rect size.
    virtual void setTextureRect(const Rect& rect);
    // Content size = untrimmed size; the rect sits at the frame's offset inside it.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return m_rect; }
    bool isTextureRectRotated() const { return m_rectRotated; }
    // Lower-left corner of the drawn rect inside the content size.
    const Point& getOffsetPosition() const { return m_offsetPosition; }

    // ---- frames ----------------------------------------------------------------------
    // Texture (when different), rect, rotated flag and offset; content size = original size.
    virtual void setDisplayFrame(SpriteFrame* frame);
    // A new autoreleased frame of the current texture, rect, rotation, offset and content size.
    SpriteFrame* displayFrame() const;
    // Same texture and same rect.
    bool isFrameDisplayed(SpriteFrame* frame) const;

    // ---- flips (texture coordinates only, never the transform or the children) -------
    void setFlipX(bool flip);
    void setFlipY(bool flip);
    bool isFlipX() const { return m_flipX; }
    bool isFlipY() const { return m_flipY; }

    // ---- colour ----------------------------------------------------------------------
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool value) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;

    // (ONE, ONE_MINUS_SRC_ALPHA) for premultiplied textures, else (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    // Node-space corners, kept current on every change of rect, flip, colour or texture.
    const QuadV3F_C4B_T2F& getQuad() const { return m_quad; }

    // ---- batch internals -------------------------------------------------------------
    // Null detaches: the sprite then draws itself again. Applies to its sprite children too.
    virtual void setBatchNode(SpriteBatchNode* batch);
    SpriteBatchNode* getBatchNode() const { return m_batchNode; }
    // Plain field writes.
    void setTextureAtlas(TextureAtlas* atlas) { m_textureAtlas = atlas; }
    TextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    void setAtlasIndex(unsigned index) { m_atlasIndex = index; }
    unsigned getAtlasIndex() const { return m_atlasIndex; }
    static constexpr unsigned kIndexNotInitialized = 0xffffffff;

    // ---- node ------------------------------------------------------------------------
    using Node::addChild;
    // Inside a batch only sprites of the batch's texture are accepted; they join the batch.
    void addChild(Node* child, int zOrder, int tag) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Draws nothing while in a batch: the batch draws it.
    void draw() override;
    // A plain sprite with no children draws without pushing its matrix; anything else is
    // visited as any node is.
    void visit() override;

protected:
    // The sprite's program, or the default textured one.
    GLProgram* programToDraw() const;
    void updateColor();
    void updateBlendFunc();
    void setTextureCoords(const Rect& rect);
    void setVertexRect(const Rect& rect);
    void updateVertices();

    TextureAtlas* m_textureAtlas = nullptr;  // not retained
    // What draw() reads, in two cache lines of its own: a sprite's block starts on a line.
    SpriteBatchNode* m_batchNode = nullptr;  // not retained: it is an ancestor
    Texture* m_texture = nullptr;  // retained
    BlendFunc m_blendFunc;
    QuadV3F_C4B_T2F m_quad;

    Rect m_rect;
    bool m_rectRotated = false;
    Point m_offsetPosition;
    // The frame's offset before flips.
    Point m_unflippedOffsetPositionFromCenter;
    bool m_flipX = false;
    bool m_flipY = false;

    unsigned m_atlasIndex = kIndexNotInitialized;
};

}  // namespace engine
