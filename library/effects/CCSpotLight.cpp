#include "library/effects/CCSpotLight.h"

#include <cmath>

#include "engine/director/Director.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Renderer.h"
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
    auto* light = new CCSpotLight();
    if (!light->init(renderTexture, radius, colour)) {
        light->release();
        return nullptr;
    }
    light->autorelease();
    return light;
}

CCSpotLight::~CCSpotLight() { safeRelease(m_renderTexture); }

bool CCSpotLight::init(RenderTexture* renderTexture, float radius, const Color4B& colour)
{
    if (!Sprite::init()) return false;
    const Size win = Director::getInstance()->getWinSize();
    setPosition(Point(win.width / 2, win.height / 2));
    setRenderTexture(renderTexture);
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

    Renderer& renderer = Renderer::instance();
    renderer.flush();
    program->use();
    program->setUniformsForBuiltins();
    // Only alpha is written: alpha × the fan's alpha.
    gl::blendFunc(GL_ZERO, GL_SRC_ALPHA);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    gl::enableVertexAttribs(gl::kVertexAttribFlag_Position | gl::kVertexAttribFlag_Color);
    glVertexAttribPointer(gl::kVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_positions.data());
    glVertexAttribPointer(gl::kVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, m_colors.data());
    glDrawArrays(GL_TRIANGLE_FAN, 0, m_vertexCount);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    renderer.addDrawCalls(1);
    m_renderTexture->end();
}

void CCSpotLight::spreadOutAndRemove() { schedule(sel(&CCSpotLight::spreadOutTimer)); }

void CCSpotLight::spreadOutTimer(float)
{
    m_spotLightRadius += kSpreadStep;
    if (m_spotLightRadius <= kSpreadEnd) return;
    Ref<CCSpotLight> keep(this);  // our parent may hold the last reference
    unschedule(sel(&CCSpotLight::spreadOutTimer));
    unscheduleUpdate();
    if (m_renderTexture) m_renderTexture->removeFromParentAndCleanup(true);
    removeFromParentAndCleanup(true);
}

}  // namespace tavishe
