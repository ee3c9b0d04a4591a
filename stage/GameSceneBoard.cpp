// The stage scene's board-building members and the board tables they fill.

#include <algorithm>
#include <string>

#include "core/Globals.h"
#include "core/Numbers.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/ResettableState.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/director/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/data/VeskXMLParser.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "library/values/CCValue.h"
#include "library/views/CCScrollViewPinch.h"
#include "stage/BoardTables.h"
#include "stage/GameScene.h"
#include "stage/TileTransforms.h"

using namespace engine;
using tavishe::CCPScaleUtil;
using BoxedRect = tavishe::CCValue<Rect>;

// Turns cat-group map files and the item catalogue into lookup tables held in globals, then
// answers questions about tiles and places the stage's pictures. GameScene::readCatGroup rebuilds
// eight tables from the files of four directions, and readObstacleItem rebuilds the item table;
// boardTablesMissing tells whether either still has to run. Tiles are keyed by a one-based index
// within their tileset, so most tables nest a tileset name around that index. GID lookups use
// tilesetInfoArray instead, which is only read and released here. drawBG has to run before
// updateMapPosition, which finds the background by its tag.
Dictionary* tileGroupFileDict = nullptr;
// Tileset name, then the index of a group's leftmost tile, to the array of indices in that group's
// top row.
Dictionary* groupTileListDict = nullptr;
Dictionary* tileDirectionDict = nullptr;
// The outer key is the anim tileset's name, but the inner key is the normal tile's index; the
// value is the anim tile's index.
Dictionary* animTileForTileDict = nullptr;
// Anim tileset name, then anim tile index, to the boxed rectangle in the image.
Dictionary* animTileRectDict = nullptr;
// Keyed by path including the direction folder, such as "group_left/group1.tmx". A filled record
// holds normalImage, normal, animatedImage and animated.
Dictionary* catGroupInfoDict = nullptr;
// Direction to tile indices, for files whose "player" property is "true".
Dictionary* playerTileListDict = nullptr;
// Keyed by the bare file name without a folder, so one entry cannot tell directions apart, unlike
// catGroupInfoDict.
Dictionary* catGroupOverrideDict = nullptr;
Dictionary* obstacleItemDict = nullptr;
// Entries have to be in ascending firstgid order, because each range ends just before the next
// entry's first GID.
Array* tilesetInfoArray = nullptr;

