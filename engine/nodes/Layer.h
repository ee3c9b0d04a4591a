#pragma once
// Layers: window-sized nodes that take touches and the back key; colour and gradient layers.

#include "engine/input/Touch.h"
#include "engine/nodes/NodeRGBA.h"

namespace engine {

enum TouchMode {
    kTouchesAllAtOnce = 0,  // standard handler: whole sets of touches
    kTouchesOneByOne = 1,   // targeted handler: claims each touch, swallows what it claims
};

class Layer : public Node, public TargetedTouchDelegate, public StandardTouchDelegate, public KeypadDelegate {
public:
    static Layer* create();
    Layer();
    // Window-sized content, anchor (0.5, 0.5), lower-left corner at the position.
    bool init() override;

    // Registers touch and keypad BEFORE the children enter, so a container is registered
    // ahead of the menus inside it.
    void onEnter() override;
    void onExit() override;

    // Default: one-by-one mode as a swallowing targeted handler, otherwise a standard
    // handler, at the layer's priority. Overridable for layers that register by hand.
    virtual void registerWithTouchDispatcher();

    // Registers at once on a running layer; otherwise waits for enter.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return m_touchEnabled; }
    virtual void setTouchMode(int mode);
    int getTouchMode() const { return m_touchMode; }
    // Re-registers at the new priority when registered; otherwise only stores it.
    virtual void setTouchPriority(int priority);
    int getTouchPriority() const { return m_touchPriority; }

    virtual void setKeypadEnabled(bool enabled);
    bool isKeypadEnabled() const { return m_keypadEnabled; }

    // Kept for API completeness; no accelerometer events are delivered on this platform.
    virtual void setAccelerometerEnabled(bool enabled) { m_accelerometerEnabled = enabled; }
    bool isAccelerometerEnabled() const { return m_accelerometerEnabled; }

protected:
    void unregisterTouch();
    void reregisterTouch();

    bool m_touchEnabled = false;
    int m_touchMode = kTouchesAllAtOnce;
    int m_touchPriority = 0;
    bool m_keypadEnabled = false;
    bool m_accelerometerEnabled = false;
};

// A layer with colour and opacity (menus and colour layers derive from it).
class LayerRGBA : public RGBANode<Layer> {
public:
    static LayerRGBA* create();
};

// A window-filling (or sized) rectangle of one colour, drawn as a quad with the
// position-colour program.
class LayerColor : public LayerRGBA {
public:
    // Transparent black, window-sized.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    LayerColor();

    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float w);
    void changeHeight(float h);
    void changeWidthAndHeight(float w, float h);

    // Default (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    void setContentSize(const Size& size) override;
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;

    void draw() override;

protected:
    // Refreshes the per-corner colours from the displayed colour and opacity.
    virtual void updateColor();

    // Corners in strip order: bottom-left, bottom-right, top-left, top-right.
    float m_squareVertices[8] = {};
    Color4F m_squareColors[4];
    BlendFunc m_blendFunc = BlendFunc::straightAlpha();
};

// Linear blend from a start colour to an end colour along a direction, across the layer.
class LayerGradient : public LayerColor {
public:
    static LayerGradient* create();
    // Vector (0, -1): start at the top, end at the bottom.
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Point& vector);

    // Opaque black to opaque black, top to bottom.
    bool init() override;
    using LayerColor::initWithColor;
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Point& vector);

    void setStartColor(const Color3B& c);
    const Color3B& getStartColor() const { return m_realColor; }
    void setEndColor(const Color3B& c);
    const Color3B& getEndColor() const { return m_endColor; }
    void setStartOpacity(uint8_t o);
    uint8_t getStartOpacity() const { return m_startOpacity; }
    void setEndOpacity(uint8_t o);
    uint8_t getEndOpacity() const { return m_endOpacity; }
    // Direction from the start colour to the end colour; need not be normalised.
    void setVector(const Point& v);
    const Point& getVector() const { return m_vector; }

protected:
    void updateColor() override;

    Color3B m_endColor = colors::black;
    uint8_t m_startOpacity = 255;
    uint8_t m_endOpacity = 255;
    Point m_vector{0, -1};
};

}  // namespace engine
