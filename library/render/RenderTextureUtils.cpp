/*
 * Draws nodes into off-screen textures and reads, converts or scans the resulting pixels. Each
 * copy follows the same path: a target is begun, the node is moved or taken out of its batch so
 * that it lands in the target, it is visited, the target is ended, and the node's state is put
 * back. Ending with caching also reads the pixels into an image and puts it on the list from which
 * textures are rebuilt after the GL context is lost. The outline and grey functions work on such
 * images. Node copies share process-wide scratch lists, so one copy must finish before the next
 * begins.
 */
#include "library/render/RenderTextureUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/director/Director.h"
#include "engine/draw/DrawNode.h"
#include "engine/gl/Capture.h"
#include "engine/gl/Renderer.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"
#include "library/util/Utils.h"

using namespace engine;

namespace tavishe {

namespace {

// Each side is capped by itself when makeNodeCopy initialises a target, so a request for 3000 x
// 500 gives a target of 2048 x 500. Targets that arrive already initialised are not checked
// against it.
constexpr int kMaxCopySide = 2048;

// The grey of the monochrome copies and the luminance of the transparency test.
float weightedSum(float r, float g, float b) { return 0.298912f * r + 0.586611f * g + 0.114478f * b; }

// A copy whose rows come in the other order.
std::vector<uint8_t> reversedRows(const uint8_t* data, int width, int height, int bytesPerPixel)
{
    // Rows are taken as tightly packed, with no padding between them; padded data would come out
    // skewed.
    const size_t row = size_t(width) * size_t(bytesPerPixel);
    std::vector<uint8_t> out(row * size_t(height));
    // Row y lands at height - 1 - y: of three rows, row 0 goes to 2, row 1 stays, row 2 goes to 0.
    for (int y = 0; y < height; ++y)
        std::copy(data + size_t(y) * row, data + size_t(y + 1) * row, out.begin() + ptrdiff_t(size_t(height - 1 - y) * row));
    return out;
}

// Raw RGBA pixels into an image, not premultiplied: that is how the render texture's own
// texture is marked, so a texture rebuilt from it keeps its blend. Takes over the new image;
// null (and the image freed) on failure.
template <class ImageType>
Ref<ImageType> filledRaw(ImageType* image, const uint8_t* pixels, int width, int height)
{
    // The new image's first reference is adopted, so the early return below frees it without an
    // explicit release.
    Ref<ImageType> held = adoptRef(image);
    if (!held->initWithRawData(pixels, size_t(width) * size_t(height) * 4, width, height, 8, true, false)) return {};
    return held;
}

// +1, or null.
Image* newRawImage(const std::vector<uint8_t>& pixels, int width, int height)
{
    // Detaching hands the single reference to the caller, who has to release it or pass it on.
    return filledRaw(new Image(), pixels.data(), width, height).detach();
}

// The list rebuilds a texture from rows in the texture's own order, so it cannot reload from
// a flipped picture. It reloads from this unflipped copy instead, which holds the flipped
// picture handed out for the same pixels: both live as long as the texture's entry.
class ReloadCopy : public Image {
public:
    // Holds a reference of its own to the flipped picture, beside the one its maker has.
    explicit ReloadCopy(Image* flipped) : m_flipped(flipped) {}

private:
    Ref<Image> m_flipped;
};

// Registers `flipped` (top row first) for the texture through an unflipped copy; false when
// the copy cannot be made.
bool registerFlipped(Texture* texture, Image* flipped)
{
    // Four bytes per pixel are assumed below, so the picture has to be RGBA.
    const int width = flipped->getWidth(), height = flipped->getHeight();
    const std::vector<uint8_t> rows = reversedRows(flipped->getData(), width, height, 4);
    Ref<ReloadCopy> copy = filledRaw(new ReloadCopy(flipped), rows.data(), width, height);
    if (!copy) return false;
    // The local reference ends with this function; from then on the list's reference keeps the
    // copy, and through it the flipped picture.
    VolatileTextures::addImage(texture, copy.get());
    return true;
}

// The depth and stencil buffer goes with the copies wherever the surface has stencil bits,
// except on the one GPU whose packed buffers misbehave.
bool useDepthStencil() { return checkStencilBits() && !checkIsTegra3(); }

// Cuts towards zero: 99.9 becomes 99, and a side below 1 becomes 0.
int wholeSide(float v) { return int(v); }

// ---- makeNodeCopy's process-wide scratch ---------------------------------------------------

Array* copyNodeList()
{
    // Holds the nodes of the copy in progress and is emptied at the end of makeNodeCopy. A nested
    // copy would append to the same list and then clear it under the outer one.
    static Array* list = new Array();
    return list;
}

// Records that no sprite is using, kept so that later copies need not allocate new ones.
Array* freeRemainders()
{
    static Array* list = new Array();
    return list;
}

// Records of the copy in progress, keyed by sprite ID; each moves to the free list once its sprite
// is restored.
Dictionary* usedRemainders()
{
    static Dictionary* dict = new Dictionary();
    return dict;
}

// Gives a record with no lasting owner: the caller has to store it before the autorelease pool
// drains. The fields still hold the values of the last use, so every one must be set again.
SpriteRemainder* takeRemainder()
{
    Array* free = freeRemainders();
    if (free->empty()) return autoreleased(new SpriteRemainder());
    auto* r = static_cast<SpriteRemainder*>(free->lastObject());
    // Retained before it leaves the list, because removal drops the list's reference, which may be
    // the last.
    r->retain();
    r->autorelease();
    free->removeLastObject();
    return r;
}

}  // namespace

// ---- registration --------------------------------------------------------------------------

Texture* addImageWithTmpPxlFmt(const char* path, PixelFormat format)
{
    if (!path) return nullptr;
    // The default format is global to all textures, so it is changed for this one load and put
    // back whether or not the load succeeds.
    const PixelFormat saved = Texture::defaultAlphaPixelFormat();
    Texture::setDefaultAlphaPixelFormat(format);
    Texture* texture = TextureCache::getInstance()->addImage(path);
    Texture::setDefaultAlphaPixelFormat(saved);
    return texture;
}

// Does nothing when either argument is null, so callers can pass on results unchecked.
void cache_volatileTexture(Texture* texture, Image* image)
{
    if (texture && image) VolatileTextures::addImage(texture, image);
}

// Works on a target that has already ended, through the target's own newImage. A flipped image is
// registered by way of an unflipped copy; if that copy cannot be made, the image is still
// returned.
Image* cache_renderTexture(RenderTexture* renderTexture, bool flip)
{
    if (!renderTexture || !renderTexture->getSprite()) return nullptr;
    Image* image = renderTexture->newImage(flip);
    if (!image) return nullptr;
    if (flip)
        registerFlipped(renderTexture->getTexture(), image);
    else
        cache_volatileTexture(renderTexture->getTexture(), image);
    return image;
}

// Ends a target that the caller has begun and returns its pixels as an image, top row first with
// `flip`. Who owns the image depends on the last two flags: with `autorelease` the pool does;
// otherwise, if it was registered, the reload list does and the caller must not release it; if it
// was not registered, the caller holds the one reference and has to release it.
Image* renderTexture_endAndCache(RenderTexture* renderTexture, bool flip, bool skipReload, bool autorelease)
{
    if (!renderTexture) return nullptr;
    Sprite* sprite = renderTexture->getSprite();
    Texture* texture = sprite ? sprite->getTexture() : nullptr;
    if (!texture) return nullptr;
    // Sizes in pixels, not points, because they have to match the framebuffer that is read.
    const int width = texture->getPixelsWide(), height = texture->getPixelsHigh();
    const GLuint framebuffer = renderTexture->getFramebuffer();

    // What is still batched belongs in the picture.
    Renderer::instance().flush();
    std::vector<uint8_t> pixels;
    // A target with no framebuffer leaves the pixels empty, which the check after end() turns into
    // null.
    if (framebuffer) pixels = readFramebufferRGBA(framebuffer, width, height, false);
    // Ended before the pixels are checked, so a failed read does not leave the target bound.
    renderTexture->end();
    if (pixels.empty()) return nullptr;

    Image* image = flip ? newRawImage(reversedRows(pixels.data(), width, height, 4), width, height)
                        : newRawImage(pixels, width, height);
    if (!image) return nullptr;

    Texture* target = renderTexture->getTexture();
    // Tells the ownership step below whether something else holds the image; it stays false when
    // reloading is skipped or the flipped copy fails.
    bool registered = false;
    if (!skipReload && target) {
        if (flip) {
            registered = registerFlipped(target, image);
        } else {
            VolatileTextures::addImage(target, image);
            registered = true;
        }
    }
    // Exactly one of three outcomes applies: pool reference, list reference, or the creation
    // reference left to the caller.
    if (autorelease)
        image->autorelease();
    else if (registered)
        image->release();  // the list's reference keeps it
    return image;
}

// ---- copies --------------------------------------------------------------------------------

RenderTexture* makeScreenShot(bool antialias, bool cache)
{
    // The target takes the window's size in whole units, without the cap used for node copies.
    Director* director = Director::getInstance();
    const Size win = director->getWinSize();
    RenderTexture* rt;
    const bool depth = useDepthStencil();
    if (depth) {
        rt = RenderTexture::create(wholeSide(win.width), wholeSide(win.height), PixelFormat::RGBA8888,
                                   kDepth24Stencil8);
        if (!rt) return nullptr;
        // Starts from transparent black, with the depth cleared to 1, the far end, so that
        // everything drawn passes the first depth test.
        rt->beginWithClear(0, 0, 0, 0, 1);
    } else {
        rt = RenderTexture::create(wholeSide(win.width), wholeSide(win.height), PixelFormat::RGBA8888, 0);
        if (!rt) return nullptr;
        rt->begin();
    }
    // With no running scene the target simply stays without content and is still returned.
    if (Scene* scene = director->getRunningScene()) scene->visit();
    if (cache)
        renderTexture_endAndCache(rt, false, false, false);
    else
        rt->end();
    // Position and anchor put the picture over the whole window when it is added to a node at the
    // window's origin.
    rt->setPosition(Point(win.width / 2, win.height / 2));
    rt->setAnchorPoint(Point(0.5f, 0.5f));
    if (antialias) rt->getTexture()->setAntiAliasTexParameters();
    return rt;
}

// Draws the node where it stands, so the caller must have placed it inside the target; the AllAuto
// variants do that. A given target that is already initialised keeps its own size, and `size` is
// then ignored. Null comes back only before anything in the node has been changed.
RenderTexture* makeNodeCopy(Node* node, const Size& size, RenderTexture* renderTexture, bool antialias, bool cache)
{
    if (!node) return nullptr;
    const bool depth = useDepthStencil();
    if (!renderTexture) renderTexture = autoreleased(new RenderTexture());
    if (!renderTexture->isInitialized()) {
        const int w = std::min(wholeSide(size.width), kMaxCopySide);
        const int h = std::min(wholeSide(size.height), kMaxCopySide);
        if (!renderTexture->initWithWidthAndHeight(w, h, PixelFormat::RGBA8888, depth ? kDepth24Stencil8 : 0))
            return nullptr;
    }
    // The clear colour is white with zero alpha, not black.
    if (depth)
        renderTexture->beginWithClear(1, 1, 1, 0, 1);
    else
        renderTexture->begin();

    Array* nodes = copyNodeList();
    Dictionary* used = usedRemainders();
    ParticleSystem* particles = nullptr;
    ParticleBatchNode* particleBatch = nullptr;
    // Only a sprite root has its tree collected, and a particle system only loses its own batch.
    // Other nodes are drawn as they are: the list stays empty and the restore loop does nothing.
    if (dynamic_cast<Sprite*>(node)) {
        getAllNodesFromRoot(node, nodes);
        for (Object* o : *nodes) {
            auto* sprite = dynamic_cast<Sprite*>(o);
            if (!sprite) continue;
            SpriteRemainder* r = takeRemainder();
            r->orderOfArrival = sprite->getOrderOfArrival();
            r->atlasIndex = sprite->getAtlasIndex();
            r->batchNode = sprite->getBatchNode();
            r->textureAtlas = sprite->getTextureAtlas();
            // Keyed by ID so that the second pass can find the record from the sprite alone; the
            // dictionary now keeps the record alive.
            used->setObject(r, int(sprite->getID()));
        }
        // Every record first: leaving a batch takes a sprite's children out of it too.
        for (Object* o : *nodes) {
            auto* sprite = dynamic_cast<Sprite*>(o);
            if (!sprite) continue;
            // A batched sprite leaves its drawing to the batch node. Without atlas and batch it
            // draws itself, which is what puts it into this target.
            sprite->setTextureAtlas(nullptr);
            // Asked again rather than taken from the record, since a parent handled earlier may
            // already have taken this sprite out.
            if (sprite->getBatchNode()) sprite->setBatchNode(nullptr);
        }
    } else if ((particles = dynamic_cast<ParticleSystem*>(node))) {
        particleBatch = particles->getBatchNode();
        particles->setBatchNode(nullptr);
    }

    node->visit();

    // Puts back what the first pass recorded, walking the same list, so no node may be added to or
    // taken from it in between.
    for (Object* o : *nodes) {
        auto* sprite = dynamic_cast<Sprite*>(o);
        if (!sprite) continue;
        auto* r = static_cast<SpriteRemainder*>(used->objectForKey(int(sprite->getID())));
        if (!r) continue;
        // Atlas, batch, then index: the index is written last so that nothing the batch change
        // does to it survives.
        if (r->textureAtlas) sprite->setTextureAtlas(r->textureAtlas);
        if (r->batchNode) sprite->setBatchNode(r->batchNode);
        sprite->setAtlasIndex(r->atlasIndex);
        // Written only when it differs, which spares the sprite a needless change in its ordering.
        if (sprite->getOrderOfArrival() != r->orderOfArrival) sprite->setOrderOfArrival(r->orderOfArrival);
        // The free list takes its reference before the dictionary drops its own, so the record is
        // not destroyed between the two.
        freeRemainders()->addObject(r);
        used->removeObjectForKey(int(sprite->getID()));
    }
    // A system that had no batch gets null back, which is what it had before.
    if (particles) particles->setBatchNode(particleBatch);

    if (cache)
        renderTexture_endAndCache(renderTexture, false, false, false);
    else
        renderTexture->end();
    if (antialias) renderTexture->getTexture()->setAntiAliasTexParameters();
    // Drops the list's references to the nodes and leaves it empty for the next copy.
    nodes->removeAllObjects();
    return renderTexture;
}

RenderTexture* makeNodeCopy(Node* node, float width, float height, RenderTexture* renderTexture, bool antialias,
                            bool cache)
{
    return makeNodeCopy(node, Size(width, height), renderTexture, antialias, cache);
}

// Fits the target to the node and all it contains, at the given scale factors. The node is changed
// for the drawing and restored afterwards, also when makeNodeCopy returns null, since nothing
// returns in between.
RenderTexture* makeNodeCopyAllAuto(Node* node, float scaleX, float scaleY, RenderTexture* renderTexture,
                                   bool antialias, bool cache)
{
    if (!node) return nullptr;
    const unsigned order = node->getOrderOfArrival();
    const Point position = node->getPosition();
    const Point anchor = node->getAnchorPoint();
    const float sx = node->getScaleX(), sy = node->getScaleY();
    const bool ignoreAnchor = node->isIgnoreAnchorPointForPosition();
    const bool visible = node->isVisible();

    // Scaling and mirroring work around the anchor, so it is put in the middle first; the
    // measurements below depend on it.
    node->setAnchorPoint(Point(0.5f, 0.5f));
    if (ignoreAnchor) node->ignoreAnchorPointForPosition(false);
    node->setVisible(true);
    // The horizontal mirror is kept: a scale of -2 with factor 0.5 gives 2 x 0.5 x -1 = -1. The
    // vertical scale gets its sign in the mirroring step further down.
    node->setScaleX(std::fabs(sx) * scaleX * (sx < 0 ? -1.f : 1.f));
    node->setScaleY(std::fabs(sy) * scaleY);

    // Measured after scaling, then moved so that the lower-left corner is at the origin: a box
    // starting at (-30, -20) shifts the node by (30, 20).
    const Rect box = getTotalBoundingbox(node, false, false);
    node->setPosition(node->getPosition() - Point(box.getMinX(), box.getMinY()));
    // Mirrored, as the render texture stores its rows.
    node->setScaleY(-node->getScaleY());
    // Mirroring around the node's position moves a box that is not centred on it. With the
    // position at y = 40 and a box from 0 to 100, the mirrored box runs from -20 to 80, so the
    // node moves up by 20. Only y can be affected by the step, so only y is corrected.
    const Rect box2 = getTotalBoundingbox(node, false, false);
    if (box2.getMinY() != 0) node->setPosition(node->getPosition() - Point(0, box2.getMinY()));

    RenderTexture* result = makeNodeCopy(node, box2.size.width, box2.size.height, renderTexture, antialias, cache);

    if (node->getOrderOfArrival() != order) node->setOrderOfArrival(order);
    node->setPosition(position);
    node->setAnchorPoint(anchor);
    node->setScaleX(sx);
    node->setScaleY(sy);
    // Set back only if it was on, matching the one case in which it was switched off above.
    if (ignoreAnchor) node->ignoreAnchorPointForPosition(true);
    node->setVisible(visible);
    return result;
}

RenderTexture* makeNodeCopyAllAuto(Node* node, float scale, RenderTexture* renderTexture, bool antialias, bool cache)
{
    return makeNodeCopyAllAuto(node, scale, scale, renderTexture, antialias, cache);
}

RenderTexture* makeNodeCopyAllAuto(Node* node, RenderTexture* renderTexture, bool antialias, bool cache)
{
    return makeNodeCopyAllAuto(node, 1.f, 1.f, renderTexture, antialias, cache);
}

// Fits the node to `size` by stretching each axis on its own, so the proportions may change.
RenderTexture* makeNodeCopyAllAuto(Node* node, const Size& size, RenderTexture* renderTexture, bool antialias,
                                   bool cache)
{
    if (!node || size.width == 0 || size.height == 0) return nullptr;
    // The box already includes the node's present scale, and the factors multiply that scale: a
    // box of 200 x 50 fitted to 100 x 100 gives factors 0.5 and 2.
    const Rect box = getTotalBoundingbox(node, false, false);
    // Either side empty leaves nothing to fit (and nothing to divide by).
    if (box.size.width == 0 || box.size.height == 0) return nullptr;
    return makeNodeCopyAllAuto(node, size.width / box.size.width, size.height / box.size.height, renderTexture,
                               antialias, cache);
}

Texture* makeSquareTexture(float size, const Color4F& colour) { return makeSquareTexture(size, size, colour); }

// The clear alone paints the texture; nothing is drawn. The texture returned is the render
// texture's own with no reference added, so a caller who keeps it has to retain it.
Texture* makeSquareTexture(float width, float height, const Color4F& colour)
{
    RenderTexture* rt = RenderTexture::create(wholeSide(width), wholeSide(height));
    if (!rt) return nullptr;
    rt->beginWithClear(colour.r, colour.g, colour.b, colour.a);
    renderTexture_endAndCache(rt, false, false, false);
    return rt->getTexture();
}

// Without a given target, one of the sprite's content size is made. The image returned belongs to
// the reload list, so the caller must not release it.
Image* createCCImage(Sprite* sprite, RenderTexture* renderTexture)
{
    if (!sprite) return nullptr;
    const Point anchor = sprite->getAnchorPoint();
    const Point position = sprite->getPosition();
    if (!renderTexture) {
        const Size cs = sprite->getContentSize();
        renderTexture = RenderTexture::create(wholeSide(cs.width), wholeSide(cs.height), PixelFormat::RGBA8888);
        if (!renderTexture) return nullptr;
        renderTexture->getTexture()->setAntiAliasTexParameters();
    }
    renderTexture->begin();
    // Position and anchor at zero put the sprite's lower-left corner on that of the target; both
    // are put back after the read.
    sprite->setPosition(Point());
    sprite->setAnchorPoint(Point());
    sprite->visit();
    Image* image = renderTexture_endAndCache(renderTexture, false, false, false);
    sprite->setPosition(position);
    sprite->setAnchorPoint(anchor);
    return image;
}

// ---- pixels --------------------------------------------------------------------------------

void colorAtCoordinate(Image* image, int x, int y, Color4B* colour)
{
    // On a missing image or a coordinate outside it, `colour` keeps the value it had, so callers
    // should set a default first.
    if (!image || !image->getData() || !colour) return;
    if (x < 0 || y < 0 || x >= image->getWidth() || y >= image->getHeight()) return;
    const int bpp = image->hasAlpha() ? 4 : 3;
    // Row y is counted in the order the data is stored. In an RGBA image 10 wide, pixel (3, 2)
    // starts at byte (3 + 2 x 10) x 4 = 92.
    const uint8_t* p = image->getData() + (size_t(x) + size_t(y) * size_t(image->getWidth())) * size_t(bpp);
    *colour = Color4B(p[0], p[1], p[2], bpp == 4 ? p[3] : uint8_t(255));
}

bool isTransparency(const Color4B& c, float alphaThreshold, float brightnessThreshold, float luminanceThreshold,
                    bool blackIsTransparent)
{
    // Catches black with some alpha; black with zero alpha is left to the alpha test that follows.
    if (blackIsTransparent && c.a != 0 && c.r == 0 && c.g == 0 && c.b == 0) return true;
    // The threshold is cut to a whole number and must be exceeded: 0.5 becomes 127, so alpha 127
    // counts as transparent and 128 goes on to the next tests.
    if (!(int(c.a) > int(alphaThreshold * 255))) return true;
    // The strongest channel on a scale of 0 to 100. It differs from luminance: pure blue has
    // brightness 100 but a luminance of about 29 of 255, so a luminance threshold of 0.2 (51)
    // still makes it transparent.
    const float brightness = float(std::max({c.r, c.g, c.b})) / 2.55f;
    if (brightness < brightnessThreshold * 100) return true;
    if (weightedSum(c.r, c.g, c.b) < luminanceThreshold * 255) return true;
    return false;
}

// Adds points in pairs, a start and an end for each scanned line that has a start, columns first
// and then rows. Coordinates are pixels in the image's stored row order. A given list is appended
// to, not cleared, and is returned unchanged, even if null, when the image is missing or empty.
PointArray* getOutlinePoints(Image* image, unsigned step, float alphaThreshold, float brightnessThreshold,
                             float luminanceThreshold, bool invert, bool blackIsTransparent, PointArray* points)
{
    if (!image || !image->getData()) return points;
    const int width = image->getWidth(), height = image->getHeight();
    if (width <= 0 || height <= 0) return points;
    // The capacity is one point per pixel, reserved only when the caller brings no list.
    if (!points) points = PointArray::create(unsigned(width) * unsigned(height));

    const int bpp = image->hasAlpha() ? 4 : 3;
    const uint8_t* data = image->getData();
    auto opaque = [&](int x, int y) {
        const uint8_t* p = data + (size_t(x) + size_t(y) * size_t(width)) * size_t(bpp);
        const Color4B c(p[0], p[1], p[2], bpp == 4 ? p[3] : uint8_t(255));
        const bool transparent =
            isTransparency(c, alphaThreshold, brightnessThreshold, luminanceThreshold, blackIsTransparent);
        // With `invert` the transparent pixels count as solid, so the scan outlines the holes
        // instead.
        return invert ? transparent : !transparent;
    };
    // One line: pixel(i) gives the coordinates of its i-th pixel.
    auto scan = [&](int length, auto pixel) {
        // The first solid pixel fixes the start, and the end moves on as runs close before the
        // last pixel, so gaps inside are bridged. With pixels 1, 2, 4 and 5 of eight solid, the
        // end is first 2, then 5, and the pair is 1 and 5.
        bool haveStart = false, haveEnd = false, open = false;
        Point start, end;
        for (int i = 0; i < length; ++i) {
            const Point p = pixel(i);
            const bool solid = opaque(int(p.x), int(p.y));
            if (i == length - 1) {
                if (!haveEnd && solid) {
                    end = p;
                    haveEnd = true;
                }
                break;
            }
            if (solid) {
                if (!haveStart) {
                    start = p;
                    haveStart = true;
                }
                open = true;
            } else if (open) {
                end = pixel(i - 1);
                haveEnd = true;
                open = false;
            }
        }
        // A line without a start adds nothing, so the number of points does not tell how many
        // lines were scanned.
        if (!haveStart) return;
        points->addControlPoint(start);
        points->addControlPoint(haveEnd ? end : start);
    };

    // One line in step + 1; the countdown runs on from the columns into the rows.
    const int n = int(step);
    // With step 2, columns 0, 3, 6 and so on are scanned; step 0 takes every line. In an image 4
    // wide, the count left after column 3 skips rows 0 and 1, and row 2 is the first one scanned.
    int countdown = n;
    auto take = [&]() {
        const bool scanned = countdown == n;
        if (--countdown < 0) countdown = n;
        return scanned;
    };
    for (int x = 0; x < width; ++x)
        if (take()) scan(height, [x](int i) { return Point(float(x), float(i)); });
    for (int y = 0; y < height; ++y)
        if (take()) scan(width, [y](int i) { return Point(float(i), float(y)); });
    return points;
}

// Draws the sprite into a target and outlines the result. `width` and `height` receive the size
// used, but keep their values on the early returns; both may be null.
PointArray* getOutlinePointsFromSprite(Sprite* sprite, int* width, int* height, unsigned step, float alphaThreshold,
                                       float brightnessThreshold, float luminanceThreshold, bool invert,
                                       bool blackIsTransparent, PointArray* points, RenderTexture* renderTexture,
                                       Dictionary* dictionary)
{
    if (!sprite) return points;
    // The bounding box includes the sprite's scale and rotation, so the points refer to the sprite
    // as it appears in its parent.
    const Rect box = sprite->boundingBox();
    const int w = wholeSide(box.size.width), h = wholeSide(box.size.height);
    Ref<RenderTexture> own;
    if (!renderTexture) {
        // A private target is owned here and dropped at the end. If it cannot be initialised, the
        // sprite has not been touched yet.
        own = adoptRef(new RenderTexture());
        if (!own->initWithWidthAndHeight(w, h, PixelFormat::RGBA8888)) return points;
        renderTexture = own.get();
    }
    renderTexture->beginWithClear(0, 0, 0, 0);

    // Everything the drawing changes is noted first, including the batch state, because a batched
    // sprite does not draw itself.
    const Point position = sprite->getPosition();
    const Point anchor = sprite->getAnchorPoint();
    const unsigned order = sprite->getOrderOfArrival();
    const unsigned atlasIndex = sprite->getAtlasIndex();
    TextureAtlas* atlas = sprite->getTextureAtlas();
    SpriteBatchNode* batch = sprite->getBatchNode();
    sprite->setAnchorPoint(Point(0.5f, 0.5f));
    // Whole-number halves: a target 15 wide puts the centre at 7.
    sprite->setPosition(Point(float(w / 2), float(h / 2)));
    sprite->setTextureAtlas(nullptr);
    if (batch) sprite->setBatchNode(nullptr);
    sprite->visit();

    // Reloading is skipped and nothing is autoreleased, so the one reference to the image is held
    // here until the release below.
    Image* image = renderTexture_endAndCache(renderTexture, false, true, false);
    if (image)
        points = getOutlinePoints(image, step, alphaThreshold, brightnessThreshold, luminanceThreshold, invert,
                                  blackIsTransparent, points);

    // The batch goes back before the atlas and the index, so the saved values of those two have
    // the last word.
    if (batch) sprite->setBatchNode(batch);
    sprite->setTextureAtlas(atlas);
    if (sprite->getOrderOfArrival() != order) sprite->setOrderOfArrival(order);
    sprite->setAtlasIndex(atlasIndex);
    sprite->setPosition(position);
    sprite->setAnchorPoint(anchor);

    if (own) {
        // Taken off the reload list before the target is freed, so that no entry remains for a
        // texture that is gone.
        VolatileTextures::remove(own->getTexture());
        own = nullptr;
    }
    if (image) {
        // The dictionary takes its own reference, so the image outlives the release on the next
        // line.
        if (dictionary) dictionary->setObject(image, "image");
        image->release();
    }
    if (width) *width = w;
    if (height) *height = h;
    return points;
}

// ---- grey copies ---------------------------------------------------------------------------

Texture* createMonochromeTexture(Sprite* sprite)
{
    // Renders the sprite once to get its pixels, then paints them in grey over the same target,
    // one visit of a 1 x 1 layer per pixel. The cost grows with the area, so it suits small
    // sprites.
    if (!sprite) return nullptr;
    const Size cs = sprite->getContentSize();
    auto rt = adoptRef(new RenderTexture());
    if (!rt->initWithWidthAndHeight(wholeSide(cs.width), wholeSide(cs.height), PixelFormat::RGBA8888)) return nullptr;
    rt->getTexture()->setAntiAliasTexParameters();
    Image* image = createCCImage(sprite, rt.get());
    if (!image || !image->getData()) return nullptr;
    const int width = image->getWidth(), height = image->getHeight();
    const int bpp = image->hasAlpha() ? 4 : 3;
    // The image lives on the list only until the next registration replaces it.
    std::vector<uint8_t> source(image->getData(), image->getData() + image->getDataLen());

    // Wipes the coloured picture; its pixels are already in `source`.
    rt->beginWithClear(0, 0, 0, 0);
    LayerColor* dot = LayerColor::create(Color4B(0, 0, 0, 0), 1, 1);
    dot->setBlendFunc(BlendFunc::premultiplied());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &source[(size_t(x) + size_t(y) * size_t(width)) * size_t(bpp)];
            // Rounded down, so pure red gives 76. The weights add up to 1.000001, which puts white
            // just above 255; the cap keeps the conversion in range.
            const uint8_t grey = uint8_t(std::min(255.f, weightedSum(p[0], p[1], p[2])));
            const uint8_t alpha = bpp == 4 ? p[3] : uint8_t(255);
            dot->setColor(Color3B(grey, grey, grey));
            dot->setOpacity(alpha);
            // The image's rows run from the bottom up, one pixel tall each.
            dot->setPosition(Point(float(x), float(height - 1 - y)));
            dot->visit();
        }
    }
    renderTexture_endAndCache(rt.get(), false, false, false);
    Texture* texture = rt->getTexture();
    texture->setAntiAliasTexParameters();
    // The render texture goes when this function returns, so the texture needs a reference of its
    // own, which then passes to the autorelease pool.
    texture->retain();
    return autoreleased(texture);
}