namespace {

// Holds the addresses of the globals, not their values, so that loops over it can replace the
// tables themselves. A table listed here takes part in the reset, the rebuild and the missing
// check together.
Dictionary** const kCatGroupTables[] = {&tileGroupFileDict,   &groupTileListDict, &tileDirectionDict,
                                        &animTileForTileDict, &animTileRectDict,  &catGroupInfoDict,
                                        &playerTileListDict,  &catGroupOverrideDict};

// Read once per process in the game; tests start every case without them.
const ResettableState resetBoardTables(ResettableState::kCaches, [] {
    for (Dictionary** table : kCatGroupTables) safeRelease(*table);
    safeRelease(obstacleItemDict);
    safeRelease(tilesetInfoArray);
});

// Inclusive: numbers 0 to 40 are tried, 41 per direction.
constexpr int kHighestGroupNumber = 40;
// Each word serves as part of a folder name, as the value stored in tileDirectionDict and as a key
// of playerTileListDict.
const char* const kDirections[] = {"left", "right", "up", "down"};

// The first child element of that name, or null.
Dictionary* firstChild(const Dictionary* element, const char* name)
{
    Array* children = objectForKeyAs<Array>(element, name);
    return children ? dynamic_cast<Dictionary*>(children->objectAtIndex(0)) : nullptr;
}

// An absent attribute and an empty one both come back as an empty string, so callers cannot tell
// them apart.
std::string attribute(const Dictionary* element, const char* name)
{
    const String* text = objectForKeyAs<const String>(element, name);
    return text ? text->str() : std::string();
}

// The inner dictionary of `outer` under the key, made when missing.
template <class K>
Dictionary* innerDictionary(Dictionary* outer, const K& key)
{
    if (Dictionary* inner = objectForKeyAs<Dictionary>(outer, key)) return inner;
    Dictionary* inner = Dictionary::create();
    outer->setObject(inner, key);
    return inner;
}

Array* innerArray(Dictionary* outer, const std::string& key)
{
    if (Array* inner = objectForKeyAs<Array>(outer, key)) return inner;
    Array* inner = Array::create();
    outer->setObject(inner, key);
    return inner;
}

// Grows a picture rectangle by one tile of the same image row.
void mergeTileRect(Rect& picture, const Rect& tile)
{
    if (picture.size.width == 0) {
        picture = tile;
        return;
    }
    picture.origin.x = std::min(picture.origin.x, tile.origin.x);
    picture.size.width += tile.size.width;
}

// The tile of local index i in its tileset's image; false (with a log line) when there is none.
bool localTileRect(const TMXTilesetInfo* tileset, long i, const std::string& file, Rect* out)
{
    if (tileRectInImage(static_cast<uint32_t>(i - 1), tileset->getTileSize(), tileset->getImageSize(), out))
        return true;
    devLog("%s: tile %ld of \"%s\" has no rectangle in its %gx%g image", file.c_str(), i, tileset->getName().c_str(),
           tileset->getImageSize().width, tileset->getImageSize().height);
    return false;
}

// Reads the top row only, where the cell number equals x. A column outside the layer gives 0, the
// GID of an empty cell, which matters because the caller loops over the map's width, not the
// layer's. The mask strips the flip flags, which would otherwise make the GID huge.
uint32_t headRowGid(const TMXLayerInfo* layer, int x)
{
    const uint32_t* tiles = layer->getTiles();
    if (!tiles || x < 0 || static_cast<size_t>(x) >= layer->getTileCount() || x >= layer->getLayerSize().width) return 0;
    return tiles[x] & kTMXFlippedMask;
}

// Signed arithmetic keeps empty cells and tiles of earlier tilesets at 0 or below, which callers
// skip. With first GID 101, GID 103 gives 3 and GID 0 gives -100.
long localIndex(uint32_t gid, const TMXTilesetInfo* tileset)
{
    return static_cast<long>(gid) - static_cast<long>(tileset->getFirstGid()) + 1;
}

// Both rectangles start at x 0 and are 80 high before scaling. The group15 record has its normal
// picture at y 160 and its animated one directly after it, at 160 + 80 = 240.
Dictionary* overrideRecord(const char* image, float normalY, float animatedY, float width)
{
    Dictionary* record = Dictionary::create();
    record->setObject(String::create(image), "image");
    record->setObject(BoxedRect::createWithValue(Rect(0, CCPScaleUtil::yWithScale(normalY), CCPScaleUtil::xWithScale(width),
                                                      CCPScaleUtil::yWithScale(80))),
                      "normal");
    record->setObject(BoxedRect::createWithValue(Rect(0, CCPScaleUtil::yWithScale(animatedY),
                                                      CCPScaleUtil::xWithScale(width), CCPScaleUtil::yWithScale(80))),
                      "animated");
    return record;
}

// One cat-group file into the tables.
void readCatGroupFile(tavishe::VeskXMLParser* parser, const std::string& path, const char* direction)
{
    const std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (!tavishe::isTMXFileExists(full)) return;

    Dictionary* root = parser->parse(full.c_str(), "text", "UTF-8");
    Dictionary* mapElement = firstChild(root, "map");
    Array* tilesetElements = objectForKeyAs<Array>(mapElement, "tileset");
    bool isPlayer = false;
    if (Array* properties = objectForKeyAs<Array>(firstChild(mapElement, "properties"), "property")) {
        for (Object* o : *properties) {
            auto* property = dynamic_cast<Dictionary*>(o);
            if (property && attribute(property, "name") == "player") isPlayer = attribute(property, "value") == "true";
        }
    }

    // The record is stored before the layers are read, so an existing file without usable layers
    // still has an entry, only with none of its four values.
    auto* record = objectForKeyAs<Dictionary>(catGroupInfoDict, path);
    if (!record) {
        record = Dictionary::create();
        catGroupInfoDict->setObject(record, path);
    }

    TMXMapInfo* info = TMXMapInfo::formatWithTMXFile(full);
    if (!info || !info->getLayers() || info->getLayers()->count() == 0) return;
    const int mapWidth = static_cast<int>(info->getMapSize().width);

    TMXLayerInfo* normalLayer = nullptr;
    TMXLayerInfo* animLayer = nullptr;
    TMXTilesetInfo* normalTileset = nullptr;
    TMXTilesetInfo* animTileset = nullptr;
    for (Object* o : *info->getLayers()) {
        auto* layer = dynamic_cast<TMXLayerInfo*>(o);
        // Hidden layers do not count. If several visible layers share a name, the last one is
        // used, together with its tileset.
        if (!layer || !layer->isVisible()) continue;
        const bool isNormal = layer->getName() == "layer";
        if (!isNormal && layer->getName() != "anim") continue;
        TMXTilesetInfo* tileset = tilesetForLayerInfo(layer, info);
        if (tileset) {
            // The image size comes from the XML only, matched by the tileset's name as a
            // substring of the image source: a tileset no image names has no tile rectangles.
            tileset->setImageSize(Size());
            if (tilesetElements)
                    for (Object* e : *tilesetElements) {
                    Dictionary* image = firstChild(dynamic_cast<Dictionary*>(e), "image");
                    if (!image || attribute(image, "source").find(tileset->getName()) == std::string::npos) continue;
                    tileset->setImageSize(Size(static_cast<float>(numericReading(image->objectForKey("width"))),
                                               static_cast<float>(numericReading(image->objectForKey("height")))));
                }
        }
        (isNormal ? normalLayer : animLayer) = layer;
        (isNormal ? normalTileset : animTileset) = tileset;
    }
    if (!normalLayer || !normalTileset) return;
    // From here on a non-null animLayer implies a tileset, so the column loop needs to test only
    // the layer.
    if (!animTileset) animLayer = nullptr;

    Rect normalRect, animatedRect, tile;
    Array* headList = nullptr;
    const std::string& tilesetName = normalTileset->getName();
    for (int x = 0; x < mapWidth; ++x) {
        const long i = localIndex(headRowGid(normalLayer, x), normalTileset);
        // An empty cell skips the whole column, including its anim tile.
        if (i <= 0) continue;
        const int key = static_cast<int>(i);
        // A tile without a rectangle is left out of the picture but still enters the tables below.
        if (localTileRect(normalTileset, i, path, &tile)) mergeTileRect(normalRect, tile);
        // The file path is what isSameGroup compares later. When two files use the same tile, the
        // later file read replaces the path and direction, whereas the lists below keep growing.
        innerDictionary(tileGroupFileDict, tilesetName)->setObject(String::create(path), key);
        innerDictionary(tileDirectionDict, tilesetName)->setObject(String::create(direction), key);
        if (isPlayer) innerArray(playerTileListDict, direction)->addObject(Integer::create(key));
        // Column 0 names the group. A top row of tiles 5 and 6 yields the list 5, 6 under key 5.
        // If column 0 is empty, headList stays null and the row gets no list. Files starting with
        // the same tile share one list.
        if (x == 0) {
            Dictionary* heads = innerDictionary(groupTileListDict, tilesetName);
            headList = objectForKeyAs<Array>(heads, key);
            if (!headList) {
                headList = Array::create();
                heads->setObject(headList, key);
            }
        }
        if (headList) headList->addObject(Integer::create(key));
        if (!animLayer) continue;
        const long j = localIndex(headRowGid(animLayer, x), animTileset);
        if (j <= 0) continue;
        Rect animTile;
        const bool hasRect = localTileRect(animTileset, j, path, &animTile);
        if (hasRect) mergeTileRect(animatedRect, animTile);
        innerDictionary(animTileForTileDict, animTileset->getName())->setObject(Integer::create(static_cast<int>(j)), key);
        // Stores an empty rectangle when there is none, so each index put in animTileForTileDict
        // also has an entry here.
        innerDictionary(animTileRectDict, animTileset->getName())
            ->setObject(BoxedRect::createWithValue(hasRect ? animTile : Rect()), static_cast<int>(j));
    }

    record->setObject(String::create(tavishe::getFileNameFromPath(normalTileset->getSourceImage())), "normalImage");
    record->setObject(BoxedRect::createWithValue(normalRect), "normal");
    // Without an anim tileset the image name is an empty string and the rectangle is empty; both
    // keys are still present.
    record->setObject(
        String::create(animTileset ? tavishe::getFileNameFromPath(animTileset->getSourceImage()) : std::string()),
        "animatedImage");
    record->setObject(BoxedRect::createWithValue(animatedRect), "animated");
}

}  // namespace

