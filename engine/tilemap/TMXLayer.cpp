/*
 * Turns one layer's array of tile GIDs into drawn quads, and into sprites for the cells a caller
 * asks for. The GID array in the layer record is the source: the methods here that change a cell,
 * a tile sprite or the opacity set a dirty flag, and the next draw rebuilds the cell atlas. A cell
 * is shown by its quad or by its sprite, not both, and the index y * width + x ties together
 * array, sprite map and child tag. A direct write through getTiles does not set the flag, so it
 * shows only after the next rebuild.
 */
#include "engine/tilemap/TMXLayer.h"

#include <cmath>
#include <utility>

#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/TextureAtlas.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

namespace engine {

namespace {

// Points per texture pixel ratio of a texture (1 unless it was loaded for a scaled screen).
float pixelsPerPoint(const Texture* tex)
{
    // A texture 512 pixels wide that measures 256 points gives 2; a width of zero gives 1 instead
    // of a division by zero.
    float w = tex->getContentSize().width;
    return w > 0 ? static_cast<float>(tex->getPixelsWide()) / w : 1.0f;
}

}  // namespace

TMXLayer* TMXLayer::create(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return createAutoreleased<TMXLayer>(&TMXLayer::initWithTilesetInfo, tileset, layerInfo, mapInfo);
}

TMXLayer::~TMXLayer()
{
    safeRelease(m_cellAtlas);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    // The tileset may be null, but the layer record and the map are read right below and must
    // exist.
    if (!layerInfo || !mapInfo) return false;
    m_tileset = tileset;
    m_info = layerInfo;
    m_layerName = layerInfo->getName();
    m_layerSize = layerInfo->getLayerSize();
    m_mapTileSize = mapInfo->getTileSize();
    m_orientation = mapInfo->getOrientation();
    // Any value other than "even", the empty string included, counts as odd.
    m_staggerOdd = mapInfo->getStaggerIndex() != "even";
    m_opacity = layerInfo->getOpacity();

    // Without a tileset or a loadable image the layer still initialises, as a plain node with no
    // cell atlas: its cells can be read and emptied, but nothing is drawn for them.
    Texture* texture = nullptr;
    if (tileset) {
        texture = TextureCache::getInstance()->addImage(tileset->getImagePath());
        if (!texture) {
            devLog("TMX: layer \"%s\" cannot load its tileset image %s", m_layerName.c_str(),
                   tileset->getImagePath().c_str());
        } else if (tileset->getImageSize().width <= 0 || tileset->getImageSize().height <= 0) {
            // rectForGID needs the image size to count columns and rows, so a map that gave none
            // gets the real pixel size here, before the first rectangle is asked for.
            tileset->setImageSize(texture->getContentSizeInPixels());
        }
    }
    // Tile sprites are few (made on demand); the cells have their own atlas.
    bool ok = texture ? SpriteBatchNode::initWithTexture(texture, 16) : Node::init();
    if (!ok) return false;
    if (texture) {
        safeRelease(m_cellAtlas);
        // One quad per cell is the most a rebuild can add, hence the capacity. The layer holds its
        // own reference to the atlas, taken just below and dropped in the destructor.
        m_cellAtlas = TextureAtlas::createWithTexture(texture, static_cast<unsigned>(layerInfo->getTileCount()));
        safeRetain(m_cellAtlas);
    }
    setVisible(layerInfo->isVisible());
    setContentSize(Size(m_layerSize.width * m_mapTileSize.width, m_layerSize.height * m_mapTileSize.height));
    m_cellsDirty = true;
    return true;
}

Dictionary* TMXLayer::getProperties() const { return m_info ? m_info->getProperties() : nullptr; }

String* TMXLayer::propertyNamed(const std::string& name) const
{
    Dictionary* props = getProperties();
    return objectForKeyAs<String>(props, name);
}

uint32_t* TMXLayer::getTiles() const { return m_info ? m_info->getTiles() : nullptr; }

bool TMXLayer::validCell(const Point& coord, unsigned* index) const
{
    // Written as a negated "both at least 0" so that NaN is refused too. Fractions are then
    // floored: on a layer 10 wide, (3.7, 2.1) is cell (3, 2), index 23.
    if (!(coord.x >= 0 && coord.y >= 0)) return false;
    float x = std::floor(coord.x), y = std::floor(coord.y);
    if (x >= m_layerSize.width || y >= m_layerSize.height) return false;
    unsigned w = static_cast<unsigned>(m_layerSize.width);
    unsigned i = static_cast<unsigned>(y) * w + static_cast<unsigned>(x);
    // The cell array can be shorter than the layer size suggests, even empty, so the index is
    // checked against its real length as well.
    if (!m_info || i >= m_info->getTileCount()) return false;
    if (index) *index = i;
    return true;
}

uint32_t TMXLayer::tileGIDAt(const Point& coord, uint32_t* flags) const
{
    if (flags) *flags = 0;
    unsigned i;
    const uint32_t* tiles = getTiles();
    if (!tiles || !validCell(coord, &i)) return 0;
    if (flags) *flags = tiles[i] & kTMXFlipedAllFlags;
    return tiles[i] & kTMXFlippedMask;
}

Point TMXLayer::positionAt(const Point& coord) const
{
    const float tw = m_mapTileSize.width, th = m_mapTileSize.height;
    const float w = m_layerSize.width, h = m_layerSize.height;
    const float x = coord.x, y = coord.y;
    switch (m_orientation) {
    case kTMXOrientationIso:
        // On a 10 by 10 map of 64 by 32 tiles, cell (0, 0) lies at (288, 288) and cell (1, 0) at
        // (320, 272): one step in x goes half a tile right and half a tile down.
        return Point(tw / 2 * (w + x - y - 1), th / 2 * (h * 2 - x - y - 2));
    case kTMXOrientationHex: {
        // Odd columns sit half a tile lower, and columns advance by three quarters of a tile
        // width.
        float d = (static_cast<int>(x) % 2 == 1) ? -th / 2 : 0;
        return Point(x * tw * 3 / 4, (h - y - 1) * th + d);
    }
    case kTMXOrientationStaggered: {
        // Rows overlap by half a tile; every other row is pushed right by half a tile.
        bool shifted = (static_cast<int>(y) % 2 == 1) == m_staggerOdd;
        return Point(x * tw + (shifted ? tw / 2 : 0), (h - y - 1) * th / 2);
    }
    case kTMXOrientationOrtho:
    default:
        return Point(x * tw, (h - y - 1) * th);
    }
}

Sprite* TMXLayer::tileAt(const Point& coord)
{
    unsigned i;
    uint32_t* tiles = getTiles();
    if (!tiles || !validCell(coord, &i)) return nullptr;
    uint32_t gid = tiles[i] & kTMXFlippedMask;
    if (gid == 0) return nullptr;
    auto it = m_tileSprites.find(i);
    // The sprite takes over from the cell's quad, so later calls must hand back this same object.
    if (it != m_tileSprites.end()) return it->second;

    Texture* texture = m_cellAtlas ? m_cellAtlas->getTexture() : nullptr;
    Rect rect;
    if (!texture || !m_tileset || !m_tileset->rectForGID(gid, &rect)) return nullptr;
    // rectForGID answers in pixels while the sprite is given points: at scale 2 a 64 pixel tile
    // becomes 32 points.
    float scale = pixelsPerPoint(texture);
    Rect inPoints(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);
    Sprite* sprite = Sprite::createWithTexture(texture, inPoints);
    if (!sprite) return nullptr;
    sprite->setAnchorPoint(Point(0, 0));
    sprite->setPosition(positionAt(Point(std::floor(coord.x), std::floor(coord.y))));
    sprite->setOpacity(m_opacity);
    // z by cell index keeps the row-major drawing order of the cells.
    addChild(sprite, static_cast<int>(i), static_cast<int>(i));
    // The map keeps a bare pointer that only the child list keeps alive, so a sprite that did not
    // become a child must not be recorded.
    if (sprite->getParent() != this) return nullptr;
    m_tileSprites.emplace(i, sprite);
    // The cell's quad has to leave the atlas, or the tile would be drawn twice.
    m_cellsDirty = true;
    return sprite;
}

void TMXLayer::removeTileAt(const Point& coord)
{
    unsigned i;
    uint32_t* tiles = getTiles();
    if (!tiles || !validCell(coord, &i)) return;
    tiles[i] = 0;
    auto it = m_tileSprites.find(i);
    if (it != m_tileSprites.end()) {
        Sprite* sprite = it->second;
        // The entry goes first, since removing the child may destroy the sprite. The base class
        // method is called directly because the override would only repeat the work on the cell.
        m_tileSprites.erase(it);
        SpriteBatchNode::removeChild(sprite, true);
    }
    m_cellsDirty = true;
}

void TMXLayer::removeChild(Node* child, bool cleanup)
{
    // A negative tag would turn into a huge index. Comparing the pointer as well keeps an ordinary
    // child that happens to carry a cell's tag from emptying that cell.
    if (child && child->getParent() == this && child->getTag() >= 0) {
        auto it = m_tileSprites.find(static_cast<unsigned>(child->getTag()));
        if (it != m_tileSprites.end() && it->second == child) {
            m_tileSprites.erase(it);
            if (uint32_t* tiles = getTiles()) tiles[static_cast<unsigned>(child->getTag())] = 0;
            m_cellsDirty = true;
        }
    }
    SpriteBatchNode::removeChild(child, cleanup);
}

void TMXLayer::removeAllChildrenWithCleanup(bool cleanup)
{
    // The sprite map says which cells to empty, so this runs before it is cleared. Cells without a
    // sprite keep their GIDs.
    if (uint32_t* tiles = getTiles())
        for (const auto& entry : m_tileSprites) tiles[entry.first] = 0;
    if (!m_tileSprites.empty()) m_cellsDirty = true;
    m_tileSprites.clear();
    SpriteBatchNode::removeAllChildrenWithCleanup(cleanup);
}

void TMXLayer::setOpacity(uint8_t opacity)
{
    m_opacity = opacity;
    for (const auto& entry : m_tileSprites) entry.second->setOpacity(opacity);
    m_cellsDirty = true;
}

void TMXLayer::rebuildCellQuads()
{
    // Cleared before the early return, so a layer with nothing to draw does not try again each
    // frame.
    m_cellsDirty = false;
    m_cellAtlas->removeAllQuads();
    const uint32_t* tiles = getTiles();
    Texture* texture = m_cellAtlas->getTexture();
    if (!tiles || !m_tileset || !texture) return;

    // Texture coordinates divide pixel rectangles by the pixel size, whereas the quad's own size
    // is in points.
    const float pw = static_cast<float>(texture->getPixelsWide());
    const float ph = static_cast<float>(texture->getPixelsHigh());
    const float scale = pixelsPerPoint(texture);
    const float qw = m_tileset->getTileSize().width / scale;
    const float qh = m_tileset->getTileSize().height / scale;
    const uint8_t op = m_opacity;
    // Premultiplied images need opacity in all four channels: 128 gives (128, 128, 128, 128),
    // otherwise (255, 255, 255, 128).
    const Color4B color = texture->hasPremultipliedAlpha() ? Color4B(op, op, op, op) : Color4B(255, 255, 255, op);
    const unsigned w = static_cast<unsigned>(m_layerSize.width);
    const size_t count = m_info->getTileCount();
    bool foreign = false;

    for (size_t i = 0; i < count; ++i) {
        const uint32_t raw = tiles[i];
        const uint32_t gid = raw & kTMXFlippedMask;
        if (gid == 0 || m_tileSprites.count(static_cast<unsigned>(i))) continue;
        Rect r;
        if (!m_tileset->rectForGID(gid, &r)) {
            foreign = true;  // another tileset's cell, or beyond the image: drawn as nothing
            continue;
        }
        const float l = r.origin.x / pw, rt = (r.origin.x + r.size.width) / pw;
        const float t = r.origin.y / ph, b = (r.origin.y + r.size.height) / ph;
        const bool fh = raw & kTMXTileHorizontalFlag, fv = raw & kTMXTileVerticalFlag, fd = raw & kTMXTileDiagonalFlag;
        // The editor transposes (D), then mirrors (H, V); a corner at (sx, sy) of the cell,
        // y down, samples the image at the inverse of that.
        auto texAt = [&](float sx, float sy) {
            // Undoes V and H first, then D. With D alone the top right corner (1, 0) samples (0,
            // 1), the image's bottom left; with D and H the tile appears turned a quarter
            // clockwise.
            float a = sx, c = sy;
            if (fv) c = 1 - c;
            if (fh) a = 1 - a;
            if (fd) std::swap(a, c);
            return Tex2F{l + a * (rt - l), t + c * (b - t)};
        };
        const Point p = positionAt(Point(static_cast<float>(i % w), static_cast<float>(i / w)));
        QuadV3F_C4B_T2F q;
        // Layer y points up, so the top corners add the height. A tile larger than the map's grid
        // grows up and right from the cell's lower left corner.
        q.tl.vertices = {p.x, p.y + qh, 0};
        q.tr.vertices = {p.x + qw, p.y + qh, 0};
        q.bl.vertices = {p.x, p.y, 0};
        q.br.vertices = {p.x + qw, p.y, 0};
        q.tl.texCoords = texAt(0, 0);
        q.tr.texCoords = texAt(1, 0);
        q.bl.texCoords = texAt(0, 1);
        q.br.texCoords = texAt(1, 1);
        q.tl.colors = q.tr.colors = q.bl.colors = q.br.colors = color;
        m_cellAtlas->insertQuad(q, m_cellAtlas->getTotalQuads());
    }
    // Rebuilds can be frequent, so the message appears once per layer.
    if (foreign && !m_loggedForeignCells) {
        m_loggedForeignCells = true;
        devLog("TMX: layer \"%s\" has cells outside its tileset; they draw nothing", m_layerName.c_str());
    }
}

void TMXLayer::visit()
{
    if (m_cellAtlas) SpriteBatchNode::visit();
    else Node::visit();  // no tileset image: only whatever children were added
}

void TMXLayer::draw()
{
    if (!m_cellAtlas) return;
    // Rebuilding waits until here, so many changes between two frames cost one rebuild.
    if (m_cellsDirty) rebuildCellQuads();
    if (m_cellAtlas->getTotalQuads() > 0) {
        if (getShaderProgram()) m_cellAtlas->drawQuads(getShaderProgram(), getBlendFunc());
        else m_cellAtlas->drawQuads();
    }
    SpriteBatchNode::draw();  // the tile sprites
}

}  // namespace engine
