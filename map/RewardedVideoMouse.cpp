#include "map/RewardedVideoMouse.h"

#include "engine/base/Array.h"
#include "engine/input/Touch.h"
#include "library/util/Utils.h"

using namespace engine;

namespace {

// Whether the point lies in the world box of the node or of any node under it.
bool touchesNodeOrChild(Node* node, const Point& p)
{
    if (!node) return false;
    if (tavishe::getNodeWorldRect(node).containsPoint(p)) return true;
    if (Array* children = node->getChildren())
        for (Object* o : *children)
            if (touchesNodeOrChild(static_cast<Node*>(o), p)) return true;
    return false;
}

// The picture at the popup's centre, its size the popup's.
Sprite* addCentredPicture(tavishe::SimplePopup* popup, const char* file, int tag)
{
    Sprite* picture = Sprite::create(file);
    if (!picture) return nullptr;
    popup->setContentSize(picture->getContentSize());
    picture->setPosition(Point(picture->getContentSize().width * 0.5f, picture->getContentSize().height * 0.5f));
    popup->addChild(picture, 0, tag);
    return picture;
}

}  // namespace

MovieAdMouse* MovieAdMouse::create(const std::string& file)
{
    auto* mouse = new MovieAdMouse();
    if (!mouse->initWithFile(file)) {
        delete mouse;
        return nullptr;
    }
    mouse->autorelease();
    return mouse;
}

MoviewAdMouseLayer::~MoviewAdMouseLayer() { safeRelease(nezumi); }

bool MoviewAdMouseLayer::init()
{
    if (!SimplePopup::init()) return false;
    addCentredPicture(this, "nezumi_pop.png", kBackgroundTag);
    return true;
}

Sprite* MoviewAdMouseLayer::popupBG() { return dynamic_cast<Sprite*>(getChildByTag(kBackgroundTag)); }

void MoviewAdMouseLayer::setNezumi(Sprite* sprite)
{
    safeRetain(sprite);
    safeRelease(nezumi);
    nezumi = sprite;
}

void MoviewAdMouseLayer::onExit()
{
    SimplePopup::onExit();
    setNezumi(nullptr);
}

bool MoviewAdMouseLayer::ccTouchBegan(Touch* touch)
{
    Ref<MoviewAdMouseLayer> self(this);
    // Only the first visit's popup, once it has faded in all the way, is closed by a touch.
    Sprite* bg = popupBG();
    if (touch && bg && bg->getOpacity() == 255) {
        const Point p = touch->getLocation();
        const bool onMouse = nezumi && tavishe::getNodeWorldRect(nezumi).containsPoint(p);
        if (onMouse || touchesNodeOrChild(this, p)) dismiss(nullptr, true);
    }
    return SimplePopup::ccTouchBegan(touch);
}

bool MatatabiGotCutin::init()
{
    if (!SimplePopup::init()) return false;
    addCentredPicture(this, "cut_in_matatabikakutoku.png", kNodeTagInvalid);
    return true;
}
