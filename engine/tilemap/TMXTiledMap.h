#pragma once
// A TMX map as a node: one tile-layer child per <layer> in file order (z = layer index,
// hidden layers included but invisible), plus the map's info for everything else. Object
// groups are data only.

#include <cstdint>
#include <string>

#include "engine/nodes/Node.h"
#include "engine/tilemap/TMXMapInfo.h"

namespace engine {

class TMXLayer;

class TMXTiledMap : public Node {
public:
    // Resolved through FileUtils; null on failure.
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& xml, const std::string& resourcePath);
    TMXTiledMap() = default;
    ~TMXTiledMap() override;
    virtual bool initWithTMXFile(const std::string& tmxFile);
    virtual bool initWithXML(const std::string& xml, const std::string& resourcePath);

    // Tiles.
    const Size& getMapSize() const { return m_mapSize; }
    // Points.
    const Size& getTileSize() const { return m_tileSize; }
    TMXOrientation getMapOrientation() const { return m_orientation; }
    Dictionary* getProperties() const;
    // The property's text, or null.
    String* propertyNamed(const std::string& name) const;
    // Name -> String of the tileset tile with this GID (flip bits ignored), or null.
    Dictionary* propertiesForGID(uint32_t gid) const;
    // TMXTilesetInfo records in file order.
    Array* getTilesets() const;
    Array* getObjectGroups() const;
    TMXObjectGroup* objectGroupNamed(const std::string& name) const;
    // The first layer child with exactly this name, visible or not; null otherwise.
    TMXLayer* layerNamed(const std::string& name);
    TMXMapInfo* getMapInfo() const { return m_mapInfo.get(); }

    // The tileset a layer draws from: the highest first GID that any non-empty cell reaches.
    static TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layer, TMXMapInfo* map);

private:
    bool buildWithMapInfo(TMXMapInfo* info);

    Size m_mapSize;
    Size m_tileSize;
    TMXOrientation m_orientation = kTMXOrientationOrtho;
    Ref<TMXMapInfo> m_mapInfo;
};

}  // namespace engine
