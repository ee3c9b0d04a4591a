/*
 * Builds, refills and updates the rows of a friend table, and keeps what belongs to a row outside
 * its cell so that it outlives recycling. The parts of a cell are found again by tag, so the
 * functions that add them and those that refill, finish or tick them depend on the same tags and
 * on the menu's single item. A row's index is the tag of its cell and of its check box and the key
 * in checkedRows and iconSprites, which is how a tap or a late picture finds its row. New cells
 * pass through the add functions, recycled ones through refill, and both must then pass through
 * finish.
 */
#include "social/FriendRows.h"

#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/facebook/FriendLstPopup.h"
#include "core/helpers/CommonHelpers.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/labels/LabelTTF.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpRequest.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/views/TableView.h"
#include "library/ui/CCPScaleUtil.h"
#include "social/PopupParts.h"

using engine::Point;
using tavishe::CCPScaleUtil;

namespace friendrows {

namespace {

// A null value, or one that is not a String, reads as empty text, so a failed lookup can be passed
// straight in.
std::string textOf(engine::Object* value)
{
    auto* s = dynamic_cast<engine::String*>(value);
    return s ? s->str() : std::string();
}

}  // namespace

engine::MenuItemToggle* addCheckAll(engine::Node* popup, engine::Array* items, engine::SelMenu selector,
                                    const engine::Point& position)
{
    engine::MenuItemToggle* toggle = createCheckBox(popup, selector);
    toggle->setAnchorPoint(Point(0, 0));
    toggle->setPosition(position);
    // The toggle only joins the list; the caller still has to build the menu from items, while the
    // caption below hangs on the popup itself.
    items->addObject(toggle);
    // Measured only after the anchor and position are set, because the caption is placed from this
    // box.
    const engine::Rect box = toggle->boundingBox();
    if (engine::Sprite* caption = engine::Sprite::create("mongon95.png")) {
        caption->setAnchorPoint(Point(0.5f, 0));
        caption->setPosition(Point(box.getMidX(), box.getMaxY() + CCPScaleUtil::yWithScale(10, true)));
        popup->addChild(caption);
    }
    return toggle;
}

float rowHeight()
{
    // attachIcon centres pictures with this height, and ReceiveMessageLayer::cellSizeForTable
    // repeats the 1.1, so the two must change together.
    return 1.1f * iconSizeHeight;
}

std::string firstName(const engine::Dictionary* record)
{
    auto* name = engine::objectForKeyAs<engine::String>(record, "first_name");
    return name ? name->str() : "???";
}

engine::SpriteFrame* catFrameFor(const std::string& catId)
{
    engine::Dictionary* cat = getVezuDictForVezuID(catId.c_str());
    if (!cat) cat = getDefaultVezuDict();
    return spriteFrameForFile(textOf(cat ? cat->objectForKey("image") : nullptr));
}

void addSeparator(engine::TableViewCell* cell, float w, float h)
{
    if (engine::Sprite* line = engine::Sprite::create("tuchi_line.png")) {
        line->setAnchorPoint(Point(0.5f, 1));
        line->setPosition(Point(w / 2, h));
        cell->addChild(line);
    }
}

void addName(engine::TableViewCell* cell, const std::string& name, float h)
{
    auto* label = engine::LabelTTF::create(name, "", CCPScaleUtil::xWithScale(40, true));
    label->setColor(fontColorCommon);
    label->setAnchorPoint(Point(0, 0.5f));
    // Leaves the left side to the check box and the icon. attachIcon starts a picture at 80 units,
    // so one that is iconSizeWidth wide ends a tenth of that width before the name.
    label->setPosition(Point(1.1f * iconSizeWidth + CCPScaleUtil::xWithScale(80, true), h / 2));
    label->setTag(kNameTag);
    cell->addChild(label);
}

void addCheckBox(engine::TableViewCell* cell, float h, engine::Object* target, engine::SelMenu selector)
{
    engine::MenuItemToggle* check = createCheckBox(target, selector);
    check->setAnchorPoint(Point(0.5f, 0.5f));
    // The anchor is the centre, so half the width plus 5 units leaves a gap of 5 units at the
    // cell's left edge.
    check->setPosition(Point(check->getContentSize().width / 2 + CCPScaleUtil::xWithScale(5, true), h / 2));
    // The check box must stay the first item of this menu, as checkBoxOf takes item 0.
    CCMenuExt* menu = CCMenuExt::create(check, nullptr);
    menu->setTag(kCellMenuTag);
    // With the anchor honoured, the menu's lower-left corner lies on the cell's, and the check box
    // position above counts in cell coordinates.
    menu->ignoreAnchorPointForPosition(false);
    menu->setAnchorPoint(Point(0, 0));
    menu->setPosition(Point(0, 0));
    cell->addChild(menu);
}

void addCatIcon(engine::TableViewCell* cell, engine::SpriteFrame* frame, float w, float h)
{
    // ReceiveMessageLayer passes no frame when rows show the friends' pictures; attachIcon then
    // fills this place.
    if (!frame) return;
    engine::Sprite* cat = engine::Sprite::createWithSpriteFrame(frame);
    cat->setTag(kCatIconTag);
    cat->setPosition(Point(0.25f * w, h / 2));
    cell->addChild(cat);
}

void refill(engine::TableViewCell* cell, const std::string& name, engine::SpriteFrame* catFrame)
{
    // Only the contents change; position, tag and font stay as addName set them.
    if (auto* label = dynamic_cast<engine::LabelTTF*>(cell->getChildByTag(kNameTag))) label->setString(name);
    if (auto* cat = dynamic_cast<engine::Sprite*>(cell->getChildByTag(kCatIconTag)); cat && catFrame)
        cat->setDisplayFrame(catFrame);
}

engine::MenuItemToggle* checkBoxOf(engine::Node* cell)
{
    // Null at any missing step, so children of the table's container that are not rows are skipped
    // by the callers.
    engine::Node* menu = cell ? cell->getChildByTag(kCellMenuTag) : nullptr;
    engine::Array* items = menu ? menu->getChildren() : nullptr;
    return items && items->count() ? dynamic_cast<engine::MenuItemToggle*>(items->objectAtIndex(0)) : nullptr;
}

void finish(engine::TableViewCell* cell, unsigned idx, bool ticked, engine::SpriteFrame* catFrame, float h)
{
    engine::MenuItemToggle* check = checkBoxOf(cell);
    if (check) {
        check->setSelectedIndex(ticked ? 0 : 1);
        // recordTick reads the row from this tag, so a recycled box must get its new index or a
        // tap would tick the old row.
        check->setTag(static_cast<int>(idx));
    }
    // A cat taller than the row fits 90 % of it; a smaller one shows at 90 % of its size.
    if (auto* cat = dynamic_cast<engine::Sprite*>(cell->getChildByTag(kCatIconTag)); cat && catFrame) {
        // With a row of 110 and a cat 200 high, r is 0.55 and the scale 0.495, so the cat shows 99
        // high. A cat 100 high gives r = 1.1 and takes the fixed 0.9.
        const float r = h / catFrame->getRect().size.height;
        cat->setScale(r > 1 ? 0.9f : 0.9f * r);
    }
    // A recycled cell may still hold the picture of its former row. This has to come before the
    // new picture is attached, or it would remove that one.
    cell->removeChildByTag(kFriendPictureTag);
    // pictureArrived looks the cell up by this tag.
    cell->setTag(static_cast<int>(idx));
}

void setEveryCheckBox(engine::TableView* table, unsigned state)
{
    engine::Array* cells = table && table->getContainer() ? table->getContainer()->getChildren() : nullptr;
    if (!cells) return;
    // Rows without a cell at this moment are not touched; finish gives them their state from
    // checkedRows when they are built.
    for (engine::Object* o : *cells)
        if (engine::MenuItemToggle* check = checkBoxOf(dynamic_cast<engine::Node*>(o))) check->setSelectedIndex(state);
}

void requestPicture(FriendLstPopup* popup, unsigned idx, const engine::Dictionary* friendRecord)
{
    // The tag is the row number as text; pictureArrived turns it back into the row.
    const std::string tag = std::to_string(idx);
    // A row scrolled out and in again is built again, and would otherwise ask for the same picture
    // twice.
    if (engine::Array* pending = popup->getPendingImageRequests())
        for (engine::Object* o : *pending)
            if (auto* r = dynamic_cast<engine::HttpRequest*>(o); r && r->getTag() == tag) return;
    auto* data = engine::objectForKeyAs<engine::Dictionary>(
        engine::objectForKeyAs<engine::Dictionary>(friendRecord, "picture"), "data");
    popup->getFriendImage(textOf(data ? data->objectForKey("url") : nullptr).c_str(), tag.c_str());
}

engine::Dictionary* indexFriendsById(engine::Array* friends)
{
    // A null list still gives a dictionary, an empty one.
    auto* byId = new engine::Dictionary();
    if (friends)
        for (engine::Object* o : *friends)
            if (auto* person = dynamic_cast<engine::Dictionary*>(o)) byId->setObject(person, textOf(person->objectForKey("id")));
    return byId;
}

void recordTick(engine::Dictionary*& checkedRows, engine::MenuItemToggle* box)
{
    if (!box) return;
    if (!checkedRows) checkedRows = new engine::Dictionary();
    // The toggle has already switched, so 1 means the tap has just cleared the row. Cleared rows
    // are removed instead of stored as false, so the mere presence of a key means ticked.
    if (box->getSelectedIndex() == 1)
        checkedRows->removeObjectForKey(box->getTag());
    else
        checkedRows->setObject(engine::Bool::create(true), box->getTag());
}

void recordTickAll(engine::Dictionary*& checkedRows, engine::TableView* table, engine::MenuItemToggle* toggle,
                   unsigned rowCount)
{
    if (!toggle || !table || !table->getContainer()) return;
    const unsigned state = toggle->getSelectedIndex();
    setEveryCheckBox(table, state);
    if (!checkedRows) checkedRows = new engine::Dictionary();
    // Emptied first, so that the rows are entered again from 0 upwards whatever the order of
    // earlier taps.
    checkedRows->removeAllObjects();
    if (state == 0)
        for (unsigned i = 0; i < rowCount; ++i) checkedRows->setObject(engine::Bool::create(true), static_cast<int>(i));
}

void pictureArrived(engine::Dictionary*& iconSprites, engine::TableView* table, const char* tag,
                    engine::Texture* texture)
{
    if (!tag || !texture) return;
    const int row = static_cast<int>(textIntReading(tag));
    engine::Node* icon = createPoppingIcon(texture);
    if (!icon) return;
    if (!iconSprites) iconSprites = new engine::Dictionary();
    // Kept even when the row has no cell now; the table takes it from here when it next builds the
    // row.
    iconSprites->setObject(icon, row);
    if (table && table->getContainer()) attachIcon(table->getContainer()->getChildByTag(row), icon);
}

engine::Node* createPoppingIcon(engine::Texture* texture)
{
    engine::Sprite* icon = createIconSprite(engine::Sprite::createWithTexture(texture));
    if (!icon) return nullptr;
    // The caller gets no ownership, so an icon that is to last must be retained or stored.
    icon->autorelease();
    icon->setScale(0);
    // Grows to full size in 0.75 seconds; the elastic ease swings past 1 before it settles.
    icon->runAction(engine::EaseElasticOut::create(engine::ScaleTo::create(0.75f, 1), 0.6f));
    return icon;
}

void attachIcon(engine::Node* cell, engine::Node* icon)
{
    if (!cell || !icon) return;
    cell->removeChildByTag(kFriendPictureTag);
    // Leaving the old parent could drop the last reference, so the icon is held until the new cell
    // has it.
    icon->retain();
    // Without cleanup the running pop-in goes on in the new cell.
    icon->removeFromParentAndCleanup(false);
    icon->setTag(kFriendPictureTag);
    icon->setPosition(Point(CCPScaleUtil::xWithScale(80, true) + icon->getContentSize().width / 2, rowHeight() / 2));
    cell->addChild(icon);
    icon->release();
    // An icon whose pop-in was stopped halfway would stay small or invisible; with no action left
    // to finish the job, it goes to full size at once.
    if (icon->numberOfRunningActions() == 0) icon->setScale(1);
}

}  // namespace friendrows
