/*
 * Pins down how a timer counts, fires, saves itself and comes back from its file. Most tests set
 * the clock, write or let a timer write its file, move the clock on, and then compare the posted
 * "6" notices, the remaining time and the saved fields. Restoring posts its notices inside the
 * create call, so a log or a delegate has to exist before the restore. The later tests cover the
 * holder that registers timers by name and the delegate that turns notices from the life timer
 * into lives.
 */
#include <cmath>
#include <ctime>

#include "CoreTest.h"
#include "core/Numbers.h"
#include "core/UserInfo.h"

using engine::Dictionary;
using engine::String;

namespace {

constexpr int64_t kT0 = 1717171717;  // 2024-05-31 16:08:37 UTC

class CoreTimer : public CoreTest {
protected:
    // The clock is fixed after the base set-up; the table tests keep the same order and set it
    // again after each resetCoreState.
    void SetUp() override
    {
        CoreTest::SetUp();
        setClock(kT0);
    }

    // A timer file as a timer saved at `savedAt` writes it; without the epoch seconds it is the
    // older form with the calendar fields only.
    static void writeTimerFile(const std::string& name, const char* interval, bool repeat, int64_t savedAt,
                               bool withEpoch = true, bool paused = false, bool ignoreBackground = false)
    {
        Dictionary* d = Dictionary::create();
        d->setObject(String::create(interval), "interval");
        d->setObject(String::create("0"), "isDust");
        d->setObject(String::create(repeat ? "1" : "0"), "isGtotoRepeat");
        d->setObject(String::create(paused ? "1" : "0"), "isPaused");
        d->setObject(String::create(ignoreBackground ? "1" : "0"), "isIgnoreBackgroundTime");
        struct tm t = {};
        // A failed ASSERT in this helper returns from the helper only, so the calling test carries
        // on. The split uses the current time zone, so a test that needs another zone must set it
        // before writing the file.
        ASSERT_TRUE(engine::timeutil::localTime(static_cast<time_t>(savedAt), &t));
        // tm_year counts from 1900 and tm_mon from 0: for kT0 they are 124 and 4, which are
        // written as "2024" and "05".
        d->setObject(String::createWithFormat("%02d", t.tm_year + 1900), "year");
        d->setObject(String::createWithFormat("%02d", t.tm_mon + 1), "mon");
        d->setObject(String::createWithFormat("%02d", t.tm_mday), "day");
        d->setObject(String::createWithFormat("%02d", t.tm_hour), "hour");
        d->setObject(String::createWithFormat("%02d", t.tm_min), "min");
        d->setObject(String::createWithFormat("%02d", t.tm_sec), "sec");
        if (withEpoch) d->setObject(String::createWithFormat("%lld", static_cast<long long>(savedAt)), "timestamp");
        ASSERT_TRUE(engine::FileUtils::getInstance()->writeToFile(d, VeskTimer::pathForName(name)));
    }
    static std::string fileField(const std::string& name, const char* key)
    {
        Dictionary* d = readPlist(name);
        auto* s = engine::objectForKeyAs<String>(d, key);
        return s ? s->str() : "<none>";
    }
    static int64_t savedAt(const std::string& name) { return textIntReading(fileField(name, "timestamp")); }
};

}  // namespace

