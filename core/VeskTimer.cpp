/*
 * Counts down in game-clock seconds, announces each fire through the notification center, and
 * keeps a small dictionary file per name so that a later launch can work out what it missed. start
 * schedules step, which passes the frame delta to update; update subtracts it, fires when less
 * than a second is left, then rearms or ends. The date in the file is the reference for counting
 * missed intervals, and each fire rewrites it. A restore starts the timer without saving and sends
 * the elapsed time through the same update. The holder keeps timers by name, and the delegate
 * turns one timer's fires into lives.
 */
#include "core/VeskTimer.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/CCDictionaryNoCheat.h"
#include "core/CurrentDate.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/UserInfo.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/ResettableState.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Time.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/scheduler/Scheduler.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"

using engine::Dictionary;
using engine::String;

namespace {

// writeDate and secondsSince pair these keys by index with their own six-element arrays, so the
// order has to stay the same in all three.
const char* const kDateKeys[6] = {"year", "mon", "day", "hour", "min", "sec"};

// The game clock now, as epoch seconds and as local calendar time.
struct ClockNow {
    int64_t epoch = 0;
    struct tm local = {};
};

ClockNow clockNow()
{
    ClockNow now;
    // The clock exists before any timer saves, fires or restores; the device clock only stands
    // in if a caller breaks that order.
    now.epoch = currentDate ? currentDate->getCurrentTimestamp() : static_cast<int64_t>(engine::timeutil::now());
    if (!engine::timeutil::localTime(static_cast<time_t>(now.epoch), &now.local)) now.local = {};
    return now;
}

String* formatted(const char* format, long long v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return String::create(buf);
}

// The six "%02d" calendar fields and the epoch seconds of the game clock.
void writeDate(Dictionary* d, const ClockNow& now)
{
    // struct tm counts years from 1900 and months from 0: March 2024 is held as 124 and 2 and
    // written as "2024" and "03". secondsSince takes the same offsets off again.
    const int fields[6] = {now.local.tm_year + 1900, now.local.tm_mon + 1, now.local.tm_mday,
                           now.local.tm_hour,        now.local.tm_min,     now.local.tm_sec};
    for (int i = 0; i < 6; ++i) d->setObject(formatted("%02lld", fields[i]), kDateKeys[i]);
    d->setObject(formatted("%lld", static_cast<long long>(now.epoch)), VeskTimer::kKeyTimestamp);
}

// A field written as text or as a number, read as a whole number; false when missing, of
// another type or not finite. Held in double, so no value of a broken file overflows the
// arithmetic below.
bool readField(const Dictionary* d, const char* key, double* out)
{
    engine::Object* o = d ? d->objectForKey(key) : nullptr;
    double v = 0;
    if (auto* s = dynamic_cast<String*>(o)) {
        if (s->str().empty()) return false;
        v = static_cast<double>(textIntReading(s->str()));
    } else if (isNumberObject(o)) {
        v = std::trunc(numericReading(o));
    } else {
        return false;
    }
    if (!std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Seconds from the date stored in `d` to now. The epoch seconds win when present, because the
// calendar fields are local time and shift across a daylight-saving change; missing calendar
// fields take now's value.
double secondsSince(const Dictionary* d, const ClockNow& now)
{
    // With a null dictionary, or one without date fields, both sides below are the same moment and
    // the result is 0. A stored date ahead of the clock gives a negative result, which the callers
    // deal with.
    double stamp = 0;
    if (readField(d, VeskTimer::kKeyTimestamp, &stamp)) return static_cast<double>(now.epoch) - stamp;
    struct tm saved = now.local;
    int* targets[6] = {&saved.tm_year, &saved.tm_mon, &saved.tm_mday, &saved.tm_hour, &saved.tm_min, &saved.tm_sec};
    const double fieldBase[6] = {1900, 1, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        double v = 0;
        if (readField(d, kDateKeys[i], &v)) *targets[i] = truncToInt(v - fieldBase[i]);
    }
    struct tm current = now.local;
    // -1 lets the conversion work out daylight-saving time for each date, instead of using now's
    // flag for a date saved in another season.
    saved.tm_isdst = -1;
    current.tm_isdst = -1;
    return std::difftime(engine::timeutil::makeLocalTime(&current), engine::timeutil::makeLocalTime(&saved));
}

Dictionary* readDictionary(const std::string& path)
{
    return engine::FileUtils::getInstance()->dictionaryWithContentsOfFile(path);
}

bool writeDictionary(Dictionary* d, const std::string& path)
{
    return engine::FileUtils::getInstance()->writeToFile(d, path);
}

// Intervals that ended within `elapsedMs`: while more than one interval is left, take one off
// and count it, so exactly k intervals count k - 1; 0 counts as 1. Closed form, bounded.
int64_t catchUpCount(double elapsedMs, double intervalMs)
{
    // The negated comparisons also catch NaN. A missing date (0 elapsed) and a clock that went
    // back end here too, as one fire.
    if (!(intervalMs > 0) || !(elapsedMs > intervalMs)) return 1;
    // 250 s at 100 s per interval gives ceil(2.5) - 1 = 2, with 50 s left over; exactly 300 s
    // gives 3 - 1 = 2.
    double q = std::ceil(elapsedMs / intervalMs) - 1;
    // Capped while still a double, since casting a quotient beyond the range of int64_t would be
    // undefined.
    if (q > static_cast<double>(VeskTimer::kMaxCatchUpFires)) return VeskTimer::kMaxCatchUpFires;
    int64_t n = static_cast<int64_t>(q);
    // Division may land one off at exact multiples; settle with the loop's own comparison.
    while (n > 1 && !(elapsedMs - static_cast<double>(n - 1) * intervalMs > intervalMs)) --n;
    while (n < VeskTimer::kMaxCatchUpFires && elapsedMs - static_cast<double>(n) * intervalMs > intervalMs) ++n;
    return n < 1 ? 1 : n;
}

bool readBool(const Dictionary* d, const char* key)
{
    engine::Object* o = d->objectForKey(key);
    if (auto* s = dynamic_cast<String*>(o)) return s->boolValue();
    if (auto* b = dynamic_cast<engine::Bool*>(o)) return b->getValue();
    return false;
}

engine::Scheduler* scheduler() { return engine::Director::getInstance()->getScheduler(); }

}  // namespace

// ---- VeskTimer ------------------------------------------------------------------------------

VeskTimer::VeskTimer(const char* timerName)
    : remaining(new tavishe::CCScoreFloat(0)), interval(new tavishe::CCScoreFloat(0)), name(timerName ? timerName : "")
{
}

VeskTimer::~VeskTimer()
{
    // A repeating timer that is still running keeps its file for a later restore. One that was
    // never started counts as finished here, and its saved interval and dates are overwritten.
    if (!isRepeat && !name.empty()) {
        // A one-shot or ended timer leaves dust, so no later restore brings it back.
        Dictionary* dust = Dictionary::create();
        dust->setObject(String::create("1"), "isDust");
        writeDictionary(dust, pathForName(name));
    }
    scheduler()->unscheduleSelector(engine::sel(&VeskTimer::step), this);
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
    remaining->release();
    interval->release();
}

std::string VeskTimer::pathForName(const std::string& timerName) { return tavishe::getWritablePath() + timerName; }

float VeskTimer::getRemaining() const { return remaining->getValue(); }

float VeskTimer::getInterval() const { return interval->getValue(); }

void VeskTimer::start(float newInterval, bool repeat, bool save)
{
    if (!(newInterval > 0)) return;
    remaining->setValue(newInterval);
    interval->setValue(newInterval);
    isIgnoreBackgroundTime = false;
    isFired = false;
    isResumeRequested = false;
    isPaused = false;
    isEnded = false;
    isRepeat = repeat;
    isStarted = true;
    timerBackgroundTime = 0;

    scheduler()->unscheduleSelector(engine::sel(&VeskTimer::step), this);
    scheduler()->scheduleSelector(engine::sel(&VeskTimer::step), this, 0, false);

    engine::NotificationCenter* nc = engine::NotificationCenter::getInstance();
    nc->removeAllObservers(this);
    nc->addObserver(this, engine::sel(&VeskTimer::appComeToForeground), notificationName_appComeToForeground);
    nc->addObserver(this, engine::sel(&VeskTimer::appComeToBackground), notificationName_appComeToBackground);

    // A restore passes false: saving would replace the stored date with now, and the time since
    // the last save could no longer be counted.
    if (save) saveToFile();
}

void VeskTimer::pause() { isPaused = true; }

void VeskTimer::resume()
{
    // A request is kept only for a paused timer; a leftover one would undo the next pause at its
    // first update.
    if (isPaused && !isResumeRequested) isResumeRequested = true;
}

void VeskTimer::end()
{
    if (isEnded) return;
    isEnded = true;
    // Clearing this is what makes the destructor turn the file into dust; end itself writes
    // nothing. A later start can still revive the timer.
    isRepeat = false;
    remaining->setValue(0);
    scheduler()->unscheduleSelector(engine::sel(&VeskTimer::step), this);
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
}

void VeskTimer::step(float) { update(engine::Director::getInstance()->getDeltaTime()); }

void VeskTimer::update(float dt)
{
    if (isEnded) return;
    if (isPaused) {
        // The frame that sees the request clears both flags and returns, so its delta, which may
        // cover paused time, is not subtracted.
        if (isResumeRequested) {
            isPaused = false;
            isResumeRequested = false;
        }
        return;
    }
    // Observers of the fire may drop the last outside reference.
    engine::Ref<VeskTimer> keep(this);

    remaining->setValue(remaining->getValue() - dt);
    if (timerBackgroundTime != 0) {
        // Milliseconds to seconds. The clamp drops what goes beyond the current interval: with 40
        // s left and 250 s away the countdown lands on 0, and a repeating timer gets a full
        // interval below, while missed intervals are counted from the file's date.
        remaining->setValue(remaining->getValue() - timerBackgroundTime / 1000.0f);
        if (remaining->getValue() < 0) remaining->setValue(0);
    }

    // trunc turns 0.9 into 0, which is why the fire comes early; isFired then blocks another one
    // until the rearm below.
    if (!isFired && std::trunc(remaining->getValue()) <= 0) {
        const ClockNow now = clockNow();
        // Has to be read before saveToFile puts now in its place. A missing file gives 0 elapsed
        // and therefore one fire.
        const double elapsedMs = secondsSince(readDictionary(pathForName(name)), now) * 1000.0;
        const int64_t count = isRepeat ? catchUpCount(elapsedMs, static_cast<double>(interval->getValue()) * 1000.0) : 1;
        isFired = true;
        saveToFile();
        if (isStarted) {
            // The count is fixed beforehand, so an observer that ends the timer part way does not
            // stop the remaining posts.
            for (int64_t i = 0; i < count; ++i)
                engine::NotificationCenter::getInstance()->postNotification(notificationName_veskTimer, this);
        }
    }

    // Apart from the fire, because the last second may still have to run out. If an observer has
    // ended the timer, isRepeat is false here and the end call below does nothing.
    if (remaining->getValue() <= 0) {
        if (isRepeat) {
            isFired = false;
            const double step = interval->getValue();
            // At -150 s with a 100 s interval, floor(1.5) + 1 = 2 intervals are added and 50 s are
            // left; at exactly 0 one full interval is added.
            double left = remaining->getValue();
            if (step > 0) {
                // Adds whole intervals until something is left: as many as the loop would add.
                left += (std::floor(-left / step) + 1) * step;
                if (!(left > 0)) left += step;
            }
            remaining->setValue(static_cast<float>(left));
        } else {
            remaining->setValue(0);
            end();
        }
    }
    timerBackgroundTime = 0;
}

void VeskTimer::saveToFile()
{
    if (name.empty()) return;
    Dictionary* d = Dictionary::create();
    char buf[64];
    // Rounded to whole seconds: 90.7 is saved as 91, and a restore runs with that value.
    std::snprintf(buf, sizeof buf, "%4.0f", static_cast<double>(interval->getValue()));
    d->setObject(String::create(buf), "interval");
    d->setObject(String::create("0"), "isDust");
    d->setObject(String::create(isRepeat ? "1" : "0"), "isGtotoRepeat");
    d->setObject(String::create(isPaused ? "1" : "0"), "isPaused");
    d->setObject(String::create(isIgnoreBackgroundTime ? "1" : "0"), "isIgnoreBackgroundTime");
    writeDate(d, clockNow());
    writeDictionary(d, pathForName(name));
}

void VeskTimer::appComeToBackground(engine::Object*)
{
    if (isEnded || isPaused || isIgnoreBackgroundTime || name.empty()) return;
    const std::string path = pathForName(name);
    // Extended rather than rebuilt, because the top-level date is still needed to count missed
    // intervals. The stamp uses the same keys, so it gets a dictionary of its own.
    Dictionary* d = readDictionary(path);
    if (!d) d = Dictionary::create();
    Dictionary* stamp = Dictionary::create();
    writeDate(stamp, clockNow());
    d->setObject(stamp, kKeyBackground);
    writeDictionary(d, path);
}

void VeskTimer::appComeToForeground(engine::Object*)
{
    if (isEnded || isPaused || isIgnoreBackgroundTime || name.empty()) return;
    const std::string path = pathForName(name);
    Dictionary* d = readDictionary(path);
    if (!d) return;
    if (auto* stamp = engine::objectForKeyAs<Dictionary>(d, kKeyBackground)) {
        const double away = secondsSince(stamp, clockNow());
        // A clock that went back adds nothing.
        if (away > 0) timerBackgroundTime += static_cast<float>(away * 1000.0);
    }
    // Keeps a second foreground notification from counting the same absence again.
    d->removeObjectForKey(kKeyBackground);
    writeDictionary(d, path);
}

// Restores by replaying the time since the last save in one update. A repeating 100 s timer saved
// 250 s ago starts at 100, drops to -150, posts twice and is left with 50 s. Observers hear these
// fires before the caller has the timer, and a one-shot timer whose time has passed comes back
// already ended.
VeskTimer* VeskTimer::createWithContentsOfFileThreadSafe(const char* timerName)
{
    if (!timerName || !*timerName) return nullptr;
    Dictionary* d = readDictionary(pathForName(timerName));
    if (!d) return nullptr;

    engine::Object* dust = d->objectForKey("isDust");
    int64_t dustValue = 0;
    if (auto* s = dynamic_cast<String*>(dust))
        dustValue = textIntReading(s->str());
    else if (isNumberObject(dust))
        dustValue = truncToInt(numericReading(dust));
    if (dustValue != 0) return nullptr;

    const ClockNow now = clockNow();
    const float savedInterval = static_cast<float>(numericReading(d->objectForKey("interval")));
    double elapsed = secondsSince(d, now);
    if (!(elapsed > 0)) elapsed = 0;  // a save date ahead of the clock counts as now

    auto* timer = new VeskTimer(timerName);
    // If the saved interval is not above 0, start does nothing and the update below ends the timer
    // without posting.
    timer->start(savedInterval, readBool(d, "isGtotoRepeat"), false);
    timer->update(static_cast<float>(elapsed));
    // After the catch-up, so a paused timer still catches up once.
    if (readBool(d, "isPaused")) timer->pause();
    if (readBool(d, "isIgnoreBackgroundTime")) timer->setIsIgnoreBackgroundTime(true);
    return timer;
}

VeskTimer* VeskTimer::createWithContentsOfFile(const char* timerName)
{
    VeskTimer* timer = createWithContentsOfFileThreadSafe(timerName);
    if (timer) timer->autorelease();
    return timer;
}

// ---- VeskTimerHolder ------------------------------------------------------------------------

VeskTimerHolder::VeskTimerHolder() : timers(new Dictionary()) {}

VeskTimerHolder* VeskTimerHolder::getInstance()
{
    static VeskTimerHolder* holder = new VeskTimerHolder();
    return holder;
}

std::string VeskTimerHolder::listPath() { return tavishe::getWritablePath() + "timer_manager.xml"; }

VeskTimer* VeskTimerHolder::getTimer(const char* timerName) const
{
    if (!timerName) return nullptr;
    return engine::objectForKeyAs<VeskTimer>(timers, timerName);
}

void VeskTimerHolder::setTimer(VeskTimer* timer)
{
    if (!timer) return;
    timers->setObject(timer, timer->getName());
}

VeskTimer* VeskTimerHolder::createTimer(const char* timerName)
{
    if (!timerName) return nullptr;
    Dictionary* list = readDictionary(listPath());
    if (!list) list = Dictionary::create();
    // The name is both key and value, and getAllTimerName returns the keys, so a name created
    // twice is listed once.
    list->setObject(String::create(timerName), timerName);
    writeDictionary(list, listPath());
    return new VeskTimer(timerName);
}

void VeskTimerHolder::removeTimer(const char* timerName)
{
    if (!timerName) return;
    Dictionary* list = readDictionary(listPath());
    if (!list) return;
    list->removeObjectForKey(timerName);
    // end clears isRepeat before the release, so a repeating timer leaves dust as well. A timer
    // that is not registered is merely unlisted and keeps its file.
    if (VeskTimer* timer = getTimer(timerName)) timer->end();
    // The release usually destroys the timer, which leaves its dust file.
    timers->removeObjectForKey(timerName);
    writeDictionary(list, listPath());
}

engine::Array* VeskTimerHolder::getAllTimerName() const
{
    Dictionary* list = readDictionary(listPath());
    if (!list) return nullptr;
    return list->allKeys();
}

void VeskTimerHolder::resetForTests() { timers->removeAllObjects(); }

namespace {
const engine::ResettableState resetBetweenTests(engine::ResettableState::kClients,
                                                [] { VeskTimerHolder::getInstance()->resetForTests(); });
}  // namespace

// ---- LifeTimerDelegate ----------------------------------------------------------------------

LifeTimerDelegate::LifeTimerDelegate()
{
    engine::NotificationCenter::getInstance()->addObserver(this, engine::sel(&LifeTimerDelegate::veskTimer),
                                                           notificationName_veskTimer);
}

LifeTimerDelegate::~LifeTimerDelegate() { engine::NotificationCenter::getInstance()->removeAllObservers(this); }

void LifeTimerDelegate::veskTimer(engine::Object* object)
{
    auto* timer = dynamic_cast<VeskTimer*>(object);
    if (!timer || timer->getName() != "lifeTimer") return;
    // Without user data each fire is banked in the settings, so a catch-up of three fires adds 3
    // to stockedLife.
    if (!userInfo) {
        engine::UserDefault* settings = engine::UserDefault::getInstance();
        settings->setIntegerForKey("stockedLife", settings->getIntegerForKey("stockedLife", 0) + 1);
        settings->flush();
        return;
    }
    const int lives = intReading(userInfo->objectForKey("life_num"));
    if (lives < lifeMax) {
        updateLifeNum(1, true);
    } else if (lifeTimer) {
        // This can run inside the timer's own update, whose extra reference keeps the timer alive
        // until that call returns.
        lifeTimer->end();
        engine::safeRelease(lifeTimer);
    }
}
