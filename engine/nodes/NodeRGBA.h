/*
 * Keeps an own and a displayed value for both colour and opacity, the displayed one being the own
 * value scaled by a parent's. A setter stores both and, if this node cascades, recomputes from the
 * parent and hands the result to the RGBA children, which pass it on while they cascade too.
 * Parent and children are found by dynamic_cast, so a node without the protocol ends the chain.
 */
#pragma once
// The RGBA protocol implemented once for any node base, and the plain RGBA node.

#include "engine/nodes/Node.h"
#include "engine/nodes/RGBAProtocol.h"

namespace engine {

// Real and displayed colour/opacity with cascading. Used for nodes (NodeRGBA) and layers
// (LayerRGBA); sprites, labels and menu items derive from those.
template <class Base>
class RGBANode : public Base, public RGBAProtocol {
public:
    void setColor(const Color3B& color) override
    {
        // Without cascading on this node, the displayed colour stays equal to the own one here and
        // the children are not told.
        m_realColor = m_displayedColor = color;
        if (m_cascadeColorEnabled) updateDisplayedColor(parentDisplayedColor());
    }
    const Color3B& getColor() const override { return m_realColor; }
    const Color3B& getDisplayedColor() const override { return m_displayedColor; }

    void setOpacity(uint8_t opacity) override
    {
        m_realOpacity = m_displayedOpacity = opacity;
        if (m_cascadeOpacityEnabled) updateDisplayedOpacity(parentDisplayedOpacity());
    }
    uint8_t getOpacity() const override { return m_realOpacity; }
    uint8_t getDisplayedOpacity() const override { return m_displayedOpacity; }

    void setOpacityModifyRGB(bool value) override { m_opacityModifyRGB = value; }
    bool isOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    // Stores the flag alone; displayed colours follow at the next setColor or parent update.
    void setCascadeColorEnabled(bool enabled) override { m_cascadeColorEnabled = enabled; }
    bool isCascadeColorEnabled() const override { return m_cascadeColorEnabled; }
    void setCascadeOpacityEnabled(bool enabled) override { m_cascadeOpacityEnabled = enabled; }
    bool isCascadeOpacityEnabled() const override { return m_cascadeOpacityEnabled; }

    void updateDisplayedColor(const Color3B& parent) override
    {
        // Starts from the own colour, not the last displayed one, so repeated updates do not
        // compound. Own red 200 under parent red 128 gives 200 * 128 / 255 = 100.
        m_displayedColor = Color3B(mul(m_realColor.r, parent.r), mul(m_realColor.g, parent.g),
                                   mul(m_realColor.b, parent.b));
        // A node that does not cascade still takes the parent's factor itself but does not pass it
        // on.
        if (!m_cascadeColorEnabled) return;
        forEachRGBAChild([this](RGBAProtocol* c) { c->updateDisplayedColor(m_displayedColor); });
    }
    void updateDisplayedOpacity(uint8_t parent) override
    {
        m_displayedOpacity = mul(m_realOpacity, parent);
        if (!m_cascadeOpacityEnabled) return;
        forEachRGBAChild([this](RGBAProtocol* c) { c->updateDisplayedOpacity(m_displayedOpacity); });
    }

protected:
    // The product can reach 65025, so it is formed in unsigned; the division rounds down, and a
    // factor of 255 changes nothing.
    static uint8_t mul(uint8_t a, uint8_t b) { return static_cast<uint8_t>(unsigned(a) * unsigned(b) / 255u); }

    // What a cascading node multiplies by: the parent's displayed value when the parent cascades.
    Color3B parentDisplayedColor() const
    {
        // The cast of a null parent is null, so a root falls through to white, the neutral factor.
        auto* p = dynamic_cast<RGBAProtocol*>(this->getParent());
        return p && p->isCascadeColorEnabled() ? p->getDisplayedColor() : colors::white;
    }
    uint8_t parentDisplayedOpacity() const
    {
        auto* p = dynamic_cast<RGBAProtocol*>(this->getParent());
        return p && p->isCascadeOpacityEnabled() ? p->getDisplayedOpacity() : uint8_t(255);
    }

    template <class Fn>
    void forEachRGBAChild(Fn fn)
    {
        // Base is a template parameter, so its members need this-> to be found.
        const Array* children = this->m_children;
        if (!children) return;
        for (unsigned i = 0; i < children->count(); ++i)
            if (auto* c = dynamic_cast<RGBAProtocol*>(children->objectAtIndex(i))) fn(c);
    }

    Color3B m_realColor = colors::white;
    Color3B m_displayedColor = colors::white;
    uint8_t m_realOpacity = 255;
    uint8_t m_displayedOpacity = 255;
    bool m_opacityModifyRGB = false;
    bool m_cascadeColorEnabled = false;
    bool m_cascadeOpacityEnabled = false;
};

// A node with colour and opacity that draws nothing itself.
class NodeRGBA : public RGBANode<Node> {
public:
    static NodeRGBA* create();
};

}  // namespace engine