Texture* createMonochromeTexture(Image* image)
{
    // The caller's image itself turns grey, as it is initialised again from the converted pixels.
    if (!image || !image->getData() || image->getWidth() * image->getHeight() == 0) return nullptr;
    const int bpp = image->hasAlpha() ? 4 : 3;
    const size_t count = size_t(image->getWidth()) * size_t(image->getHeight());
    // Works on a copy, since the image's own buffer cannot serve as input while the image is being
    // initialised again.
    std::vector<uint8_t> pixels(image->getData(), image->getData() + count * size_t(bpp));
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = &pixels[i * size_t(bpp)];
        const uint8_t grey = uint8_t(std::min(255.f, weightedSum(p[0], p[1], p[2])));
        // Alpha, where there is one, stays as it was.
        p[0] = p[1] = p[2] = grey;
    }
    image->initWithRawData(pixels.data(), pixels.size(), image->getWidth(), image->getHeight(), 8, image->hasAlpha(),
                           image->isPremultipliedAlpha());
    Texture* texture = createAutoreleased<Texture>(&Texture::initWithImage, image);
    // The grey image is what the texture is reloaded from, so it must not be changed afterwards.
    if (texture) VolatileTextures::addImage(texture, image);
    return texture;
}

Texture* createMonochromeTexture(const std::string& path)
{
    // A path that cannot be resolved returns null silently; only a file that is found but cannot
    // be read is logged.
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) return nullptr;
    auto image = adoptRef(new Image());
    if (!image->initWithImageFile(full)) {
        devLog("createMonochromeTexture: cannot read %s", path.c_str());
        return nullptr;
    }
    // The local reference ends here; a registered image lives on through the list.
    return createMonochromeTexture(image.get());
}