TEST_F(CoreTimer, RestoreCatchesUpTheIntervalsThatEnded)
{
    struct Case {
        const char* label;
        const char* interval;
        bool repeat;
        int64_t elapsed;
        int fires;
        bool ended;
        float remaining;
        bool rewritten;
    };
    // After 2000 s, intervals of 900 s ended at 900 and 1800, so two notices are due and 2700 -
    // 2000 = 700 s remain. At exactly 1800 s only the first is counted, and a full 900 s remain. A
    // one-shot of 86400 s restored after 90000 s is over by 3600 s, and its remaining time stops
    // at 0. An interval of 0 ends the timer without any notice.
    const Case cases[] = {
        {"two intervals and a part", " 900", true, 2000, 2, false, 700, true},
        {"exactly two intervals count one", " 900", true, 1800, 1, false, 900, true},
        {"within the interval", " 900", true, 300, 0, false, 600, false},
        {"a whole second left does not fire yet", " 900", true, 899, 0, false, 1, false},
        {"one-shot that ran out", "86400", false, 90000, 1, true, 0, true},
        {"one-shot still running", "86400", false, 3600, 0, false, 82800, false},
        {"no positive interval", "   0", true, 5000, 0, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CoreTest::resetCoreState();
        setClock(kT0);
        writeTimerFile("t", c.interval, c.repeat, kT0);
        advanceClock(c.elapsed);
        // The log must be listening before the restore, because the missed notices are posted
        // while the timer is being created.
        NotificationLog fires({"6"});
        // The create call hands its reference to the caller, so adopt takes it over without adding
        // another.
        auto timer = engine::Ref<VeskTimer>::adopt(VeskTimer::createWithContentsOfFileThreadSafe("t"));
        ASSERT_TRUE(timer);
        EXPECT_EQ(fires.count("6"), c.fires);
        for (const auto& p : fires.posts()) EXPECT_EQ(p.object, timer.get());
        EXPECT_EQ(timer->getIsEnded(), c.ended);
        EXPECT_NEAR(timer->getRemaining(), c.remaining, 0.01);
        // The saved date moves to the time of the restore only in the rows marked as rewritten. A
        // timer still inside its first interval keeps kT0, so the next restore still measures from
        // the original save.
        EXPECT_EQ(savedAt("t"), c.rewritten ? kT0 + c.elapsed : kT0) << "save date";
    }
}

TEST_F(CoreTimer, EndedOneShotLeavesDustAndDustNeverRestores)
{
    writeTimerFile("stageUnLockTimer_30", "86400", false, kT0);
    // Two days are well past the one-day interval, so the restore itself ends the timer.
    advanceClock(86400 * 2);
    VeskTimer* timer = VeskTimer::createWithContentsOfFileThreadSafe("stageUnLockTimer_30");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->getIsEnded());
    timer->release();
    Dictionary* dust = readPlist("stageUnLockTimer_30");
    ASSERT_NE(dust, nullptr);
    // Dust holds nothing but its flag: no interval and no date are left to restore from.
    EXPECT_EQ(dust->count(), 1u);
    EXPECT_EQ(fileField("stageUnLockTimer_30", "isDust"), "1");
    // Dust, a name that was never saved and a null name all give null, so a caller has to check
    // the result before using it.
    EXPECT_EQ(VeskTimer::createWithContentsOfFile("stageUnLockTimer_30"), nullptr);
    EXPECT_EQ(VeskTimer::createWithContentsOfFile("never_saved"), nullptr);
    EXPECT_EQ(VeskTimer::createWithContentsOfFile(nullptr), nullptr);

    // A repeating timer released while running keeps its file for the next start.
    auto* life = new VeskTimer("lifeTimer");
    life->start(900, true, true);
    // Releasing is not ending. Only an ended timer leaves dust, which is what lets a running timer
    // survive the end of the process.
    life->release();
    EXPECT_EQ(fileField("lifeTimer", "isDust"), "0");
    EXPECT_NE(VeskTimer::createWithContentsOfFile("lifeTimer"), nullptr);
}

TEST_F(CoreTimer, FileFormat)
{
    auto* timer = new VeskTimer("lifeTimer");
    timer->start(900, true, true);
    // The interval is saved as text, and 900 carries a leading space. The files written by hand in
    // the other tests use the same form.
    EXPECT_EQ(fileField("lifeTimer", "interval"), " 900");
    EXPECT_EQ(fileField("lifeTimer", "isDust"), "0");
    EXPECT_EQ(fileField("lifeTimer", "isGtotoRepeat"), "1");
    EXPECT_EQ(fileField("lifeTimer", "isPaused"), "0");
    EXPECT_EQ(fileField("lifeTimer", "isIgnoreBackgroundTime"), "0");
    // 2024-05-31 16:08:37 in UTC, the zone of this test.
    EXPECT_EQ(fileField("lifeTimer", "year"), "2024");
    EXPECT_EQ(fileField("lifeTimer", "mon"), "05");
    EXPECT_EQ(fileField("lifeTimer", "day"), "31");
    EXPECT_EQ(fileField("lifeTimer", "hour"), "16");
    EXPECT_EQ(fileField("lifeTimer", "min"), "08");
    EXPECT_EQ(fileField("lifeTimer", "sec"), "37");
    EXPECT_EQ(savedAt("lifeTimer"), kT0);
    // The file is read after both the end and the release, so this check does not tell which of
    // the two writes the dust.
    timer->end();
    timer->release();
    EXPECT_EQ(fileField("lifeTimer", "isDust"), "1") << "an ended timer leaves dust";
}

