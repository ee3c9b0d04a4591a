/*
 * Implements layers that take touch and key input, and layers that fill their rectangle with one
 * colour or a gradient. Input flags may be set at any time, but a layer is registered with the
 * dispatchers only while it is on stage: onEnter() and onExit() do it, and the setters do it when
 * m_running is set. Colour layers keep four vertices and four corner colours ready for draw().
 * Changes to size, colour or opacity therefore end in updateColor(), which the gradient replaces
 * with its own blend.
 */
#include "engine/nodes/Layer.h"

#include <algorithm>

#include "engine/director/Director.h"
#include "engine/gl/CustomDraw.h"
#include "engine/gl/ShaderCache.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/input/TouchDispatcher.h"

namespace engine {

// ---- Layer -------------------------------------------------------------------------------

Layer* Layer::create()
{
    return createAutoreleased<Layer>(&Layer::init);
}

Layer::Layer()
{
    m_ignoreAnchorPointForPosition = true;
    setAnchorPoint(Point(0.5f, 0.5f));
}

bool Layer::init()
{
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

void Layer::onEnter()
{
    // Before the children, so this layer is registered ahead of the menus it contains.
    if (m_touchEnabled) registerWithTouchDispatcher();
    if (m_keypadEnabled) Director::getInstance()->getKeypadDispatcher()->addDelegate(this);
    Node::onEnter();
}

// The enabled flags are left as they are, so the next onEnter() registers the layer again.
void Layer::onExit()
{
    if (m_touchEnabled) unregisterTouch();
    if (m_keypadEnabled) Director::getInstance()->getKeypadDispatcher()->removeDelegate(this);
    Node::onExit();
}

void Layer::registerWithTouchDispatcher()
{
    TouchDispatcher* td = Director::getInstance()->getTouchDispatcher();
    if (m_touchMode == kTouchesOneByOne)
        td->addTargetedDelegate(this, m_touchPriority, true);
    else
        td->addStandardDelegate(this, m_touchPriority);
}

void Layer::unregisterTouch()
{
    // Both kinds: an overriding registerWithTouchDispatcher may have used either.
    TouchDispatcher* td = Director::getInstance()->getTouchDispatcher();
    // The casts choose between the overloads, as a layer is both kinds of delegate. At least one
    // call usually finds nothing to remove, so removeDelegate() has to accept that.
    td->removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    td->removeDelegate(static_cast<StandardTouchDelegate*>(this));
}

void Layer::reregisterTouch()
{
    // Off stage there is nothing to renew; onEnter() will register with the values stored by then.
    if (!m_touchEnabled || !m_running) return;
    unregisterTouch();
    registerWithTouchDispatcher();
}

void Layer::setTouchEnabled(bool enabled)
{
    // Stops a repeated call from registering the layer twice.
    if (enabled == m_touchEnabled) return;
    m_touchEnabled = enabled;
    // Off stage only the flag changes, and onEnter() acts on it later.
    if (!m_running) return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        unregisterTouch();
}

void Layer::setTouchMode(int mode)
{
    if (mode == m_touchMode) return;
    const bool registered = m_touchEnabled && m_running;
    if (registered) unregisterTouch();
    // Must be stored before registering again, because registerWithTouchDispatcher() picks the
    // delegate kind from it.
    m_touchMode = mode;
    if (registered) registerWithTouchDispatcher();
}

void Layer::setTouchPriority(int priority)
{
    if (priority == m_touchPriority) return;
    m_touchPriority = priority;
    reregisterTouch();
}

void Layer::setKeypadEnabled(bool enabled)
{
    if (enabled == m_keypadEnabled) return;
    m_keypadEnabled = enabled;
    if (!m_running) return;
    KeypadDispatcher* kd = Director::getInstance()->getKeypadDispatcher();
    if (enabled)
        kd->addDelegate(this);
    else
        kd->removeDelegate(this);
}

LayerRGBA* LayerRGBA::create()
{
    return createAutoreleased<LayerRGBA>(&LayerRGBA::init);
}

// ---- LayerColor --------------------------------------------------------------------------

LayerColor* LayerColor::create()
{
    return createAutoreleased<LayerColor>(&LayerColor::init);
}

LayerColor* LayerColor::create(const Color4B& color)
{
    return createAutoreleased<LayerColor>([&](LayerColor* l) { return l->initWithColor(color); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    return createAutoreleased<LayerColor>(
        [&](LayerColor* l) { return l->initWithColor(color, width, height); });
}

LayerColor::LayerColor() = default;

bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color)
{
    const Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    if (!Layer::init()) return false;
    m_blendFunc = BlendFunc::straightAlpha();
    // Real and displayed values are both set, so the layer has its colour before any parent passes
    // one down. Color4B(255, 0, 0, 128) becomes red with opacity 128.
    m_realColor = m_displayedColor = Color3B(color.r, color.g, color.b);
    m_realOpacity = m_displayedOpacity = color.a;
    setContentSize(Size(width, height));
    updateColor();
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShader_PositionColor));
    return true;
}

void LayerColor::changeWidthAndHeight(float w, float h) { setContentSize(Size(w, h)); }

void LayerColor::changeWidth(float w) { setContentSize(Size(w, m_contentSize.height)); }

void LayerColor::changeHeight(float h) { setContentSize(Size(m_contentSize.width, h)); }

void LayerColor::setContentSize(const Size& size)
{
    // Corners in triangle strip order: (0, 0), (w, 0), (0, h), (w, h). m_squareColors uses the
    // same order, so the two arrays must change together.
    m_squareVertices[0] = 0;
    m_squareVertices[1] = 0;
    m_squareVertices[2] = size.width;
    m_squareVertices[3] = 0;
    m_squareVertices[4] = 0;
    m_squareVertices[5] = size.height;
    m_squareVertices[6] = size.width;
    m_squareVertices[7] = size.height;
    // Has to come before updateColor(), since the gradient reads m_contentSize as well as the
    // vertices.
    LayerRGBA::setContentSize(size);
    // The gradient's corner colours depend on the rect's shape.
    updateColor();
}

void LayerColor::setColor(const Color3B& color)
{
    // The base class goes first, because updateColor() reads the displayed colour and not the
    // argument.
    LayerRGBA::setColor(color);
    updateColor();
}

void LayerColor::setOpacity(uint8_t opacity)
{
    LayerRGBA::setOpacity(opacity);
    updateColor();
}

void LayerColor::updateDisplayedColor(const Color3B& parentColor)
{
    LayerRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void LayerColor::updateDisplayedOpacity(uint8_t parentOpacity)
{
    LayerRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void LayerColor::updateColor()
{
    // Bytes become fractions, so 128 turns into about 0.502. The displayed values are used, so
    // what the parent passed down is included.
    const Color4F c(m_displayedColor.r / 255.f, m_displayedColor.g / 255.f, m_displayedColor.b / 255.f,
                    m_displayedOpacity / 255.f);
    std::fill(std::begin(m_squareColors), std::end(m_squareColors), c);
}

void LayerColor::draw()
{
    GLProgram* program = getShaderProgram();
    if (!program) return;
    // Fully transparent under the default blend leaves the target as it is: skip the draw, and
    // with it the flush that would split the sprites' batch (rows of invisible layers).
    if (m_blendFunc == BlendFunc::straightAlpha() &&
        std::all_of(std::begin(m_squareColors), std::end(m_squareColors), [](const Color4F& c) { return c.a == 0; }))
        return;

    gl::CustomDraw d(program);
    d.blend(m_blendFunc)
        .attribute(gl::kVertexAttrib_Position, m_squareVertices, 2)
        .attribute(gl::kVertexAttrib_Color, m_squareColors);
    // Four vertices make two triangles that share the diagonal from (w, 0) to (0, h).
    d.draw(GL_TRIANGLE_STRIP, 4);
}

// ---- LayerGradient -----------------------------------------------------------------------

LayerGradient* LayerGradient::create()
{
    return createAutoreleased<LayerGradient>(&LayerGradient::init);
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end)
{
    // With (0, -1) the start colour lies along the y = height edge and the end colour along y = 0.
    return create(start, end, Point(0, -1));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Point& vector)
{
    return createAutoreleased<LayerGradient>(
        [&](LayerGradient* l) { return l->initWithColor(start, end, vector); });
}

bool LayerGradient::init()
{
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255), Point(0, -1));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Point& vector)
{
    // Set before the base init, which calls updateColor() and so already needs the end colour,
    // both opacities and the vector.
    m_endColor = Color3B(end.r, end.g, end.b);
    m_startOpacity = start.a;
    m_endOpacity = end.a;
    m_vector = vector;
    // The layer's own opacity stays 255; the two ends carry theirs.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

// The start colour is the layer's own colour, so setColor() on a gradient changes the start and
// leaves the end alone.
void LayerGradient::setStartColor(const Color3B& c) { setColor(c); }

void LayerGradient::setEndColor(const Color3B& c)
{
    m_endColor = c;
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t o)
{
    m_startOpacity = o;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t o)
{
    m_endOpacity = o;
    updateColor();
}

void LayerGradient::setVector(const Point& v)
{
    m_vector = v;
    updateColor();
}

void LayerGradient::updateColor()
{
    const float len = m_vector.length();
    // A zero vector has no direction and would divide by zero; the corner colours stay as they
    // were.
    if (len == 0) return;
    // Only the direction counts: (0, -1) and (0, -5) give the same gradient.
    const Point u = m_vector / len;

    // Each corner's place along the vector, 0 at the start-most corner, 1 at the end-most.
    const Point centre(m_contentSize.width * 0.5f, m_contentSize.height * 0.5f);
    float along[4];
    for (int i = 0; i < 4; ++i) {
        const Point corner(m_squareVertices[2 * i], m_squareVertices[2 * i + 1]);
        along[i] = (corner - centre).dot(u);
    }
    const float lo = *std::min_element(along, along + 4), hi = *std::max_element(along, along + 4);
    const float range = hi - lo;

    // The layer's displayed opacity scales both ends. With it at 128, a start opacity of 128 gives
    // an alpha of about 0.25.
    const float opacity = m_displayedOpacity / 255.f;
    const Color4F s(m_displayedColor.r / 255.f, m_displayedColor.g / 255.f, m_displayedColor.b / 255.f,
                    m_startOpacity / 255.f * opacity);
    const Color4F e(m_endColor.r / 255.f, m_endColor.g / 255.f, m_endColor.b / 255.f, m_endOpacity / 255.f * opacity);
    for (int i = 0; i < 4; ++i) {
        // The range is 0 when the layer has no extent along the vector, such as zero width with
        // (1, 0). All corners then take the start colour.
        const float t = range > 0 ? (along[i] - lo) / range : 0.f;
        m_squareColors[i] = Color4F(s.r + (e.r - s.r) * t, s.g + (e.g - s.g) * t, s.b + (e.b - s.b) * t,
                                    s.a + (e.a - s.a) * t);
    }
}

}  // namespace engine
