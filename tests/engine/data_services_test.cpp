/*
 * Checks the random, time and log services by making their output predictable: seeds or an
 * injected source, a fixed zone or clock, and a sink that collects lines. The services are free
 * functions, so a substitute is not tied to any object. A test that installs a source, clock, zone
 * or sink therefore puts the default back before it ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/Log.h"
#include "engine/data/Random.h"
#include "engine/data/Time.h"

using namespace engine;

TEST(Random, SeededStreamsRepeat)
{
    auto draw = [] {
        std::vector<long> v;
        for (int i = 0; i < 5; ++i) v.push_back(random::lrand48());
        for (int i = 0; i < 5; ++i) v.push_back(random::rand());
        return v;
    };
    random::srand48(1234);
    random::srand(99);
    auto first = draw();
    random::srand48(1234);
    random::srand(99);
    EXPECT_EQ(draw(), first);
    // The service and the plain C calls share one stream.
    random::srand48(1234);
    // Seeding through the service must also seed the C library's generator, so the plain call
    // returns the first value of the recorded run.
    EXPECT_EQ(::lrand48(), first[0]);
    for (int i = 0; i < 1000; ++i) {
        double u = random::unitLrand48();
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
}

TEST(Random, InjectedSourceAndSeededArc4random)
{
    long next = 0;
    random::Source s;
    s.lrand48 = [&] { return next++; };
    random::setSource(s);
    EXPECT_EQ(random::lrand48(), 0);
    EXPECT_EQ(random::lrand48(), 1);
    // The third draw from the counter is 2. Dividing by 2^31, one more than the largest lrand48
    // result, keeps the quotient below 1.
    EXPECT_EQ(random::unitLrand48(), 2.0 / 2147483648.0);
    random::setSource({});

    random::seedArc4randomForTests(7);
    uint32_t a = random::arc4random(), b = random::arc4random();
    random::seedArc4randomForTests(7);
    EXPECT_EQ(random::arc4random(), a);
    EXPECT_EQ(random::arc4random(), b);
    random::seedArc4randomForTests(0);
}

TEST(Time, CalendarCallsUnderAFixedZone)
{
    // The text is copied because changing the environment can invalidate the pointer. Afterwards
    // old is only tested for null.
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    timeutil::setTimeZone("Asia/Tokyo");
    struct tm tm;
    ASSERT_TRUE(timeutil::parseDateTime("2014-03-09 12:34:56", &tm));
    // struct tm counts years from 1900 and months from 0, so 2014 is 114 and March is 2.
    EXPECT_EQ(tm.tm_year, 114);
    EXPECT_EQ(tm.tm_mon, 2);
    EXPECT_EQ(tm.tm_mday, 9);
    EXPECT_EQ(tm.tm_sec, 56);
    // The UTC conversion works on a copy, which leaves the parsed fields untouched for the local
    // conversion.
    struct tm utc = tm;
    time_t asUtc = timeutil::makeUTCTime(&utc);
    EXPECT_EQ(asUtc, 1394368496);
    time_t local = timeutil::makeLocalTime(&tm);
    EXPECT_EQ(asUtc - local, 9 * 3600);  // JST has no DST
    struct tm back;
    ASSERT_TRUE(timeutil::localTime(local, &back));
    EXPECT_EQ(back.tm_hour, 12);
    EXPECT_FALSE(timeutil::parseDateTime("2014-03-09", &tm));
    EXPECT_FALSE(timeutil::parseDateTime("2014-03-09 12:34:56 trailing", &tm));
    timeutil::setTimeZone(old ? saved.c_str() : nullptr);
}

TEST(Time, InjectableClock)
{
    timeutil::setClockForTests([](struct timeval* tv) {
        tv->tv_sec = 1000;
        tv->tv_usec = 250000;
    });
    EXPECT_EQ(timeutil::now(), 1000);
    // 1000 s x 1000 + 250000 us / 1000 = 1000250 ms.
    EXPECT_EQ(timeutil::millisecondsNow(), 1000250);
    timeutil::setClockForTests({});
    EXPECT_GT(timeutil::now(), 1000);
}

TEST(Log, LinesCarryTagAndPriority)
{
    std::vector<std::string> lines;
    setLogSink([&](LogPriority p, const char* tag, const char* msg) {
        lines.push_back(std::to_string(static_cast<int>(p)) + " " + tag + ": " + msg);
    });
    logPrint(LogPriority::Debug, "VeskExt", "value %d", 5);
    devLog("%s", std::string(2000, 'x').c_str());  // longer than the stack buffer
    setLogMinPriority(LogPriority::Warn);
    logPrint(LogPriority::Info, "plexovesk", "dropped");
    logPrint(LogPriority::Error, "plexovesk", "kept");
    setLogMinPriority(LogPriority::Verbose);
    // The sink refers to the local vector, so it must be removed before the test returns.
    setLogSink({});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "3 VeskExt: value 5");
    EXPECT_EQ(lines[1], "3 engine: " + std::string(2000, 'x'));
    EXPECT_EQ(lines[2], "6 plexovesk: kept");
}
