/*
 * Builds the popup shown after a cleared stage and, in the same init call, books the result. The
 * play's scores are rated in paw pads and compared with the stored record of the stage. What
 * improved is drawn and then written into userInfo, which is saved once after all the edits. The
 * helpers above the class read loosely typed stored values, so an absent or oddly typed entry
 * becomes a default instead of a failure. The remaining methods act on the finished menu, so they
 * need init to have run and return quietly when there is no menu.
 */
#include "stage/ClearLayer.h"

#include <algorithm>
#include <cstdio>

#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/StageGate.h"
#include "core/UserInfo.h"
#include "core/VeskTimer.h"
#include "core/platform/NativeCodePartyTrack.h"
#include "core/ui/CCMenuExt.h"
#include "core/ui/PopupBuilding.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/RGBAProtocol.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "popups/PopupFrame.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupframe::addPicture;
using popupframe::place;
using popupparts::at;
using tavishe::CCPScaleUtil;

namespace {

// Larger than a real score, so a play beats a missing one and std::min picks the new value. It
// also fits an int and is exact as a float, which the casts below rely on.
constexpr double kMissingScore = 100000000;

// A stored score: a masked float, a text or a float number; anything else is missing.
double scoreReading(const Object* value, double missing)
{
    // A null value fails these casts too, so an absent key ends up as missing.
    if (dynamic_cast<const tavishe::CCScoreFloat*>(value) || dynamic_cast<const String*>(value) ||
        dynamic_cast<const Float*>(value) || dynamic_cast<const Double*>(value))
        return numericReading(value);
    return missing;
}

// The gain on its strip of the twelve glyphs '.' to '9', or an empty node where it is missing.
Node* gainLabel(int gain)
{
    // The strip has no minus sign, so callers pass positive gains only.
    tavishe::ScoreLabel* label = tavishe::ScoreLabel::createWithFormat("nikukyuget_number.png", "%d", '.', 12);
    if (!label) return Node::create();
    label->setString(std::to_string(gain));
    return label;
}

// The stage's record in "play_data" when that holds a dictionary at its place.
Dictionary* storedRecord(Object* playData, int stage)
{
    // Rows are stored by stage number less one: stage 1 is at index 0, stage 30 at index 29. The
    // test for stage < 1 comes before the unsigned cast, which would otherwise wrap to a huge
    // index.
    auto* rows = dynamic_cast<Array*>(playData);
    if (!rows || stage < 1 || rows->count() <= static_cast<unsigned>(stage - 1)) return nullptr;
    return dynamic_cast<Dictionary*>(rows->objectAtIndex(static_cast<unsigned>(stage - 1)));
}

// First clears that the analytics service hears of.
int firstClearEvent(int stage)
{
    switch (stage) {
    case 29: return 1002;
    case 30: return 1003;
    case 54: return 1004;
    case 55: return 1005;
    case 84: return 1006;
    case 85: return 1007;
    case 203: return 1013;
    // Zero means no event; the caller tests for it before sending.
    default: return 0;
    }
}

// Starts the wait for the following stage if that stage is locked. Clearing stage 29 looks for
// "stageUnLockTimer_30". A timer already held under that name is left alone, so clearing the stage
// again does not restart the wait.
void startNextStageUnlockTimer(int stage)
{
    const int next = stage + 1;
    if (!isLockedStage(static_cast<unsigned>(next), false, nullptr)) return;
    char name[48];
    std::snprintf(name, sizeof name, "stageUnLockTimer_%d", next);
    VeskTimerHolder* holder = VeskTimerHolder::getInstance();
    if (holder->getTimer(name)) return;
    VeskTimer* timer = holder->createTimer(name);
    if (!timer) return;
    timer->start(stageLockInterval, false, true);
    holder->setTimer(timer);
    // Gives up this function's own reference, and only after the holder has been handed the timer.
    timer->release();
}

}  // namespace

ClearLayer::~ClearLayer() = default;

