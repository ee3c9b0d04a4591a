/*
 * Plays a scene change as a scene of its own that holds both the outgoing and the incoming scene.
 * The director calls begin() and then onEnter(), which enters the new scene while the old one
 * stays on stage. update() counts the time and, once the duration is reached, asks the director to
 * finish; its onExit() call then exits and releases the old scene. The subclasses draw both scenes
 * from getProgress(): one fades through a colour layer, the other renders the old scene into a
 * texture and fades that out over the new one.
 */
#include "engine/director/Transition.h"

#include <algorithm>
#include <cstring>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/ShaderCache.h"
#include "engine/gl/Vertex.h"
#include "engine/nodes/Layer.h"
#include "engine/textures/Texture.h"

namespace engine {

// ---- TransitionScene -----------------------------------------------------------------

TransitionScene::~TransitionScene()
{
    safeRelease(m_inScene);
    safeRelease(m_outScene);
}

bool TransitionScene::initWithDuration(float seconds, Scene* scene)
{
    // A null scene is refused here, so onEnter() can use the incoming scene without a check.
    if (!scene || !Scene::init()) return false;
    m_duration = seconds > 0 ? seconds : 0;
    assignRetained(m_inScene, scene);
    return true;
}

float TransitionScene::getProgress() const
{
    // A zero duration counts as complete, which also avoids dividing by zero; the first update()
    // then finishes the transition.
    return m_duration > 0 ? std::min(1.f, m_elapsed / m_duration) : 1.f;
}

void TransitionScene::begin(Scene* outScene, bool replacing)
{
    // If the scene on stage is also the incoming one, it is not kept as outgoing; otherwise the
    // end of the transition would exit the scene that has just been entered.
    assignRetained(m_outScene, outScene == m_inScene ? nullptr : outScene);
    m_replacing = replacing;
    m_elapsed = 0;
    m_finished = false;
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    // The old scene is only told that its exit has started; its onExit() waits for the
    // transition's own, so until then both scenes are on stage.
    if (m_outScene) m_outScene->onExitTransitionDidStart();
    m_inScene->onEnter();
    scheduleUpdate();
}

void TransitionScene::update(float dt)
{
    // Allows one finish request per begin().
    if (m_finished) return;
    m_elapsed += dt;
    if (m_elapsed < m_duration) return;
    m_finished = true;
    unscheduleUpdate();
    Director::getInstance()->finishTransition(this);
}

void TransitionScene::onExit()
{
    Scene::onExit();
    if (Scene* out = m_outScene) {
        // Cleared first, so a second onExit() finds nothing to exit; the local pointer carries the
        // reference until the release below.
        m_outScene = nullptr;
        out->onExit();
        // After a push the old scene is still in the director's stack and will come back, so it is
        // not cleaned up.
        if (m_replacing) out->cleanup();
        out->release();
    }
}

// ---- TransitionFade ------------------------------------------------------------------

TransitionFade* TransitionFade::create(float seconds, Scene* scene)
{
    return create(seconds, scene, colors::black);
}

TransitionFade* TransitionFade::create(float seconds, Scene* scene, const Color3B& color)
{
    return createAutoreleased<TransitionFade>(
        [&](TransitionFade* t) { return t->initWithDuration(seconds, scene, color); });
}

TransitionFade::~TransitionFade() { safeRelease(m_layer); }

bool TransitionFade::initWithDuration(float seconds, Scene* scene)
{
    return initWithDuration(seconds, scene, colors::black);
}

bool TransitionFade::initWithDuration(float seconds, Scene* scene, const Color3B& color)
{
    if (!TransitionScene::initWithDuration(seconds, scene)) return false;
    // Starts fully transparent; draw() sets the opacity for each frame.
    assignRetained(m_layer, LayerColor::create(Color4B(color.r, color.g, color.b, 0)));
    return m_layer != nullptr;
}

void TransitionFade::draw()
{
    // Old scene out to the colour over the first half, new scene in from it over the second.
    const float t = getProgress();
    const bool firstHalf = t < 0.5f;
    // There is no outgoing scene when the transition is the first scene to run; the first half
    // then shows only the colour layer.
    if (Scene* shown = firstHalf ? m_outScene : m_inScene) shown->visit();
    // At t = 0.25 the cover is 0.5 and the opacity 128, at 0.5 it is 1 and 255, at 0.75 it is back
    // to 128. The scenes are swapped while the colour hides them fully.
    const float cover = firstHalf ? t * 2 : (1 - t) * 2;
    m_layer->setOpacity(static_cast<uint8_t>(std::clamp(cover, 0.f, 1.f) * 255 + 0.5f));
    m_layer->visit();
}

// ---- TransitionCrossFade -------------------------------------------------------------

TransitionCrossFade* TransitionCrossFade::create(float seconds, Scene* scene)
{
    return createAutoreleased<TransitionCrossFade>(&TransitionCrossFade::initWithDuration, seconds, scene);
}

TransitionCrossFade::~TransitionCrossFade() { releaseTarget(); }

// Creates the texture and framebuffer on first use and returns true when they are ready to draw
// into. On failure it gives back what it made and returns false, so the next draw tries again.
bool TransitionCrossFade::ensureTarget()
{
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view) return false;
    const int w = static_cast<int>(view->getFrameSize().width);
    const int h = static_cast<int>(view->getFrameSize().height);
    if (w <= 0 || h <= 0) return false;
    // A resized frame or a rebuilt GL context makes the old target useless, so a new one is built.
    if (m_fbo && (w != m_width || h != m_height || m_generation != gl::contextGeneration())) releaseTarget();
    if (m_fbo) return true;

