/*
 * Counts the stages and cat spots of the page files and answers where a page starts and which page
 * holds a stage. readMapPageTable walks the files in order with a running stage cursor;
 * loadMapPageInfo keeps its result in mapPageInfo, which the lookups share. Until that call, and
 * again after the reset, they answer 0, so the table has to be loaded before a page is chosen.
 */
#include "map/MapPageInfo.h"

#include <cstdio>
#include <string>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/ResettableState.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "library/data/VeskXMLParser.h"
#include "library/tilemap/TMXUtils.h"

using namespace engine;

MapPageTable* mapPageInfo = nullptr;

namespace {

// After a reset the pointer is null again, which makes the next loadMapPageInfo read the files
// afresh.
const ResettableState resetPageTable(ResettableState::kCaches, [] {
    delete mapPageInfo;
    mapPageInfo = nullptr;
});

Dictionary* firstDictionary(Object* list)
{
    auto* array = dynamic_cast<Array*>(list);
    if (!array || array->count() == 0) return nullptr;
    return dynamic_cast<Dictionary*>(array->objectAtIndex(0));
}

bool readsTrue(Object* value)
{
    if (auto* b = dynamic_cast<Bool*>(value)) return b->getValue();
    if (auto* s = dynamic_cast<String*>(value)) return s->boolValue();
    return false;
}

// A cat spot: its first property has a string name and a value that reads true.
bool isCatObject(Dictionary* object)
{
    Dictionary* properties = firstDictionary(object->objectForKey("properties"));
    Dictionary* property = properties ? firstDictionary(properties->objectForKey("property")) : nullptr;
    if (!property || !dynamic_cast<String*>(property->objectForKey("name"))) return false;
    return readsTrue(property->objectForKey("value"));
}

}  // namespace

MapPageTable readMapPageTable()
{
    MapPageTable table;
    int cursor = 1;
    for (int page = 1; page <= kMapMaxPages; ++page) {
        char name[32];
        std::snprintf(name, sizeof name, "map%d.tmx", page);
        const std::string path = FileUtils::getInstance()->fullPathForFilename(name);
        if (!tavishe::isTMXFileExists(path)) break;
        // The entry is made before the file is parsed, so a page that cannot be counted still
        // holds its number and counts in mapPageCount.
        MapPageEntry& entry = table[page];
        Ref<tavishe::VeskXMLParser> parser = Ref<tavishe::VeskXMLParser>::adopt(new tavishe::VeskXMLParser());
        Dictionary* root = parser->parse(path.c_str(), "text", "UTF-8");
        Dictionary* map = root ? firstDictionary(root->objectForKey("map")) : nullptr;
        Dictionary* group = map ? firstDictionary(map->objectForKey("objectgroup")) : nullptr;
        if (!group) continue;
        auto* groupName = dynamic_cast<String*>(group->objectForKey("name"));
        if (!groupName || groupName->str() != "touch") continue;
        int stages = 0, cats = 0;
        if (auto* objects = dynamic_cast<Array*>(group->objectForKey("object"))) {
            for (Object* o : *objects) {
                auto* object = dynamic_cast<Dictionary*>(o);
                if (!object) break;
                if (isCatObject(object))
                    ++cats;
                else
                    ++stages;
            }
        }
        // Fifteen stages and two cat spots from cursor 1 give 1 to 15 and move the cursor to 16. A
        // page without stages then gets 16 to 15, a range that holds no stage.
        entry.counted = true;
        entry.startStageIdx = cursor;
        entry.endStageIdx = cursor + stages - 1;
        entry.vezuNum = cats;
        cursor += stages;
    }
    return table;
}

void loadMapPageInfo()
{
    if (!mapPageInfo) mapPageInfo = new MapPageTable(readMapPageTable());
}

int mapPageFirstObjectIndex(int page)
{
    if (!mapPageInfo) return 0;
    int cats = 0;
    for (const auto& [number, entry] : *mapPageInfo) {
        // The page's own spots are not in the sum yet. A page that was not counted has start 0, so
        // check counted before using the result.
        if (number == page) return entry.startStageIdx + cats;
        cats += entry.vezuNum;
    }
    return 0;
}

int mapPageOfStage(int stage)
{
    if (!mapPageInfo) return 0;
    for (const auto& [number, entry] : *mapPageInfo)
        if (entry.counted && entry.startStageIdx <= stage && stage <= entry.endStageIdx) return number;
    return 0;
}

int mapPageCount() { return mapPageInfo ? int(mapPageInfo->size()) : 0; }