// Tests for existence, not content. A table that was built but stayed empty counts as present, so
// an unreadable catalogue does not show up here. tilesetInfoArray is not covered.
bool boardTablesMissing()
{
    for (Dictionary** table : kCatGroupTables)
        if (!*table) return true;
    return obstacleItemDict == nullptr;
}

// Tries 4 × 41 = 164 paths, from "group_left/group0.tmx" to "group_down/group40.tmx"; numbers may
// have gaps. Each table comes from new, so the global owns that reference until safeRelease gives
// it up.
void GameScene::readCatGroup()
{
    for (Dictionary** table : kCatGroupTables) {
        safeRelease(*table);
        *table = new Dictionary();
    }
    auto parser = adoptRef(new tavishe::VeskXMLParser());
    for (const char* direction : kDirections) {
        for (int n = 0; n <= kHighestGroupNumber; ++n)
            readCatGroupFile(parser.get(), "group_" + std::string(direction) + "/group" + std::to_string(n) + ".tmx",
                             direction);
    }
    catGroupOverrideDict->setObject(overrideRecord("character_syusei_hachi1.png", 0, 80, 240), "group1.tmx");
    catGroupOverrideDict->setObject(overrideRecord("character_syusei_hachi1.png", 160, 240, 160), "group15.tmx");
    catGroupOverrideDict->setObject(overrideRecord("character_syusei_hachi2.png", 0, 80, 160), "group27.tmx");
}

