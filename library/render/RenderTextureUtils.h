#pragma once
// Drawing nodes into render textures and keeping what was drawn across a lost GL context;
// pixel helpers on the images read back (transparency test, outline points, grey copies) and
// a layer of stacked colour bands. GL thread only.
//
// "Registered" below: the (texture, image) pair is on the engine's list of textures to
// reload, which rebuilds the texture from the image after a context loss and holds the image
// until the texture dies.

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Object.h"
#include "engine/textures/Texture.h"

namespace engine {
class Dictionary;
class Image;
class Node;
class PointArray;
class RenderTexture;
class Sprite;
class SpriteBatchNode;
class TextureAtlas;
}  // namespace engine

namespace tavishe {

// What makeNodeCopy takes from a batched sprite while drawing it alone, to give it back after.
class SpriteRemainder : public engine::Object {
public:
    unsigned orderOfArrival = 0;
    unsigned atlasIndex = 0;
    engine::SpriteBatchNode* batchNode = nullptr;  // not retained
    engine::TextureAtlas* textureAtlas = nullptr;  // not retained
};

// The cache's texture for `path`, loaded with `format` as the default alpha pixel format for
// the moment (the previous default comes back afterwards); null for a null path.
engine::Texture* addImageWithTmpPxlFmt(const char* path, engine::PixelFormat format);

// Registers the pair when both are set.
void cache_volatileTexture(engine::Texture* texture, engine::Image* image);

// An image of the render texture (top row first with flip), registered for its texture; the
// list owns it, and it lives as long as the texture. The list rebuilds textures from rows in
// their own order, so with flip it reloads from an unflipped copy that holds the flipped image.
// Null without a render texture or before it is initialised.
engine::Image* cache_renderTexture(engine::RenderTexture* renderTexture, bool flip);

// In place of end() on a render texture that is still bound: reads its pixels, ends it and
// returns them as an image (top row first with flip). Unless skipReload the image is
// registered for the render texture's texture. With autorelease the image comes back
// autoreleased; without, a registered image belongs to the list (it lives as long as the
// texture), an unregistered one to the caller, who releases it. With flip and registration
// the list reloads from an unflipped copy that holds the flipped image, which so lives as long
// as the texture too. Null, the render texture left bound, when it has no sprite or texture.
engine::Image* renderTexture_endAndCache(engine::RenderTexture* renderTexture, bool flip, bool skipReload,
                                         bool autorelease);

// An autoreleased window-sized render texture holding the running scene, placed at the
// window's centre; with cache its pixels are registered.
engine::RenderTexture* makeScreenShot(bool antialias, bool cache);

// Draws node into renderTexture (a new autoreleased one when null; one that is not
// initialised yet is made size, capped at 2048 a side). Batched sprites and particle systems
// are drawn alone and put back into their batches. Null for a null node or a size that is
// too small.
engine::RenderTexture* makeNodeCopy(engine::Node* node, const engine::Size& size,
                                    engine::RenderTexture* renderTexture, bool antialias, bool cache);
engine::RenderTexture* makeNodeCopy(engine::Node* node, float width, float height,
                                    engine::RenderTexture* renderTexture, bool antialias, bool cache);

// node and its whole subtree at the given scales, mirrored vertically (so a plain sprite of
// the texture shows it upright), in a render texture sized to fit.
engine::RenderTexture* makeNodeCopyAllAuto(engine::Node* node, float scaleX, float scaleY,
                                           engine::RenderTexture* renderTexture, bool antialias, bool cache);
engine::RenderTexture* makeNodeCopyAllAuto(engine::Node* node, float scale, engine::RenderTexture* renderTexture,
                                           bool antialias, bool cache);
engine::RenderTexture* makeNodeCopyAllAuto(engine::Node* node, engine::RenderTexture* renderTexture,
                                           bool antialias, bool cache);
// The scales that fit node's total box into size; null when either is empty.
engine::RenderTexture* makeNodeCopyAllAuto(engine::Node* node, const engine::Size& size,
                                           engine::RenderTexture* renderTexture, bool antialias, bool cache);

// A texture of that size filled with colour, registered; it lives while someone retains it.
engine::Texture* makeSquareTexture(float size, const engine::Color4F& colour);
engine::Texture* makeSquareTexture(float width, float height, const engine::Color4F& colour);

// sprite alone at the origin of renderTexture (a new one of its size when null), registered
// and owned by the list.
engine::Image* createCCImage(engine::Sprite* sprite, engine::RenderTexture* renderTexture);

// Reads the pixel at column x, row y of the image's data into colour; nothing for a null
// image, data or colour, or a pixel outside the image.
void colorAtCoordinate(engine::Image* image, int x, int y, engine::Color4B* colour);

// True (transparent) unless the pixel passes every test: alpha above the threshold, the
// brightest channel and the luminance at least theirs; with blackIsTransparent an opaque
// black pixel counts as transparent too.
bool isTransparency(const engine::Color4B& colour, float alphaThreshold, float brightnessThreshold,
                    float luminanceThreshold, bool blackIsTransparent);

// First and last opaque pixel of every scanned column, then of every scanned row (one line in
// step + 1), appended to points (a new autoreleased list when null).
engine::PointArray* getOutlinePoints(engine::Image* image, unsigned step, float alphaThreshold,
                                     float brightnessThreshold, float luminanceThreshold, bool invert,
                                     bool blackIsTransparent, engine::PointArray* points);
// The same for a sprite drawn alone; its size goes to width and height, its image into
// dictionary under "image" when they are given.
engine::PointArray* getOutlinePointsFromSprite(engine::Sprite* sprite, int* width, int* height, unsigned step,
                                               float alphaThreshold, float brightnessThreshold,
                                               float luminanceThreshold, bool invert, bool blackIsTransparent,
                                               engine::PointArray* points, engine::RenderTexture* renderTexture,
                                               engine::Dictionary* dictionary);

// Grey copies, registered, autoreleased; null for a null source.
engine::Texture* createMonochromeTexture(engine::Sprite* sprite);
// Turns the image's pixels grey in place.
engine::Texture* createMonochromeTexture(engine::Image* image);
engine::Texture* createMonochromeTexture(const std::string& path);

// Colour layers keyed by cumulative percentages ("30", "70", "100"), in the dictionary's
// order, stacked upwards as bands of width x height; with outline each band gets a black
// frame. An autoreleased container, or null for an empty dictionary.
engine::Node* createMultColorLayer(engine::Dictionary* dictionary, float width, float height,
                                   const engine::Point& vector, bool outline);

}  // namespace tavishe
