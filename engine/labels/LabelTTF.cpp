/*
 * Turns a string, a font and layout settings into a texture and shows it through the Sprite base.
 * The factories and short init forms lead to the six-argument initWithString, which stores the
 * settings and calls updateTexture. Each instance setter compares, stores and calls updateTexture
 * again, so a change costs a full render and upload on the spot. The label holds its sizes in
 * points and the renderer works in pixels, with the director's content scale factor converting
 * between them.
 */
#include "engine/labels/LabelTTF.h"

#include <cmath>
#include <vector>

#include "engine/director/Director.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

namespace engine {

namespace {

// Renders the text and uploads it as premultiplied white, so the sprite's colour tints it
// through the ordinary sprite program. Returns the block's size in points.
Size uploadText(Texture* texture, const std::string& text, const TextStyle& style, float scale)
{
    TextBitmap bitmap;
    renderText(text, style, &bitmap);
    // GL wants a real texture even for an empty block; the content size stays empty.
    const int pw = bitmap.width > 0 ? bitmap.width : 1;
    const int ph = bitmap.height > 0 ? bitmap.height : 1;
    // The cast comes first so that the product is computed in size_t rather than int. Zero fill
    // leaves pixels the loop does not reach transparent.
    std::vector<uint8_t> rgba(static_cast<size_t>(pw) * ph * 4, 0);
    for (size_t i = 0; i < bitmap.alpha.size(); ++i) {
        const uint8_t a = bitmap.alpha[i];
        // White multiplied by a coverage of 128 is (128, 128, 128, 128), so one value fills all
        // four channels.
        rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = rgba[i * 4 + 3] = a;
    }
    // Pixels back to points: a bitmap 200 wide at scale 2 reports 100.
    const Size content(float(bitmap.width) / scale, float(bitmap.height) / scale);
    texture->initWithData(rgba.data(), PixelFormat::RGBA8888, pw, ph, Size(float(pw) / scale, float(ph) / scale));
    texture->setHasPremultipliedAlpha(true);
    return content;
}

}  // namespace

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize)
{
    return create(text, fontName, fontSize, Size(), kTextAlignmentCenter, kVerticalTextAlignmentTop);
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextAlignment hAlign, VerticalTextAlignment vAlign)
{
    return createAutoreleased<LabelTTF>([&](LabelTTF* label) {
        return label->initWithString(text, fontName, fontSize, dimensions, hAlign, vAlign);
    });
}

LabelTTF::LabelTTF() = default;

LabelTTF::~LabelTTF() = default;

bool LabelTTF::init() { return initWithString("", "", 12); }

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize)
{
    // The centred alignment passed here replaces the left default of the field.
    return initWithString(text, fontName, fontSize, Size(), kTextAlignmentCenter, kVerticalTextAlignmentTop);
}

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextAlignment hAlign, VerticalTextAlignment vAlign)
{
    if (!Sprite::init()) return false;
    // Stored directly rather than through the setters, so setting up six values renders once.
    m_string = text;
    m_fontName = fontName;
    m_fontSize = fontSize;
    m_dimensions = dimensions;
    m_hAlign = hAlign;
    m_vAlign = vAlign;
    updateTexture();
    return true;
}

void LabelTTF::setString(const std::string& text)
{
    if (text == m_string) return;
    m_string = text;
    updateTexture();
}

void LabelTTF::setFontName(const std::string& fontName)
{
    if (fontName == m_fontName) return;
    m_fontName = fontName;
    updateTexture();
}

void LabelTTF::setFontSize(float fontSize)
{
    // An exact comparison: any difference in size, however small, renders again.
    if (fontSize == m_fontSize) return;
    m_fontSize = fontSize;
    updateTexture();
}

void LabelTTF::setDimensions(const Size& dimensions)
{
    if (dimensions == m_dimensions) return;
    m_dimensions = dimensions;
    updateTexture();
}

void LabelTTF::setHorizontalAlignment(TextAlignment alignment)
{
    if (alignment == m_hAlign) return;
    m_hAlign = alignment;
    updateTexture();
}

void LabelTTF::setVerticalAlignment(VerticalTextAlignment alignment)
{
    if (alignment == m_vAlign) return;
    m_vAlign = alignment;
    updateTexture();
}

void LabelTTF::setFontFile(const std::string& name, const std::string& path, int face)
{
    // Labels already on screen keep their texture. Setting the same font name again does not
    // refresh them, because that setter returns early on an equal value.
    FontMap::instance().setFontFile(name, path, face);
}

void LabelTTF::updateTexture()
{
    const float scale = Director::getInstance()->getContentScaleFactor();
    TextStyle style;
    style.font = FontMap::instance().resolve(m_fontName);
    style.pixelSize = m_fontSize * scale;
    // Rounded to the nearest pixel: 100.3 points at scale 1.5 is 150.45, so 150. Zero stays zero
    // and keeps its meaning of an open dimension.
    style.boxWidth = static_cast<int>(std::lround(m_dimensions.width * scale));
    style.boxHeight = static_cast<int>(std::lround(m_dimensions.height * scale));
    style.hAlign = m_hAlign;
    style.vAlign = m_vAlign;

    if (!m_labelTexture) m_labelTexture = adoptRef(new Texture());
    const Size content = uploadText(m_labelTexture.get(), m_string, style, scale);
    // The rebuild holds copies, not the label: a frame made from the texture may outlive it.
    VolatileTextures::remove(m_labelTexture.get());
    // The scale is captured with the text, so a rebuild gives the same size in points even if the
    // director's factor has changed since.
    VolatileTextures::addCustom(m_labelTexture.get(), [text = m_string, style, scale](Texture* t) {
        uploadText(t, text, style, scale);
    });

    // setTexture picks the blend function from the premultiplied flag set above.
    if (m_labelTexture != getTexture()) setTexture(m_labelTexture.get());
    // Needed after every render: the texture object stays the same while its size may change, and
    // setTexture is skipped when the sprite already shows it.
    setTextureRect(Rect(Point(), content));
}

}  // namespace engine
