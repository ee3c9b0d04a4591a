/*
 * Checks that the settings store keeps typed values under string keys, in memory at first and in
 * an XML file once flush() succeeds. Each test gets its own temporary directory, sets values,
 * often flushes, then calls restart() to drop memory so that the next getter has to read the file.
 * The store and FileUtils are process-wide singletons, so SetUp and TearDown reset them around
 * every test. Later cases cover odd bytes, text read as another type, an interrupted save and a
 * file that does not parse.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;
using testsupport::TempDir;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is set before the store is reset, so whatever the store reads next comes from
        // this test's directory.
        FileUtils::getInstance()->setWritablePath(dir.path());
        ud = UserDefault::getInstance();
        ud->resetForTests();
    }
    void TearDown() override
    {
        // The hook is static and would otherwise make flushes fail in later tests if an assertion
        // ended a test early.
        FileUtils::setBeforeRenameHookForTests({});
        ud->resetForTests();
        FileUtils::getInstance()->resetForTests();
    }
    // A new run of the app: memory forgotten, the file re-read.
    void restart() { ud->resetForTests(); }

    // Destroyed with the fixture, after TearDown, so the directory still exists while the
    // singletons are reset.
    TempDir dir;
    UserDefault* ud = nullptr;
};

}  // namespace

TEST_F(SettingsTest, UnflushedValuesAreVisibleButDoNotSurviveARestart)
{
    ud->setStringForKey("udid", "abc-123");
    ud->setIntegerForKey("stockedLife", 4);
    EXPECT_EQ(ud->getStringForKey("udid"), "abc-123");
    EXPECT_EQ(ud->getIntegerForKey("stockedLife"), 4);
    restart();
    EXPECT_EQ(ud->getStringForKey("udid"), "");
    // The default 5 differs from the unflushed 4, so a leftover value can't pass for it.
    EXPECT_EQ(ud->getIntegerForKey("stockedLife", 5), 5);
}

TEST_F(SettingsTest, FlushedValuesSurviveARestartWithTheirTypes)
{
    // Holds &, < and >, which must be escaped in XML and restored on reading.
    ud->setStringForKey("User-Timestamp", "2014-01-02 03:04:05 & <x>");
    ud->setIntegerForKey("lastPlayedStageNo", -1);
    ud->setFloatForKey("positionX_testButton", 10.25f);
    // Needs more digits than a float or a six-digit print keeps, so a shortened number fails the
    // comparison below.
    ud->setDoubleForKey("lifeInterval", 1800.123456789);
    ud->setBoolForKey("isMouseDescriptionShowed", true);
    ud->setBoolForKey("reviewRequestFlag", false);
    ASSERT_TRUE(ud->flush());
    restart();
    EXPECT_EQ(ud->getStringForKey("User-Timestamp"), "2014-01-02 03:04:05 & <x>");
    EXPECT_EQ(ud->getIntegerForKey("lastPlayedStageNo", 7), -1);
    EXPECT_FLOAT_EQ(ud->getFloatForKey("positionX_testButton"), 10.25f);
    EXPECT_DOUBLE_EQ(ud->getDoubleForKey("lifeInterval"), 1800.123456789);
    EXPECT_TRUE(ud->getBoolForKey("isMouseDescriptionShowed"));
    // The default is true, so only a stored false can give this result.
    EXPECT_FALSE(ud->getBoolForKey("reviewRequestFlag", true));

    struct stat st;
    ASSERT_EQ(stat(UserDefault::getXMLFilePath().c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsTest, AValueThatIsNotValidUtf8DoesNotCostTheOtherKeys)
{
    ud->setStringForKey("udid", "abc-123");
    // The literal is split because "\xFF3" would be read as one hex escape.
    ud->setStringForKey("User-Timestamp", std::string("12\xFF") + "3");
    ASSERT_TRUE(ud->flush());
    restart();
    EXPECT_EQ(ud->getStringForKey("udid"), "abc-123");
    // The invalid byte FF comes back as EF BF BD, the UTF-8 form of U+FFFD, with its neighbours
    // intact.
    EXPECT_EQ(ud->getStringForKey("User-Timestamp"), "12\xEF\xBF\xBD" "3");
}

TEST_F(SettingsTest, MissingKeysGiveTheDefault)
{
    EXPECT_EQ(ud->getIntegerForKey("missing", 7), 7);
    EXPECT_EQ(ud->getIntegerForKey("missing"), 0);
    EXPECT_EQ(ud->getFloatForKey("missing"), 0.0f);
    EXPECT_EQ(ud->getDoubleForKey("missing", 2.5), 2.5);
    EXPECT_EQ(ud->getStringForKey("missing"), "");
    EXPECT_EQ(ud->getStringForKey("missing", "d"), "d");
    EXPECT_FALSE(ud->getBoolForKey("missing"));
    EXPECT_TRUE(ud->getBoolForKey("missing", true));
}

TEST_F(SettingsTest, GettersOfAnotherTypeParseTheText)
{
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
        bool asBool;
    } cases[] = {
        {"12", 12, 12.0f, true}, {"1.5", 1, 1.5f, true},   {"0", 0, 0.0f, false},
        {"", 0, 0.0f, false},    {"false", 0, 0.0f, false}, {" 42abc", 42, 42.0f, true},
    };
    for (const auto& c : cases) {
        ud->setStringForKey("k", c.text);
        // The default 99 must not appear: a key that exists but holds no number reads as 0.
        EXPECT_EQ(ud->getIntegerForKey("k", 99), c.asInt) << c.text;
        EXPECT_FLOAT_EQ(ud->getFloatForKey("k", 99), c.asFloat) << c.text;
        // The default is the opposite of the expected answer, so falling back to it fails.
        EXPECT_EQ(ud->getBoolForKey("k", !c.asBool), c.asBool) << c.text;
    }
    ud->setIntegerForKey("isMuteBGM", 1);
    EXPECT_EQ(ud->getStringForKey("isMuteBGM"), "1");
    EXPECT_TRUE(ud->getBoolForKey("isMuteBGM"));
}

TEST_F(SettingsTest, CrashBeforeTheRenameKeepsTheOldFile)
{
    ud->setIntegerForKey("stockedLife", 3);
    ASSERT_TRUE(ud->flush());
    ud->setIntegerForKey("stockedLife", 1);
    // Returning false makes flush() give up before the new file takes the old one's place.
    FileUtils::setBeforeRenameHookForTests([](const std::string&) { return false; });
    EXPECT_FALSE(ud->flush());
    FileUtils::setBeforeRenameHookForTests({});
    restart();
    EXPECT_EQ(ud->getIntegerForKey("stockedLife"), 3);
}

TEST_F(SettingsTest, UnparsableFileReadsEmptyAndValuesAreNeverLogged)
{
    // Declared outside the block so the lines outlive the capture, which ends before any
    // expectation prints.
    std::vector<std::string> lines;
    {
        testsupport::LogCapture log;
        dir.write("UserDefault.xml", "<plist><dict><key>udid</key><string>secret-udid");
        EXPECT_EQ(ud->getStringForKey("udid", "none"), "none");
        ud->setStringForKey("udid", "secret-udid");
        // Replaces the broken file with a valid one, which the read after restart() relies on.
        ud->flush();
        lines = log.texts();
    }
    EXPECT_FALSE(lines.empty());  // the broken file is reported
    for (const auto& l : lines) EXPECT_EQ(l.find("secret-udid"), std::string::npos) << l;
    restart();
    EXPECT_EQ(ud->getStringForKey("udid"), "secret-udid");
}
