/*
 * Shows the play records as a scrolling table, built once when the scene's entry transition has
 * finished. The page comes first, and the table, the fill behind it and the back button are placed
 * from its box. The table then calls back for its count, cell size and cells. buildRow makes a
 * cell with placeholder digits, and tableCellAtIndex fills new and reused cells alike from the
 * play_data array of the global user info. The paw array is a scratch list shared by all rows, so
 * it has to exist before the table first loads; onExit releases it.
 */
#include "popups/RecordScene.h"

#include <cstdio>
#include <string>

#include "core/ui/PopupBuilding.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupparts::spriteOrEmpty;
using popupparts::xs;
using popupparts::ys;

namespace {

const char* const kDigits = "playdata_number.png";
const char* const kPawOn = "playdata_nikukyuu_on.png";
const char* const kPawOff = "playdata_nikukyuu_off.png";
const Color4B kEvenRow(246, 213, 228, 255);
const Color4B kOddRow(245, 237, 238, 255);

// Functions rather than constants, so that xs and ys are evaluated at each call and not during
// static initialisation.
float viewWidth() { return xs(585); }
float viewHeight() { return ys(425); }
float rowHeight() { return ys(80); }

// Null without a user info, so every caller tests the result. The array is looked up again on each
// call and not retained here.
Array* playData() { return userInfo ? objectForKeyAs<Array>(userInfo, "play_data") : nullptr; }

void showFrame(Sprite* sprite, SpriteFrame* frame)
{
    if (frame) sprite->setDisplayFrame(frame);
}

}  // namespace

// Reads only the last element, which relies on the records being stored in stage order. The result
// sets both the number of rows and, plus one, the stage limit.
int lastRecordedStage()
{
    Array* plays = playData();
    if (!plays || plays->empty()) return 0;
    // An element of another kind becomes null here and counts as no record.
    auto* last = dynamic_cast<Dictionary*>(plays->lastObject());
    if (!last) return 0;
    const int64_t stage = truncNonNegative(numericReading(lookupValue(last, "stage_no")));
    // A number from outside never makes more rows than there are stages.
    return static_cast<int>(std::min<int64_t>(stage, maxStageNo));
}

Scene* RecordScene::scene() { return popupparts::sceneWith<RecordScene>(); }

