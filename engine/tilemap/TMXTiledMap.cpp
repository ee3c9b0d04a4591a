/*
 * Turns parsed TMX data into a node with a child for each layer that can be created. Both create
 * paths run Node::init, parse into a TMXMapInfo and meet in buildWithMapInfo, which copies the
 * map's sizes and orientation and pairs each layer with a tileset. Later queries for tilesets and
 * object groups read m_mapInfo, and return null until it is set.
 */
#include "engine/tilemap/TMXTiledMap.h"

#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/tilemap/TMXLayer.h"

namespace engine {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile)
{
    return createAutoreleased<TMXTiledMap>(&TMXTiledMap::initWithTMXFile, tmxFile);
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& xml, const std::string& resourcePath)
{
    return createAutoreleased<TMXTiledMap>(&TMXTiledMap::initWithXML, xml, resourcePath);
}

TMXTiledMap::~TMXTiledMap() = default;

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile)
{
    if (tmxFile.empty() || !Node::init()) return false;
    return buildWithMapInfo(TMXMapInfo::formatWithTMXFile(tmxFile));
}

bool TMXTiledMap::initWithXML(const std::string& xml, const std::string& resourcePath)
{
    if (!Node::init()) return false;
    return buildWithMapInfo(TMXMapInfo::formatWithXML(xml, resourcePath));
}

bool TMXTiledMap::buildWithMapInfo(TMXMapInfo* info)
{
    if (!info) return false;
    m_mapInfo = info;
    m_mapSize = info->getMapSize();
    m_tileSize = info->getTileSize();
    m_orientation = info->getOrientation();
    // A 10 by 8 map of 32 by 32 tiles gets a content size of 320 by 256.
    setContentSize(Size(m_mapSize.width * m_tileSize.width, m_mapSize.height * m_tileSize.height));
    int index = 0;
    for (Object* o : *info->getLayers()) {
        auto* layerInfo = static_cast<TMXLayerInfo*>(o);
        TMXLayer* layer = TMXLayer::create(tilesetForLayer(layerInfo, info), layerInfo, info);
        if (layer) addChild(layer, index);
        // Advances even when no layer node was made, so z stays equal to the layer's index: if
        // layer 1 fails, layers 0 and 2 still get z 0 and 2.
        ++index;
    }
    return true;
}

TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layer, TMXMapInfo* map)
{
    if (!layer || !map) return nullptr;
    uint32_t maxGid = layer->getMaxGID();
    if (maxGid == 0) return nullptr;
    TMXTilesetInfo* best = nullptr;
    for (Object* o : *map->getTilesets()) {
        auto* ts = static_cast<TMXTilesetInfo*>(o);
        uint32_t first = ts->getFirstGid();
        // With first GIDs 1, 101 and 201 and a highest id of 150, the tileset at 101 wins,
        // whatever the file order. On equal first GIDs the earlier one stays.
        if (first <= maxGid && (!best || first > best->getFirstGid())) best = ts;
    }
    if (!best) devLog("TMX: layer \"%s\" matches no tileset", layer->getName().c_str());
    return best;
}

Dictionary* TMXTiledMap::getProperties() const { return m_mapInfo ? m_mapInfo->getProperties() : nullptr; }

String* TMXTiledMap::propertyNamed(const std::string& name) const
{
    Dictionary* props = getProperties();
    return objectForKeyAs<String>(props, name);
}

Dictionary* TMXTiledMap::propertiesForGID(uint32_t gid) const
{
    if (!m_mapInfo) return nullptr;
    // 0x80000005 becomes 5; without the flip bits the value also fits a non-negative int for the
    // cast below.
    gid &= kTMXFlippedMask;
    return objectForKeyAs<Dictionary>(m_mapInfo->getTileProperties(), static_cast<int>(gid));
}

Array* TMXTiledMap::getTilesets() const { return m_mapInfo ? m_mapInfo->getTilesets() : nullptr; }

Array* TMXTiledMap::getObjectGroups() const { return m_mapInfo ? m_mapInfo->getObjectGroups() : nullptr; }

TMXObjectGroup* TMXTiledMap::objectGroupNamed(const std::string& name) const
{
    if (!m_mapInfo) return nullptr;
    for (Object* o : *m_mapInfo->getObjectGroups()) {
        auto* g = static_cast<TMXObjectGroup*>(o);
        if (g->getGroupName() == name) return g;
    }
    return nullptr;
}

TMXLayer* TMXTiledMap::layerNamed(const std::string& name)
{
    for (Object* o : *getChildren()) {
        // Other nodes can be children too, hence the checked cast.
        auto* layer = dynamic_cast<TMXLayer*>(o);
        if (layer && layer->getLayerName() == name) return layer;
    }
    return nullptr;
}

}  // namespace engine
