#include "engine/rendertexture/RenderTexture.h"

#include <cstring>
#include <vector>

#include "engine/clipping/ClippingNode.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/events/NotificationCenter.h"
#include "engine/gl/Capture.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Renderer.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"

namespace engine {

namespace {

// Depth range of the projection while bound, whatever the director's is.
constexpr float kDepthRange = 1024;

bool hasPackedDepthStencil()
{
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return ext && std::strstr(ext, "GL_OES_packed_depth_stencil");
}

GLView* view() { return Director::getInstance()->getOpenGLView(); }

}  // namespace

RenderTexture* RenderTexture::create(int width, int height)
{
    return create(width, height, PixelFormat::RGBA8888, 0);
}

RenderTexture* RenderTexture::create(int width, int height, PixelFormat format)
{
    return create(width, height, format, 0);
}

RenderTexture* RenderTexture::create(int width, int height, PixelFormat format, GLuint depthStencilFormat)
{
    return createAutoreleased<RenderTexture>(&RenderTexture::initWithWidthAndHeight, width, height, format,
                                             depthStencilFormat);
}

RenderTexture::RenderTexture()
{
    NotificationCenter* nc = NotificationCenter::getInstance();
    nc->addObserver(this, sel(&RenderTexture::listenToBackground), kEventComeToBackground);
    nc->addObserver(this, sel(&RenderTexture::listenToForeground), kEventComeToForeground);
}

RenderTexture::~RenderTexture()
{
    NotificationCenter::getInstance()->removeAllObservers(this);
    if (m_bound) {
        devLog("RenderTexture: destroyed between begin and end");
        end();
    }
    releaseTarget();
    dropTexture();
    safeRelease(m_sprite);
    safeRelease(m_textureCopy);
    safeRelease(m_savedImage);
}

void RenderTexture::dropTexture()
{
    // Whoever still holds the texture keeps it rebuilt after a loss, without us: our entry,
    // which calls back into this object, becomes a plain render target. A picture registered
    // for it since (a copy of its pixels) stays the way it is rebuilt.
    if (m_texture && VolatileTextures::isCustom(m_texture)) VolatileTextures::addRenderTarget(m_texture);
    safeRelease(m_texture);
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, PixelFormat format, GLuint depthStencilFormat)
{
    if (width <= 0 || height <= 0) return false;
    if (m_bound) end();
    releaseTarget();
    dropTexture();
    safeRelease(m_sprite);
    safeRelease(m_savedImage);

    if (depthStencilFormat == kDepth24Stencil8 && !hasPackedDepthStencil()) {
        devLog("RenderTexture: no GL_OES_packed_depth_stencil; made without depth and stencil");
        depthStencilFormat = 0;
    }
    m_pixelsWide = width;
    m_pixelsHigh = height;
    m_pixelFormat = format;
    m_depthStencilFormat = depthStencilFormat;
    m_texture = new Texture();
    // Nearest by default; callers that scale the result switch to linear.
    m_texture->setAliasTexParameters();
    if (!buildTarget(nullptr)) {
        dropTexture();
        return false;
    }
    m_contentLost = false;
    // After a context loss the reload list re-creates the texture and, through this, the
    // framebuffer around it.
    VolatileTextures::addCustom(m_texture, [this](Texture*) { rebuildAfterLoss(); });

    m_sprite = Sprite::createWithTexture(m_texture);
    m_sprite->retain();
    m_sprite->setFlipY(true);
    // Drawn content is premultiplied.
    m_sprite->setBlendFunc(BlendFunc::premultiplied());
    return true;
}

// ---- GL target -----------------------------------------------------------------------

bool RenderTexture::isTargetLost() const
{
    return m_fbo == 0 || m_generation != gl::contextGeneration() ||
           m_texture->getContextGeneration() != gl::contextGeneration();
}

void RenderTexture::releaseTarget()
{
    // Names of a lost context are forgotten, not deleted.
    if (m_generation == gl::contextGeneration()) {
        if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
        if (m_depthRenderBuffer) glDeleteRenderbuffers(1, &m_depthRenderBuffer);
    }
    m_fbo = 0;
    m_depthRenderBuffer = 0;
}

bool RenderTexture::buildTarget(const void* pixels)
{
    if (!m_texture) return false;
    releaseTarget();
    // A texture someone else re-created in this context (from an image of its pixels) keeps
    // its content; only the framebuffer is made around it.
    const bool textureAlive = m_texture->getContextGeneration() == gl::contextGeneration() && m_texture->getName();
    const bool newStorage = pixels || !textureAlive;
    if (newStorage) {
        if (!m_texture->initWithData(pixels, m_pixelFormat, m_pixelsWide, m_pixelsHigh,
                                     Size(float(m_pixelsWide), float(m_pixelsHigh))))
            return false;
        m_contentLost = !pixels;
    }

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &m_fbo);
    m_generation = gl::contextGeneration();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getName(), 0);
    if (m_depthStencilFormat) {
        glGenRenderbuffers(1, &m_depthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthRenderBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, m_depthStencilFormat, m_pixelsWide, m_pixelsHigh);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthRenderBuffer);
        if (m_depthStencilFormat == kDepth24Stencil8)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        devLog("RenderTexture: framebuffer %dx%d incomplete (0x%04x)", m_pixelsWide, m_pixelsHigh, status);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        releaseTarget();
        return false;
    }
    // New storage is undefined in GLES 2: a new texture starts transparent, a new depth
    // buffer far and a new stencil buffer at 0.
    GLbitfield buffers = newStorage && !pixels ? GL_COLOR_BUFFER_BIT : 0;
    if (m_depthStencilFormat) buffers |= GL_DEPTH_BUFFER_BIT;
    if (m_depthStencilFormat == kDepth24Stencil8) buffers |= GL_STENCIL_BUFFER_BIT;
    if (buffers) {
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        if (scissor) glDisable(GL_SCISSOR_TEST);
        clearBound(buffers, 0, 0, 0, 0, 1, 0);
        if (scissor) glEnable(GL_SCISSOR_TEST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return true;
}

void RenderTexture::rebuildAfterLoss()
{
    // The old names belong to the lost context; the texture object stays.
    m_fbo = 0;
    m_depthRenderBuffer = 0;
    m_generation = 0;
    const bool wasBound = m_bound;
    if (!buildTarget(nullptr)) devLog("RenderTexture: cannot rebuild after a context loss");
    m_contentLost = true;
    if (wasBound) glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
}

// ---- drawing into it -----------------------------------------------------------------

void RenderTexture::begin()
{
    if (!m_sprite) return;
    if (m_bound) {
        devLog("RenderTexture: begin while already bound; ignored");
        return;
    }
    if (isTargetLost() && !buildTarget(nullptr)) return;

    // What is pending belongs to the target bound so far.
    Renderer::instance().flush();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_savedFramebuffer);
    glGetIntegerv(GL_VIEWPORT, m_savedViewport);
    // An outer scissor (a scroll view being drawn) is in screen pixels: it must not cut the texture.
    m_savedScissorTest = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (m_savedScissorTest) {
        glGetIntegerv(GL_SCISSOR_BOX, m_savedScissorBox);
        glDisable(GL_SCISSOR_TEST);
    }
    // Likewise an outer clipping node: its stencil layers live in the other target, so this
    // one starts with none in use.
    m_savedStencilTest = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
    if (m_savedStencilTest) glDisable(GL_STENCIL_TEST);
    m_savedStencilLayer = ClippingNode::getStencilLayer();
    ClippingNode::setStencilLayer(-1);

    MatrixStack& ms = MatrixStack::instance();
    ms.setMode(MatrixStack::kProjection);
    ms.push();
    ms.load(Mat4::orthographic(0, float(m_pixelsWide), 0, float(m_pixelsHigh), -kDepthRange, kDepthRange));
    ms.setMode(MatrixStack::kModelView);
    ms.push();
    ms.loadIdentity();

    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, m_pixelsWide, m_pixelsHigh);
    if (GLView* v = view()) v->pushOffscreenTarget();
    m_bound = true;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    begin();
    if (m_bound) clearBound(GL_COLOR_BUFFER_BIT, r, g, b, a, 1, 0);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue)
{
    begin();
    if (m_bound) clearBound(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, r, g, b, a, depthValue, 0);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue)
{
    begin();
    if (m_bound)
        clearBound(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, r, g, b, a, depthValue,
                   stencilValue);
}