TEST_F(CoreTimer, CalendarOnlyFilesStillRestore)
{
    // With no "timestamp" the date has to come from the calendar fields. The result matches the
    // epoch form: 2000 s contain two whole intervals of 900 s.
    writeTimerFile("lifeTimer", " 900", true, kT0, /*withEpoch=*/false);
    advanceClock(2000);
    NotificationLog fires({"6"});
    auto timer = engine::Ref<VeskTimer>::adopt(VeskTimer::createWithContentsOfFileThreadSafe("lifeTimer"));
    EXPECT_EQ(fires.count("6"), 2);
}

TEST_F(CoreTimer, BrokenNumbersInATimerFileNeverBreakTheRestore)
{
    // A one-shot day timer saved at kT0 and restored an hour later, with one field spoiled
    // (written as text, or as a plist number when `text` is null).
    struct Case {
        const char* label;
        const char* key;
        const char* text;
        float number;
        bool calendarOnly;
        bool restores;
        bool ended;
        float remaining;
    };
    // The long negative text is about -1e20, below the range of a 64-bit integer. It has to read
    // as a very early time, so the one-day timer is over with one notice. The NaN row falls back
    // to the calendar and finds one hour gone: 86400 - 3600 = 82800. A dust flag of 1e30 still
    // counts as set, so no timer comes back.
    const Case cases[] = {
        // Far in the past: the day has long run out.
        {"epoch seconds below every limit", "timestamp", "-99999999999999999999", 0, false, true, true, 0},
        // Not a time at all: the calendar fields decide.
        {"epoch seconds not a number", "timestamp", nullptr, std::nanf(""), false, true, false, 82800},
        {"month below every limit", "mon", "-99999999999999999999", 0, true, true, true, 0},
        {"dust flag far above the integers", "isDust", nullptr, 1e30f, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CoreTest::resetCoreState();
        setClock(kT0);
        // The month row leaves the epoch seconds out, because with them present the calendar
        // fields would not decide and the spoiled month would go unnoticed.
        writeTimerFile("t", "86400", false, kT0, !c.calendarOnly);
        Dictionary* file = readPlist("t");
        ASSERT_NE(file, nullptr);
        // The spoiled value replaces a field of an otherwise valid file, so each row tests one bad
        // number at a time. A Float covers values that are stored as a plist number instead of
        // text.
        if (c.text)
            file->setObject(String::create(c.text), c.key);
        else
            file->setObject(engine::Float::create(c.number), c.key);
        ASSERT_TRUE(engine::FileUtils::getInstance()->writeToFile(file, VeskTimer::pathForName("t")));
        advanceClock(3600);
        NotificationLog fires({"6"});
        VeskTimer* timer = VeskTimer::createWithContentsOfFileThreadSafe("t");
        ASSERT_EQ(timer != nullptr, c.restores);
        // The dust row stops here, so its expected end state and remaining time are not compared.
        if (!timer) continue;
        EXPECT_EQ(fires.count("6"), c.ended ? 1 : 0);
        EXPECT_EQ(timer->getIsEnded(), c.ended);
        EXPECT_NEAR(timer->getRemaining(), c.remaining, 0.01);
        timer->release();
    }
}

TEST_F(CoreTimer, EpochSecondsBeatLocalCalendarAcrossADaylightSavingChange)
{
    // 02:30 on 2024-10-27 happens twice in Berlin; the calendar fields cannot tell which.
    engine::timeutil::setTimeZone("Europe/Berlin");
    // The second 02:30 comes 3600 s later. Judged by wall clock alone, 02:30 to 02:31:40 looks
    // like 100 s, which would fire nothing. Four notices therefore show that the epoch seconds
    // were used: 3700 = 4 * 900 + 100.
    const int64_t firstHalfPastTwo = 1729989000;  // 00:30 UTC, 02:30 summer time
    setClock(firstHalfPastTwo);
    writeTimerFile("lifeTimer", " 900", true, firstHalfPastTwo);
    advanceClock(3700);  // 02:31:40 winter time
    NotificationLog fires({"6"});
    auto timer = engine::Ref<VeskTimer>::adopt(VeskTimer::createWithContentsOfFileThreadSafe("lifeTimer"));
    EXPECT_EQ(fires.count("6"), 4) << "3700 s are four whole intervals and a part";
    EXPECT_NEAR(timer->getRemaining(), 900 - 100, 0.01);
    // The zone is set back because the other tests expect calendar fields in UTC.
    engine::timeutil::setTimeZone("UTC");
}

TEST_F(CoreTimer, BackgroundTimeIsCountedOnTheFirstFrameBack)
{
    auto timer = engine::adoptRef(new VeskTimer("lifeTimer"));
    timer->start(900, true, true);
    // This feeds 400 s straight into the timer without moving the clock, so the remaining time
    // drops to 500 while the saved date stays at kT0.
    timer->update(400);
    ASSERT_NEAR(timer->getRemaining(), 500, 0.01);

    engine::NotificationCenter::getInstance()->postNotification(notificationName_appComeToBackground);
    Dictionary* stamp = engine::objectForKeyAs<Dictionary>(readPlist("lifeTimer"), "timerBackgroundTime");
    ASSERT_NE(stamp, nullptr) << "the timer stamps its file on the way out";
    advanceClock(2000);
    // Coming back removes the stamp from the file and only records the time away, in milliseconds:
    // 2000 s become 2000000. The timer does not work it off until its next frame.
    engine::NotificationCenter::getInstance()->postNotification(notificationName_appComeToForeground);
    EXPECT_EQ(readPlist("lifeTimer")->objectForKey("timerBackgroundTime"), nullptr);
    EXPECT_FLOAT_EQ(timer->getTimerBackgroundTime(), 2000000);

    // The log starts after the return to the foreground, so the two notices counted below come
    // from the frame step.
    NotificationLog fires({"6"});
    step(1.f / 60);
    // 2000 s away since its save 400 s before leaving: 2400 s are two intervals and a part.
    EXPECT_EQ(fires.count("6"), 2);
    // Here the part of an interval left over is dropped. Keeping the phase would leave 2700 - 2400
    // = 300 s, where a restore from a file does keep it.
    EXPECT_NEAR(timer->getRemaining(), 900, 0.01) << "a repeating timer starts a fresh interval";
    EXPECT_FLOAT_EQ(timer->getTimerBackgroundTime(), 0);
    // The recorded time is back at zero by now, so a second frame must not count the same absence
    // again.
    step(1.f / 60);
    EXPECT_EQ(fires.count("6"), 2);
}

TEST_F(CoreTimer, IgnoredOrPausedTimersSkipBackgroundTime)
{
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "ignoring");
        auto timer = engine::adoptRef(new VeskTimer("t"));
        timer->start(900, true, true);
        if (paused)
            timer->pause();
        else
            timer->setIsIgnoreBackgroundTime(true);
        engine::NotificationCenter::getInstance()->postNotification(notificationName_appComeToBackground);
        EXPECT_EQ(readPlist("t")->objectForKey("timerBackgroundTime"), nullptr);
        advanceClock(2000);
        engine::NotificationCenter::getInstance()->postNotification(notificationName_appComeToForeground);
        EXPECT_FLOAT_EQ(timer->getTimerBackgroundTime(), 0);
        // Both kinds of timer are resumed, but only the paused one loses a frame to it. Of the two
        // updates of 1 s it counts one and stands at 899, while the ignoring timer counts both and
        // stands at 898.
        timer->resume();
        timer->update(1);
        timer->update(1);
        EXPECT_NEAR(timer->getRemaining(), paused ? 899 : 898, 0.01);
    }
}

