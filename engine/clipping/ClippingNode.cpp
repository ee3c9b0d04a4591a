/*
 * Clips a node's drawing through the stencil buffer. visit() takes the next free layer, one bit of
 * the buffer, has drawStencil() mark the wanted pixels in it, draws the node under a test on that
 * bit and the outer ones, then puts the GL state and the layer index back. The index is shared by
 * all clipping nodes, which is how nested ones find their own bit. The Renderer holds draws back
 * until it is flushed, so a flush has to come before the stencil state changes under them.
 */
#include "engine/clipping/ClippingNode.h"

#include "engine/data/Log.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/draw/DrawPrimitives.h"
#include "engine/gl/GL.h"
#include "engine/gl/StencilState.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/ShaderCache.h"

namespace engine {

namespace {

int g_stencilBits = -1;  // -1 until read
int g_layer = -1;
// Keeps the message in visit() to one per process instead of one per frame.
bool g_warnedFull = false;

}  // namespace

ClippingNode* ClippingNode::create() { return create(nullptr); }

ClippingNode* ClippingNode::create(Node* stencil)
{
    return createAutoreleased<ClippingNode>([&](ClippingNode* n) { return n->init(stencil); });
}

ClippingNode::~ClippingNode()
{
    // The body runs before the members are destroyed, so m_stencil still holds its node here.
    restorePrograms();
}

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil)
{
    if (!Node::init()) return false;
    setStencil(stencil);
    m_alphaThreshold = 1;
    m_inverted = false;
    return true;
}

void ClippingNode::setStencil(Node* stencil) { m_stencil = stencil; }

// ---- lifecycle -------------------------------------------------------------------------

