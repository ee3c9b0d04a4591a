#pragma once
// Shows part of a sprite by a percentage: a radial sweep (clockwise from 12 o'clock unless
// reversed) or a bar that grows from a midpoint. Colour and opacity go to the sprite; the
// content size is the sprite's.

#include "engine/gl/Vertex.h"
#include "engine/nodes/NodeRGBA.h"

namespace engine {

class Sprite;

enum class ProgressTimerType { Radial, Bar };

class ProgressTimer : public NodeRGBA {
public:
    // Null for a null sprite.
    static ProgressTimer* create(Sprite* sprite);
    ProgressTimer();
    ~ProgressTimer() override;
    virtual bool initWithSprite(Sprite* sprite);

    ProgressTimerType getType() const { return m_type; }
    void setType(ProgressTimerType type);
    // Off: clockwise. On: counter-clockwise.
    bool isReverseDirection() const { return m_reverseDirection; }
    void setReverseDirection(bool reverse);

    // 0..100, clamped.
    float getPercentage() const { return m_percentage; }
    void setPercentage(float percentage);

    // Retained.
    Sprite* getSprite() const { return m_sprite.get(); }
    void setSprite(Sprite* sprite);

    // Radial: the centre of the sweep. Bar: where the bar grows from. 0..1 on each axis over
    // the sprite; default (0.5, 0.5).
    const Point& getMidpoint() const { return m_midpoint; }
    void setMidpoint(const Point& midpoint);
    // Bar only: which axes grow (0..1 each). Default (1, 1).
    const Point& getBarChangeRate() const { return m_barChangeRate; }
    void setBarChangeRate(const Point& rate);

    // ---- colour (the sprite's) -------------------------------------------------------
    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override;
    const Color3B& getDisplayedColor() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() const override;
    uint8_t getDisplayedOpacity() const override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;

    // Vertices of the visible part in node space: a fan (radial) or a strip (bar).
    unsigned vertexCount();

    void draw() override;

private:
    struct Vertex {
        Vertex3F position;
        Color4B color;
        Tex2F uv;
    };
    // Point (u, v) of the unit square over the sprite (u right, v up) as a vertex.
    Vertex vertexAt(float u, float v) const;
    void updateVertices();
    void updateRadial();
    void updateBar();
    void updateColor();

    Ref<Sprite> m_sprite;
    ProgressTimerType m_type = ProgressTimerType::Radial;
    bool m_reverseDirection = false;
    float m_percentage = 0;
    Point m_midpoint{0.5f, 0.5f};
    Point m_barChangeRate{1, 1};

    // Centre, start, four corners and end for the radial form; 4 for the bar.
    Vertex m_vertices[8];
    unsigned m_vertexCount = 0;
    bool m_dirty = true;
};

}  // namespace engine