// Maps tile indices to item names. The layer shows which tiles are in use, and the XML tree
// supplies their properties. The new table is in place before any early return, so a failed read
// leaves an empty table instead of the old one.
void GameScene::readObstacleItem()
{
    safeRelease(obstacleItemDict);
    obstacleItemDict = new Dictionary();

    const char* const catalogue = "stage_item.tmx";
    TMXMapInfo* info = TMXMapInfo::formatWithTMXFile(catalogue);
    auto parser = adoptRef(new tavishe::VeskXMLParser());
    const std::string full = FileUtils::getInstance()->fullPathForFilename(catalogue);
    Dictionary* root = parser->parse(full.c_str(), "text", "UTF-8");
    Array* tileElements = objectForKeyAs<Array>(firstChild(firstChild(root, "map"), "tileset"), "tile");
    if (!info) {
        devLog("%s cannot be read: no board items", catalogue);
        return;
    }

    TMXLayerInfo* layer = nullptr;
    for (Object* o : *info->getLayers()) {
        auto* candidate = dynamic_cast<TMXLayerInfo*>(o);
        if (candidate && candidate->isVisible()) {
            layer = candidate;
            // The first visible layer is taken, whatever its name.
            break;
        }
    }
    TMXTilesetInfo* tileset = layer ? tilesetForLayerInfo(layer, info) : nullptr;
    if (!tileset || !tileElements) return;

    const Size size = layer->getLayerSize();
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            // Cells are stored row by row: in a layer 10 wide, x 3 and y 2 is cell 23.
            const size_t cell = static_cast<size_t>(x) + static_cast<size_t>(size.width) * y;
            if (cell >= layer->getTileCount()) continue;
            const long i = localIndex(layer->getTiles()[cell] & kTMXFlippedMask, tileset);
            if (i <= 0) continue;
            Dictionary* tileElement = nullptr;
            for (Object* e : *tileElements) {
                auto* candidate = dynamic_cast<Dictionary*>(e);
                Object* id = candidate ? candidate->objectForKey("id") : nullptr;
                unsigned idValue = 0;
                if (auto* text = dynamic_cast<String*>(id)) idValue = text->uintValue();
                if (auto* number = dynamic_cast<Integer*>(id)) idValue = static_cast<unsigned>(number->getValue());
                // The XML id counts from zero and i from one, so id 4 belongs to i 5. The id may
                // arrive as a string or an integer, hence the two casts above.
                if (candidate && static_cast<long>(idValue) + 1 == i) {
                    tileElement = candidate;
                    break;
                }
            }
            Array* properties = objectForKeyAs<Array>(tileElement, "properties");
            if (!properties) continue;
            for (Object* p : *properties) {
                // Looks at just the first property of each properties element, so "name" has to
                // come first to be found.
                Dictionary* first = firstChild(dynamic_cast<Dictionary*>(p), "property");
                if (first && attribute(first, "name") == "name") {
                    obstacleItemDict->setObject(String::create(attribute(first, "value")), static_cast<int>(i));
                    break;
                }
            }
        }
    }
}

