#pragma once
// The main menu over the world map: nine picture buttons in three rows and a close button, two
// of them with a number badge. Every press goes to the delegate; the popup decides nothing.

#include "engine/base/Geometry.h"
#include "engine/menus/MenuItem.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Dictionary;
class SpriteFrame;
}  // namespace engine

namespace tavishe {
class CCMenuItemElasticButton;
}

class MainMenuLayer : public tavishe::SimplePopup {
public:
    enum Tag {
        kInbox = 0,
        kCatcher = 1,
        kCatRoom = 2,
        kRecords = 3,
        kNews = 4,
        kSettings = 5,
        kSerialCode = 6,
        kHelp = 7,
        kFacebook = 8,
        kClose = 10,
    };

    MainMenuLayer() = default;
    ~MainMenuLayer() override;
    bool init() override;
};

// {"fileName": the button's picture, "tag": its tag}; autoreleased.
engine::Dictionary* createButtonInfo(const char* fileName, int tag);
// A frame over the whole picture of that file, loaded into the texture cache; null when it
// does not load.
engine::SpriteFrame* createSpriteFrame(const char* fileName);
// An elastic button on a new sprite of the frame (an empty one without a frame), picture
// centred in the item, with the tag, at the position; autoreleased.
tavishe::CCMenuItemElasticButton* createMenuItem(engine::SpriteFrame* frame, int tag, const engine::Point& position,
                                                 engine::Object* target, engine::SelMenu selector);
