#include "library/render/CCClippingNodeExt.h"

#include "engine/base/Array.h"
#include "engine/gl/GL.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/StencilState.h"
#include "engine/gl/Renderer.h"
#include "engine/sprites/Sprite.h"

using namespace engine;

namespace tavishe {

CCClippingNodeExt* CCClippingNodeExt::create() { return create(nullptr); }

CCClippingNodeExt* CCClippingNodeExt::create(Node* stencil)
{
    return createAutoreleased<CCClippingNodeExt>([stencil](CCClippingNodeExt* n) { return n->init(stencil); });
}

CCClippingNodeExt::~CCClippingNodeExt() { safeRelease(m_heldChildren); }

bool CCClippingNodeExt::init() { return init(nullptr); }

bool CCClippingNodeExt::init(Node* stencil)
{
    // The surface's stencil depth is read once for the process.
    ClippingNode::getStencilBits();
    return ClippingNode::init(stencil);
}

// ---- lifecycle -----------------------------------------------------------------------------

void CCClippingNodeExt::onEnter()
{
    Node::onEnter();
    if (!m_isNotCallOnEnter && m_stencil) m_stencil->onEnter();
    if (!m_heldChildren) m_heldChildren = new Array();
}

void CCClippingNodeExt::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    if (!m_isNotCallOnEnter && m_stencil) m_stencil->onEnterTransitionDidFinish();
}

void CCClippingNodeExt::onExitTransitionDidStart()
{
    Node::onExitTransitionDidStart();
    if (!m_isNotCallOnEnter && m_stencil) m_stencil->onExitTransitionDidStart();
}

void CCClippingNodeExt::onExit()
{
    safeRelease(m_heldChildren);
    Node::onExit();
    if (!m_isNotCallOnEnter && m_stencil) m_stencil->onExit();
}

// ---- visit ---------------------------------------------------------------------------------

void CCClippingNodeExt::visit()
{
    if (!m_visible) return;
    Ref<CCClippingNodeExt> keep(this);  // a delegate may let go of us
    preVisit();
    if (m_delegate) m_delegate->clippingNodePreVisit(this);

    // A stencil that lives elsewhere is drawn where it shows: its world place seen from
    // this node's parent. A sprite is drawn alone: out of its batch, without its children
    // (moved out first, so leaving the batch does not touch them).
    Ref<Node> stencil(m_stencil);
    auto* sprite = dynamic_cast<Sprite*>(stencil.get());
    unsigned order = 0, atlasIndex = 0;
    TextureAtlas* atlas = nullptr;
    SpriteBatchNode* batch = nullptr;
    Point position;
    if (sprite) {
        order = sprite->getOrderOfArrival();
        atlas = sprite->getTextureAtlas();
        atlasIndex = sprite->getAtlasIndex();
        batch = sprite->getBatchNode();
        if (!m_heldChildren) m_heldChildren = new Array();
        Array* children = sprite->getChildren();
        m_heldChildren->addObjectsFromArray(children);
        children->removeAllObjects();
        sprite->setTextureAtlas(nullptr);
        if (batch) sprite->setBatchNode(nullptr);
    }
    if (stencil) {
        position = stencil->getPosition();
        if (Node* parent = stencil->getParent()) {
            const Point world = parent->convertToWorldSpace(position);
            stencil->setPosition(m_parent ? m_parent->convertToNodeSpace(world) : world);
        }
    }

    if (m_clear)
        visitClearing();
    else
        ClippingNode::visit();

    postVisit();
    if (m_delegate) m_delegate->clippingNodePostVisit(this);

    if (sprite) {
        if (batch) sprite->setBatchNode(batch);
        sprite->setTextureAtlas(atlas);
        sprite->setAtlasIndex(atlasIndex);
        if (sprite->getOrderOfArrival() != order) sprite->setOrderOfArrival(order);
        sprite->getChildren()->addObjectsFromArray(m_heldChildren);
        m_heldChildren->removeAllObjects();
    }
    if (stencil) stencil->setPosition(position);
}

void CCClippingNodeExt::visitClearing()
{
    const int bits = getStencilBits();
    if (bits < 1) {
        Node::visit();
        return;
    }
    if (!m_stencil || !m_stencil->isVisible()) {
        if (m_inverted) Node::visit();
        return;
    }
    const int outer = getStencilLayer();
    if (outer + 1 >= bits) {
        Node::visit();
        return;
    }

    Renderer& renderer = Renderer::instance();
    renderer.flush();  // what came before is not clipped

    const int layer = outer + 1;
    setStencilLayer(layer);
    const GLuint maskBit = layer < 32 ? 1u << layer : 0u;
    const GLuint layersUpToThis = maskBit | (maskBit - 1);

    StencilState saved;
    saved.save();
    glEnable(GL_STENCIL_TEST);
    engine::gl::markStencilWritten();
    glStencilMask(maskBit);
    // This layer's bit starts clean whatever an earlier frame or target left in it.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    drawStencil(maskBit);

    // Content where this layer and every outer one are set.
    glStencilFunc(GL_EQUAL, GLint(layersUpToThis), layersUpToThis);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    Node::visit();
    renderer.flush();

    saved.restore();
    setStencilLayer(outer);
}

}  // namespace tavishe
