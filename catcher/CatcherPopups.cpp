/*
 * Lays out three popups over a shared frame picture, whose size becomes the popup's size and the
 * base for positions given as fractions of it. Small helpers add the pictures, numbers and
 * buttons, and rows grow by placing a piece against the edge of the one before. The player's
 * counts are read once, during init, so what is shown and which buttons are enabled stay as they
 * were then. Buttons report to SimplePopup::menu and are told apart by tag; nothing is charged
 * here.
 */
#include "catcher/CatcherPopups.h"

#include <cstdio>

#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/values/CCScore.h"
#include "library/ui/ScoreLabel.h"

using engine::Node;
using engine::Point;
using engine::Size;
using engine::Sprite;
using tavishe::CCPScaleUtil;

namespace {

const engine::Color3B kWhite(255, 255, 255);
// Tints multiply the picture's colours: white leaves it as drawn, and this grey dims it to about
// 65 percent for a disabled button.
const engine::Color3B kGrey(166, 166, 166);
const char* const kCountFormat = "%d";

// The frame picture, the popup sized to it, the picture covering it; the frame's size.
Size addBackground(tavishe::SimplePopup* popup)
{
    Sprite* frame = Sprite::create("big_pop.png");
    // With the frame missing, the size is zero and the fractions of it come to 0, so the pieces
    // gather at the popup's origin, but init still goes on.
    if (!frame) return Size();
    const Size size = frame->getContentSize();
    popup->setContentSize(size);
    frame->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    popup->addChild(frame);
    return size;
}

Sprite* picture(Node* parent, const char* file, const Point& anchor, const Point& position)
{
    Sprite* s = Sprite::create(file);
    // An empty sprite stands in for a missing picture, so callers can use the result and its
    // bounding box without a null check.
    if (!s) s = Sprite::create();
    s->setAnchorPoint(anchor);
    s->setPosition(position);
    parent->addChild(s);
    return s;
}

tavishe::ScoreLabel* number(Node* parent, const char* strip, unsigned glyphs, int value, const Point& anchor,
                            const Point& position)
{
    auto* label = engine::initAutoreleased(new tavishe::ScoreLabel(), &tavishe::ScoreLabel::initWithFormat,
                                           std::string(strip), kCountFormat, '.', glyphs);
    // Unlike picture(), this can return null, and a caller that builds on the label has to check
    // it.
    if (!label) return nullptr;
    label->updateWithFormat(value, kCountFormat, true);
    label->setAnchorPoint(anchor);
    label->setPosition(position);
    parent->addChild(label);
    return label;
}

// A price row: picture, number, picture, number, "mongon183.png", each against the one before.
void priceRow(Node* parent, const char* first, int price, const char* unit, const Point& start)
{
    // piece is the last node placed, and the next one starts at its right edge. If the first
    // picture ends at x 120 and the price is 40 wide, the unit picture starts at 160. Numbers are
    // centred on the height of the piece before them, while pictures share its bottom edge.
    Node* piece = picture(parent, first, Point(0, 0.5f), start);
    const char* pictures[] = {unit, "mongon183.png"};
    const int numbers[] = {price, 1};
    for (int i = 0; i < 2; ++i) {
        Node* n = number(parent, "tokuten_ichiran_number.png", 13, numbers[i], Point(0, 0.5f),
                         Point(piece->boundingBox().getMaxX(), piece->boundingBox().getMidY()));
        // If the label couldn't be made, the row closes up and the next picture follows the
        // previous one directly.
        if (n) piece = n;
        piece = picture(parent, pictures[i], Point(0, 0),
                        Point(piece->boundingBox().getMaxX(), piece->boundingBox().getMinY()));
    }
}

// "mongon13.png" and the holdings beside it, as children of the frame picture.
void holdingsRow(Node* frame, const Point& at, int count)
{
    Node* text = picture(frame, "mongon13.png", Point(0.5f, 0.5f), at);
    number(frame, "nikukyuget_number.png", 12, count, Point(0, 0.5f),
           Point(text->boundingBox().getMaxX() + CCPScaleUtil::xWithScale(5), text->boundingBox().getMidY()));
}

void addMenu(tavishe::SimplePopup* popup, engine::MenuItem* a, engine::MenuItem* b, engine::MenuItem* c, int z)
{
    // Buttons whose picture was missing arrive as null and are left out, so the menu holds only
    // real items.
    engine::Array* items = engine::Array::create();
    for (engine::MenuItem* item : {a, b, c})
        if (item) items->addObject(item);
    CCMenuExt* menu = CCMenuExt::createWithArray(items);
    // Anchor and position at the origin let the items be placed in the popup's own coordinates.
    menu->setAnchorPoint(Point(0, 0));
    menu->setPosition(Point(0, 0));
    // A lower number is served first, so the buttons get a touch before the popup itself does.
    menu->setTouchPriority(tavishe::kSimplePopupTouchPriority - 1);
    popup->setMenu(menu);
    popup->addChild(menu, z);
}

}  // namespace

int catcherCountOf(const char* key)
{
    if (!userInfo) return 0;
    return intReading(userInfo->objectForKey(key));
}

