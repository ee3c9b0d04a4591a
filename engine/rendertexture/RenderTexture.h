#pragma once
// An offscreen target: a texture with its own framebuffer (and optionally a packed depth +
// stencil buffer) that any node can be drawn into, inside or outside the frame's draw.
//
// While bound, points map 1:1 onto texture pixels from the lower-left corner (orthographic,
// z in -1024..1024), the model-view starts at identity, and scissor rects in points map onto
// the texture. Begin/end nest: each begin saves the bound framebuffer, the viewport and both
// matrices, and its end restores them. An outer scissor or stencil clip (begun inside a
// clipped draw) is suspended while bound.
//
// The texture's row 0 is the bottom row of what was drawn, so the render texture's own sprite
// is flipped vertically to show the content upright; a plain sprite of the texture shows it
// mirrored.

#include <string>

#include "engine/base/Geometry.h"
#include "engine/gl/GL.h"
#include "engine/nodes/Node.h"
#include "engine/textures/Texture.h"

namespace engine {

class Image;
class Sprite;

// Depth 24 + stencil 8 in one renderbuffer (GL_OES_packed_depth_stencil).
constexpr GLuint kDepth24Stencil8 = 0x88F0;

class RenderTexture : public Node {
public:
    // Null when the size is not positive or the framebuffer cannot be made.
    static RenderTexture* create(int width, int height);
    static RenderTexture* create(int width, int height, PixelFormat format);
    // depthStencilFormat 0: no depth or stencil buffer; kDepth24Stencil8: both.
    static RenderTexture* create(int width, int height, PixelFormat format, GLuint depthStencilFormat);

    // Not initialised yet (no sprite); observes the background and foreground events.
    RenderTexture();
    ~RenderTexture() override;

    // Sizes in points (= pixels). RGBA8888 or RGB888. May run again: the old target is dropped.
    virtual bool initWithWidthAndHeight(int width, int height, PixelFormat format, GLuint depthStencilFormat = 0);
    bool isInitialized() const { return m_sprite != nullptr; }

    // ---- drawing into it ---------------------------------------------------------------
    // Binds without clearing. Does nothing on a render texture that is not initialised.
    virtual void begin();
    // Colour 0..1; the depth and stencil forms clear those buffers too.
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depthValue);
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    // Restores what its begin saved.
    virtual void end();
    // beginWithClear + end; fine inside a draw.
    void clear(float r, float g, float b, float a);
    void clearDepth(float depthValue);
    void clearStencil(int stencilValue);
    bool isBound() const { return m_bound; }

    // ---- reading it back ---------------------------------------------------------------
    // Upright: flipped vertically. Drawn centred on this node's origin.
    Sprite* getSprite() const { return m_sprite; }
    void setSprite(Sprite* sprite);
    // RGBA pixels, autoreleased; top row first with flip, bottom row first without. Null when
    // not initialised. Works bound or not (pending drawing is flushed first).
    Image* newImage(bool flipImage = true);
    // Into the writable folder; PNG keeps alpha, JPEG drops it.
    enum class ImageFormat { PNG, JPEG };
    bool saveToFile(const std::string& fileName, ImageFormat format = ImageFormat::PNG);

    // ---- state subclasses read and write --------------------------------------------
    Texture* getTexture() const { return m_texture; }
    Texture* getTextureCopy() const { return m_textureCopy; }
    void setTextureCopy(Texture* texture);
    GLuint getFramebuffer() const { return m_fbo; }
    GLuint getDepthRenderBuffer() const { return m_depthRenderBuffer; }
    GLuint getDepthStencilFormat() const { return m_depthStencilFormat; }
    PixelFormat getPixelFormat() const { return m_pixelFormat; }

    // ---- background, foreground, context loss ----------------------------------------
    // "event_come_to_background": keeps an image of the pixels.
    void listenToBackground(Object* sender);
    // "event_come_to_foreground": rebuilds what a lost context took, puts the kept image back
    // and drops it.
    void listenToForeground(Object* sender);

    void draw() override;

protected:
    // Texture storage (empty, or `pixels` bottom row first) plus framebuffer and depth buffer,
    // in the current context. The texture object stays the same.
    bool buildTarget(const void* pixels);
    // Called by the reload list after a context loss: an empty texture with a new name.
    void rebuildAfterLoss();
    bool isTargetLost() const;
    void releaseTarget();
    // Lets go of the texture, leaving whoever else holds it a plain reload entry.
    void dropTexture();
    void clearBound(GLbitfield buffers, float r, float g, float b, float a, float depthValue, int stencilValue);

    Texture* m_texture = nullptr;      // retained
    Texture* m_textureCopy = nullptr;  // retained; null unless a subclass sets one
    Sprite* m_sprite = nullptr;        // retained
    Image* m_savedImage = nullptr;     // retained between background and foreground
    GLuint m_fbo = 0;
    GLuint m_depthRenderBuffer = 0;
    GLuint m_depthStencilFormat = 0;
    PixelFormat m_pixelFormat = PixelFormat::RGBA8888;
    int m_pixelsWide = 0;
    int m_pixelsHigh = 0;
    unsigned m_generation = 0;  // context generation of m_fbo and m_depthRenderBuffer
    bool m_contentLost = false;  // re-created empty since the image was kept

    // Saved by begin, restored by end.
    bool m_bound = false;
    GLint m_savedFramebuffer = 0;
    GLint m_savedViewport[4] = {0, 0, 0, 0};
    bool m_savedScissorTest = false;
    GLint m_savedScissorBox[4] = {0, 0, 0, 0};
    bool m_savedStencilTest = false;
    int m_savedStencilLayer = -1;
};

}  // namespace engine