RecordScene* RecordScene::create()
{
    auto* layer = new RecordScene();
    // Only the base layer is set up here; the contents wait for onEnterTransitionDidFinish. On
    // failure the object is deleted directly, because it has not been handed to the autorelease
    // pool yet.
    if (!layer->Layer::init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

RecordScene::~RecordScene() = default;

void RecordScene::onEnterTransitionDidFinish()
{
    Layer::onEnterTransitionDidFinish();
    // Keeps a second call from adding another page, table and menu on top of the first.
    if (isBuilt) return;
    isBuilt = true;

    // Set before the table loads, because the cells compare their stage with it. With 12 as the
    // last recorded stage the limit is 13.
    recordStageLimit = lastRecordedStage() + 1;
    nikukyuuSprites = Array::createWithCapacity(3);
    // The array comes autoreleased, but rows are still built in later frames while the table
    // scrolls, so it needs a reference of its own.
    nikukyuuSprites->retain();

    const Size win = Director::getInstance()->getWinSize();
    Sprite* page = spriteOrEmpty("playdata_page.png");
    page->setPosition(Point(win.width * 0.5f, win.height * 0.5f));
    addChild(page);
    const Rect p = page->boundingBox();

    TableView* table = TableView::create(this, Size(viewWidth(), viewHeight()));
    table->setDirection(ScrollViewDirection::kVertical);
    // Layers ignore their anchor point when placed unless told otherwise. With that off, the table
    // hangs by its top centre from a point just above the middle of the page.
    table->ignoreAnchorPointForPosition(false);
    table->setAnchorPoint(Point(0.5f, 1));
    table->setPosition(Point(p.getMidX(), p.getMinY() + p.size.height * 0.535f));
    table->setDelegate(this);
    table->setVerticalFillOrder(TableViewFillOrder::kTopDown);
    addChild(table, 1, kTableTag);
    table->reloadData();

    // The fill reaches one table height past either end, so a drag beyond the rows still shows it.
    const float rows = static_cast<float>(numberOfCellsInTableView(table)) * rowHeight();
    // Before scaling, five rows of 80 make 400, less than the view's 425, so the view height
    // counts. Twelve rows make 960: the fill is then 2880 high and centred at 480, reaching from
    // -960 to 1920.
    const float fill = std::max(rows, viewHeight());
    LayerColor* back = LayerColor::create(kEvenRow, viewWidth(), fill * 3);
    back->ignoreAnchorPointForPosition(false);
    back->setAnchorPoint(Point(0.5f, 0.5f));
    back->setPosition(Point(viewWidth() * 0.5f, fill * 0.5f));
    // As a child of the container the fill scrolls with the rows, and the negative order keeps it
    // behind them.
    table->getContainer()->addChild(back, -1);

    auto* button = tavishe::createCentredElasticButton(spriteOrEmpty("map_modoru_btn.png"), this,
                                                       sel(&RecordScene::back));
    button->setAnchorPoint(Point(0.5f, 1));
    const Rect t = table->boundingBox();
    button->setPosition(Point(p.getMidX(), t.getMinY() - ys(20)));
    // The anchor is on the top edge, so shrinking raises only the lower edge. The loop stops once
    // that edge is at least ys(10) up, or when the scale is down to about a half.
    for (int i = 0; i < 10 && button->boundingBox().getMinY() < ys(10); ++i) {
        if (button->getScale() <= 0.5f) break;
        button->setScale(button->getScale() - 0.05f);
    }
    CCMenuExt* menu = CCMenuExt::create(button, nullptr);
    popupparts::placeAtOrigin(menu, menu->getTouchPriority());
    addChild(menu, 2);

    // Lets the device's back key reach keyBackClicked, which leaves the scene just as the button
    // does.
    setKeypadEnabled(true);
}

void RecordScene::onExit()
{
    Layer::onExit();
    safeRelease(nikukyuuSprites);
}

void RecordScene::keyBackClicked() { Director::getInstance()->popScene(); }

void RecordScene::back(Object*) { keyBackClicked(); }

Size RecordScene::cellSizeForTable(TableView*) { return Size(viewWidth(), rowHeight()); }

unsigned RecordScene::numberOfCellsInTableView(TableView*)
{
    // Few records still give enough rows to stripe the view: with proportional scaling 425 / 80 is
    // 5.3, cut to 5. Rows without a record keep their colour and hide the rest.
    const int fit = static_cast<int>(viewHeight() / rowHeight());
    return static_cast<unsigned>(std::max(lastRecordedStage(), fit));
}

// Makes the fixed layout of a row. Each item is placed from the box of the one before it, measured
// with the placeholder text; nothing is moved when the real digits are set later, so the
// placeholders and gaps reserve the room.
TableViewCell* RecordScene::buildRow(const Size& size)
{
    TableViewCell* cell = TableViewCell::create();
    cell->setContentSize(size);
    LayerColor* colour = LayerColor::create(kEvenRow, size.width, size.height);
    cell->addChild(colour, 0, kRowColour);

    Sprite* stageCaption = spriteOrEmpty("mongon68.png");
    stageCaption->setAnchorPoint(Point(0, 0.5f));
    stageCaption->setPosition(Point(size.width * 0.025f, size.height * 0.5f));
    cell->addChild(stageCaption, 1, kStageCaption);
    const Rect sc = stageCaption->boundingBox();

    Node* stage = popupparts::digitLabel(kDigits, "0");
    stage->setAnchorPoint(Point(0, 0.5f));
    stage->setPosition(Point(sc.getMaxX() + xs(5), sc.getMidY()));
    cell->addChild(stage, 1, kStageNumber);
    const Rect sn = stage->boundingBox();

    Sprite* timeCaption = spriteOrEmpty("mongon70.png");
    timeCaption->setAnchorPoint(Point(0, 0));
    // The time sits above the middle line and the moves below it, both starting at this left edge.
    // The gap of 30 leaves room for stage numbers longer than the single placeholder digit.
    timeCaption->setPosition(Point(sn.getMaxX() + xs(30), size.height * 0.5f + ys(3)));
    cell->addChild(timeCaption, 1, kTimeCaption);
    const Rect tc = timeCaption->boundingBox();
    Node* time = popupparts::digitLabel(kDigits, "00:00.00");
    time->setAnchorPoint(Point(0, 0.5f));
    time->setPosition(Point(tc.getMaxX() + xs(5), tc.getMidY()));
    cell->addChild(time, 1, kTime);

    Sprite* movesCaption = spriteOrEmpty("mongon134.png");
    movesCaption->setAnchorPoint(Point(0, 1));
    movesCaption->setPosition(Point(tc.getMinX(), size.height * 0.5f - ys(3)));
    cell->addChild(movesCaption, 1, kMovesCaption);
    const Rect mc = movesCaption->boundingBox();
    Node* moves = popupparts::digitLabel(kDigits, "0");
    moves->setAnchorPoint(Point(0, 0.5f));
    moves->setPosition(Point(mc.getMaxX() + xs(15), mc.getMidY()));
    cell->addChild(moves, 1, kMoves);

    Node* paws = Node::create();
    cell->addChild(paws, 1, kPaws);
    SpriteFrame* off = spriteFrameForFile(kPawOff);
    for (unsigned i = 0; i < 3; ++i) {
        // Without the frame an empty sprite still takes the place, so the row keeps three paws to
        // go through later.
        Sprite* paw = off ? Sprite::createWithSpriteFrame(off) : Sprite::create();
        paws->addChild(paw);
        nikukyuuSprites->addObject(paw);
    }
    tavishe::alignItemsHorizontallyWithPadding(Point(size.width * 0.8775f, size.height * 0.5f), xs(5),
                                               nikukyuuSprites);
    // The paws already belong to the row's own node. Emptying the array keeps the next row from
    // aligning these three again along with its own.
    nikukyuuSprites->removeAllObjects();
    return cell;
}

TableViewCell* RecordScene::tableCellAtIndex(TableView* table, unsigned idx)
{
    const Size size = cellSizeForTable(table);
    const unsigned stage = idx + 1;
    SpriteFrame* on = spriteFrameForFile(kPawOn);
    SpriteFrame* off = spriteFrameForFile(kPawOff);

    // A reused cell still holds the contents of its former row, so each value below is either set
    // anew or hidden, with or without a record.
    TableViewCell* cell = table->dequeueCell();
    if (!cell) cell = buildRow(size);
    static_cast<LayerColor*>(cell->getChildByTag(kRowColour))->setColor(
        Color3B(idx % 2 == 0 ? kEvenRow.r : kOddRow.r, idx % 2 == 0 ? kEvenRow.g : kOddRow.g,
                idx % 2 == 0 ? kEvenRow.b : kOddRow.b));

    Dictionary* info = getStageInfo(stage);
    const bool isTime = info && dynamic_cast<String*>(info->objectForKey("type")) &&
                        static_cast<String*>(info->objectForKey("type"))->str() == "time";
    Array* plays = playData();
    // Records are matched by position, so index 0 must hold stage 1. A missing or foreign element
    // gives no record, which reads as zeros and hides the row's contents.
    auto* record = plays && idx < plays->count() ? dynamic_cast<CCDictionaryNoCheat*>(plays->objectAtIndex(idx))
                                                 : nullptr;
    const int time = record ? truncToInt(numericReading(lookupValue(record, "score_time"))) : 0;
    const int moves = record ? truncToInt(numericReading(lookupValue(record, "score_move"))) : 0;

    char text[48];
    popupparts::setDigits(cell->getChildByTag(kTime), popupparts::recordTimeText(time));
    std::snprintf(text, sizeof text, "%d", moves);
    popupparts::setDigits(cell->getChildByTag(kMoves), text);

    int lit = 0;
    float rest = 0;
    // The stage's type decides whether the time or the move count earns the paws. The second
    // result is required by the call but not used here.
    getMeet9NumAndZanValue(stage, static_cast<float>(isTime ? time : moves), &lit, &rest);
    unsigned n = 0;
    // The children come in the order buildRow added them, so with lit at 2 the first two paws get
    // the lit frame and the third the unlit one.
    for (Object* o : *cell->getChildByTag(kPaws)->getChildren())
        showFrame(static_cast<Sprite*>(o), static_cast<int>(n++) < lit ? on : off);

    const bool shown = record && static_cast<int>(stage) <= recordStageLimit;
    // The tags from 112 to 118 have no gap, so the loop reaches the captions, numbers and paws.
    // The row colour, 111, stays out of it and visible; a new child has to be numbered with this
    // in mind.
    for (int tag = kStageCaption; tag <= kPaws; ++tag) cell->getChildByTag(tag)->setVisible(shown);
    if (shown) {
        std::snprintf(text, sizeof text, "%u", stage);
        Node* number = cell->getChildByTag(kStageNumber);
        popupparts::setDigits(number, text);
        // Three digits are narrowed to stay clear of the captions beside them. The full scale is
        // set as well, since a reused cell may still be narrowed.
        number->setScaleX(std::string(text).size() >= 3 ? 0.8f : 1.f);
    }
    return cell;
}
