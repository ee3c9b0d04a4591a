#pragma once
// A spotlight: every frame it fills a render texture with a darkness colour, then cuts a
// soft round hole into the darkness's alpha at the spotlight's position (fully transparent at
// the centre, the darkness's own alpha at the radius and beyond). The caller adds the render
// texture to the scene; the spotlight sits anywhere in the tree above it so that it draws.

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/sprites/Sprite.h"

namespace engine {
class RenderTexture;
}

namespace tavishe {

class CCSpotLight : public engine::Sprite {
public:
    static constexpr int kVertexCount = 20;

    // Null when init fails.
    static CCSpotLight* create(engine::RenderTexture* renderTexture, float radius, const engine::Color4B& colour);
    CCSpotLight() = default;
    ~CCSpotLight() override;
    // At the window's centre.
    bool init(engine::RenderTexture* renderTexture, float radius, const engine::Color4B& colour);

    void draw() override;
    // The hole widens by 3 points a frame; past a radius of 300 the render texture and the
    // spotlight leave their parents.
    void spreadOutAndRemove();
    void spreadOutTimer(float dt);

    virtual engine::RenderTexture* getRenderTexture() const { return m_renderTexture; }
    // Retained, so the spotlight never draws into a render texture that is gone.
    virtual void setRenderTexture(engine::RenderTexture* renderTexture);
    virtual float getSpotLightRadius() const { return m_spotLightRadius; }
    virtual void setSpotLightRadius(float radius) { m_spotLightRadius = radius; }
    virtual float getOriginRadius() const { return m_originRadius; }
    virtual void setOriginRadius(float radius) { m_originRadius = radius; }
    virtual const engine::Color4B& getSpotLightColor() const { return m_spotLightColor; }
    virtual void setSpotLightColor(const engine::Color4B& colour) { m_spotLightColor = colour; }
    virtual int getSymbolFlag() const { return m_symbolFlag; }
    virtual void setSymbolFlag(int flag) { m_symbolFlag = flag; }

private:
    engine::RenderTexture* m_renderTexture = nullptr;
    float m_spotLightRadius = 0;
    float m_originRadius = 0;
    engine::Color4B m_spotLightColor;
    int m_symbolFlag = 0;
    int m_vertexCount = 0;
    // Kept for the node's whole life: it may enter and leave the tree again and again.
    std::vector<engine::Point> m_positions;
    std::vector<engine::Point> m_texCoords;
    std::vector<engine::Color4B> m_colors;
};

}  // namespace tavishe
