/*
 * Draws a picture through a mask by binding both textures to one shared shader program. The
 * picture sprite is first rendered into a texture of the mask's size, so a single quad and one set
 * of texture coordinates serve both. Replacing the sprite or mask only stores it; needsLayout has
 * to run before the picture changes. When the app returns to the foreground the program is rebuilt
 * and each mask reads its uniform locations again.
 */
#include "library/render/CCMask.h"

#include "engine/events/NotificationCenter.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/ShaderCache.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Texture.h"
#include "library/render/RenderTextureUtils.h"
#include "library/render/SpriteQuadDraw.h"

using namespace engine;

namespace tavishe {

namespace {
GLProgram* g_maskProgram = nullptr;  // shared by every mask, kept for the process
}

// ---- the shared program --------------------------------------------------------------------

MaskShaderCreator* MaskShaderCreator::getInstance()
{
    static MaskShaderCreator* creator = new MaskShaderCreator();
    return creator;
}

GLProgram* MaskShaderCreator::getProgram() { return g_maskProgram; }

MaskShaderCreator::MaskShaderCreator()
{
    NotificationCenter::getInstance()->addObserver(this, sel(&MaskShaderCreator::create), kEventComeToForeground);
}

MaskShaderCreator::~MaskShaderCreator() { NotificationCenter::getInstance()->removeAllObservers(this); }

// Runs for the first mask and again on each foreground event. The program object is made once and
// then reloaded in place, so pointers that masks already hold stay valid.
void MaskShaderCreator::create(Object*)
{
    if (!g_maskProgram) {
        g_maskProgram = new GLProgram();
        g_maskProgram->setSources(shaders::kPositionTextureColorVert, shaders::kSwitchMaskFrag);
        g_maskProgram->addAttribute(kAttributeNamePosition, gl::kVertexAttrib_Position);
        g_maskProgram->addAttribute(kAttributeNameColor, gl::kVertexAttrib_Color);
        g_maskProgram->addAttribute(kAttributeNameTexCoord, gl::kVertexAttrib_TexCoords);
    }
    // Built from the kept sources and attributes: linked, with the built-in uniforms read.
    g_maskProgram->reload();
}

// ---- mask ----------------------------------------------------------------------------------

CCMask* CCMask::create(Sprite* maskSprite, Sprite* sprite)
{
    return createAutoreleased<CCMask>(&CCMask::initWithMaskSprite, maskSprite, sprite);
}

CCMask::CCMask()
{
    // Comes before the mask's own registration, so the creator exists and is already observing the
    // foreground event.
    loadMaskShader();
    NotificationCenter::getInstance()->addObserver(this, sel(&CCMask::listenToForeground), kEventComeToForeground);
}

CCMask::~CCMask()
{
    // The notification centre must not keep a callback to a destroyed mask.
    NotificationCenter::getInstance()->removeAllObservers(this);
}

void CCMask::loadMaskShader()
{
    // The instance is requested even when a program exists, because constructing it is what
    // registers the foreground observer.
    MaskShaderCreator* creator = MaskShaderCreator::getInstance();
    if (!MaskShaderCreator::getProgram()) creator->create();
}

// Must follow every change or relink of the program, since linking may assign new locations.
// Without a program both become -1, which OpenGL ignores when a uniform is set.
void CCMask::readLocations()
{
    GLProgram* program = getShaderProgram();
    m_textureLocation = program ? program->getUniformLocationForName("u_texture") : -1;
    m_maskLocation = program ? program->getUniformLocationForName("u_mask") : -1;
}

bool CCMask::initWithMaskSprite(Sprite* maskSprite, Sprite* sprite)
{
    // Only the sprite's texture is used; its texture rect, position and scale play no part.
    return maskSprite && initWithMaskTexture(maskSprite->getTexture(), sprite);
}

bool CCMask::initWithMaskTexture(Texture* maskTexture, Sprite* sprite)
{
    if (!maskTexture || !Sprite::initWithTexture(maskTexture)) return false;
    // The sprite and mask texture are stored first because needsLayout reads both. With a null
    // sprite initialisation still succeeds: needsLayout returns early and the mask texture stays
    // in the picture's place.
    setSprite(sprite);
    setMaskTexture(maskTexture);
    setShaderProgram(MaskShaderCreator::getProgram());
    readLocations();
    setContentSize(maskTexture->getContentSize());
    setBlendFunc(BlendFunc::straightAlpha());
    needsLayout(true);
    return true;
}

bool CCMask::initWith2Texture(Texture* maskTexture, Texture* pictureTexture)
{
    Sprite* picture = pictureTexture ? Sprite::createWithTexture(pictureTexture) : nullptr;
    initWithMaskTexture(maskTexture, picture);
    return true;
}

// Renders the frame into a texture of its own, so a frame that is part of a larger atlas can serve
// as a whole mask texture.
bool CCMask::initWithMaskSpriteFrame(SpriteFrame* frame, Texture* pictureTexture)
{
    if (!frame) return false;
    const Size size = frame->getOriginalSize();
    RenderTexture* rt = RenderTexture::create(int(size.width), int(size.height));
    Sprite* shape = Sprite::createWithSpriteFrame(frame);
    if (!rt || !shape) return false;
    // Flipped, so the texture's rows come out upright like a picture's.
    shape->setFlipY(true);
    // Centres the shape in the target: an original size of 64 by 48 puts it at (32, 24).
    shape->setPosition(Point(size.width / 2, size.height / 2));
    rt->begin();
    shape->visit();
    renderTexture_endAndCache(rt, false, false, false);
    return initWith2Texture(rt->getTexture(), pictureTexture);
}

// Renders the picture sprite into a new texture of the mask's size and makes that this sprite's
// texture. With flipSprite false the sprite's own flip is used. The sprite's position, anchor and
// flip are changed for the rendering and then restored, as the caller may be showing it elsewhere.
void CCMask::needsLayout(bool flipSprite)
{
    if (!m_sprite || !m_maskTexture) return;
    const bool flipped = m_sprite->isFlipY();
    if (flipSprite) m_sprite->setFlipY(true);
    const Size size = m_maskTexture->getContentSize();
    RenderTexture* rt = RenderTexture::create(int(size.width), int(size.height));
    if (!rt) {
        m_sprite->setFlipY(flipped);
        return;
    }
    const Point position = m_sprite->getPosition();
    const Point anchor = m_sprite->getAnchorPoint();
    const Size cs = m_sprite->getContentSize();
    // Puts the sprite's lower left corner at the target's origin. At scale 1, a 200 by 100 picture
    // under a 128 by 128 mask sits at (100, 50): columns past 128 are cut off and the rows above
    // 100 stay empty.
    m_sprite->setPosition(Point(cs.width / 2, cs.height / 2));
    m_sprite->setAnchorPoint(Point(0.5f, 0.5f));
    rt->begin();
    m_sprite->visit();
    // The pixels stay listed, so the picture comes back after a lost context.
    renderTexture_endAndCache(rt, false, false, false);
    m_sprite->setPosition(position);
    m_sprite->setAnchorPoint(anchor);
    m_sprite->setFlipY(flipped);
    Texture* texture = rt->getTexture();
    texture->setAntiAliasTexParameters();
    setTexture(texture);
    // Set after the texture, so this is the blend function that draw passes on.
    setBlendFunc(BlendFunc::straightAlpha());
}

void CCMask::changeObject(Sprite* sprite)
{
    setSprite(sprite);
    needsLayout(true);
}

void CCMask::setSprite(Sprite* sprite)
{
    // Passing the sprite already held changes nothing, yet changeObject still renders it again,
    // which picks up changes made to that sprite.
    if (sprite == m_sprite.get()) return;
    m_sprite = sprite;
}

void CCMask::setMaskTexture(Texture* texture)
{
    if (texture == m_maskTexture.get()) return;
    m_maskTexture = texture;
}

void CCMask::draw()
{
    if (!m_texture || !m_maskTexture) return;
    gl::CustomDraw d(getShaderProgram());
    if (!d.ready()) return;
    // The sampler values must match the texture units bound below: 0 for the picture, 1 for the
    // mask.
    d.program()->setUniformLocationWith1i(m_textureLocation, 0);
    d.program()->setUniformLocationWith1i(m_maskLocation, 1);
    d.blend(m_blendFunc).texture(m_texture, 0).texture(m_maskTexture.get(), 1);
    drawSpriteQuad(d, m_quad);
}

// Works whichever observer is told first: a missing program is created here, and the locations are
// read only after use().
void CCMask::listenToForeground(Object*)
{
    GLProgram* program = MaskShaderCreator::getProgram();
    if (!program) {
        MaskShaderCreator::getInstance()->create();
        program = MaskShaderCreator::getProgram();
    }
    // Built now when the creator has not seen this context yet.
    program->use();
    setShaderProgram(program);
    readLocations();
}

}  // namespace tavishe