void RenderTexture::end()
{
    if (!m_bound) return;
    Renderer::instance().flush();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_savedFramebuffer));
    glViewport(m_savedViewport[0], m_savedViewport[1], m_savedViewport[2], m_savedViewport[3]);
    if (m_savedScissorTest) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(m_savedScissorBox[0], m_savedScissorBox[1], m_savedScissorBox[2], m_savedScissorBox[3]);
    }
    if (m_savedStencilTest) glEnable(GL_STENCIL_TEST);
    ClippingNode::setStencilLayer(m_savedStencilLayer);
    MatrixStack& ms = MatrixStack::instance();
    ms.setMode(MatrixStack::kProjection);
    ms.pop();
    ms.setMode(MatrixStack::kModelView);
    ms.pop();
    if (GLView* v = view()) v->popOffscreenTarget();
    m_bound = false;
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depthValue)
{
    begin();
    if (m_bound) clearBound(GL_DEPTH_BUFFER_BIT, 0, 0, 0, 0, depthValue, 0);
    end();
}

void RenderTexture::clearStencil(int stencilValue)
{
    begin();
    if (m_bound) clearBound(GL_STENCIL_BUFFER_BIT, 0, 0, 0, 0, 1, stencilValue);
    end();
}

void RenderTexture::clearBound(GLbitfield buffers, float r, float g, float b, float a, float depthValue,
                               int stencilValue)
{
    // The clear values and write masks are shared GL state: put them back afterwards, so the
    // screen's own clear each frame is not changed.
    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 1;
    GLint oldStencil = 0;
    GLboolean oldDepthMask = GL_TRUE;
    GLint oldStencilMask = 0;
    if (buffers & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glClearColor(r, g, b, a);
    }
    if (buffers & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);
        glClearDepthf(depthValue);
        glDepthMask(GL_TRUE);
    }
    if (buffers & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &oldStencilMask);
        glClearStencil(stencilValue);
        glStencilMask(0xff);
    }
    glClear(buffers);
    if (buffers & GL_COLOR_BUFFER_BIT) glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    if (buffers & GL_DEPTH_BUFFER_BIT) {
        glClearDepthf(oldDepth);
        glDepthMask(oldDepthMask);
    }
    if (buffers & GL_STENCIL_BUFFER_BIT) {
        glClearStencil(oldStencil);
        glStencilMask(static_cast<GLuint>(oldStencilMask));
    }
}

