#pragma once
// TMX map data, read with the SAX parser: map, layers, tilesets and object groups, each in
// file order. Pure data: no textures, no nodes.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Geometry.h"
#include "engine/base/Object.h"
#include "engine/base/Value.h"

namespace engine {

enum TMXOrientation {
    kTMXOrientationOrtho = 0,
    kTMXOrientationHex = 1,
    kTMXOrientationIso = 2,
    kTMXOrientationStaggered = 3,
};

// GID bits of a cell value.
constexpr uint32_t kTMXTileHorizontalFlag = 0x80000000u;
constexpr uint32_t kTMXTileVerticalFlag = 0x40000000u;
constexpr uint32_t kTMXTileDiagonalFlag = 0x20000000u;
constexpr uint32_t kTMXFlipedAllFlags = kTMXTileHorizontalFlag | kTMXTileVerticalFlag | kTMXTileDiagonalFlag;
constexpr uint32_t kTMXFlippedMask = ~kTMXFlipedAllFlags;  // 0x1FFFFFFF, the id part

class TMXLayerInfo : public Object {
public:
    TMXLayerInfo();
    ~TMXLayerInfo() override;

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    // Cells, held as floats.
    const Size& getLayerSize() const { return m_layerSize; }
    void setLayerSize(const Size& s) { m_layerSize = s; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    // 0..255, from the file's 0..1.
    uint8_t getOpacity() const { return m_opacity; }
    void setOpacity(uint8_t o) { m_opacity = o; }
    Dictionary* getProperties() const { return m_properties; }

    // Row-major from the top row, flip bits kept: cell (x, y) is at x + width * y. Null when
    // the layer has no valid data.
    uint32_t* getTiles() { return m_tiles.empty() ? nullptr : m_tiles.data(); }
    const uint32_t* getTiles() const { return m_tiles.empty() ? nullptr : m_tiles.data(); }
    size_t getTileCount() const { return m_tiles.size(); }
    std::vector<uint32_t>& tileStorage() { return m_tiles; }

    // Highest id (flip bits cleared) of any non-empty cell; 0 for an empty layer.
    uint32_t getMaxGID() const;

private:
    std::string m_name;
    Size m_layerSize;
    bool m_visible = true;
    uint8_t m_opacity = 255;
    Dictionary* m_properties;
    std::vector<uint32_t> m_tiles;
};

class TMXTilesetInfo : public Object {
public:
    TMXTilesetInfo() = default;

    const std::string& getName() const { return m_name; }
    void setName(const std::string& n) { m_name = n; }
    uint32_t getFirstGid() const { return m_firstGid; }
    void setFirstGid(uint32_t g) { m_firstGid = g; }
    const Size& getTileSize() const { return m_tileSize; }
    void setTileSize(const Size& s) { m_tileSize = s; }
    unsigned getSpacing() const { return m_spacing; }
    void setSpacing(unsigned s) { m_spacing = s; }
    unsigned getMargin() const { return m_margin; }
    void setMargin(unsigned m) { m_margin = m; }
    // The image source as written in the file.
    const std::string& getSourceImage() const { return m_sourceImage; }
    void setSourceImage(const std::string& s) { m_sourceImage = s; }
    // The resolved full path of that image.
    const std::string& getImagePath() const { return m_imagePath; }
    void setImagePath(const std::string& p) { m_imagePath = p; }
    // From <image width height>; the game may set it itself.
    const Size& getImageSize() const { return m_imageSize; }
    void setImageSize(const Size& s) { m_imageSize = s; }

    // The GID's rectangle in image pixels, y down. False when the image holds no whole column
    // of tiles, or the GID lies before this tileset or beyond its image.
    bool rectForGID(uint32_t gid, Rect* out) const;
    // The same; the zero rectangle when there is none.
    Rect rectForGID(uint32_t gid) const;
    // Whole tiles per image row: (width - 2 margin + spacing) / (tile width + spacing), or 0.
    unsigned columns() const;

private:
    std::string m_name;
    uint32_t m_firstGid = 0;
    Size m_tileSize;
    unsigned m_spacing = 0;
    unsigned m_margin = 0;
    std::string m_sourceImage;
    std::string m_imagePath;
    Size m_imageSize;
};

class TMXObjectGroup : public Object {
public:
    TMXObjectGroup();
    ~TMXObjectGroup() override;