TEST_F(CoreTimer, ResumeLosesExactlyOneFrame)
{
    auto timer = engine::adoptRef(new VeskTimer("t"));
    timer->start(10, false, false);
    timer->pause();
    // A paused timer takes no time off, however long the frame is.
    timer->update(1);
    EXPECT_FLOAT_EQ(timer->getRemaining(), 10);
    timer->resume();
    timer->update(1);
    EXPECT_FLOAT_EQ(timer->getRemaining(), 10) << "the frame the resume takes effect in is not counted";
    timer->update(1);
    EXPECT_FLOAT_EQ(timer->getRemaining(), 9);
}

TEST_F(CoreTimer, FramesFireUpToOneSecondEarlyAndRefillAtZero)
{
    auto timer = engine::adoptRef(new VeskTimer("elapsed_time"));
    timer->start(3, true, false);
    NotificationLog fires({"6"});
    // Four steps of 0.5 s leave exactly 1 s, which is not yet early enough. The notice needs less
    // than one second left, in line with the restore row that has 1 s left and fires nothing.
    run(4, 0.5f);  // 1 s left
    EXPECT_EQ(fires.count("6"), 0);
    run(1, 0.5f);  // 0.5 s left: the notice comes now
    EXPECT_EQ(fires.count("6"), 1);
    EXPECT_TRUE(timer->getIsFired());
    // The early notice already stood for this interval, so reaching zero only refills the timer
    // and clears the fired flag, ready for the next one.
    run(1, 0.5f);  // zero: refilled, no second notice
    EXPECT_EQ(fires.count("6"), 1);
    EXPECT_NEAR(timer->getRemaining(), 3, 0.001);
    EXPECT_FALSE(timer->getIsFired());
    timer->end();
    // Five seconds are longer than the 3 s interval, so a timer still on the scheduler would have
    // fired again.
    run(10, 0.5f);
    EXPECT_EQ(fires.count("6"), 1) << "an ended timer is off the scheduler";
}

