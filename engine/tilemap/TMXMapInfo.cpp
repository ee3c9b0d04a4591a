/*
 * Reads a TMX map from XML text into records for layers, tilesets, object groups and properties.
 * The two factories set the resource folder and then run parse, which feeds SAX events to a reader
 * that fills the map info as elements open and close. Cell data is collected while its element is
 * open, then decoded from base64, CSV or tile elements when it closes. A bad map header or a bad
 * tileset size fails the whole parse, while bad layer data only leaves that layer without cells.
 * The records belong to the map info's arrays; the reader just borrows pointers to them.
 */
#include "engine/tilemap/TMXMapInfo.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/data/SAXParser.h"

namespace engine {

// ---- data records ----------------------------------------------------------------------

TMXLayerInfo::TMXLayerInfo() : m_properties(new Dictionary) {}
// The dictionary's first reference comes from new in the constructor and is given back here, so
// pointers from getProperties last only as long as the record unless retained.
TMXLayerInfo::~TMXLayerInfo() { m_properties->release(); }

// Flip bits sit above the id and would make any flipped cell look like the largest, so they are
// masked off. A layer with no cells, or only empty ones, gives 0.
uint32_t TMXLayerInfo::getMaxGID() const
{
    uint32_t maxGid = 0;
    for (uint32_t v : m_tiles) {
        uint32_t gid = v & kTMXFlippedMask;
        if (gid > maxGid) maxGid = gid;
    }
    return maxGid;
}

unsigned TMXTilesetInfo::columns() const
{
    long tw = static_cast<long>(m_tileSize.width);
    // The last column has no spacing after it, so one spacing is added before dividing. With 32
    // pixel tiles, margin 1 and spacing 2, an image 272 wide gives 272 / 34 = 8 columns.
    long avail = static_cast<long>(m_imageSize.width) - 2L * m_margin + m_spacing;
    long step = tw + static_cast<long>(m_spacing);
    // Without a known image size or tile width there are no columns, which rectForGID takes as "no
    // rectangle" before it divides by the count.
    if (tw <= 0 || step <= 0 || avail <= 0) return 0;
    return static_cast<unsigned>(avail / step);
}

bool TMXTilesetInfo::rectForGID(uint32_t gid, Rect* out) const
{
    gid &= kTMXFlippedMask;
    unsigned cols = columns();
    // GID 0 is the empty cell and is refused even if the first GID is 0. A GID below the first
    // belongs to an earlier tileset, and subtracting would wrap around.
    if (cols == 0 || gid < m_firstGid || gid == 0) return false;
    uint32_t id = gid - m_firstGid;
    // With first GID 1 and the 8 columns above, GID 10 has id 9, so column 1 and row 1, at (35,
    // 35) for margin 1 and a step of 34.
    float x = static_cast<float>(m_margin + (id % cols) * (m_tileSize.width + m_spacing));
    float y = static_cast<float>(m_margin + (id / cols) * (m_tileSize.height + m_spacing));
    // A GID beyond the image's last row has no rectangle.
    if (y + m_tileSize.height > m_imageSize.height) return false;
    if (out) *out = Rect(x, y, m_tileSize.width, m_tileSize.height);
    return true;
}

// An empty rectangle stands for failure here; use the other overload to tell the two apart.
Rect TMXTilesetInfo::rectForGID(uint32_t gid) const
{
    Rect r;
    return rectForGID(gid, &r) ? r : Rect();
}

TMXObjectGroup::TMXObjectGroup() : m_properties(new Dictionary), m_objects(new Array) {}
TMXObjectGroup::~TMXObjectGroup()
{
    m_properties->release();
    m_objects->release();
}

String* TMXObjectGroup::propertyNamed(const std::string& name) const
{
    return objectForKeyAs<String>(m_properties, name);
}

Dictionary* TMXObjectGroup::objectNamed(const std::string& name) const
{
    // A linear search that returns the first match when names repeat. The cast relies on the array
    // holding nothing but dictionaries, which is what the reader puts in.
    for (Object* o : *m_objects) {
        auto* d = static_cast<Dictionary*>(o);
        auto* n = objectForKeyAs<String>(d, "name");
        if (n && n->str() == name) return d;
    }
    return nullptr;
}

TMXMapInfo::TMXMapInfo()
    : m_properties(new Dictionary),
      m_layers(new Array),
      m_tilesets(new Array),
      m_objectGroups(new Array),
      m_tileProperties(new Dictionary)
{
}

TMXMapInfo::~TMXMapInfo()
{
    m_properties->release();
    m_layers->release();
    m_tilesets->release();
    m_objectGroups->release();
    m_tileProperties->release();
}

// ---- decoders --------------------------------------------------------------------------

namespace tmx {

// Appends to out, and bytes decoded before a failure stay there, so callers must go by the return
// value. White space is skipped, and padding may be left out.
bool decodeBase64(const std::string& text, std::vector<uint8_t>& out)
{
    uint32_t acc = 0;
    int bits = 0;
    int pad = 0;
    for (unsigned char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') {
            ++pad;
            continue;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            continue;
        } else {
            return false;
        }
        if (pad) return false;  // data after padding
        // Each character adds 6 bits, and a byte leaves as soon as 8 are waiting. "TW" gives 19
        // and 22, that is 1238, and shifting right by 4 yields 77. Older bits run off the top of
        // acc or are cut by the cast.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    // A short last group leaves 2 or 4 unused bits. Six left over means a single character stood
    // alone, which cannot hold a byte.
    return pad <= 2 && bits < 6;
}

// Appends to out at most maxBytes of unpacked data, and succeeds only if the stream ends properly
// within that limit. After a failure the part unpacked so far remains in out.
bool inflateData(const std::vector<uint8_t>& in, size_t maxBytes, std::vector<uint8_t>& out)
{
    if (in.empty()) return false;
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;  // +32: zlib or gzip header
    const size_t start = out.size();
    // One byte of slack tells an over-long stream apart from an exact one.
    const size_t limit = maxBytes + 1;
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    // The buffer grows with what arrives (doubling from 64 KiB), so a short stream that only
    // claims a big layer costs what it holds.
    size_t produced = 0;
    size_t room = 0;  // bytes past `start` handed to zlib so far
    int rc = Z_OK;
    for (;;) {
        if (produced == room) {
            // The slack byte was filled as well, so the stream is too long. rc is still Z_OK here,
            // which makes the final test fail.
            if (room == limit) break;
            // Room goes from 64 KiB to 128 KiB, 256 KiB and so on, with the last step cut to the
            // limit. For 100 cells the limit is 401 bytes and is reached at once.
            room += std::min(limit - room, std::max<size_t>(room, 64u << 10));
            out.resize(start + room);
        }
        // Growing the vector may move it, so the output pointer is worked out anew from the offset
        // on each pass.
        zs.next_out = out.data() + start + produced;
        zs.avail_out = static_cast<uInt>(room - produced);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced = zs.total_out;
        if (rc != Z_OK) break;  // the end, an error, or input that ran out (no progress)
    }
    inflateEnd(&zs);
    out.resize(start + std::min(produced, maxBytes));
    return rc == Z_STREAM_END && produced <= maxBytes;
}

// Turns "1,,3" into 1, 0, 3 with one empty field, and refuses "1 2" because white space inside a
// field would join or split numbers. Text without any field succeeds with no cells, so callers
// compare the count themselves.
bool parseCSV(const std::string& text, std::vector<uint32_t>& out, size_t* emptyFields)
{
    uint64_t value = 0;
    bool inNumber = false;
    bool afterNumber = false;  // a number ended by white space: only a comma may follow
    size_t empty = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (afterNumber) return false;
            value = value * 10 + static_cast<uint64_t>(c - '0');
            // Checked after each digit, so the 64-bit value cannot overflow however long the
            // number is. All 32 bits are allowed because flip bits use the top ones.
            if (value > 0xFFFFFFFFu) return false;
            inNumber = true;
        } else if (c == ',') {
            // A field without digits is still a cell: skipping it would shift the rest.
            if (!inNumber && !afterNumber) ++empty;
            out.push_back(static_cast<uint32_t>(value));
            value = 0;
            inNumber = afterNumber = false;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
        } else {
            return false;
        }
    }
    // A comma at the very end closes the last field; it opens none.
    if (inNumber || afterNumber) out.push_back(static_cast<uint32_t>(value));
    if (emptyFields) *emptyFields = empty;
    return true;
}

}  // namespace tmx