tavishe::CCMenuItemElasticButton* catcherButton(const char* file, engine::Object* target, engine::SelMenu selector,
                                                int tag)
{
    Sprite* image = Sprite::create(file);
    if (!image) return nullptr;
    // No pictures are passed for the selected and disabled states, which is why StartLayer tints
    // its disabled buttons itself.
    auto* item = engine::initAutoreleased(new tavishe::CCMenuItemElasticButton(),
                                          &tavishe::CCMenuItemElasticButton::initWithNormalSprite, image, nullptr,
                                          nullptr, target, selector);
    if (!item) return nullptr;
    const Size size = item->getContentSize();
    image->setAnchorPoint(Point(0.5f, 0.5f));
    image->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    item->setTag(tag);
    return item;
}

bool StartLayer::init()
{
    if (!SimplePopup::init()) return false;
    const Size box = addBackground(this);
    const float W = box.width, H = box.height;
    // The popup itself serves when it has no children. The frame is as large as the popup and
    // centred in it, so the same fractions of W and H fit either parent.
    Node* frame = getChildrenCount() ? static_cast<Node*>(getChildren()->objectAtIndex(0)) : this;
    const int pawPads = catcherCountOf("niku9_num");
    const int tickets = catcherCountOf("ticket_num");

    priceRow(this, "mongon181.png", 30, "mongon182.png", Point(0.1f * W, 0.8f * H));
    holdingsRow(frame, Point(0.3f * W, 0.7f * H), pawPads);
    priceRow(this, "mongon184.png", 1, "mongon185.png", Point(0.1f * W, 0.6f * H));
    holdingsRow(frame, Point(0.3f * W, 0.5f * H), tickets);

    const engine::SelMenu press = engine::sel(&SimplePopup::menu);
    auto* pawPadPlay = catcherButton("stage_play_btn.png", this, press, 1);
    auto* ticketPlay = catcherButton("stage_play_btn.png", this, press, 0);
    auto* back = catcherButton("map_modoru_btn.png", this, press, 2);
    if (pawPadPlay) {
        pawPadPlay->setPosition(Point(0.7f * W, 0.7f * H));
        // 30 paw pads enable the button and 29 don't. The limit has to agree with the 30 printed
        // by priceRow above.
        pawPadPlay->setEnabled(pawPads > 29);
        static_cast<Sprite*>(pawPadPlay->getNormalImage())->setColor(pawPadPlay->isEnabled() ? kWhite : kGrey);
    }
    if (ticketPlay) {
        ticketPlay->setPosition(Point(0.7f * W, 0.5f * H));
        ticketPlay->setEnabled(tickets != 0);
        static_cast<Sprite*>(ticketPlay->getNormalImage())->setColor(ticketPlay->isEnabled() ? kWhite : kGrey);
    }
    // Leaving is possible whatever the counts are, so this button is neither disabled nor tinted.
    if (back) back->setPosition(Point(0.325f * W, 0.15f * H));
    addMenu(this, pawPadPlay, ticketPlay, back, 0);
    return true;
}

// Takes the cat's id, so it stands beside the base class's init() instead of overriding it, and
// has to be called with the id for the cat to appear. A null id is looked up as an empty one.
// Without an "image" entry the popup still gets its caption and button.
bool VezuGetSuccessLayer::init(const char* vezuId)
{
    if (!SimplePopup::init()) return false;
    const Size box = addBackground(this);
    const float W = box.width, H = box.height;
    picture(this, "catcatcher_vezu_get.png", Point(0.5f, 0.5f), Point(0.5f * W, 0.65f * H));
    const engine::String* image =
        engine::objectForKeyAs<engine::String>(getVezuDictForVezuID(vezuId ? vezuId : ""), "image");
    if (image) {
        Sprite* cat = picture(this, image->getCString(), Point(0.5f, 0.5f), Point(0.5f * W, 0.5f * H));
        const float width = cat->getContentSize().width;
        // Scales any cat picture to the same width, its height following in proportion: a target
        // of 250 and a picture 500 wide give 0.5. The check above avoids dividing by the zero
        // width of an empty sprite.
        if (width > 0) cat->setScale(CCPScaleUtil::xWithScale(250) / width);
    }
    auto* again = catcherButton("modoru_btn.png", this, engine::sel(&SimplePopup::menu), 300);
    if (again) again->setPosition(Point(0.5f * W, 0.15f * H));
    // z order 1 keeps the button above the cat and the caption, which stay at 0.
    addMenu(this, again, nullptr, nullptr, 1);
    return true;
}

bool VezuGetFailLayer::init()
{
    if (!SimplePopup::init()) return false;
    const Size box = addBackground(this);
    const float W = box.width, H = box.height;
    picture(this, "mongon38.png", Point(0.5f, 0.5f), Point(0.5f * W, 0.8f * H));
    picture(this, "mongon39.png", Point(0.5f, 0.5f), Point(0.5f * W, 0.5f * H));
    // Uses the same tag as the success popup's button, so the delegate can treat both results
    // alike.
    auto* again = catcherButton("modoru_btn.png", this, engine::sel(&SimplePopup::menu), 300);
    if (again) again->setPosition(Point(0.5f * W, 0.2f * H));
    addMenu(this, again, nullptr, nullptr, 1);
    return true;
}