void ClippingNode::onEnter()
{
    Node::onEnter();
    // The stencil is not among the children, so it is told separately, after this node.
    if (m_stencil) m_stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    if (m_stencil) m_stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart()
{
    Node::onExitTransitionDidStart();
    if (m_stencil) m_stencil->onExitTransitionDidStart();
}

void ClippingNode::onExit()
{
    Node::onExit();
    if (m_stencil) m_stencil->onExit();
}

// ---- shared state ----------------------------------------------------------------------

int ClippingNode::getStencilBits()
{
    // Only a negative value triggers the read, so a surface with 0 bits is remembered too.
    if (g_stencilBits < 0) {
        // The screen's, even when the first clip is drawn into a render texture.
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLView* view = Director::getInstance()->getOpenGLView();
        if (view) glBindFramebuffer(GL_FRAMEBUFFER, view->getFramebuffer());
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        if (view) glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        g_stencilBits = bits;
    }
    return g_stencilBits;
}

void ClippingNode::setStencilBitsForTests(int bits) { g_stencilBits = bits < 0 ? -1 : bits; }

int ClippingNode::getStencilLayer() { return g_layer; }

void ClippingNode::setStencilLayer(int layer) { g_layer = layer; }

void ClippingNode::drawFullScreenQuadClearStencil()
{
    MatrixStack& ms = MatrixStack::instance();
    ms.setMode(MatrixStack::kProjection);
    ms.push();
    ms.loadIdentity();
    ms.setMode(MatrixStack::kModelView);
    ms.push();
    ms.loadIdentity();
    // With both matrices at identity these corners are already clip-space coordinates, so the quad
    // fills the viewport whatever the camera or node transform.
    primitives::drawSolidRect(Point(-1, -1), Point(1, 1), Color4F(1, 1, 1, 1));
    // push and pop act on the stack of the current mode, so each pop selects its stack first; the
    // model-view mode is left current.
    ms.setMode(MatrixStack::kProjection);
    ms.pop();
    ms.setMode(MatrixStack::kModelView);
    ms.pop();
}

// ---- alpha test ------------------------------------------------------------------------

void ClippingNode::applyAlphaTestProgram(Node* node, GLProgram* program)
{
    GLProgram* old = node->getShaderProgram();
    safeRetain(old);  // held here while the node holds the alpha-test program
    // Each entry owns one reference to the old program, which restorePrograms() gives up.
    m_savedPrograms.emplace_back(node, old);
    node->setShaderProgram(program);
    if (const Array* children = static_cast<const Node*>(node)->getChildren())
        for (unsigned i = 0; i < children->count(); ++i)
            applyAlphaTestProgram(static_cast<Node*>(children->objectAtIndex(i)), program);
}

void ClippingNode::restorePrograms()
{
    for (auto& saved : m_savedPrograms) {
        // The node gets its program back before the held reference goes, so the program can't die
        // in between.
        saved.first->setShaderProgram(saved.second);
        safeRelease(saved.second);
    }
    m_savedPrograms.clear();
}

// ---- stencil layer ---------------------------------------------------------------------

void ClippingNode::drawStencil(unsigned maskBit)
{
    // Read from GL instead of assumed on: when a clipping node serves as another's stencil, the
    // outer drawStencil() has already turned these writes off, and they must stay off afterwards.
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    GLboolean colorWrites[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorWrites);

    glDepthMask(GL_FALSE);
    // Colour writes off as well: on a target without a stencil buffer the stencil test
    // passes, and the layer quad and the stencil must still not show.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);

    // The whole layer to 0 (1 inverted): the test never passes, the fail op writes.
    glStencilFunc(GL_NEVER, static_cast<GLint>(maskBit), maskBit);
    // GL_REPLACE writes the reference value, here maskBit, and the write mask set in visit() keeps
    // the outer layers' bits untouched.
    glStencilOp(m_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();

    // The stencil's pixels to 1 (0 inverted).
    glStencilOp(m_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    GLProgram* alphaTest = nullptr;
    GLfloat previousRef = 0;
    if (m_alphaThreshold < 1) {
        alphaTest = ShaderCache::getInstance()->programForKey(kShader_PositionTextureColorAlphaTest);
        if (alphaTest) {
            alphaTest->use();
            // The program is shared; its threshold goes back to what it was afterwards.
            const GLint ref = alphaTest->getUniformLocationAlphaRef();
            if (ref >= 0) glGetUniformfv(alphaTest->getProgram(), ref, &previousRef);
            alphaTest->setUniformLocationWith1f(ref, m_alphaThreshold);
            applyAlphaTestProgram(m_stencil.get(), alphaTest);
        }
    }
    MatrixStack& ms = MatrixStack::instance();
    ms.setMode(MatrixStack::kModelView);
    ms.push();
    transform();
    m_stencil->visit();
    ms.setMode(MatrixStack::kModelView);
    ms.pop();
    // Queued stencil draws must reach GL while the fail op, the colour mask and the alpha-test
    // threshold are still in force.
    Renderer::instance().flush();
    if (alphaTest) {
        restorePrograms();
        // Visiting the stencil may have bound another program, so this one is bound again before
        // its uniform is written.
        alphaTest->use();
        alphaTest->setUniformLocationWith1f(alphaTest->getUniformLocationAlphaRef(), previousRef);
    }

    glColorMask(colorWrites[0], colorWrites[1], colorWrites[2], colorWrites[3]);
    glDepthMask(depthWrites);
}

// ---- visit -----------------------------------------------------------------------------

void ClippingNode::visit()
{
    if (!m_visible) return;
    const int bits = getStencilBits();
    if (bits < 1) {
        Node::visit();
        return;
    }
    if (!m_stencil || !m_stencil->isVisible()) {
        // Nothing to clip to: only an inverted clip shows anything.
        if (m_inverted) Node::visit();
        return;
    }
    // Layers count from 0: with 8 bits the last usable one is 7, so a clip nested inside layer 7
    // gets 7 + 1 >= 8 and is drawn without its own clipping.
    if (g_layer + 1 >= bits) {
        if (!g_warnedFull) {
            devLog("ClippingNode: all %d stencil layers in use; drawing unclipped", bits);
            g_warnedFull = true;
        }
        Node::visit();
        return;
    }

    Renderer& renderer = Renderer::instance();
    renderer.flush();  // what came before is not clipped

    ++g_layer;
    const GLuint maskBit = 1u << g_layer;
    // This layer's bit and all below it: on layer 2, maskBit is 4 and this is 4 | 3 = 7.
    const GLuint layersUpToThis = maskBit | (maskBit - 1);

    // Saved before anything is changed, so an enclosing clip gets its own test back for the rest
    // of its content.
    StencilState saved;
    saved.save();
    glEnable(GL_STENCIL_TEST);
    gl::markStencilWritten();
    glStencilMask(maskBit);
    drawStencil(maskBit);

    // Content where this layer and every outer one are set.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(layersUpToThis), layersUpToThis);
    // Content only tests the layers and never writes them, so overlapping children all see the
    // same mask.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    Node::visit();
    // The content has to be drawn before restore() takes the test away.
    renderer.flush();

    saved.restore();
    // Frees the bit for the next sibling clip, which can reuse it because drawStencil() first
    // resets the whole layer.
    --g_layer;
}

}  // namespace engine