TEST_F(CoreTimer, HolderListsNamesAndRemovesTimers)
{
    VeskTimerHolder* holder = VeskTimerHolder::getInstance();
    // Before the first registration there is no list at all, so callers must expect null here and
    // not just an empty list.
    EXPECT_EQ(holder->getAllTimerName(), nullptr);
    holder->removeTimer("stageUnLockTimer_5");  // no list yet: nothing happens
    EXPECT_EQ(holder->createTimer(nullptr), nullptr);

    for (int stage : {5, 9}) {
        std::string name = "stageUnLockTimer_" + std::to_string(stage);
        VeskTimer* t = holder->createTimer(name.c_str());
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->getIsStarted());
        EXPECT_EQ(holder->getTimer(name.c_str()), nullptr) << "made, not registered";
        t->start(stageLockInterval, false, true);
        // setTimer is what registers the timer and adds its name to the saved list; createTimer
        // alone does neither. The holder keeps its own reference, since the timer is still found
        // after the release below.
        holder->setTimer(t);
        t->release();
    }
    ASSERT_NE(holder->getAllTimerName(), nullptr);
    EXPECT_EQ(holder->getAllTimerName()->count(), 2u);
    EXPECT_EQ(fileField("timer_manager.xml", "stageUnLockTimer_9"), "stageUnLockTimer_9");

    // The extra reference keeps the timer alive past its removal, so that its ended state can
    // still be read.
    engine::Ref<VeskTimer> kept(holder->getTimer("stageUnLockTimer_5"));
    holder->removeTimer("stageUnLockTimer_5");
    EXPECT_TRUE(kept->getIsEnded());
    EXPECT_EQ(holder->getTimer("stageUnLockTimer_5"), nullptr);
    EXPECT_EQ(holder->getAllTimerName()->count(), 1u);
    // The last reference is dropped before the file is checked for dust.
    kept = nullptr;
    EXPECT_EQ(fileField("stageUnLockTimer_5", "isDust"), "1");
    EXPECT_NE(holder->getTimer("stageUnLockTimer_9"), nullptr);
}

