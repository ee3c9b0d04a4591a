/*
 * Draws a sprite's quad with a blur fragment shader joined to the stock position, texture and
 * colour vertex shader. Initialising sets the blur offsets and builds the program, and draw passes
 * both uniforms along before drawing the quad. Coming back to the foreground rebuilds the program
 * but leaves the offsets alone.
 */
#include "library/render/SpriteBlur.h"

#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/ShaderCache.h"
#include "engine/textures/Texture.h"
#include "library/render/SpriteQuadDraw.h"

using namespace engine;

namespace tavishe {

SpriteBlur* SpriteBlur::create(const std::string& file)
{
    return createAutoreleased<SpriteBlur>([&file](SpriteBlur* s) { return s->initWithFile(file); });
}

SpriteBlur::~SpriteBlur() { NotificationCenter::getInstance()->removeAllObservers(this); }

bool SpriteBlur::initWithTexture(Texture* texture, const Rect& rect)
{
    if (!Sprite::initWithTexture(texture, rect)) return false;
    NotificationCenter::getInstance()->addObserver(this, sel(&SpriteBlur::listenBackToForeground),
                                                   kEventComeToForeground);
    // Reads m_texture, so it has to follow the base class's initWithTexture.
    setBlurSize(1);
    for (float& s : m_sub) s = 0;
    initProgram();
    return true;
}

void SpriteBlur::initProgram()
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fragment = files->getStringFromFile(files->fullPathForFilename(kFragmentShaderFile));
    auto program = adoptRef(new GLProgram());
    if (fragment.empty() || !program->initWithVertexShaderByteArray(shaders::kPositionTextureColorVert, fragment.c_str())) {
        devLog("SpriteBlur: no usable %s; drawn unblurred", kFragmentShaderFile);
        // draw tests m_blurLocation to choose between the blur and plain sprite drawing, so a
        // failed rebuild must not leave the old location behind.
        m_blurLocation = m_subLocation = -1;
        return;
    }
    setShaderProgram(program.get());
    // The three attributes are bound before link(), since a binding made later would not count for
    // this link.
    program->addAttribute(kAttributeNamePosition, gl::kVertexAttrib_Position);
    program->addAttribute(kAttributeNameColor, gl::kVertexAttrib_Color);
    program->addAttribute(kAttributeNameTexCoord, gl::kVertexAttrib_TexCoords);
    program->link();
    program->updateUniforms();
    m_subLocation = program->getUniformLocationForName("substract");
    m_blurLocation = program->getUniformLocationForName("blurSize");
}

void SpriteBlur::listenBackToForeground(Object*)
{
    setShaderProgram(nullptr);
    initProgram();
}

void SpriteBlur::setBlurSize(float size)
{
    if (!m_texture || m_texture->getPixelsWide() <= 0 || m_texture->getPixelsHigh() <= 0) {
        m_blur = Point();
        return;
    }
    // Texture coordinates run from 0 to 1, so texels are divided by the texture's size: size 1 on
    // a 256 x 128 texture gives (1/256, 1/128). The result belongs to the current texture; after a
    // change of texture, call this again.
    m_blur = Point(size / float(m_texture->getPixelsWide()), size / float(m_texture->getPixelsHigh()));
}

void SpriteBlur::draw()
{
    GLProgram* program = getShaderProgram();
    // Without its own program it is a plain sprite.
    if (!program || m_blurLocation < 0 || !m_texture || m_batchNode) {
        Sprite::draw();
        return;
    }
    gl::CustomDraw d(program);
    if (!d.ready()) return;
    program->setUniformLocationWith2f(m_blurLocation, m_blur.x, m_blur.y);
    // m_sub is one vec4, filled with zeros at initialisation, so nothing is subtracted.
    program->setUniformLocationWith4fv(m_subLocation, m_sub, 1);
    d.blend(m_blendFunc).texture(m_texture);
    drawSpriteQuad(d, m_quad);
}

}  // namespace tavishe