// ---- colour bands --------------------------------------------------------------------------

Node* createMultColorLayer(Dictionary* dictionary, float width, float height, const Point& vector, bool outline)
{
    // Stacks the dictionary's nodes from the bottom up as bands of full width. The keys are
    // percentages of the height at which each band ends, so they have to rise in the order of
    // iteration.
    if (!dictionary || dictionary->count() == 0) return nullptr;
    // Made with the first usable entry, so a dictionary without any nodes gives null rather than
    // an empty container.
    Node* container = nullptr;
    Rect running;
    for (const Dictionary::Entry& e : *dictionary) {
        auto* layer = dynamic_cast<Node*>(e.value);
        if (!layer) continue;
        // A key that does not start with a number counts as 0.
        const float percent = float(std::atof(e.strKey.c_str()));
        if (auto* gradient = dynamic_cast<LayerGradient*>(layer)) gradient->setVector(vector);
        layer->setPosition(Point(running.getMinX(), running.getMaxY()));
        // The height is the band's end less the end of the band before. With height 200 and keys
        // 25, 60 and 100, the bands start at 0, 50 and 120 and are 50, 70 and 80 tall.
        running = Rect(running.getMinX(), running.getMaxY(), width, height * percent / 100 - running.getMaxY());
        layer->setContentSize(running.size);
        if (!container) {
            container = Node::create();
            container->setContentSize(Size(width, height));
        }
        if (outline) {
            DrawNode* frame = DrawNode::create();
            const Point corners[4] = {Point(0, 0), Point(width, 0), Point(width, running.size.height),
                                      Point(0, running.size.height)};
            // Transparent inside with a black border, in the band's own coordinates, and added to
            // the band so that it moves with it.
            frame->drawPolygon(corners, 4, Color4F(0, 0, 0, 0), 1, Color4F(0, 0, 0, 1));
            layer->addChild(frame);
        }
        container->addChild(layer);
    }
    return container;
}

}  // namespace tavishe