// ---- reader ----------------------------------------------------------------------------

namespace {

const char* attr(const char** atts, const char* name)
{
    // Attributes come as name, value, name, value, closed by a null name; the list itself may be
    // null.
    for (int i = 0; atts && atts[i]; i += 2)
        if (std::strcmp(atts[i], name) == 0) return atts[i + 1];
    return nullptr;
}

std::string attrString(const char** atts, const char* name)
{
    // Absent and empty look the same here. Code that must tell them apart calls attr instead.
    const char* v = attr(atts, name);
    return v ? v : "";
}

double attrNumber(const char** atts, const char* name, double def = 0)
{
    const char* v = attr(atts, name);
    // The default is for an absent attribute only; text that is no number reads as 0.
    return v ? std::atof(v) : def;
}

// A size attribute: absent, `fallback`; present, a decimal integer from 1 to max, or nothing
// (so "1e10", "1.5", "-1" and "" never reach the size arithmetic).
std::optional<uint64_t> attrSize(const char** atts, const char* name, uint64_t fallback, uint64_t max)
{
    const char* v = attr(atts, name);
    // The fallback skips the range check, so a caller may pass 0 to mean "not given" although a
    // written 0 is refused.
    if (!v) return fallback;
    const char* end = v + std::strlen(v);
    uint64_t n = 0;
    const std::from_chars_result r = std::from_chars(v, end, n);
    if (r.ec != std::errc() || r.ptr != end || *v == '+' || n < 1 || n > max) return std::nullopt;
    return n;
}

// A cell value of the XML encoding: a decimal 32-bit id with its flip bits.
std::optional<uint32_t> cellValue(const char* text)
{
    const char* end = text + std::strlen(text);
    uint32_t n = 0;
    const std::from_chars_result r = std::from_chars(text, end, n);
    // The whole text must be the number, and it must fit 32 bits. 2147483649 is accepted as
    // 0x80000001, id 1 with the top bit set.
    if (r.ec != std::errc() || r.ptr != end || end == text) return std::nullopt;
    return n;
}

// Computed numbers written like the file's own: "260", "12.5".
std::string numberText(double v)
{
    char buf[40];
    // Whole numbers below 1e15 print without an exponent or decimals, and negative zero prints as
    // "0".
    if (v == std::trunc(v) && std::fabs(v) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", v == 0 ? 0.0 : v);
    else std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

}  // namespace

// Keeps the open element names on a stack and a borrowed pointer to the current layer, tileset,
// group and object, so a nested element knows what it belongs to. Once m_bad is set, later events
// only keep the stack in step.
class TMXReader : public SAXDelegator {
public:
    // The base folder is joined to relative names as it is, so it must be empty or end in '/'.
    TMXReader(TMXMapInfo* info, std::string baseFolder) : m_info(info), m_base(std::move(baseFolder)) {}

    bool ok() const { return !m_bad && m_sawMap; }

    // An external tileset file: its <tileset> fills `tileset`, whose first GID the map gave.
    static bool readExternalTileset(TMXMapInfo* info, TMXTilesetInfo* tileset, const std::string& path)
    {
        std::vector<uint8_t> bytes;
        if (!FileUtils::getInstance()->getFileData(path, bytes)) {
            devLog("TMX: cannot read tileset %s", path.c_str());
            return false;
        }
        // A second reader with its own state writes to the same map info, so tile properties from
        // the file land beside the map's. Its base is the tileset file's folder, because image
        // paths in that file are relative to it.
        TMXReader reader(info, FileUtils::directoryOf(path));
        reader.m_external = tileset;
        SAXParser parser;
        parser.init("UTF-8");
        parser.setDelegator(&reader);
        return parser.parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) && !reader.m_bad;
    }

    void startElement(void*, const char* name, const char** atts) override
    {
        // Taken before the push, while the top of the stack is still the enclosing element.
        const std::string parent = m_stack.empty() ? std::string() : m_stack.back();
        m_stack.emplace_back(name);
        m_text.clear();
        if (m_bad) return;

        if (std::strcmp(name, "map") == 0) {
            // The map must be the root and the only one. A tileset file must not contain one at
            // all.
            if (m_external || m_sawMap || m_stack.size() != 1) return fail("nested <map>");
            startMap(atts);
        } else if (std::strcmp(name, "tileset") == 0) {
            startTileset(atts);
        } else if (std::strcmp(name, "image") == 0) {
            if (parent == "tileset" && m_tileset) startImage(atts);
        } else if (std::strcmp(name, "tile") == 0) {
            if (parent == "data" && m_layer) {
                const char* gid = attr(atts, "gid");
                // A tile element without a gid is an empty cell. The list stops growing one past
                // the cell limit, which is enough for its length to match no permitted layer size.
                const std::optional<uint32_t> cell = gid ? cellValue(gid) : std::optional<uint32_t>(0);
                if (!cell) m_xmlBadGid = true;
                else if (m_xmlTiles.size() <= TMXMapInfo::kMaxCells) m_xmlTiles.push_back(*cell);
            } else if (parent == "tileset" && m_tileset) {
                // Tile ids in a tileset are local: with first GID 65, id 3 becomes GID 68, the key
                // for the tile's properties.
                m_tileGid = m_tileset->getFirstGid() + static_cast<uint32_t>(std::atoi(attrString(atts, "id").c_str()));
            }
        } else if (std::strcmp(name, "group") == 0) {
            startLayerGroup(parent, atts);
        } else if (std::strcmp(name, "layer") == 0) {
            if (layerParent(parent)) startLayer(atts);
        } else if (std::strcmp(name, "data") == 0) {
            // Each data element starts with fresh settings and an empty list, so nothing carries
            // over from the layer before.
            if (m_layer) {
                m_encoding = attrString(atts, "encoding");
                m_compression = attrString(atts, "compression");
                m_xmlTiles.clear();
                m_xmlBadGid = false;
            }
        } else if (std::strcmp(name, "objectgroup") == 0) {
            if (layerParent(parent)) startGroup(atts);
        } else if (std::strcmp(name, "object") == 0) {
            if (m_group && parent == "objectgroup") startObject(atts);
        } else if (std::strcmp(name, "properties") == 0) {
            // Null for owners whose properties are not kept; the property elements inside are then
            // skipped.
            m_props = propertiesFor(parent);
        } else if (std::strcmp(name, "property") == 0) {
            if (parent == "properties" && m_props) {
                m_propName = attrString(atts, "name");
                const char* value = attr(atts, "value");
                m_propHasValue = value != nullptr;
                if (value) m_props->setObject(String::create(value), m_propName);
            }
        }
    }

    void endElement(void*, const char* name) override
    {
        // After the pop the top of the stack is the closed element's parent, which the tile case
        // below relies on.
        if (!m_stack.empty()) m_stack.pop_back();
        if (m_bad) return;
        // Only now is the text complete, and the layer is still open because data closes before
        // it.
        if (std::strcmp(name, "data") == 0 && m_layer) {
            finishData();
        } else if (std::strcmp(name, "layer") == 0) {
            m_layer = nullptr;
        } else if (std::strcmp(name, "group") == 0) {
            if (!m_layerGroups.empty()) m_layerGroups.pop_back();
        } else if (std::strcmp(name, "tileset") == 0) {
            if (!m_external) m_tileset = nullptr;
        } else if (std::strcmp(name, "tile") == 0) {
            if (!m_stack.empty() && m_stack.back() == "tileset") m_tileGid = 0;
        } else if (std::strcmp(name, "objectgroup") == 0) {
            m_group = nullptr;
        } else if (std::strcmp(name, "object") == 0) {
            m_object = nullptr;
        } else if (std::strcmp(name, "properties") == 0) {
            m_props = nullptr;
        } else if (std::strcmp(name, "property") == 0) {
            // Multi-line values live in the element's text instead of the attribute.
            if (m_props && !m_propHasValue) m_props->setObject(String::create(m_text), m_propName);
            m_propHasValue = true;
        }
        m_text.clear();
    }

    void textHandler(void*, const char* s, int len) override
    {
        const std::string& current = m_stack.empty() ? std::string() : m_stack.back();
        // SAX may hand over one run of text in several calls, so pieces are appended. Other
        // elements' text is dropped.
        if (current == "data" || current == "property") m_text.append(s, static_cast<size_t>(len));
    }

private:
    void fail(const char* why)
    {
        // Only the first reason is logged, since everything after it is ignored.
        if (!m_bad) devLog("TMX: %s", why);
        m_bad = true;
    }

    void startMap(const char** atts)
    {
        m_sawMap = true;
        std::string o = attrString(atts, "orientation");
        // A map that names no orientation is taken as orthogonal; an unknown one fails the parse,
        // as its cells could not be placed.
        if (o == "orthogonal" || o.empty()) m_info->m_orientation = kTMXOrientationOrtho;
        else if (o == "isometric") m_info->m_orientation = kTMXOrientationIso;
        else if (o == "hexagonal") m_info->m_orientation = kTMXOrientationHex;
        else if (o == "staggered") m_info->m_orientation = kTMXOrientationStaggered;
        else return fail("unsupported orientation");
        const auto w = attrSize(atts, "width", 0, TMXMapInfo::kMaxCells);
        const auto h = attrSize(atts, "height", 0, TMXMapInfo::kMaxCells);
        // attrSize caps each side before the product is taken, so a huge written number never
        // reaches the multiplication. Absent sizes come through as 0.
        if (!w || !h || *w * *h > TMXMapInfo::kMaxCells) return fail("map size out of range");
        const auto tw = attrSize(atts, "tilewidth", 0, TMXMapInfo::kMaxSide);
        const auto th = attrSize(atts, "tileheight", 0, TMXMapInfo::kMaxSide);
        if (!tw || !th) return fail("tile size out of range");
        m_info->m_mapSize = Size(static_cast<float>(*w), static_cast<float>(*h));
        m_info->m_tileSize = Size(static_cast<float>(*tw), static_cast<float>(*th));
        if (const char* a = attr(atts, "staggeraxis")) m_info->m_staggerAxis = a;
        if (const char* i = attr(atts, "staggerindex")) m_info->m_staggerIndex = i;
        m_info->m_hexSideLength = std::atoi(attrString(atts, "hexsidelength").c_str());
    }

    void startTileset(const char** atts)
    {
        // Handled before the source attribute is looked at, so a tileset file cannot pull in a
        // further file.
        if (m_external) {
            // The map's first GID stays; everything else comes from the tileset file.
            readTilesetAttributes(m_external, atts);
            m_tileset = m_external;
            return;
        }
        if (!m_sawMap) return;
        auto* ts = new TMXTilesetInfo;
        ts->setFirstGid(static_cast<uint32_t>(std::strtoul(attrString(atts, "firstgid").c_str(), nullptr, 10)));
        // The map's tile size is the starting value and stays if the tileset gives none of its
        // own.
        ts->setTileSize(m_info->m_tileSize);
        m_info->m_tilesets->addObject(ts);
        // The array now holds the reference that keeps the tileset alive, and m_tileset merely
        // points at it.
        ts->release();
        m_tileset = ts;
        const char* source = attr(atts, "source");
        if (source) {
            std::string path = FileUtils::isAbsolutePath(source) ? source : m_base + source;
            // A tileset that cannot be read stays in the list with its first GID, and the map goes
            // on loading.
            if (!readExternalTileset(m_info, ts, path)) devLog("TMX: tileset %s left empty", source);
            m_tileset = nullptr;  // its tiles and image came from the file
            return;
        }
        readTilesetAttributes(ts, atts);
    }

    void readTilesetAttributes(TMXTilesetInfo* ts, const char** atts)
    {
        ts->setName(attrString(atts, "name"));
        // With only one of the two given, the other falls back to the map's tile size.
        if (attr(atts, "tilewidth") || attr(atts, "tileheight")) {
            const auto tw = attrSize(atts, "tilewidth", static_cast<uint64_t>(m_info->m_tileSize.width), TMXMapInfo::kMaxSide);
            const auto th = attrSize(atts, "tileheight", static_cast<uint64_t>(m_info->m_tileSize.height), TMXMapInfo::kMaxSide);
            if (!tw || !th) return fail("tileset tile size out of range");
            ts->setTileSize(Size(static_cast<float>(*tw), static_cast<float>(*th)));
        }
        // Negative text is raised to 0 before the cast, which would otherwise turn -1 into about
        // four billion.
        ts->setSpacing(static_cast<unsigned>(std::max(0, std::atoi(attrString(atts, "spacing").c_str()))));
        ts->setMargin(static_cast<unsigned>(std::max(0, std::atoi(attrString(atts, "margin").c_str()))));
    }

    void startImage(const char** atts)
    {
        std::string source = attrString(atts, "source");
        // A missing size is stored as 0, and the layer later replaces it with the loaded texture's
        // pixel size.
        const auto w = attrSize(atts, "width", 0, TMXMapInfo::kMaxSide);
        const auto h = attrSize(atts, "height", 0, TMXMapInfo::kMaxSide);
        if (!w || !h) return fail("tileset image size out of range");
        m_tileset->setSourceImage(source);
        m_tileset->setImageSize(Size(static_cast<float>(*w), static_cast<float>(*h)));
        m_tileset->setImagePath(resolveImage(source));
    }

    // Relative to the TMX (or tileset) file's folder first, then by name through the search paths.
    std::string resolveImage(const std::string& source) const
    {
        // An empty name must stay empty, or joining would make it the folder itself.
        if (source.empty() || FileUtils::isAbsolutePath(source)) return source;
        FileUtils* fu = FileUtils::getInstance();
        std::string beside = m_base + source;
        if (!m_base.empty() && fu->isFileExist(beside)) return beside;
        std::string found = fu->fullPathForFilename(source);
        if (FileUtils::isAbsolutePath(found)) return found;
        // Last try with the bare file name: "art/tiles.png" is looked up as "tiles.png".
        size_t slash = source.rfind('/');
        if (slash != std::string::npos) {
            found = fu->fullPathForFilename(source.substr(slash + 1));
            if (FileUtils::isAbsolutePath(found)) return found;
        }
        // Nothing was found, so the expected place is returned and loading the image later will
        // decide.
        return m_base.empty() ? source : beside;
    }

    // Layers and object groups sit in the map, or in a <group> that does (at any depth); the
    // groups' visibility and opacity pass on to what they hold.
    bool layerParent(const std::string& parent) const
    {
        if (!m_sawMap || m_external) return false;
        if (parent == "map") return true;
        return parent == "group" && !m_layerGroups.empty() && m_layerGroups.back().inMap;
    }

    void startLayerGroup(const std::string& parent, const char** atts)
    {
        LayerGroup group;
        group.inMap = layerParent(parent);
        // Starts from the enclosing group's values, so the top of the stack already sums up all
        // open groups: 0.5 inside 0.5 gives 0.25.
        if (!m_layerGroups.empty()) group = {group.inMap, m_layerGroups.back().visible, m_layerGroups.back().opacity};
        group.visible = group.visible && !visibleAttrIsOff(atts);
        group.opacity *= opacityAttr(atts);
        // Pushed even when outside the map's layers, because each closing group element pops one
        // entry.
        m_layerGroups.push_back(group);
    }

    static bool visibleAttrIsOff(const char** atts)
    {
        const char* visible = attr(atts, "visible");
        // Only the exact text "0" hides; any other value leaves the element visible.
        return visible && std::strcmp(visible, "0") == 0;
    }
    static double opacityAttr(const char** atts)
    {
        const double opacity = attrNumber(atts, "opacity", 1.0);
        return opacity >= 0 ? std::min(1.0, opacity) : 0.0;  // NaN too
    }

    void startLayer(const char** atts)
    {
        auto* layer = new TMXLayerInfo;
        layer->setName(attrString(atts, "name"));
        const auto w = attrSize(atts, "width", static_cast<uint64_t>(m_info->m_mapSize.width), TMXMapInfo::kMaxCells);
        const auto h = attrSize(atts, "height", static_cast<uint64_t>(m_info->m_mapSize.height), TMXMapInfo::kMaxCells);
        // The null tests come first, so the product is only taken from two valid sizes. finishData
        // reads this flag and leaves the layer's data alone.
        m_layerSizeBad = !w || !h || *w * *h > TMXMapInfo::kMaxCells;
        // A size that is no whole number in range leaves the layer empty, so nothing computes with it.
        if (m_layerSizeBad) devLog("TMX: layer \"%s\" size out of range; it has no data", layer->getName().c_str());
        else layer->setLayerSize(Size(static_cast<float>(*w), static_cast<float>(*h)));
        const bool inGroup = !m_layerGroups.empty();
        layer->setVisible(!visibleAttrIsOff(atts) && (!inGroup || m_layerGroups.back().visible));
        const double opacity = opacityAttr(atts) * (inGroup ? m_layerGroups.back().opacity : 1.0);
        // Rounded to the nearest step: 0.5 in a group of 0.5 gives 63.75, stored as 64.
        layer->setOpacity(static_cast<uint8_t>(std::lround(opacity * 255)));
        m_info->m_layers->addObject(layer);
        layer->release();
        // Set even for a bad size, so the layer's name and properties are still kept.
        m_layer = layer;
    }

    void finishData()
    {
        if (m_layerSizeBad) return;
        const Size& s = m_layer->getLayerSize();
        const uint64_t cells = static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.height);
        // Every layer's cells count against the whole map, whether its data turns out good or not.
        if (cells > m_cellsLeft) {
            devLog("TMX: layer \"%s\" takes the map past %llu cells; it has no data", m_layer->getName().c_str(),
                   static_cast<unsigned long long>(TMXMapInfo::kMaxCells));
            return;
        }
        // Taken off before decoding, which bounds the work for the whole map: with 100 cells left,
        // a layer of 60 leaves 40 and a second one of 60 is refused.
        m_cellsLeft -= cells;
        const size_t expected = static_cast<size_t>(cells);
        std::vector<uint32_t> tiles;
        bool ok = true;
        if (m_encoding == "base64") {
            std::vector<uint8_t> raw, bytes;
            ok = tmx::decodeBase64(m_text, raw);
            if (ok && m_compression.empty()) bytes.swap(raw);
            else if (ok && (m_compression == "zlib" || m_compression == "gzip")) ok = tmx::inflateData(raw, expected * 4, bytes);
            else if (ok) {
                devLog("TMX: compression \"%s\" not supported", m_compression.c_str());
                ok = false;
            }
            if (ok && bytes.size() % 4 == 0) {
                tiles.resize(bytes.size() / 4);
                for (size_t i = 0; i < tiles.size(); ++i) {
                    const uint8_t* b = &bytes[i * 4];
                    // Cells are stored low byte first. Shifting them together works on any
                    // machine: 01 00 00 80 becomes 0x80000001.
                    tiles[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
                }
            } else {
                ok = false;
            }
        } else if (m_encoding == "csv") {
            size_t empty = 0;
            ok = tmx::parseCSV(m_text, tiles, &empty);
            if (ok && empty > 0)
                devLog("TMX: layer \"%s\" has %zu empty CSV fields, read as 0", m_layer->getName().c_str(), empty);
        } else if (m_encoding.empty()) {
            if (m_xmlBadGid) {
                devLog("TMX: layer \"%s\" has a tile gid that is no cell value; it has no data",
                       m_layer->getName().c_str());
                return;
            }
            // Without an encoding the cells are the tile elements gathered in startElement.
            tiles.swap(m_xmlTiles);
        } else {
            devLog("TMX: encoding \"%s\" not supported", m_encoding.c_str());
            ok = false;
        }
        // The count must match exactly, because with too few or too many cells the row positions
        // could not be trusted.
        if (!ok || tiles.size() != expected) {
            devLog("TMX: layer \"%s\" has %zu cells for %zu; it has no data", m_layer->getName().c_str(),
                   ok ? tiles.size() : size_t(0), expected);
            return;
        }
        // The layer's own storage is touched only here, after every check, so it never holds
        // half-read data.
        m_layer->tileStorage().swap(tiles);
    }

    void startGroup(const char** atts)
    {
        auto* group = new TMXObjectGroup;
        group->setGroupName(attrString(atts, "name"));
        m_info->m_objectGroups->addObject(group);
        group->release();
        m_group = group;
    }

    void startObject(const char** atts)
    {
        // All values are stored as strings, with defaults for absent attributes, so readers of an
        // object find these keys every time. Only gid is left out when the file has none.
        auto* obj = Dictionary::create();
        const char* type = attr(atts, "type");
        if (!type) type = attr(atts, "class");  // newer editors' name for it
        obj->setObject(String::create(attrString(atts, "name")), "name");
        obj->setObject(String::create(type ? type : ""), "type");
        const char* x = attr(atts, "x");
        obj->setObject(String::create(x ? x : "0"), "x");
        // Bottom-up y: map pixel height - file y - height.
        double mapPixelHeight = static_cast<double>(m_info->m_mapSize.height) * m_info->m_tileSize.height;
        // The file counts y downwards from the top. On a map 320 pixels high, y 40 and height 20
        // give 260, the object's bottom edge measured from below.
        double y = mapPixelHeight - attrNumber(atts, "y") - attrNumber(atts, "height");
        obj->setObject(String::create(numberText(y)), "y");
        const char* w = attr(atts, "width");
        const char* h = attr(atts, "height");
        obj->setObject(String::create(w ? w : "0"), "width");
        obj->setObject(String::create(h ? h : "0"), "height");
        if (const char* gid = attr(atts, "gid")) obj->setObject(String::create(gid), "gid");
        m_group->getObjects()->addObject(obj);
        // The object's custom properties go into this same dictionary, next to its name and
        // position.
        m_object = obj;
    }

    Dictionary* propertiesFor(const std::string& owner)
    {
        if (owner == "map" && m_sawMap && !m_external) return m_info->m_properties;
        if (owner == "layer" && m_layer) return m_layer->getProperties();
        if (owner == "objectgroup" && m_group) return m_group->getProperties();
        if (owner == "object" && m_object) return m_object;
        if (owner == "tile" && m_tileset && m_tileGid != 0) {
            // One dictionary per GID, shared by all tilesets. An existing one is reused, so
            // further properties for the same tile add to it.
            auto* props = static_cast<Dictionary*>(m_info->m_tileProperties->objectForKey(static_cast<int>(m_tileGid)));
            if (!props) {
                props = Dictionary::create();
                m_info->m_tileProperties->setObject(props, static_cast<int>(m_tileGid));
            }
            return props;
        }
        return nullptr;  // tileset-wide and unknown owners are not kept
    }

    TMXMapInfo* m_info;
    std::string m_base;
    // Non-null puts the reader in tileset file mode: no map, layers or object groups are accepted.
    TMXTilesetInfo* m_external = nullptr;
    std::vector<std::string> m_stack;
    std::string m_text;
    bool m_bad = false;
    bool m_sawMap = false;

    TMXLayerInfo* m_layer = nullptr;
    TMXTilesetInfo* m_tileset = nullptr;
    TMXObjectGroup* m_group = nullptr;
    Dictionary* m_object = nullptr;
    Dictionary* m_props = nullptr;
    std::string m_propName;
    // False only between the start and end of a property without a value attribute, when the end
    // handler stores the text instead.
    bool m_propHasValue = true;
    // 0 means that no tileset tile is open.
    uint32_t m_tileGid = 0;

    std::string m_encoding, m_compression;
    std::vector<uint32_t> m_xmlTiles;
    bool m_xmlBadGid = false;
    bool m_layerSizeBad = false;
    // Shared by all layers of the map and only ever goes down.
    uint64_t m_cellsLeft = TMXMapInfo::kMaxCells;

    struct LayerGroup {
        bool inMap = false;  // false for a <group> outside the map's layers: what it holds is ignored
        bool visible = true;
        double opacity = 1.0;
    };
    std::vector<LayerGroup> m_layerGroups;  // open <group> elements
};

bool TMXMapInfo::parse(const char* data, size_t length)
{
    SAXParser parser;
    parser.init("UTF-8");
    // The reader copies the resource path, so it has to be set before parse is called.
    TMXReader reader(this, m_resourcePath);
    parser.setDelegator(&reader);
    if (!parser.parse(data, length)) return false;
    if (!reader.ok()) {
        devLog("TMX: %s is not a usable <map>", m_tmxFileName.empty() ? "text" : m_tmxFileName.c_str());
        return false;
    }
    // A map with neither layers nor object groups has nothing to show and counts as a failure,
    // even if its tilesets were read.
    if (m_layers->count() == 0 && m_objectGroups->count() == 0) {
        devLog("TMX: map without layers or object groups");
        return false;
    }
    return true;
}

TMXMapInfo* TMXMapInfo::formatWithTMXFile(const std::string& tmxFile)
{
    FileUtils* fu = FileUtils::getInstance();
    std::string full = fu->fullPathForFilename(tmxFile);
    std::vector<uint8_t> bytes;
    if (!fu->getFileData(full, bytes)) {
        devLog("TMX: cannot read %s", tmxFile.c_str());
        return nullptr;
    }
    auto* info = new TMXMapInfo;
    info->m_tmxFileName = full;
    // Images and tileset files named in the map are looked up relative to the map's own folder.
    info->m_resourcePath = FileUtils::directoryOf(full);
    return initAutoreleased(info, &TMXMapInfo::parse, reinterpret_cast<const char*>(bytes.data()),
                            bytes.size());
}

TMXMapInfo* TMXMapInfo::formatWithXML(const std::string& xml, const std::string& resourcePath)
{
    auto* info = new TMXMapInfo;
    info->m_resourcePath = resourcePath;
    // Paths are joined by plain concatenation, so "maps" must become "maps/". An empty path stays
    // empty and leaves names to the search paths.
    if (!info->m_resourcePath.empty() && info->m_resourcePath.back() != '/') info->m_resourcePath += '/';
    // Empty text counts as a failure without starting the parser.
    return initAutoreleased(info,
                            [&](TMXMapInfo* i) { return !xml.empty() && i->parse(xml.data(), xml.size()); });
}

}  // namespace engine
