#pragma once
// Colour and opacity of a node. `dynamic_cast<RGBAProtocol*>` tells whether a node takes a colour.

#include <cstdint>

#include "engine/base/Geometry.h"

namespace engine {

class RGBAProtocol {
public:
    virtual ~RGBAProtocol() = default;

    virtual void setColor(const Color3B& color) = 0;
    virtual const Color3B& getColor() const = 0;
    // Own colour, multiplied by the parent's when the parent cascades.
    virtual const Color3B& getDisplayedColor() const = 0;
    virtual void setOpacity(uint8_t opacity) = 0;
    virtual uint8_t getOpacity() const = 0;
    virtual uint8_t getDisplayedOpacity() const = 0;
    // With premultiplied textures the vertex colour carries rgb × opacity / 255.
    virtual void setOpacityModifyRGB(bool value) = 0;
    virtual bool isOpacityModifyRGB() const = 0;

    // Off by default. When on, displayed = own × parent's displayed / 255, passed on to RGBA children.
    virtual void setCascadeColorEnabled(bool enabled) = 0;
    virtual bool isCascadeColorEnabled() const = 0;
    virtual void setCascadeOpacityEnabled(bool enabled) = 0;
    virtual bool isCascadeOpacityEnabled() const = 0;

    // Called by a cascading parent with its displayed value.
    virtual void updateDisplayedColor(const Color3B& parentColor) = 0;
    virtual void updateDisplayedOpacity(uint8_t parentOpacity) = 0;
};

}  // namespace engine
