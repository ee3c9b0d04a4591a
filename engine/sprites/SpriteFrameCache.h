#pragma once
// Sprite frames by name, filled by hand or from sprite-sheet plists (formats 0 to 3).

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Dictionary;
class SpriteFrame;
class Texture;

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();

    // Null when absent, without a log line.
    SpriteFrame* spriteFrameByName(const std::string& name) const;
    // Retains it; replaces an earlier frame of that name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    void removeSpriteFrameByName(const std::string& name);

    // The texture is metadata.textureFileName (next to the plist, else through the search
    // paths), or the plist's name with ".png" for ".plist". False when the plist or the
    // texture cannot be loaded.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool addSpriteFramesWithFile(const std::string& plist, Texture* texture);
    // Frames of a parsed sheet; `texture` must not be null.
    void addSpriteFramesWithDictionary(Dictionary* dict, Texture* texture);
    // Removes exactly the names that file defined.
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFrames();
    unsigned count() const { return static_cast<unsigned>(m_frames.size()); }

    void resetForTests();

private:
    SpriteFrameCache() = default;
    // Names the sheet defined, to be recorded under its file.
    std::vector<std::string> addFramesFromDictionary(Dictionary* dict, Texture* texture);

    std::unordered_map<std::string, SpriteFrame*> m_frames;  // retained
    // Full plist path → names it added.
    std::unordered_map<std::string, std::vector<std::string>> m_loadedFiles;
};

}  // namespace engine
