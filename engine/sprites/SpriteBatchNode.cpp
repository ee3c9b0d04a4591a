/*
 * Draws many sprites with one renderer call by rebuilding a list of quads on every visit. visit
 * clears the atlas, appendQuads walks the descendants depth first and appends each sprite's
 * corners already transformed into the batch's own space, and draw sends the whole list off. The
 * batch's own transform goes on the matrix stack instead, so it is never part of the quads. Adding
 * and removing children keeps each sprite's batch pointer in step with its parent, since a sprite
 * holding that pointer leaves its drawing to the batch.
 */
#include "engine/sprites/SpriteBatchNode.h"

#include "engine/data/Log.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/ShaderCache.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/TextureAtlas.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

namespace engine {

SpriteBatchNode* SpriteBatchNode::create(const std::string& file, unsigned capacity)
{
    return createAutoreleased<SpriteBatchNode>(&SpriteBatchNode::initWithFile, file, capacity);
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture* texture, unsigned capacity)
{
    return createAutoreleased<SpriteBatchNode>(&SpriteBatchNode::initWithTexture, texture, capacity);
}

SpriteBatchNode::~SpriteBatchNode()
{
    // Children outliving the batch (held elsewhere) must not point at it.
    if (m_children)
        for (Object* o : *m_children)
            if (auto* s = dynamic_cast<Sprite*>(o)) s->setBatchNode(nullptr);
    safeRelease(m_textureAtlas);
}

// A null texture fails before any member changes, which is also how a failed image load in
// initWithFile is reported. A capacity of 0 becomes 29.
bool SpriteBatchNode::initWithTexture(Texture* texture, unsigned capacity)
{
    if (!texture) return false;
    auto* atlas = new TextureAtlas();
    atlas->initWithTexture(texture, capacity ? capacity : kDefaultCapacity);
    setTextureAtlas(atlas);
    // The setter has taken its own reference, so this drops the one from new and leaves the batch
    // as owner.
    atlas->release();
    m_blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::premultiplied() : BlendFunc::straightAlpha();
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& file, unsigned capacity)
{
    return initWithTexture(TextureCache::getInstance()->addImage(file), capacity);
}

void SpriteBatchNode::setTextureAtlas(TextureAtlas* atlas) { assignRetained(m_textureAtlas, atlas); }

Texture* SpriteBatchNode::getTexture() const { return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr; }

// Picks the blend function again, so a custom one has to be set after this call. Children keep
// their own textures; only later addChild calls are checked against the new one.
void SpriteBatchNode::setTexture(Texture* texture)
{
    if (!m_textureAtlas) return;
    m_textureAtlas->setTexture(texture);
    m_blendFunc = texture && texture->hasPremultipliedAlpha() ? BlendFunc::premultiplied() : BlendFunc::straightAlpha();
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag)
{
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        devLog("SpriteBatchNode::addChild: only sprites can join a batch; refused");
        return;
    }
    if (sprite->getTexture() != getTexture()) {
        devLog("SpriteBatchNode::addChild: the sprite's texture is not the batch's; refused");
        return;
    }
    Node::addChild(child, zOrder, tag);
    // The pointer is set only once the base call has really made this the parent. Otherwise the
    // sprite would stop drawing itself without being gathered here.
    if (sprite->getParent() == this) sprite->setBatchNode(this);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite || sprite->getParent() != this) {
        Node::removeChild(child, cleanup);
        return;
    }
    sprite->retain();  // the removal may drop the last reference
    Node::removeChild(child, cleanup);
    sprite->setBatchNode(nullptr);
    sprite->release();
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Detached while the list still holds them; after the base call there would be nothing left to
    // walk.
    if (m_children)
        for (Object* o : *m_children)
            if (auto* s = dynamic_cast<Sprite*>(o)) s->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
}

// An invisible node leaves out its whole subtree. A node that is not a sprite adds no quad, but
// its transform and vertex z still carry down to the sprites below it.
void SpriteBatchNode::appendQuads(Node* node, const AffineTransform& parentToBatch, float z)
{
    if (!node->isVisible()) return;
    // Node space to the parent's, then on to the batch's (concat applies its receiver first).
    const AffineTransform t = node->nodeToParentTransform().concat(parentToBatch);
    // Vertex z adds up along the path: a node at 2 with a child at 3 puts the child's quad at 5.
    z += node->getVertexZ();
    // The read-only form: leaf sprites keep no child list.
    const Array* children = static_cast<const Node*>(node)->getChildren();
    const unsigned count = children ? children->count() : 0;
    unsigned i = 0;
    // Same order as a visit: z < 0 children, the node, then the rest.
    for (; i < count; ++i) {
        auto* c = static_cast<Node*>(children->objectAtIndex(i));
        // Relies on the children being in ascending z order. With -2, -1, 0, 3 the first two go in
        // before the node, and the last loop carries on from the same index with 0 and 3.
        if (c->getZOrder() >= 0) break;
        appendQuads(c, t, z);
    }
    if (auto* sprite = dynamic_cast<Sprite*>(node); sprite && sprite->getTexture()) {
        // Works on a copy: the sprite's own quad must stay in node space, or the next visit would
        // transform it twice.
        QuadV3F_C4B_T2F q = sprite->getQuad();
        for (V3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
            const Point p = t.apply(Point(v->vertices.x, v->vertices.y));
            v->vertices = {p.x, p.y, z};
        }
        // Read before the insertion, so the index is the slot this quad is about to take: 0 for
        // the first sprite gathered.
        sprite->setAtlasIndex(m_textureAtlas->getTotalQuads());
        m_textureAtlas->insertQuad(q, m_textureAtlas->getTotalQuads());
    }
    for (; i < count; ++i) appendQuads(static_cast<Node*>(children->objectAtIndex(i)), t, z);
}

void SpriteBatchNode::visit()
{
    if (!m_visible || !m_textureAtlas) return;
    MatrixStack& ms = MatrixStack::instance();
    ms.setMode(MatrixStack::kModelView);
    ms.push();
    transform();
    // Without this, quads of the previous visit would be drawn again and the atlas would grow with
    // each frame.
    m_textureAtlas->removeAllQuads();
    if (m_children)
        for (Object* o : *m_children) appendQuads(static_cast<Node*>(o), AffineTransform::identity(), 0);
    draw();
    // Selects the model-view stack again so that the pop matches the push above, whatever mode
    // drawing left behind.
    ms.setMode(MatrixStack::kModelView);
    ms.pop();
}

void SpriteBatchNode::draw()
{
    if (!m_textureAtlas || m_textureAtlas->getTotalQuads() == 0) return;
    GLProgram* program = getShaderProgram();
    if (!program) program = ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor);
    m_textureAtlas->drawQuads(program, m_blendFunc);
}

}  // namespace engine
