/*
 * Attaches a menu of ready-made items to a popup, and finds a sprite frame by name in the frame
 * cache first and then among the picture files, so later calls for the same file end at the cache.
 */
#include "core/ui/PopupBuilding.h"

#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/data/FileUtils.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/popup/SimplePopup.h"

using namespace engine;

CCMenuExt* addPopupMenu(tavishe::SimplePopup* popup, Array* items, int priority, int z)
{
    CCMenuExt* menu = CCMenuExt::createWithArray(items);
    menu->ignoreAnchorPointForPosition(false);
    menu->setAnchorPoint(Point(0, 0));
    menu->setPosition(Point(0, 0));
    menu->setTouchPriority(priority);
    popup->setMenu(menu);
    popup->addChild(menu, z);
    return menu;
}

SpriteFrame* spriteFrameForFile(const std::string& file)
{
    if (file.empty()) return nullptr;
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    if (SpriteFrame* frame = cache->spriteFrameByName(file)) return frame;
    FileUtils* files = FileUtils::getInstance();
    // A missing file ends here with null, before the texture cache is asked to load it.
    if (!files->isFileExist(files->fullPathForFilename(file))) return nullptr;
    Texture* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) return nullptr;
    SpriteFrame* frame = SpriteFrame::createWithTexture(
        texture, Rect(0, 0, static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh())));
    // Kept under the name that was asked for, which is the one the lookup above uses.
    cache->addSpriteFrame(frame, file);
    return frame;
}