namespace {

// The first GID of a tilesetInfoArray entry, read from a string or an integer; 0 otherwise.
bool entryFirstGid(Object* entry, uint32_t* out)
{
    Object* value = objectForKeyAs<Object>(dynamic_cast<Dictionary*>(entry), "firstgid");
    if (auto* text = dynamic_cast<String*>(value)) {
        *out = static_cast<uint32_t>(text->intValue());
        return true;
    }
    if (auto* number = dynamic_cast<Integer*>(value)) {
        *out = static_cast<uint32_t>(number->getValue());
        return true;
    }
    *out = 0;
    return false;
}

int entryInt(Dictionary* entry, const char* key)
{
    Object* value = entry->objectForKey(key);
    if (auto* text = dynamic_cast<String*>(value)) return text->intValue();
    if (auto* number = dynamic_cast<Integer*>(value)) return number->getValue();
    return 0;
}

// The first entry whose range holds the GID; its first GID in *first.
Dictionary* tilesetEntryForGID(uint32_t gid, uint32_t* first)
{
    if (!tilesetInfoArray) return nullptr;
    const unsigned count = tilesetInfoArray->count();
    for (unsigned e = 0; e < count; ++e) {
        entryFirstGid(tilesetInfoArray->objectAtIndex(e), first);
        uint32_t last = 9998;
        uint32_t next = 0;
        if (e + 1 < count && entryFirstGid(tilesetInfoArray->objectAtIndex(e + 1), &next)) last = next - 1;
        if (*first <= gid && gid <= last) return dynamic_cast<Dictionary*>(tilesetInfoArray->objectAtIndex(e));
    }
    return nullptr;
}

}  // namespace

// The pointer refers to text inside the entry's String, so it must not be kept beyond the life of
// that entry. Null when no range holds the GID or the entry has no name.
const char* GameScene::tilesetNameForGID(uint32_t gid)
{
    uint32_t first = 0;
    const String* name = objectForKeyAs<const String>(tilesetEntryForGID(gid, &first), "name");
    return name ? name->getCString() : nullptr;
}

// Finds the entry, loads its source image and cuts out the tile by its zero-based position: GID
// 103 in a tileset starting at 101 is tile 2. Returns null when the entry, the texture or the
// frame cannot be had.
SpriteFrame* GameScene::spriteFrameForGID(uint32_t gid)
{
    uint32_t first = 0;
    Dictionary* entry = tilesetEntryForGID(gid, &first);
    if (!entry) return nullptr;
    const String* source = objectForKeyAs<const String>(entry, "source");
    Texture* texture =
        source ? TextureCache::getInstance()->addImage(FileUtils::getInstance()->fullPathForFilename(source->str()))
               : nullptr;
    if (!texture) return nullptr;
    Rect rect;
    tileRectInImage(gid - first,
                    Size(static_cast<float>(entryInt(entry, "tilewidth")), static_cast<float>(entryInt(entry, "tileheight"))),
                    Size(static_cast<float>(entryInt(entry, "sourcewidth")),
                         static_cast<float>(entryInt(entry, "sourceheight"))),
                    &rect);
    // The caller's own reference, outside the autorelease pool.
    auto frame = adoptRef(new SpriteFrame());
    // On failure the smart pointer releases the frame; on success detach hands that reference
    // over, and the caller has to release it.
    if (!frame->initWithTexture(texture, rect, false, Point(), rect.size)) return nullptr;
    return frame.detach();
}

// Both sprites must be non-null, unlike in isSameGroup. Rotations are compared exactly, so 0 and
// 360 degrees count as different.
bool GameScene::isSameProperty(Sprite* spriteA, Sprite* spriteB)
{
    return spriteA->getParent() == spriteB->getParent() && spriteA->getRotation() == spriteB->getRotation() &&
           spriteA->isFlipX() == spriteB->isFlipX() && spriteA->isFlipY() == spriteB->isFlipY();
}

