#pragma once
// One tile layer of a map: a sprite batch node on its tileset's image. Cells draw straight
// from the GID array (flip bits honoured); a cell's sprite is made only when asked for, and
// from then on it stands in for the cell.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/sprites/SpriteBatchNode.h"
#include "engine/tilemap/TMXMapInfo.h"

namespace engine {

class Sprite;
class TextureAtlas;

class TMXLayer : public SpriteBatchNode {
public:
    // tileset may be null (a layer whose cells are all empty).
    static TMXLayer* create(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    TMXLayer() = default;
    ~TMXLayer() override;
    virtual bool initWithTilesetInfo(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    const std::string& getLayerName() const { return m_layerName; }
    void setLayerName(const std::string& name) { m_layerName = name; }
    // Cells.
    const Size& getLayerSize() const { return m_layerSize; }
    // The map's tile size, in points.
    const Size& getMapTileSize() const { return m_mapTileSize; }
    TMXOrientation getLayerOrientation() const { return m_orientation; }
    Dictionary* getProperties() const;
    // The property's text, or null.
    String* propertyNamed(const std::string& name) const;
    // Null when the layer has no tileset.
    TMXTilesetInfo* getTileSet() const { return m_tileset.get(); }
    // The layer's record in the map info.
    TMXLayerInfo* getLayerInfo() const { return m_info.get(); }
    // Raw cells with flip bits, row-major from the top; null when the layer has no data.
    uint32_t* getTiles() const;

    // The GID without flip bits, the bits written to flags; 0 for an empty cell or outside.
    uint32_t tileGIDAt(const Point& coord, uint32_t* flags = nullptr) const;
    // The cell's sprite, made on the first request and the same object afterwards: a child of
    // this layer with tag y * width + x, anchor (0, 0), at positionAt(coord), showing the GID's
    // rectangle unflipped. Null for an empty cell, a cell outside, or a GID with no rectangle.
    Sprite* tileAt(const Point& coord);
    // Empties the cell and removes its sprite, if any.
    void removeTileAt(const Point& coord);
    // Lower-left corner of the cell in layer space.
    Point positionAt(const Point& coord) const;

    // Applies to every cell and tile sprite.
    void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return m_opacity; }

    using SpriteBatchNode::addChild;
    // Removing a tile sprite empties its cell, as removeTileAt does.
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit() override;
    void draw() override;

private:
    bool validCell(const Point& coord, unsigned* index) const;
    void rebuildCellQuads();

    std::string m_layerName;
    Size m_layerSize;
    Size m_mapTileSize;
    TMXOrientation m_orientation = kTMXOrientationOrtho;
    bool m_staggerOdd = true;
    uint8_t m_opacity = 255;
    Ref<TMXTilesetInfo> m_tileset;
    Ref<TMXLayerInfo> m_info;  // owns the cells
    TextureAtlas* m_cellAtlas = nullptr;  // quads of the cells without a sprite
    bool m_cellsDirty = true;
    bool m_loggedForeignCells = false;
    // Cell index -> its sprite (a child of this layer, retained through the child list).
    std::unordered_map<unsigned, Sprite*> m_tileSprites;
};

}  // namespace engine
