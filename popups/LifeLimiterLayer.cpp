/*
 * Puts the whole popup together in init and handles no press itself; the buttons only carry their
 * tags. Each text line is a chain: a picture or digit label is placed, and its bounding box gives
 * the starting point of the next piece. The numbers 5 and 9 are fixed texts, not read from the
 * game's state, so they have to be changed here if the offer changes.
 */
#include "popups/LifeLimiterLayer.h"

#include "core/ui/CCMenuExt.h"
#include "core/ui/PopupBuilding.h"
#include "engine/base/Array.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "popups/PopupFrame.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupframe::addPicture;
using popupframe::place;
using popupparts::xs;
using popupparts::ys;

namespace {

// A digit label with a fixed text, or an empty node where its strip is missing, so the texts
// that follow it still find their place.
Node* fixedNumber(const char* strip, const char* text)
{
    if (Node* label = popupparts::digitLabel(strip, text)) return label;
    return Node::create();
}

}  // namespace

LifeLimiterLayer::~LifeLimiterLayer() = default;

bool LifeLimiterLayer::init()
{
    if (!SimplePopup::init()) return false;

    Sprite* frame = popupframe::addFrame(this, "big_pop.png");
    // The box starts at 0, 0 and its fractions place children of the frame and of the popup alike,
    // so it counts on the frame's lower left corner lying at the popup's origin.
    const Rect B(0, 0, frame->getContentSize().width, frame->getContentSize().height);
    const Point centre(0.5f, 0.5f);
    addPicture(frame, "mongon27.png", centre, popupparts::at(B, 0.5f, 0.9f));
    addPicture(frame, "life.png", centre, popupparts::at(B, 0.5f, 0.775f));
    addPicture(frame, "mongon28.png", centre, popupparts::at(B, 0.5f, 0.675f));

    // "Refill all 5 lives"
    Rect refill = addPicture(this, "mongon201.png", centre, popupparts::at(B, 0.35f, 0.625f))->boundingBox();
    // An empty node has no size, so without the strip the next picture starts right at the edge of
    // the one before.
    Rect five = place(this, fixedNumber("map_pop_stagekiroku_number.png", "5"), Point(0, 0.5f),
                      Point(refill.getMaxX(), refill.getMidY()))
                    ->boundingBox();
    addPicture(this, "mongon202.png", Point(0, 0), Point(five.getMaxX(), five.getMinY()));

    // "for 9 catnip from your catnip"
    Rect catnip = addPicture(frame, "item_kakin_matatabi1.png", centre, popupparts::at(B, 0.22f, 0.4f))->boundingBox();
    Rect forText = addPicture(this, "mongon176.png", Point(0, 0), Point(catnip.getMaxX() + xs(5), catnip.getMidY()))
                       ->boundingBox();
    Rect nine = place(this, fixedNumber("stageseigen_count_number.png", "9"), Point(0, 0.5f),
                      Point(forText.getMaxX(), forText.getMidY()))
                    ->boundingBox();
    addPicture(this, "mongon177.png", Point(0, 0), Point(nine.getMaxX(), nine.getMinY()));
    // The second line of the sentence: it hangs from the lower left corner of forText.
    addPicture(this, "mongon179.png", Point(0, 1), Point(forText.getMinX(), forText.getMinY()));

    Node* ask = popupframe::button(this, "friend_irai_btn.png", kAskFriends);
    Node* back = popupframe::button(this, "map_modoru_btn.png", kBackToMap);
    Node* refillButton = popupframe::button(this, "matatabi_tukau_btn.png", kRefill);
    // The three are spaced evenly first; the shift of ask has to come after this, as the alignment
    // sets its position.
    tavishe::alignItemsVerticallyWithPadding(popupparts::at(B, 0.5f, 0.275f), xs(15), ask, refillButton, back,
                                             nullptr);
    Array* items = Array::create();
    items->addObject(ask);
    items->addObject(refillButton);
    items->addObject(back);
    CCMenuExt* menu = addPopupMenu(this, items, popupframe::kMenuPriority);
    // The ask button stands apart above the other two.
    ask->setPositionY(ask->getPositionY() + ys(95));
    Node* close = popupframe::button(this, "batu_btn.png", kClose);
    close->setPosition(Point(B.size.width - xs(10), B.size.height - ys(10)));
    menu->addChild(close);
    return true;
}
