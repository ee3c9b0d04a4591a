#pragma once
// Developer actions that mark a node: they change nothing about it and are over at once.

#include <string>

#include "engine/actions/ActionInstant.h"
#include "engine/base/Geometry.h"

namespace engine {
class DrawNode;
}

namespace tavishe {

class CCDebugAction : public engine::ActionInstant {
public:
    CCDebugAction() : m_color(0, 0, 0, 0) {}
    virtual bool initWithColor(const engine::Color4F& color);
    bool isDone() const override { return true; }
    void step(float) override {}
    const engine::Color4F& getColor() const { return m_color; }

protected:
    engine::Color4F m_color;
};

// An outline of the target, drawn by its own draw node; updated every frame.
class CCDebugRect : public CCDebugAction {
public:
    // White at a quarter opacity.
    static CCDebugRect* create(bool flag);
    static CCDebugRect* createWithColor(const engine::Color4F& color, bool flag);
    ~CCDebugRect() override;
    virtual bool initWithColor(const engine::Color4F& color, bool flag);

    void startWithTarget(engine::Node* target) override;
    // Per frame (scheduled at the lowest priority); nothing to do here.
    void update(float) override {}

    bool getFlag() const { return m_flag; }
    engine::DrawNode* getDrawNode() const { return m_drawNode.get(); }

protected:
    using CCDebugAction::initWithColor;
    bool m_flag = false;
    engine::Ref<engine::DrawNode> m_drawNode;
};

// A text next to the target; updated every frame once started.
class CCDebugString : public CCDebugAction {
public:
    // White.
    static CCDebugString* create(const std::string& text, float a, float b);
    static CCDebugString* createWithColor(const engine::Color4F& color, const std::string& text, float a, float b);
    ~CCDebugString() override;
    virtual bool initWithColor(const engine::Color4F& color, const std::string& text, float a, float b);

    void startWithTarget(engine::Node* target) override;
    void update(float) override {}

    const std::string& getString() const { return m_text; }
    float getA() const { return m_a; }
    float getB() const { return m_b; }

protected:
    using CCDebugAction::initWithColor;
    std::string m_text;
    float m_a = 0;
    float m_b = 0;
};

}  // namespace tavishe