bool ClearLayer::init(tavishe::CCScoreInt* moves, tavishe::CCScoreInt* timeScore, std::string timeText)
{
    if (!SimplePopup::init()) return false;
    const int stage = lastSelectedStageTag->getValue();
    const int usedMoves = moves ? moves->getValue() : 0;
    const int usedTime = timeScore ? timeScore->getValue() : 0;
    Object* playData = userInfo ? userInfo->objectForKey("play_data") : nullptr;
    const unsigned playedCount = dynamic_cast<Array*>(playData) ? static_cast<Array*>(playData)->count() : 0;

    // Both signs must agree: the stage lies beyond the last cleared one and "play_data" has fewer
    // rows than its number. With stage 12, last cleared 11 and 11 rows this is a first clear; with
    // 12 rows it is not. The max keeps a negative tag from turning into a huge unsigned number.
    const bool firstClear = stage > lastCleardStageTag->getValue() && playedCount < static_cast<unsigned>(std::max(stage, 0));
    // Raised at once, so another popup for the same stage no longer counts as a first clear. The
    // rest of init must use the firstClear flag and not repeat the comparison.
    if (firstClear) lastCleardStageTag->setValue(stage);

    // The header: background, title, "stage" and its number.
    Sprite* background = popupframe::addFrame(this, "big_pop.png");
    const Rect R(0, 0, background->getContentSize().width, background->getContentSize().height);
    const Point centre(0.5f, 0.5f);
    const float gap = CCPScaleUtil::xWithScale(5, true);
    Dictionary* info = getStageInfo(static_cast<unsigned>(std::max(stage, 0)));
    addPicture(background, "stage_clear.png", centre, at(R, 0.5f, 0.875f));
    const Rect caption = addPicture(background, "mongon40.png", centre, at(R, 0.5f, 0.775f))->boundingBox();
    place(background, popupparts::digitLabel("map_pop_stagenumber.png", std::to_string(stage)), Point(0, 0.5f),
          Point(caption.getMaxX() + gap, caption.getMidY()));

    Dictionary* record = storedRecord(playData, stage);
    const bool timed = popupparts::textOf(info, "type") == "time";

    // The rating of this play and of the stored best, in paw pads.
    int earned = 0, best = 0;
    float rest = 0;
    // A time stage is rated by its time, other stages by their moves. Only the pad count is used
    // afterwards; rest just receives the second output.
    getMeet9NumAndZanValue(static_cast<unsigned>(std::max(stage, 0)), static_cast<float>(timed ? usedTime : usedMoves),
                           &earned, &rest);
    // Without a record best stays 0, so all the pads earned count as gain.
    if (record) {
        const double stored = scoreReading(lookupValue(record, timed ? "score_time" : "score_move"), kMissingScore);
        getMeet9NumAndZanValue(static_cast<unsigned>(std::max(stage, 0)), static_cast<float>(stored), &best, &rest);
    }

    const Rect timeCaption = addPicture(this, "mongon133.png", centre, at(R, 0.4f, 0.715f))->boundingBox();
    place(background, popupparts::digitLabel("map_pop_stagekiroku_number.png", timeText), Point(0, 0.5f),
          Point(timeCaption.getMaxX() + gap, timeCaption.getMidY()));
    const Rect movesCaption =
        addPicture(this, "mongon132.png", Point(0, 0.5f), Point(timeCaption.getMinX(), R.size.height * 0.665f))
            ->boundingBox();
    place(background, popupparts::digitLabel("map_pop_stagekiroku_number.png", std::to_string(usedMoves)), Point(0, 0.5f),
          Point(movesCaption.getMaxX() + gap, movesCaption.getMidY()));

    Array* paws = Array::create();
    for (int i = 0; i < 3; ++i) {
        // With earned at 2 the differences are 2, 1 and 0, which gives two filled pads and one
        // empty.
        Sprite* paw = popupparts::spriteOrEmpty(earned - i > 0 ? "stage_kaisi_clear_popnai_nikukyuu_kakutoku.png"
                                                               : "stage_kaisi_clear_popnai_nikukyuu_mikakutoku.png");
        background->addChild(paw);
        paws->addObject(paw);
    }
    tavishe::alignItemsHorizontallyWithPadding(at(R, 0.5f, 0.55f), CCPScaleUtil::xWithScale(10, true), paws);

    // Only the pads above the old best are paid out: 3 earned against a best of 1 gives 2, and a
    // repeat at the same rating gives none.
    const int gain = earned - best;
    if (gain > 0) {
        const Rect gainCaption = addPicture(this, "mongon67.png", centre, at(R, 0.5f, 0.45f))->boundingBox();
        place(background, gainLabel(gain), Point(0.5f, 0),
              Point(gainCaption.getMinX() + 0.6f * gainCaption.size.width, gainCaption.getMinY()));
    }

    // The record: the better of the stored and the new scores, only when one improved.
    const long long storedTime = record ? truncNonNegative(scoreReading(lookupValue(record, "score_time"), kMissingScore))
                                        : static_cast<long long>(kMissingScore);
    const long long storedMoves = record ? truncNonNegative(scoreReading(lookupValue(record, "score_move"), kMissingScore))
                                         : static_cast<long long>(kMissingScore);
    // The comparison is strict, so equalling the stored score is no record.
    const bool timeImproved = storedTime > usedTime;
    const bool movesImproved = storedMoves > usedMoves;
    bool recordWritten = false;
    if (timeImproved || movesImproved) {
        // On a first clear there is no earlier result to beat, so the icons are held back though
        // the scores are still written.
        if (!firstClear && timeImproved)
            addPicture(this, "stage_newrecord_icon.png", Point(1, 0.5f), Point(timeCaption.getMinX(), timeCaption.getMidY()));
        if (!firstClear && movesImproved)
            addPicture(this, "stage_newrecord_icon.png", Point(1, 0.5f),
                       Point(movesCaption.getMinX(), movesCaption.getMidY()));
        if (userInfo) {
            auto* row = Dictionary::create();
            row->setObject(Integer::create(stage), "stage_no");
            // Each score keeps its own minimum, so one row may combine two plays. Stored 5000 and
            // 20 against a new 4000 and 25 gives time 4000 and moves 20.
            row->setObject(Integer::create(static_cast<int>(std::min<long long>(storedTime, usedTime))), "score_time");
            row->setObject(Integer::create(static_cast<int>(std::min<long long>(storedMoves, usedMoves))), "score_move");
            Array* rows = Array::create();
            rows->addObject(row);
            // The row goes under its own key as a list of one; "play_data" is not changed here.
            userInfo->setObject(rows, "updated_play_data");
            recordWritten = true;
        }
        if (firstClear) {
            if (const int event = firstClearEvent(stage)) vesk::NativeCodePartyTrack::sendEvent(event);
        }
    }

    // The tutorial reached.
    bool tutorialRaised = false;
    Object* taught = info ? info->objectForKey("tutorial") : nullptr;
    const long long tutorial = dynamic_cast<String*>(taught) || dynamic_cast<Integer*>(taught)
                                   ? truncNonNegative(static_cast<double>(intReading(taught)))
                                   : 0;
    const long long current = userInfo ? truncNonNegative(scoreReading(userInfo->objectForKey("tutorial_idx"), 0)) : 0;
    // The index only rises. With 5 stored and 6 taught it becomes 6 and event 1001 is sent; at the
    // next clear 6 > 6 fails, so the event is not repeated.
    if (userInfo && tutorial > current) {
        userInfo->setObject(Float::create(static_cast<float>(tutorial)), "tutorial_idx");
        tutorialRaised = true;
        if (tutorial == 6) vesk::NativeCodePartyTrack::sendEvent(1001);
    }

    // The paw pads gained over the best.
    if (userInfo && gain > 0) {
        const double pads = scoreReading(userInfo->objectForKey("niku9_num"), 0);
        // The total is kept within 0 and 9999: 9998 pads plus a gain of 3 are stored as 9999.
        userInfo->setObject(Float::create(static_cast<float>(std::min(std::max(pads + gain, 0.0), 9999.0))), "niku9_num");
    }
    // One save covers the record, the tutorial index and the pads, so it has to follow all three;
    // a play that changed none of them skips it.
    if (userInfo && (gain > 0 || recordWritten || tutorialRaised)) saveUserInfo(userInfo);

    startNextStageUnlockTimer(stage);

    // Retry above, next stage (first clear) or back to the map below.
    Array* buttons = Array::create();
    buttons->addObject(popupframe::button(this, "retry_btn.png", ClearLayerMenuTagRetry));
    // Only one of these two tags is ever in the menu, which is why mapMenuItem looks for both.
    buttons->addObject(firstClear ? popupframe::button(this, "nextstage_btn.png", ClearLayerMenuTagNextStage)
                                  : popupframe::button(this, "map_modoru_btn.png", ClearLayerMenuTagMap));
    tavishe::alignItemsVerticallyWithPadding(at(R, 0.5f, 0.275f), CCPScaleUtil::xWithScale(10, true), buttons);
    addPopupMenu(this, buttons, popupframe::kMenuPriority);
    return true;
}