    const std::string& getGroupName() const { return m_groupName; }
    void setGroupName(const std::string& n) { m_groupName = n; }
    Dictionary* getProperties() const { return m_properties; }
    // The property's text, or null.
    String* propertyNamed(const std::string& name) const;
    // Dictionaries of String values, in file order.
    Array* getObjects() const { return m_objects; }
    // The first object whose "name" is name, or null.
    Dictionary* objectNamed(const std::string& name) const;

private:
    std::string m_groupName;
    Dictionary* m_properties;
    Array* m_objects;
};

class TMXMapInfo : public Object {
public:
    // Largest map accepted, in cells, and the most cells all its layers hold together; a map
    // beyond it is refused and a layer past it has no data. Sizes are decimal integers: a map
    // or layer side from 1 to kMaxCells, a tile or tileset image side from 1 to kMaxSide.
    static constexpr uint64_t kMaxCells = 1u << 24;
    static constexpr uint64_t kMaxSide = 1u << 16;

    // The file is resolved through FileUtils. Autoreleased; null when the file is unreadable,
    // is not a <map>, or has neither layers nor object groups.
    static TMXMapInfo* formatWithTMXFile(const std::string& tmxFile);
    // From XML text; relative image and tileset paths are taken from resourcePath (a folder).
    static TMXMapInfo* formatWithXML(const std::string& xml, const std::string& resourcePath);

    TMXMapInfo();
    ~TMXMapInfo() override;

    TMXOrientation getOrientation() const { return m_orientation; }
    // Tiles.
    const Size& getMapSize() const { return m_mapSize; }
    // Points.
    const Size& getTileSize() const { return m_tileSize; }
    Dictionary* getProperties() const { return m_properties; }
    // Layers, tilesets and object groups, each in file order.
    Array* getLayers() const { return m_layers; }
    Array* getTilesets() const { return m_tilesets; }
    Array* getObjectGroups() const { return m_objectGroups; }
    // Integer-keyed: GID -> Dictionary of property name -> String.
    Dictionary* getTileProperties() const { return m_tileProperties; }
    const std::string& getTMXFileName() const { return m_tmxFileName; }
    // Folder of the TMX file with a trailing "/" (or the resource path given), used for
    // relative paths.
    const std::string& getResourcePath() const { return m_resourcePath; }
    // Staggered and hexagonal maps: "x" or "y", "odd" or "even", and the hex side length.
    const std::string& getStaggerAxis() const { return m_staggerAxis; }
    const std::string& getStaggerIndex() const { return m_staggerIndex; }
    int getHexSideLength() const { return m_hexSideLength; }

private:
    friend class TMXReader;
    bool parse(const char* data, size_t length);

    TMXOrientation m_orientation = kTMXOrientationOrtho;
    Size m_mapSize;
    Size m_tileSize;
    Dictionary* m_properties;
    Array* m_layers;
    Array* m_tilesets;
    Array* m_objectGroups;
    Dictionary* m_tileProperties;
    std::string m_tmxFileName;
    std::string m_resourcePath;
    std::string m_staggerAxis = "y";
    std::string m_staggerIndex = "odd";
    int m_hexSideLength = 0;
};

// Cell data decoders (exposed for tests and tools). Each appends to out and returns false on
// malformed input.
namespace tmx {
bool decodeBase64(const std::string& text, std::vector<uint8_t>& out);
// zlib or gzip stream (detected from its header); inflates to at most maxBytes.
bool inflateData(const std::vector<uint8_t>& in, size_t maxBytes, std::vector<uint8_t>& out);
// An empty field (between commas, or before the first) is a 0 cell, counted in *emptyFields;
// one comma at the very end opens no field.
bool parseCSV(const std::string& text, std::vector<uint32_t>& out, size_t* emptyFields = nullptr);
}  // namespace tmx

}  // namespace engine