    auto* texture = new Texture();
    if (!texture->initWithData(nullptr, PixelFormat::RGBA8888, w, h, Size(float(w), float(h)))) {
        texture->release();
        return false;
    }
    // The outgoing scene is blended onto a transparent target, which leaves colours already
    // multiplied by alpha.
    texture->setHasPremultipliedAlpha(true);
    m_texture = texture;
    m_width = w;
    m_height = h;
    m_generation = gl::contextGeneration();

    // The binding is restored below whether or not the target turned out complete, so the caller
    // goes on drawing where it was.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getName(), 0);
    // The outgoing scene may draw with the depth test or the stencil on.
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    glGenRenderbuffers(1, &m_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
    if (ext && std::strstr(ext, "GL_OES_packed_depth_stencil")) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    } else {
        // Without the packed format the target gets depth only, and the outgoing scene has no
        // stencil buffer during the fade.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    }
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) releaseTarget();
    return complete;
}

void TransitionCrossFade::releaseTarget()
{
    // Names of a lost context are dead already; only live ones are deleted.
    if (m_fbo && m_generation == gl::contextGeneration()) {
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteRenderbuffers(1, &m_depthStencil);
    }
    m_fbo = 0;
    m_depthStencil = 0;
    safeRelease(m_texture);
}

void TransitionCrossFade::onExit()
{
    // The base class exits the outgoing scene first; after that nothing needs the target.
    TransitionScene::onExit();
    releaseTarget();
}

void TransitionCrossFade::draw()
{
    // The new scene goes straight to the screen at full strength, and the old one is laid over it
    // with falling opacity.
    if (m_inScene) m_inScene->visit();
    // If there is no old scene or no target can be made, only the new scene shows.
    if (!m_outScene || !ensureTarget()) return;

    Renderer& renderer = Renderer::instance();
    // Sends out the new scene's batched drawing before the switch, or it would end up in the
    // target. The flush after the old scene's visit does the same in the other direction.
    renderer.flush();
    GLint screen = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
    GLfloat clear[4];
    // The clear colour is put back after the transparent clear, because the director does not set
    // it again for each frame.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    // Same viewport and projection as the screen, so target pixels match frame pixels.
    m_outScene->visit();
    renderer.flush();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));

    // The target covers the whole frame; in design points that is the viewport's surroundings.
    GLView* view = Director::getInstance()->getOpenGLView();
    const Rect& vp = view->getViewPortRect();
    const float sx = view->getScaleX(), sy = view->getScaleY();
    // With a viewport starting at x = 88, a scale of 2 and a target 1136 wide, left is -44 and
    // right is -44 + 568 = 524, so the quad covers the bars too.
    const float left = -vp.origin.x / sx, bottom = -vp.origin.y / sy;
    const float right = left + m_width / sx, top = bottom + m_height / sy;
    // A quarter of the way through, 0.75 * 255 + 0.5 is cut to 191. Colour and alpha fall
    // together, as premultiplied blending needs.
    const uint8_t a = static_cast<uint8_t>(std::clamp(1 - getProgress(), 0.f, 1.f) * 255 + 0.5f);
    const Color4B color(a, a, a, a);  // premultiplied
    QuadV3F_C4B_T2F quad;
    // Framebuffer rows run bottom-up, so v = 0 is the bottom edge.
    quad.bl = {{left, bottom, 0}, color, {0, 0}};
    quad.br = {{right, bottom, 0}, color, {1, 0}};
    quad.tl = {{left, top, 0}, color, {0, 1}};
    quad.tr = {{right, top, 0}, color, {1, 1}};
    renderer.drawQuad(m_texture, ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor),
                      BlendFunc::premultiplied(), quad);
}

}  // namespace engine
