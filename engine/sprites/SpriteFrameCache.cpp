/*
 * Turns sprite-sheet dictionaries into frames and keeps them in one table by name, shared by all
 * sheets. Each load finds a texture first, then addFramesFromDictionary reads one of four layouts,
 * converts pixels to points and returns the names it stored. Loads from a file record those names
 * under the full path of the sheet, and removal by file works from that record. A name used by two
 * sheets belongs to whichever was added last.
 */
#include "engine/sprites/SpriteFrameCache.h"

#include <cstdlib>

#include "engine/base/Dictionary.h"
#include "engine/base/Geometry.h"
#include "engine/base/ResettableState.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

namespace engine {

namespace {

// Sheets write numbers as numbers or as strings; both read the same way.
float readFloat(const Object* o)
{
    // A missing key arrives as null and reads as 0, so callers can pass lookups straight in.
    if (!o) return 0;
    if (auto* s = dynamic_cast<const String*>(o)) return s->floatValue();
    if (auto* i = dynamic_cast<const Integer*>(o)) return float(i->getValue());
    if (auto* f = dynamic_cast<const Float*>(o)) return f->getValue();
    if (auto* d = dynamic_cast<const Double*>(o)) return float(d->getValue());
    if (auto* b = dynamic_cast<const Bool*>(o)) return b->getValue() ? 1.f : 0.f;
    return 0;
}

// Text is parsed as an integer directly; other numbers go through float and lose their fraction,
// so 2.9 gives 2. Null gives 0.
int readInt(const Object* o)
{
    if (auto* s = dynamic_cast<const String*>(o)) return s->intValue();
    return int(readFloat(o));
}

bool readBool(const Object* o)
{
    if (!o) return false;
    if (auto* b = dynamic_cast<const Bool*>(o)) return b->getValue();
    if (auto* s = dynamic_cast<const String*>(o)) return s->boolValue();
    return readFloat(o) != 0;
}

// Anything but a string, null included, reads as empty text.
std::string readString(const Object* o)
{
    auto* s = dynamic_cast<const String*>(o);
    return s ? s->str() : std::string();
}

const Object* field(const Dictionary* d, const char* key) { return d->objectForKey(std::string(key)); }

// "ui/a.plist" becomes "ui/a.png"; a path without the suffix, such as "ui/a", just gets ".png"
// added. The length test keeps the subtraction from wrapping on short paths.
std::string replaceSuffix(const std::string& path, const std::string& from, const std::string& to)
{
    if (path.size() >= from.size() && path.compare(path.size() - from.size(), from.size(), from) == 0)
        return path.substr(0, path.size() - from.size()) + to;
    return path + to;
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    // Held through a pointer, so no destructor runs for it at exit and late callers still find a
    // live cache.
    static SpriteFrameCache* s = new SpriteFrameCache();
    return s;
}

// The cache keeps its reference, so a caller that needs the frame beyond its removal must retain
// it.
SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const
{
    auto it = m_frames.find(name);
    return it == m_frames.end() ? nullptr : it->second;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name)
{
    if (!frame) return;
    auto it = m_frames.find(name);
    if (it != m_frames.end()) {
        assignRetained(it->second, frame);
        return;
    }
    frame->retain();
    m_frames.emplace(name, frame);
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    auto it = m_frames.find(name);
    if (it == m_frames.end()) return;
    // The entry goes before the release, so the table never holds a pointer to a freed frame.
    SpriteFrame* f = it->second;
    m_frames.erase(it);
    f->release();
}

// A null argument, no "frames" dictionary or a format outside 0 to 3 gives an empty list and adds
// nothing. Entries that are not dictionaries are skipped. Without metadata the format is taken as
// 0.
std::vector<std::string> SpriteFrameCache::addFramesFromDictionary(Dictionary* dict, Texture* texture)
{
    std::vector<std::string> names;
    if (!dict || !texture) return names;
    auto* frames = objectForKeyAs<Dictionary>(dict, "frames");
    if (!frames) return names;
    int format = 0;
    if (auto* meta = objectForKeyAs<Dictionary>(dict, "metadata"))
        format = readInt(field(meta, "format"));
    if (format < 0 || format > 3) {
        devLog("SpriteFrameCache: unsupported sheet format %d", format);
        return names;
    }
    // Sheet numbers are pixels; frames are in points.
    const float ppp =
        texture->getContentSize().width > 0 ? texture->getPixelsWide() / texture->getContentSize().width : 1.f;
    // A texture 1024 pixels wide with a content width of 512 points has a ratio of 2, so 64 pixels
    // become 32 points. The ratio of the widths serves both axes.
    auto toPoints = [ppp](const Rect& r) {
        return Rect(r.origin.x / ppp, r.origin.y / ppp, r.size.width / ppp, r.size.height / ppp);
    };

    for (const auto& entry : *frames) {
        auto* fd = dynamic_cast<Dictionary*>(entry.value);
        if (!fd) continue;
        Rect rect;
        Point offset;
        Size original;
        bool rotated = false;
        if (format == 0) {
            rect = Rect(readFloat(field(fd, "x")), readFloat(field(fd, "y")), readFloat(field(fd, "width")),
                        readFloat(field(fd, "height")));
            offset = Point(readFloat(field(fd, "offsetX")), readFloat(field(fd, "offsetY")));
            // The sign of the original size is dropped: -64 reads as 64.
            original = Size(std::abs(readFloat(field(fd, "originalWidth"))),
                            std::abs(readFloat(field(fd, "originalHeight"))));
        } else if (format == 1 || format == 2) {
            rect = rectFromString(readString(field(fd, "frame")));
            // Only format 2 reads the flag; format 1 frames stay unrotated.
            if (format == 2) rotated = readBool(field(fd, "rotated"));
            offset = pointFromString(readString(field(fd, "offset")));
            original = sizeFromString(readString(field(fd, "sourceSize")));
        } else {
            const Size spriteSize = sizeFromString(readString(field(fd, "spriteSize")));
            const Rect textureRect = rectFromString(readString(field(fd, "textureRect")));
            offset = pointFromString(readString(field(fd, "spriteOffset")));
            original = sizeFromString(readString(field(fd, "spriteSourceSize")));
            rotated = readBool(field(fd, "textureRotated"));
            // Only the origin of the texture rect is used. An origin of (10, 20) with a sprite
            // size of 30 by 40 gives the rect (10, 20, 30, 40).
            rect = Rect(textureRect.origin, spriteSize);
        }
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, toPoints(rect), rotated, offset / ppp,
                                                            original / ppp);
        addSpriteFrame(frame, entry.strKey);
        names.push_back(entry.strKey);
    }
    return names;
}

void SpriteFrameCache::addSpriteFramesWithDictionary(Dictionary* dict, Texture* texture)
{
    // The names are dropped, so these frames are not tied to any file.
    addFramesFromDictionary(dict, texture);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    FileUtils* fu = FileUtils::getInstance();
    const std::string full = fu->fullPathForFilename(plist);
    // A recorded sheet is not read again, so frames removed by name since then do not come back
    // through this call.
    if (m_loadedFiles.count(full)) return true;
    Dictionary* dict = fu->dictionaryWithContentsOfFile(full);
    if (!dict) {
        devLog("SpriteFrameCache: cannot read %s", plist.c_str());
        return false;
    }
    std::string textureFile;
    if (auto* meta = objectForKeyAs<Dictionary>(dict, "metadata"))
        textureFile = readString(field(meta, "textureFileName"));
    Texture* texture = nullptr;
    if (!textureFile.empty()) {
        // Next to the sheet first, then wherever the search paths find it.
        const std::string beside = FileUtils::directoryOf(full) + textureFile;
        // An absolute path is not joined to the sheet's directory. If the neighbouring file is
        // absent or fails to load, the name goes to the texture cache as written.
        if (!FileUtils::isAbsolutePath(textureFile) && fu->isFileExist(beside))
            texture = TextureCache::getInstance()->addImage(beside);
        if (!texture) texture = TextureCache::getInstance()->addImage(textureFile);
    } else {
        texture = TextureCache::getInstance()->addImage(replaceSuffix(full, ".plist", ".png"));
    }
    if (!texture) {
        devLog("SpriteFrameCache: no texture for %s", plist.c_str());
        return false;
    }
    // Recorded only once the texture is there, so a failed load can be tried again.
    m_loadedFiles[full] = addFramesFromDictionary(dict, texture);
    return true;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile)
{
    Texture* texture = TextureCache::getInstance()->addImage(textureFile);
    if (!texture) {
        devLog("SpriteFrameCache: cannot load %s", textureFile.c_str());
        return false;
    }
    return addSpriteFramesWithFile(plist, texture);
}

// Unlike the one-argument form, this reads the sheet even if it is already recorded, so its frames
// can be replaced by ones on another texture.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture* texture)
{
    if (!texture) return false;
    FileUtils* fu = FileUtils::getInstance();
    const std::string full = fu->fullPathForFilename(plist);
    Dictionary* dict = fu->dictionaryWithContentsOfFile(full);
    if (!dict) {
        devLog("SpriteFrameCache: cannot read %s", plist.c_str());
        return false;
    }
    std::vector<std::string> names = addFramesFromDictionary(dict, texture);
    auto& known = m_loadedFiles[full];
    // Loading a sheet of 5 frames twice leaves 10 names here. The repeats do no harm, as removing
    // an absent name does nothing.
    known.insert(known.end(), names.begin(), names.end());
    return true;
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    FileUtils* fu = FileUtils::getInstance();
    const std::string full = fu->fullPathForFilename(plist);
    auto it = m_loadedFiles.find(full);
    if (it != m_loadedFiles.end()) {
        // The list is moved out because erasing the entry would destroy it. With the entry gone,
        // the sheet counts as not loaded and can be added afresh.
        const std::vector<std::string> names = std::move(it->second);
        m_loadedFiles.erase(it);
        for (const std::string& name : names) removeSpriteFrameByName(name);
        return;
    }
    // Not loaded here: the names are whatever the file lists.
    Dictionary* dict = fu->dictionaryWithContentsOfFile(full);
    auto* frames = objectForKeyAs<Dictionary>(dict, "frames");
    if (!frames) return;
    for (const auto& entry : *frames) removeSpriteFrameByName(entry.strKey);
}

void SpriteFrameCache::removeSpriteFrames()
{
    // Both tables are emptied before the first release, so code run by a frame's destruction would
    // find an empty cache, not dangling pointers. The clear is needed because a moved-from map has
    // no guaranteed content.
    auto frames = std::move(m_frames);
    m_frames.clear();
    m_loadedFiles.clear();
    for (auto& kv : frames) kv.second->release();
}

void SpriteFrameCache::resetForTests() { removeSpriteFrames(); }

namespace {
// The lambda looks the cache up when it is called, so nothing has to be captured during static
// initialisation.
const ResettableState resetBetweenTests(ResettableState::kCaches,
                                        [] { SpriteFrameCache::getInstance()->resetForTests(); });
}  // namespace

}  // namespace engine