// ---- reading it back -----------------------------------------------------------------

void RenderTexture::setSprite(Sprite* sprite) { assignRetained(m_sprite, sprite); }

void RenderTexture::setTextureCopy(Texture* texture) { assignRetained(m_textureCopy, texture); }

Image* RenderTexture::newImage(bool flipImage)
{
    if (!m_sprite || isTargetLost()) return nullptr;
    Renderer::instance().flush();
    const std::vector<uint8_t> pixels = readFramebufferRGBA(m_fbo, m_pixelsWide, m_pixelsHigh, flipImage);
    // Not marked premultiplied, like the texture itself, so a texture rebuilt from the image
    // keeps the blend its sprites had.
    return createAutoreleased<Image>(&Image::initWithRawData, pixels.data(), pixels.size(), m_pixelsWide,
                                     m_pixelsHigh, 8, true, false);
}

bool RenderTexture::saveToFile(const std::string& fileName, ImageFormat format)
{
    Image* image = newImage(true);
    if (!image) return false;
    const std::string path = FileUtils::getInstance()->getWritablePath() + fileName;
    if (format == ImageFormat::JPEG)
        return Image::writeJPEGFile(path, image->getData(), image->getWidth(), image->getHeight(), 4);
    return Image::writePNGFile(path, image->getData(), image->getWidth(), image->getHeight(), 4);
}

// ---- background and foreground -------------------------------------------------------

void RenderTexture::listenToBackground(Object*)
{
    if (!m_sprite || isTargetLost()) return;
    Image* image = newImage(false);  // bottom row first: the texture's own row order
    assignRetained(m_savedImage, image);
    m_contentLost = false;
}

void RenderTexture::listenToForeground(Object*)
{
    if (!m_sprite) return;
    if (isTargetLost() && !buildTarget(nullptr)) return;
    if (m_savedImage && m_contentLost && m_savedImage->getWidth() == m_pixelsWide &&
        m_savedImage->getHeight() == m_pixelsHigh) {
        const uint8_t* rgba = m_savedImage->getData();
        const size_t pixels = size_t(m_pixelsWide) * size_t(m_pixelsHigh);
        std::vector<uint8_t> rgb;
        GLenum glFormat = GL_RGBA;
        const void* data = rgba;
        if (m_pixelFormat == PixelFormat::RGB888) {
            rgb.resize(pixels * 3);
            for (size_t i = 0; i < pixels; ++i) std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
            glFormat = GL_RGB;
            data = rgb.data();
        }
        if (m_pixelFormat == PixelFormat::RGBA8888 || m_pixelFormat == PixelFormat::RGB888) {
            // Into the same texture, so the framebuffer and every sprite of it stay valid.
            gl::bindTexture2D(m_texture->getName());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_pixelsWide, m_pixelsHigh, glFormat, GL_UNSIGNED_BYTE, data);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            m_contentLost = false;
        }
    }
    safeRelease(m_savedImage);
}

void RenderTexture::draw()
{
    if (m_sprite) m_sprite->visit();
}

}  // namespace engine
