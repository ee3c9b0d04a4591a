#pragma once
// A clipping node whose stencil may live elsewhere in the tree (it is drawn at its on-screen
// place), that can keep its enter and exit events to itself, and that can clear its stencil
// layer itself before drawing into it.

#include "engine/clipping/ClippingNode.h"

namespace engine {
class Array;
}

namespace tavishe {

class CCClippingNodeExt;

class CCClippingNodeExtDelegate {
public:
    virtual ~CCClippingNodeExtDelegate() = default;
    virtual void clippingNodePreVisit(CCClippingNodeExt* node) = 0;
    virtual void clippingNodePostVisit(CCClippingNodeExt* node) = 0;
};

class CCClippingNodeExt : public engine::ClippingNode {
public:
    static CCClippingNodeExt* create();
    static CCClippingNodeExt* create(engine::Node* stencil);
    CCClippingNodeExt() = default;
    ~CCClippingNodeExt() override;

    bool init() override;
    bool init(engine::Node* stencil) override;

    // Unless noCallOnEnter was asked for, each also reaches the stencil.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    // The stencil is drawn where it shows on screen; a sprite stencil is drawn alone (out of
    // its batch, without its children) and put back afterwards.
    void visit() override;

    // The stencil gets no enter or exit events from this node (it has a parent of its own).
    virtual void noCallOnEnter() { m_isNotCallOnEnter = true; }
    // Hooks for subclasses, around every visit.
    virtual void preVisit() {}
    virtual void postVisit() {}

    virtual CCClippingNodeExtDelegate* getDelegate() const { return m_delegate; }
    // Not retained.
    virtual void setDelegate(CCClippingNodeExtDelegate* delegate) { m_delegate = delegate; }
    virtual bool getIsNotCallOnEnter() const { return m_isNotCallOnEnter; }
    // On: this node's own stencil procedure, which clears its layer of the stencil buffer first.
    virtual bool getClear() const { return m_clear; }
    virtual void setClear(bool clear) { m_clear = clear; }

protected:
    void visitClearing();

    CCClippingNodeExtDelegate* m_delegate = nullptr;
    bool m_isNotCallOnEnter = false;
    bool m_clear = false;
    engine::Array* m_heldChildren = nullptr;  // a sprite stencil's children while it is drawn
};

}  // namespace tavishe
