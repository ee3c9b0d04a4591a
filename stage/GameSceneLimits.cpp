// The stage's limit: the moves left on a move stage, the "time_limit" countdown on a time
// stage, and the "elapsed_time" play clock on both.

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/VeskTimer.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "stage/GameScene.h"

using namespace engine;

namespace {

// Pads each part to at least two digits, so 1, 5 and 7 give "01:05.07".
std::string clockText(int minutes, int seconds, int hundredths)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d.%02d", minutes, seconds, hundredths);
    return text;
}

}  // namespace

// Sets the stage's limit afresh as the table's "limit" times the factor; drawUI calls it with 1
// for the plain limit. The move branch overwrites the moves left instead of adding to them, and
// the time branch starts a new countdown.
void GameScene::initLimitLabel(int factor)
{
    Object* limit = stageInfo ? stageInfo->objectForKey("limit") : nullptr;
    if (!isStageTypeTimeLimit) {
        // The limit may be stored as text or as a number; a missing limit or one of another type
        // counts as 0 moves.
        const int moves = dynamic_cast<String*>(limit) || dynamic_cast<Integer*>(limit) ? intReading(limit) : 0;
        remainingMoves->setValue(moves * factor);
        if (limitLabel) limitLabel->setString(std::to_string(moves * factor));
        return;
    }
    const auto* text = dynamic_cast<const String*>(limit);
    // The reading is in hundredths, so times 10 makes milliseconds. A missing limit is read as
    // "00:00.00".
    long long ms = static_cast<long long>(charTime2Int(text ? text->str().c_str() : "00:00.00")) * 10;
    if (factor > 1) {
        // With a limit of 90000 ms and a factor of 2, the bonus grows by 90 and the new countdown
        // runs 180 seconds.
        bonusSeconds += static_cast<float>((factor - 1) * (ms / 1000));
        // Must be read before replaceCountdown, which ends and releases this timer.
        if (timeLimitTimer) secondsUsedBeforeContinue = timeLimitTimer->getInterval() - timeLimitTimer->getRemaining();
        ms *= factor;
    }
    replaceCountdown(static_cast<float>(ms / 1000));
    showCountdown();
}

void GameScene::replaceCountdown(float seconds)
{
    if (timeLimitTimer) {
        // The time score counts every countdown's used time, whatever replaced it.
        countdownSecondsUsed += timeLimitTimer->getInterval() - timeLimitTimer->getRemaining();
        timeLimitTimer->end();
        safeRelease(timeLimitTimer);
    }
    timeLimitTimer = new VeskTimer("time_limit");
    timeLimitTimer->start(seconds, false, true);
    timeLimitTimer->setIsIgnoreBackgroundTime(true);
}

// Sums the replaced countdowns and the running one: 80 seconds used of an old countdown plus 30 of
// the current one give 110. replaceCountdown moves the running share into the sum as it drops the
// timer, so no time counts twice.
float GameScene::countdownTimeUsed() const
{
    return countdownSecondsUsed +
           (timeLimitTimer ? timeLimitTimer->getInterval() - timeLimitTimer->getRemaining() : 0);
}

// Refreshes the three counters and the label, and returns true once the shown time is all zeros.
// Without a countdown it returns false, so a missing timer doesn't read as time run out.
bool GameScene::showCountdown()
{
    if (!timeLimitTimer) return false;
    int minutes = 0, seconds = 0, hundredths = 0;
    tavishe::minsecdecFromFloatTime(timeLimitTimer->getRemaining(), &minutes, &seconds, &hundredths);
    minutes %= 60;
    // Caps keep seconds and hundredths at two digits, so the text can't widen.
    seconds = std::min(seconds, 99);
    hundredths = std::min(hundredths, 99);
    for (tavishe::CCScoreInt** part : {&timeMinutes, &timeSeconds, &timeHundredths})
        if (!*part) *part = new tavishe::CCScoreInt();
    timeMinutes->setValue(minutes);
    timeSeconds->setValue(seconds);
    timeHundredths->setValue(hundredths);
    const std::string text = clockText(minutes, seconds, hundredths);
    // The label is set only when the text differs from what it shows, which spares needless
    // updates.
    if (limitLabel && limitLabel->getString() != text) limitLabel->setString(text);
    return minutes == 0 && seconds == 0 && hundredths == 0;
}

// Starts the play clock from the beginning; a clock left by an earlier call is ended and released
// first, so the scene holds one at a time.
void GameScene::startPlayClock()
{
    if (elapsedTimer) {
        elapsedTimer->end();
        safeRelease(elapsedTimer);
    }
    elapsedTimer = new VeskTimer("elapsed_time");
    // 86400 seconds is 24 hours: a long countdown that serves as a clock.
    elapsedTimer->start(86400, false, true);
    elapsedTimer->setIsIgnoreBackgroundTime(true);
}