// The local reference keeps the layer alive until the last line. The menu is switched off after
// the base call, so this setting is the later of the two.
void ClearLayer::showStart(Object* boxedDuration)
{
    Ref<ClearLayer> self(this);
    SimplePopup::showStart(boxedDuration);
    if (Menu* buttons = getMenu()) buttons->setEnabled(false);
}

// Switches one button and greys its normal picture to about 65 % brightness (166 of 255). An item
// without a tintable sprite is still switched. The switch of the whole menu, which showStart turns
// off, is separate.
void ClearLayer::setEnableMenuItem(bool enable, ClearLayerMenuTag tag)
{
    Menu* buttons = getMenu();
    auto* item = buttons ? dynamic_cast<MenuItem*>(buttons->getChildByTag(tag)) : nullptr;
    if (!item) return;
    item->setEnabled(enable);
    auto* sprite = dynamic_cast<MenuItemSprite*>(item);
    if (auto* normal = dynamic_cast<RGBAProtocol*>(sprite ? sprite->getNormalImage() : nullptr))
        normal->setColor(enable ? Color3B(255, 255, 255) : Color3B(166, 166, 166));
}

// Finds the lower button, whichever kind init put there; null when there is no menu or neither tag
// is in it.
MenuItem* ClearLayer::mapMenuItem() const
{
    Menu* buttons = getMenu();
    if (!buttons) return nullptr;
    if (auto* map = dynamic_cast<MenuItem*>(buttons->getChildByTag(ClearLayerMenuTagMap))) return map;
    return dynamic_cast<MenuItem*>(buttons->getChildByTag(ClearLayerMenuTagNextStage));
}