TEST_F(CoreTimer, LifeTimerDelegateTurnsFiresIntoLives)
{
    // The delegate must exist before the notices are posted, because it is what turns them into
    // lives.
    lifeTimerDelegate = new LifeTimerDelegate();
    engine::NotificationCenter* nc = engine::NotificationCenter::getInstance();
    engine::UserDefault* settings = engine::UserDefault::getInstance();

    // No user info yet: the life is stocked for the title.
    lifeTimer = new VeskTimer("lifeTimer");
    lifeTimer->start(900, true, true);
    // The notice is posted by hand with the timer as its object, which stands for a fire without
    // any time passing. Two of them with no player record are kept as a stock of 2.
    nc->postNotification(notificationName_veskTimer, lifeTimer);
    nc->postNotification(notificationName_veskTimer, lifeTimer);
    EXPECT_EQ(settings->getIntegerForKey("stockedLife", 0), 2);

    installUserInfo(R"({"udid":"u","life_num":3})");
    auto other = engine::adoptRef(new VeskTimer("stageUnLockTimer_4"));
    // The delegate compares the object of the notice with the life timer, so another timer or a
    // null object adds nothing.
    nc->postNotification(notificationName_veskTimer, other.get());
    nc->postNotification(notificationName_veskTimer, nullptr);
    EXPECT_EQ(intReading(userInfo->objectForKey("life_num")), 3) << "only the life timer adds lives";

    nc->postNotification(notificationName_veskTimer, lifeTimer);
    EXPECT_EQ(intReading(userInfo->objectForKey("life_num")), 4);
    ASSERT_NE(lifeTimer, nullptr);
    // This takes the lives from 4 to 5, the full number, and the global lifeTimer becomes null
    // during the post. Code that posts for the life timer must not use the global afterwards
    // without checking it.
    nc->postNotification(notificationName_veskTimer, lifeTimer);
    EXPECT_EQ(intReading(userInfo->objectForKey("life_num")), 5);
    EXPECT_EQ(lifeTimer, nullptr) << "full lives end the life timer";

    // A fire at full lives ends a life timer that is still around.
    lifeTimer = new VeskTimer("lifeTimer");
    lifeTimer->start(900, true, false);
    // Holds the timer through the post, which clears the global, so that the end can still be
    // checked.
    engine::Ref<VeskTimer> last(lifeTimer);
    nc->postNotification(notificationName_veskTimer, lifeTimer);
    EXPECT_EQ(lifeTimer, nullptr);
    EXPECT_TRUE(last->getIsEnded());
    EXPECT_EQ(intReading(userInfo->objectForKey("life_num")), 5);
}

TEST_F(CoreTimer, LifeTimerCatchesUpAfterARestart)
{
    lifeTimerDelegate = new LifeTimerDelegate();
    installUserInfo(R"({"udid":"u","life_num":2})");
    updateLifeNum(-1, false);  // 1 life: the life timer starts and saves its file
    ASSERT_NE(lifeTimer, nullptr);

    // The process ends: the running timer is not ended, so its file stays; memory goes.
    engine::safeRelease(lifeTimer);
    // This stands for the loss of memory in a restart. The timer file has to outlive it, as the
    // restore below reads it.
    CoreTest::resetCoreState();
    // The delegate and the record are in place before the restore, because the two missed notices
    // are posted during it. They take the lives from 1 to 3, and 2700 - 2000 = 700 s remain.
    lifeTimerDelegate = new LifeTimerDelegate();
    setClock(kT0 + 2000);
    installUserInfo(R"({"udid":"u","life_num":1})");
    lifeTimer = VeskTimer::createWithContentsOfFileThreadSafe("lifeTimer");
    ASSERT_NE(lifeTimer, nullptr);
    EXPECT_EQ(intReading(userInfo->objectForKey("life_num")), 3) << "two refills while the game was closed";
    EXPECT_NEAR(lifeTimer->getRemaining(), 700, 0.01);
    // Each refill queues the pending update; the queue keeps only the newest unsent copy.
    ASSERT_NE(httpReqestQueue, nullptr);
    EXPECT_EQ(httpReqestQueue->count(), 1u);
}
