#pragma once
// A node whose sprite descendants all share one texture and draw together in one pass, in
// child order and respecting z, with their own transforms and visibility.

#include <string>

#include "engine/base/Geometry.h"
#include "engine/nodes/Node.h"

namespace engine {

class Sprite;
class Texture;
class TextureAtlas;

class SpriteBatchNode : public Node {
public:
    static constexpr unsigned kDefaultCapacity = 29;

    // Through the texture cache; null when the file cannot be loaded.
    static SpriteBatchNode* create(const std::string& file, unsigned capacity = kDefaultCapacity);
    static SpriteBatchNode* createWithTexture(Texture* texture, unsigned capacity = kDefaultCapacity);
    SpriteBatchNode() = default;
    ~SpriteBatchNode() override;
    virtual bool initWithTexture(Texture* texture, unsigned capacity);
    virtual bool initWithFile(const std::string& file, unsigned capacity);

    TextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas);
    Texture* getTexture() const;
    void setTexture(Texture* texture);
    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    using Node::addChild;
    // Only sprites of the batch's texture; anything else is refused with a log line.
    void addChild(Node* child, int zOrder, int tag) override;
    // The removed sprites (and their sprite children) leave the batch.
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // Gathers the visible sprite descendants' quads into the atlas, in batch space, then
    // draws them.
    void visit() override;
    void draw() override;

private:
    void appendQuads(Node* node, const AffineTransform& toBatch, float z);

    TextureAtlas* m_textureAtlas = nullptr;  // retained
    BlendFunc m_blendFunc;
};

}  // namespace engine
