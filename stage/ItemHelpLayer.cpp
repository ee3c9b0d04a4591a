/*
 * Builds the popup that explains one item: a background with the item's name, help and description
 * pictures in a column with an OK button. createForItem reads the picture names from the item's
 * dictionary, turns each into a sprite and lines them up around the centre. A missing dictionary,
 * entry or picture ends as an empty sprite, so the popup still gets its button. The caller places
 * the popup, adds it to a node and shows it.
 */
#include "stage/ItemHelpLayer.h"

#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"

using namespace engine;

namespace {

// The picture of the file, or an empty sprite: an item without its help pictures still closes.
Sprite* pictureOrEmpty(const std::string& file)
{
    // An empty name is not tried as a file but is logged like a failed one.
    Sprite* sprite = file.empty() ? nullptr : Sprite::create(file);
    if (sprite) return sprite;
    devLog("no item help picture %s", file.c_str());
    return Sprite::create();
}

std::string pictureName(Dictionary* info, const char* key)
{
    // A missing dictionary or key and a value that is no String all give an empty name.
    auto* text = info ? dynamic_cast<String*>(lookupValue(info, key)) : nullptr;
    return text ? text->str() : std::string();
}

}  // namespace

ItemHelpLayer::~ItemHelpLayer() = default;

ItemHelpLayer* ItemHelpLayer::createForItem(Dictionary* itemInfo)
{
    ItemHelpLayer* popup = createAutoreleased<ItemHelpLayer>(&ItemHelpLayer::init);
    if (!popup) return nullptr;
    Sprite* background = pictureOrEmpty("small_pop.png");
    const Size size = background->getContentSize();
    // The popup takes the background's size, so the box below is in the popup's own coordinates.
    popup->setContentSize(size);
    background->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    popup->addChild(background);
    const Rect box = background->boundingBox();

    Sprite* name = pictureOrEmpty(pictureName(itemInfo, "image_name"));
    Sprite* help = pictureOrEmpty(pictureName(itemInfo, "image_help"));
    Sprite* description = pictureOrEmpty(pictureName(itemInfo, "image_description"));
    popup->addChild(name);
    popup->addChild(help);
    popup->addChild(description);

    auto* ok = tavishe::createCentredElasticButton(pictureOrEmpty("ok_btn.png"), popup,
                                                   sel(&ItemHelpLayer::menu));
    ok->setTag(kOkTag);
    // Not the popup's own menu: the show leaves it enabled, so OK works once the help is seen.
    CCMenuExt* menu = CCMenuExt::create(ok, nullptr);
    // With the menu at the popup's origin, the button's coordinates match those of the pictures,
    // and one alignment call can place them all.
    menu->setPosition(Point(0, 0));
    menu->setAnchorPoint(Point(0, 0));
    // One lower than the popup, so the button gets a touch before the popup does.
    menu->setTouchPriority(popup->getTouchPriority() - 1);
    popup->addChild(menu);

    // The trailing nullptr ends the list of items and must stay last.
    tavishe::alignItemsVerticallyWithPadding(Point(box.origin.x + box.size.width * 0.5f, box.origin.y + box.size.height * 0.5f),
                                             tavishe::CCPScaleUtil::yWithScale(15), name, help, description, ok,
                                             nullptr);
    return popup;
}
