#pragma once
// Draws its own content and children only where its stencil node draws (or, inverted, only
// where it does not). Each clipping node being drawn takes one bit of the stencil buffer, so
// clipping nodes nest and clip to the intersection.
//
// The stencil is drawn with this node's transform, like a child, but is not a child. With an
// alpha threshold below 1, the stencil and its descendants are drawn with the alpha-test
// program, so texels whose alpha is at or below the threshold do not clip in.

#include <utility>
#include <vector>

#include "engine/nodes/Node.h"

namespace engine {

class GLProgram;

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ClippingNode() = default;
    ~ClippingNode() override;

    bool init() override;
    virtual bool init(Node* stencil);

    // Retained.
    Node* getStencil() const { return m_stencil.get(); }
    virtual void setStencil(Node* stencil);
    // Default 1: no alpha test.
    float getAlphaThreshold() const { return m_alphaThreshold; }
    virtual void setAlphaThreshold(float threshold) { m_alphaThreshold = threshold; }
    bool isInverted() const { return m_inverted; }
    virtual void setInverted(bool inverted) { m_inverted = inverted; }

    // Each also forwards to the stencil.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    void visit() override;

    // ---- shared stencil state -------------------------------------------------------------
    // Stencil bits of the screen's surface, read from GL once per process.
    static int getStencilBits();
    // Tests pose as surfaces with other stencil depths; a negative value reads GL again.
    static void setStencilBitsForTests(int bits);
    // The stencil layer in use: -1 when no clipping node is being drawn.
    static int getStencilLayer();
    static void setStencilLayer(int layer);
    // A solid quad over the whole viewport, drawn with identity matrices under the current
    // stencil and colour state (clears a stencil layer when the stencil function is NEVER).
    static void drawFullScreenQuadClearStencil();

protected:
    // With the stencil test on and the write mask at `maskBit`: clears that layer and writes
    // the stencil's pixels into it, colour and depth writes off meanwhile.
    void drawStencil(unsigned maskBit);
    // Swaps the alpha-test program onto `node` and its descendants, keeping theirs.
    void applyAlphaTestProgram(Node* node, GLProgram* program);
    void restorePrograms();

    Ref<Node> m_stencil;
    float m_alphaThreshold = 1;
    bool m_inverted = false;
    // Programs swapped out while the stencil draws; reused every frame.
    std::vector<std::pair<Node*, GLProgram*>> m_savedPrograms;
};

}  // namespace engine
