/*
 * Darkens a scene except for a round hole. draw fills the retained render texture with the
 * darkness colour, then multiplies its alpha by that of a triangle fan placed by the node's world
 * transform, so moving the node moves the hole. The radius is read afresh in each draw, which is
 * how the spreadOutTimer ticks widen the hole until the spotlight and its render texture are
 * removed.
 */
#include "library/effects/CCSpotLight.h"

#include <cmath>

#include "engine/director/Director.h"
#include "engine/gl/CustomDraw.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/ShaderCache.h"
#include "engine/rendertexture/RenderTexture.h"

using namespace engine;

namespace tavishe {

namespace {
constexpr float kTwoPi = 6.28318530718f;
constexpr float kSpreadStep = 3;
constexpr float kSpreadEnd = 300;
}  // namespace

CCSpotLight* CCSpotLight::create(RenderTexture* renderTexture, float radius, const Color4B& colour)
{
    return createAutoreleased<CCSpotLight>(&CCSpotLight::init, renderTexture, radius, colour);
}

CCSpotLight::~CCSpotLight() { safeRelease(m_renderTexture); }

bool CCSpotLight::init(RenderTexture* renderTexture, float radius, const Color4B& colour)
{
    if (!Sprite::init()) return false;
    const Size win = Director::getInstance()->getWinSize();
    setPosition(Point(win.width / 2, win.height / 2));
    setRenderTexture(renderTexture);
    // Spreading changes only m_spotLightRadius, so m_originRadius still holds the starting value
    // unless a caller sets it.
    m_spotLightRadius = m_originRadius = radius;
    m_spotLightColor = colour;
    m_symbolFlag = 1;
    m_vertexCount = kVertexCount;
    m_positions.assign(size_t(m_vertexCount), Point());
    m_texCoords.assign(size_t(m_vertexCount), Point());
    m_colors.assign(size_t(m_vertexCount), Color4B(0, 0, 0, 0));
    return true;
}

void CCSpotLight::setRenderTexture(RenderTexture* renderTexture) { assignRetained(m_renderTexture, renderTexture); }

void CCSpotLight::draw()
{
    Sprite::draw();
    if (!m_renderTexture || !m_renderTexture->isInitialized()) return;
    const Color4B& c = m_spotLightColor;
    m_renderTexture->clear(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f);

    // A fan in the spotlight's own space: transparent at the centre, opaque on the rim.
    m_positions[0] = Point();
    m_colors[0] = Color4B(0, 0, 0, 0);
    // The 19 rim points sit 20 degrees apart, from 20 at k = 1 to 380 at k = 19. The last one
    // repeats the first, which closes the circle with 18 triangles.
    for (int k = 1; k < m_vertexCount; ++k) {
        const float a = float(k) * kTwoPi / 18;
        m_positions[size_t(k)] = Point(m_spotLightRadius * std::cos(a), m_spotLightRadius * std::sin(a));
        m_colors[size_t(k)] = Color4B(0, 0, 0, 255);
    }

    GLProgram* program = ShaderCache::getInstance()->programForKey(kShader_PositionColor);
    if (!program) return;
    // Where the spotlight sits on screen is where the hole goes in the window-sized darkness.
    const Mat4 toWorld = Mat4::fromAffine(nodeToWorldTransform());
    m_renderTexture->begin();
    MatrixStack& ms = MatrixStack::instance();
    ms.setMode(MatrixStack::kModelView);
    ms.load(toWorld);

    {
        // Only alpha is written: alpha × the fan's alpha. Colour writes and the blend come
        // back after the draw.
        gl::CustomDraw d(program);
        // The result is destination alpha times source alpha: a darkness of 200 becomes 0 at the
        // centre, about 100 halfway out and stays 200 on the rim.
        d.blend(GL_ZERO, GL_SRC_ALPHA)
            .colorMask(false, false, false, true)
            .attribute(gl::kVertexAttrib_Position, m_positions.data())
            .attribute(gl::kVertexAttrib_Color, m_colors.data());
        d.draw(GL_TRIANGLE_FAN, m_vertexCount);
    }
    m_renderTexture->end();
}

void CCSpotLight::spreadOutAndRemove() { schedule(sel(&CCSpotLight::spreadOutTimer)); }

void CCSpotLight::spreadOutTimer(float)
{
    m_spotLightRadius += kSpreadStep;
    // From a radius of 100 the 67th tick gives 301 and ends the spread; exactly 300 still goes on.
    if (m_spotLightRadius <= kSpreadEnd) return;
    Ref<CCSpotLight> keep(this);  // our parent may hold the last reference
    unschedule(sel(&CCSpotLight::spreadOutTimer));
    unscheduleUpdate();
    if (m_renderTexture) m_renderTexture->removeFromParentAndCleanup(true);
    removeFromParentAndCleanup(true);
}

}  // namespace tavishe
