/*
 * Lays out the review request as a chain of pictures over a row of tagged buttons, each placed
 * from the frame's size. init builds everything; once the popup has finished showing, the stored
 * request flag is cleared, so merely building it leaves the request pending.
 */
#include "popups/ReviewLayer.h"

#include "core/ui/CCMenuExt.h"
#include "core/ui/PopupBuilding.h"
#include "engine/base/Array.h"
#include "engine/data/UserDefault.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/ScoreLabel.h"
#include "popups/PopupFrame.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupframe::addPicture;
using popupparts::xs;
using popupparts::ys;

ReviewLayer::~ReviewLayer() = default;

bool ReviewLayer::init()
{
    if (!SimplePopup::init()) return false;

    Sprite* frame = popupframe::addFrame(this, "small_pop.png");
    const Rect B(0, 0, frame->getContentSize().width, frame->getContentSize().height);

    // "Please review us! ... and get 10 catnip"
    Rect title = addPicture(this, "mongon173.png", Point(0.5f, 1), Point(B.size.width / 2, B.size.height - ys(40)))
                     ->boundingBox();
    // From here each piece starts at the right edge of the one before it, so a wider number would
    // push the last picture along.
    Rect andGet =
        addPicture(this, "mongon174.png", Point(0, 1), Point(title.getMinX() - xs(70), title.getMinY()))->boundingBox();
    Node* ten = popupparts::digitLabel("stageseigen_count_number.png", "10");
    // An empty node stands in for the number, so that the placing below still has a box to
    // continue from.
    if (!ten) ten = Node::create();
    Rect bonus = popupframe::place(this, ten, Point(0, 0), Point(andGet.getMaxX(), andGet.getMinY()))->boundingBox();
    addPicture(this, "mongon175.png", Point(0, 0), Point(bonus.getMaxX(), bonus.getMinY()));

    struct Button {
        const char* file;
        int tag;
        Point at;
    };
    // The tag is what tells the four buttons apart, as they are all made the same way.
    const Button buttons[] = {{"review_kaku_btn.png", kWrite, popupparts::at(B, 0.3f, 0.53f)},
                              {"review_ato_btn.png", kLater, popupparts::at(B, 0.7f, 0.53f)},
                              {"review_sinai_btn.png", kNever, popupparts::at(B, 0.7f, 0.23f)},
                              {"batu_btn.png", kClose, Point(B.size.width - xs(10), B.size.height - ys(10))}};
    Array* items = Array::create();
    for (const Button& b : buttons) {
        Node* item = popupframe::button(this, b.file, b.tag);
        item->setPosition(b.at);
        items->addObject(item);
    }
    addPopupMenu(this, items, getTouchPriority() - 1, 1);
    return true;
}

void ReviewLayer::showFinished()
{
    SimplePopup::showFinished();
    // Asked once per request of the server.
    UserDefault::getInstance()->setIntegerForKey("reviewRequestFlag", 0);
    // Written out at once, so that the cleared flag survives if the app ends while the popup is
    // still open.
    UserDefault::getInstance()->flush();
}
