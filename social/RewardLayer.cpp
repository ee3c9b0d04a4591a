/*
 * Stacks the presents as rows in a vertical scroll view on the popup frame and adds two heading
 * pictures above them. All of it happens once, in init, working upward from the bottom: `previous`
 * holds the box placed last, and the next row or heading starts above its top edge. Meanwhile
 * contentHeight adds up the space used, which at the end sets the scroll's content size and its
 * starting offset.
 */
#include "social/RewardLayer.h"

#include <string>

#include "core/Globals.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/labels/LabelTTF.h"
#include "engine/nodes/Node.h"
#include "engine/sprites/Sprite.h"
#include "engine/views/ScrollView.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/values/CCScore.h"
#include "library/util/Utils.h"
#include "social/PopupParts.h"
#include "social/Presents.h"

using engine::Point;
using engine::Rect;
using tavishe::CCPScaleUtil;

namespace {

float ux(float v) { return CCPScaleUtil::xWithScale(v, true); }
float uy(float v) { return CCPScaleUtil::yWithScale(v); }

// A picture added to the container, anchored at its lower-left corner; a missing file adds an
// empty node, so the row still lays out.
engine::Node* addPicture(engine::Node* container, const char* file, const Point& anchor, const Point& position)
{
    engine::Node* node = engine::Sprite::create(file);
    if (!node) node = engine::Node::create();
    node->setAnchorPoint(anchor);
    node->setPosition(position);
    container->addChild(node);
    return node;
}

}  // namespace

bool RewardLayer::init(engine::Array* presents)
{
    if (!tavishe::SimplePopup::init()) return false;
    engine::Sprite* frame = addPopupFrame(this, "small_pop.png");
    const float w = getContentSize().width;
    const float h = getContentSize().height;
    addPopupCloseButton(this, frame, kCloseButtonTag);

    engine::Node* container = engine::Node::create();
    engine::ScrollView* scroll = engine::ScrollView::create(engine::Size(w, h - uy(80)), container);
    scroll->setDirection(engine::ScrollViewDirection::kVertical);
    scroll->ignoreAnchorPointForPosition(false);
    scroll->setAnchorPoint(Point(0.5f, 0));
    scroll->setPosition(Point(w / 2, uy(30)));
    scroll->setTouchPriority(-130);
    // The scroll view normally hangs on the frame; without one it goes straight onto the popup, so
    // the list is still shown.
    if (frame)
        frame->addChild(scroll);
    else
        addChild(scroll);
    const float viewHeight = scroll->getViewSize().height;
    float contentHeight = 0;

    // Last to first, each row above the one before: the first present ends on top.
    Rect previous;
    // A null array counts as empty: no rows are made and the headings are placed from the still
    // empty `previous`.
    const unsigned count = presents ? presents->count() : 0;
    for (unsigned i = count; i-- > 0;) {
        engine::Object* present = presents->objectAtIndex(i);
        // A skipped element leaves `previous` and contentHeight as they were, so it opens no gap
        // between the rows around it.
        if (!dynamic_cast<engine::Dictionary*>(present)) continue;  // only an object is a present
        auto* label = engine::LabelTTF::create(presentLabel(presentName(present)), "", ux(30));
        label->setColor(fontColorCommonGray);
        label->setAnchorPoint(Point(0, 0));
        label->setPosition(Point(ux(40), previous.getMaxY() + uy(10)));
        container->addChild(label);
        Rect row = tavishe::rectConcat(Rect(), label->boundingBox());

        const Rect labelBox = label->boundingBox();
        engine::Node* ga = addPicture(container, "ga.png", Point(0, 0),
                                      Point(labelBox.getMaxX() + ux(10), labelBox.getMinY() + uy(5)));
        row = tavishe::rectConcat(row, ga->boundingBox());

        auto* number = new tavishe::ScoreLabel();
        engine::Node* countNode = number;
        // The label comes from plain new, so until autorelease is called this code holds the one
        // reference. That is why the failing branch deletes it directly and puts an empty node in
        // its place.
        if (number->initWithFormat("stageseigen_count_number.png", "%d", '.', 13)) {
            number->autorelease();
            number->setString(std::to_string(presentCount(present)));
        } else {
            delete number;
            countNode = engine::Node::create();
        }
        countNode->setAnchorPoint(Point(0, 0.5f));
        countNode->setPosition(Point(ga->boundingBox().getMaxX(), ga->boundingBox().getMidY()));
        container->addChild(countNode);
        row = tavishe::rectConcat(row, countNode->boundingBox());

        // A row wider than the frame allows takes two lines: the count goes under the label.
        const bool wrapped = row.size.width > w - ux(100);
        // Room for the second line is made by lifting the label and "ga.png" by the count's
        // height. With a scale of 1, `previous` ending at 100 and a count 40 high, the label moves
        // to 155 and "ga.png" to 162.5, while the count hangs from 155 down to 115.
        if (wrapped) {
            const float countHeight = countNode->getContentSize().height;
            label->setPositionY(previous.getMaxY() + uy(15) + countHeight);
            ga->setPositionY(previous.getMaxY() + uy(22.5f) + countHeight);
            countNode->setAnchorPoint(Point(0, 1));
            countNode->setPosition(Point(label->boundingBox().getMinX(), label->boundingBox().getMinY()));
            row = tavishe::rectConcat(row, countNode->boundingBox());
        }
        engine::Node* suffix = addPicture(container, "mongon180.png", Point(0, 0),
                                          Point(countNode->boundingBox().getMaxX(), countNode->boundingBox().getMinY()));
        // In a wrapped row the label is the upper line, so the next row must clear the label and
        // not the suffix beside the count.
        previous = wrapped ? label->boundingBox() : suffix->boundingBox();
        const float labelHeight = label->getContentSize().height;
        // This sum is kept apart from the positions above, so a change to the row spacing has to
        // be made in both places.
        contentHeight += uy(10) + (wrapped ? 2 * labelHeight : labelHeight);
    }

    // Placed bottom to top like the rows, so "mongon43.png" ends up above "mongon44.png".
    for (const char* heading : {"mongon44.png", "mongon43.png"}) {
        engine::Node* node = addPicture(container, heading, Point(0.5f, 0), Point(w / 2, previous.getMaxY() + uy(50)));
        previous = node->boundingBox();
        contentHeight += uy(50) + node->getContentSize().height;
    }
    // The height is known only after the last heading. With a view of 300, content of 500 gives
    // the offset below as -200, and content of 100 gives 200.
    scroll->setContentSize(engine::Size(scroll->getViewSize().width, contentHeight));
    // To the top, also when the content is shorter than the view.
    scroll->setContentOffset(Point(0, viewHeight - contentHeight), false);
    return true;
}