// Two tiles belong together when their indices lead to the same group file. This compares files,
// not placed cats, so two copies of one cat also match. Sharing a parent layer is required, which
// is why one tileset name serves both lookups. The points are not used.
bool GameScene::isSameGroup(Sprite* spriteA, int indexA, const Point&, Sprite* spriteB, int indexB, const Point&)
{
    if (!spriteA || !spriteB || spriteA->getParent() != spriteB->getParent()) return false;
    auto* layer = dynamic_cast<TMXLayer*>(spriteA->getParent());
    if (!layer || !layer->getTileSet()) return false;
    auto* files = objectForKeyAs<Dictionary>(tileGroupFileDict, layer->getTileSet()->getName());
    if (!files) return false;
    const String* fileA = objectForKeyAs<const String>(files, indexA);
    const String* fileB = objectForKeyAs<const String>(files, indexB);
    // Two tiles without an entry are never of one cat.
    return (fileA ? fileA->str() : "hoge") == (fileB ? fileB->str() : "fuga");
}

void GameScene::drawBG()
{
    Sprite* background = Sprite::create(stageBgImgFile);
    if (!background) {
        devLog("stage background \"%s\" missing: an empty one of the window's size", stageBgImgFile.c_str());
        background = Sprite::create();
        background->setContentSize(Director::getInstance()->getWinSize());
    }
    mapContainer->addChild(background);
    background->setTag(kStageBackgroundTag);
    // With the anchor in the corner, the background's position is its lower left corner, and
    // updateMapPosition measures from there.
    background->setAnchorPoint(Point(0, 0));
    background->setPosition(Point(0, 0));
    scrollView->setContentSize(background->getContentSize());
    const Size win = Director::getInstance()->getWinSize();
    // Half of the window's excess over the scaled 640 by 960 layout is added to the base offset.
    // At a scale of 1, a window 720 wide gives -65 + 40 = -25.
    scrollView->setContentOffset(
        Point(CCPScaleUtil::xWithScale(-65) + (win.width - CCPScaleUtil::xWithScale(640)) * 0.5f,
              CCPScaleUtil::yWithScale(-87.5f) + (win.height - CCPScaleUtil::yWithScale(960)) * 0.5f),
        false);
}

// The picture is chosen by board width, for example "stage_masu8.png" for 8 columns. If it is
// missing, an empty sprite still carries the tag.
void GameScene::drawGrid(TMXTiledMap* map)
{
    const int width = static_cast<int>(map->getMapSize().width);
    Sprite* grid = Sprite::create("stage_masu" + std::to_string(width) + ".png");
    if (!grid) {
        devLog("no grid picture for a board %d cells wide", width);
        grid = Sprite::create();
    }
    grid->setAnchorPoint(Point(0.5f, 0.5f));
    // The anchor is central, so the enlargement spreads evenly past all four edges of the map.
    grid->setScale(1.015f);
    grid->setPosition(Point(tavishe::mapWidth(map) * 0.5f, tavishe::mapHeight(map) * 0.5f));
    grid->setTag(kStageGridTag);
    // The negative z order draws the grid beneath the map's layers that have an order of 0 or
    // more.
    map->addChild(grid, -1);
}

// Puts the map's lower left corner at a scaled (105, 290) from the background's. Since the anchor
// is the centre, half the box is added: at a scale of 1, a box 480 wide is centred at 105 + 240 =
// 345. Without a background the map stays where it was.
void GameScene::updateMapPosition(TMXTiledMap* map)
{
    Node* background = mapContainer ? mapContainer->getChildByTag(kStageBackgroundTag) : nullptr;
    if (!background) {
        devLog("no stage background to place the map on");
        return;
    }
    const Rect box = map->boundingBox();
    map->setAnchorPoint(Point(0.5f, 0.5f));
    map->setPosition(Point(background->getPositionX() + CCPScaleUtil::xWithScale(105) + box.size.width * 0.5f,
                           background->getPositionY() + CCPScaleUtil::yWithScale(290) + box.size.height * 0.5f));
}

// Returns the first non-zero GID that a warp layer other than the given one has at the coordinate,
// so array order decides when several have a tile there. 0 means none was found.
uint32_t GameScene::tileGIDAtForWarpLayer(TMXLayer* layer, Array* warpLayers, const Point& coord)
{
    if (!warpLayers) return 0;
    for (Object* o : *warpLayers) {
        // A null entry ends the search, whereas an object of another type is merely skipped.
        if (!o) break;
        auto* other = dynamic_cast<TMXLayer*>(o);
        if (!other || other == layer) continue;
        if (uint32_t gid = tavishe::tileGIDAt(other, coord)) return gid;
    }
    return 0;
}
