// The static bridges to the Java side: what each native operation calls, the log lines of a
// missing class or method, the offer-wall exports, and the export names themselves.
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/platform/AppVersion.h"
#include "core/platform/JniExports.h"
#include "core/platform/Market.h"
#include "core/platform/NativeCodeAD.h"
#include "core/platform/NativeCodeLauncher.h"
#include "core/platform/NativeCodePartyTrack.h"
#include "core/platform/VeskAdfurikunMovieReward.h"
#include "core/sound/VeskAsyncSound.h"
#include "engine/data/Log.h"
#include "engine/events/NotificationCenter.h"
#include "support/EngineTest.h"
#include "platform/JavaSignature.h"
#include "platform/NativeMethods.h"
#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/JavaRegistry.h"

#include "NotificationProbe.h"

namespace {

using platform::JavaValue;
using platform::desktop::DesktopJava;

// Class paths use the slash form that JNI lookups take. The same constants serve as the expected
// class of a recorded call and as the key for unregistering a class, so the two can't drift apart.
constexpr char kAD[] = "jp/co/brinmoor/vezu/NativeCodeAD";
constexpr char kLauncher[] = "jp/co/brinmoor/vezu/NativeCodeLauncher";
constexpr char kPartyTrack[] = "jp/co/brinmoor/vezu/NativeCodePartyTrack";

// Owns copies of the tag and message, because the sink receives plain `const char*` arguments and
// the tests read the lines after the logging call has returned.
struct LogLine {
    engine::LogPriority priority;
    std::string tag;
    std::string text;
};

// Runs the bridges against the desktop Java side, which records class, method, signature and
// arguments of a call, while log messages collect in `lines`. A test provokes a failure by
// unregistering a class or method before it calls the bridge. Both the Java side and the registry
// are shared by the whole process, so each test starts from a reset and leaves one behind.
class PlatformBridges : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        listJniExports();
        java().reset();
        java().install();
        // Installed as the last step, so nothing logged during set-up counts in tests that expect
        // no line or exactly one. The lambda holds `this`, so the sink must be gone before the
        // fixture is.
        engine::setLogSink([this](engine::LogPriority p, const char* tag, const char* message) {
            lines.push_back(LogLine{p, tag, message});
        });
    }
    void TearDown() override
    {
        // Comes first because the sink writes into this fixture's `lines`; a message logged after
        // the fixture is destroyed would reach a dead vector.
        engine::setLogSink(nullptr);
        java().reset();
        // Brings back the classes and methods a test unregistered. Without it, a test running
        // later in the same process would meet the missing entries.
        platform::desktop::JavaRegistry::getInstance()->resetForTests();
        EngineLogicTest::TearDown();
    }
    static DesktopJava& java() { return DesktopJava::instance(); }

    // In logging order. A test that provokes several failures clears it in between, so that index
    // 0 is the line of the latest one.
    std::vector<LogLine> lines;
};

// Every operation of the three static bridges, with the Java method it must reach.
struct BridgeCase {
    // Appears only in failure messages, to tell which row of the table failed.
    const char* name;
    std::function<void()> op;
    const char* classPath;
    const char* method;
    // JNI descriptor: argument types in parentheses, then the result. "(ILjava/lang/String;)V"
    // takes an int and a String and returns nothing.
    const char* signature;
    // In the order of the Java parameters; empty for a method without any.
    std::vector<JavaValue> args;
};

// The Java name may differ from the C++ one: initVeskcon reaches initRask. The arguments are
// chosen so that a loss on the way would show. The score 5000000000 doesn't fit in 32 bits and
// would arrive as 705032704 if narrowed, the Japanese texts test the encoding, and event 1012 must
// arrive as 43126 because sendEvent maps the id first.
std::vector<BridgeCase> bridgeCases()
{
    using namespace VeskExt;
    using plexovesk::NativeCodeLauncher;
    // The two descriptors most rows share. Rows keep just the pointer, which stays valid after the
    // return because string literals live as long as the program.
    const char* v = "()V";
    const char* s = "(Ljava/lang/String;)V";
    return {
        {"initADynamic", [] { NativeCodeAD::initADynamic(); }, kAD, "initADynamic", v, {}},
        {"displayADynamic", [] { NativeCodeAD::displayADynamic(true); }, kAD, "displayADynamic", "(Z)V",
         {JavaValue::boolean(true)}},
        {"initVeskcon", [] { NativeCodeAD::initVeskcon(); }, kAD, "initRask", v, {}},
        {"displayVeskcon", [] { NativeCodeAD::displayVeskcon(); }, kAD, "displayRask", v, {}},
        {"displayVeskconForResult", [] { NativeCodeAD::displayVeskconForResult(); }, kAD, "displayRaskForResult", v, {}},
        {"nonDisplayVeskcon", [] { NativeCodeAD::nonDisplayVeskcon(); }, kAD, "nonDisplayRask", v, {}},
        {"notificationConversionVeskcon", [] { NativeCodeAD::notificationConversionVeskcon(); }, kAD,
         "notificationConversionRask", v, {}},
        {"initBead", [] { NativeCodeAD::initBead(); }, kAD, "initBead", v, {}},
        {"displayBead", [] { NativeCodeAD::displayBead(); }, kAD, "displayBead", v, {}},
        {"showTapjoyAD", [] { NativeCodeAD::showTapjoyAD(); }, kAD, "showTapjoyAD", v, {}},
        {"setTapjoyUserId", [] { NativeCodeAD::setTapjoyUserId("udid-1&2"); }, kAD, "setTapjoyUserId", s,
         {JavaValue::string("udid-1&2")}},
        {"startMAT", [] { NativeCodeAD::startMAT(false); }, kAD, "startMAT", "(Z)V", {JavaValue::boolean(false)}},
        {"resumeMAT", [] { NativeCodeAD::resumeMAT(); }, kAD, "resumeMAT", v, {}},
        {"showReviewAlert", [] { NativeCodeLauncher::showReviewAlert(); }, kLauncher, "showReviewAlert", v, {}},
        {"showMargeAppsAlert", [] { NativeCodeLauncher::showMargeAppsAlert(); }, kLauncher, "showMargeAppsAlert", v, {}},
        {"showApps", [] { NativeCodeLauncher::showApps(); }, kLauncher, "showApps", v, {}},
        {"showRankings", [] { NativeCodeLauncher::showRankings(); }, kLauncher, "showRankings", v, {}},
        {"reportScore", [] { NativeCodeLauncher::reportScore(5000000000LL); }, kLauncher, "reportScore", "(J)V",
         {JavaValue::longValue(5000000000LL)}},
        {"preloadAppNotifier", [] { NativeCodeLauncher::preloadAppNotifier(); }, kLauncher, "preloadAppNotifier", v, {}},
        {"showAppNotifier", [] { NativeCodeLauncher::showAppNotifier(); }, kLauncher, "showAppNotifier", v, {}},
        {"tweet", [] { NativeCodeLauncher::tweet(3, "ねこ"); }, kLauncher, "tweet", "(ILjava/lang/String;)V",
         {JavaValue::integer(3), JavaValue::string("ねこ")}},
        {"sendMail", [] { NativeCodeLauncher::sendMail("help@example.com", "件名", "本文"); }, kLauncher, "sendMail",
         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {JavaValue::string("help@example.com"), JavaValue::string("件名"), JavaValue::string("本文")}},
        {"copyClipBoard", [] { NativeCodeLauncher::copyClipBoard("A1B2"); }, kLauncher, "copyClipBoard", s,
         {JavaValue::string("A1B2")}},
        {"sendEvent", [] { vesk::NativeCodePartyTrack::sendEvent(1012); }, kPartyTrack, "sendEvent", "(I)V",
         {JavaValue::integer(43126)}},
    };
}

TEST_F(PlatformBridges, EachOperationCallsItsJavaMethodOnce)
{
    for (const BridgeCase& c : bridgeCases()) {
        // Without this the calls of earlier rows would still be in the list, and both the count of
        // one and index 0 would be wrong from the second row on.
        java().clearCalls();
        c.op();
        // An ASSERT, since the next line reads entry 0, which doesn't exist if the operation
        // called nothing.
        ASSERT_EQ(java().calls().size(), 1u) << c.name;
        const auto& call = java().calls()[0];
        EXPECT_EQ(call.classPath, c.classPath) << c.name;
        EXPECT_EQ(call.method, c.method) << c.name;
        EXPECT_EQ(call.signature, c.signature) << c.name;
        // Must hold before the loop, which indexes both lists by the expected length.
        ASSERT_EQ(call.args.size(), c.args.size()) << c.name;
        for (size_t i = 0; i < c.args.size(); ++i) {
            // The kind is compared along with the text and integer fields, so a value of the wrong
            // Java type is caught even when its number agrees.
            EXPECT_EQ(call.args[i].kind, c.args[i].kind) << c.name;
            EXPECT_EQ(call.args[i].s, c.args[i].s) << c.name;
            EXPECT_EQ(call.args[i].i, c.args[i].i) << c.name;
        }
    }
    // A line here would mean that some row ran into a failed lookup.
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(VeskExt::NativeCodeAD::isTapjoyShowEnable());
}

// Checks each id twice: what the mapping function returns, and what reaches Java when the event is
// sent.
TEST_F(PlatformBridges, PartyTrackMapsTheGameEvents)
{
    // 1000 and 1015 lie just outside the mapped ids and give 0, as does 0 itself. -1001 also gives
    // 0, which shows that the sign isn't dropped to match 1001.
    const std::pair<int, int> cases[] = {{1000, 0},     {1001, 43093}, {1007, 43115}, {1008, 43117},
                                         {1012, 43126}, {1013, 43151}, {1014, 43153}, {1015, 0},
                                         {0, 0},        {-1001, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(vesk::NativeCodePartyTrack::_exchangeEventId(c.first), c.second) << c.first;
        java().clearCalls();
        vesk::NativeCodePartyTrack::sendEvent(c.first);
        // Holds for unmapped ids too: the event isn't swallowed but sent with the value 0.
        ASSERT_EQ(java().calls().size(), 1u);
        EXPECT_EQ(java().calls()[0].args[0].asInt(), c.second) << c.first;
    }
}

// Lookup has two stages with a message each: a missing class is reported by its path, a missing
// method by its name alone. In both cases the operation returns after one Debug line without
// calling Java.
TEST_F(PlatformBridges, AMissingClassOrMethodIsLoggedAndSkipped)
{
    platform::desktop::JavaRegistry::getInstance()->unregisterClass(kAD);
    VeskExt::NativeCodeAD::initBead();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, engine::LogPriority::Debug);
    EXPECT_EQ(lines[0].tag, "VeskExt");
    EXPECT_EQ(lines[0].text, "Failed to find class of jp/co/brinmoor/vezu/NativeCodeAD");

    lines.clear();
    // The class stays registered, so the lookup gets past the first stage and fails on the method.
    platform::desktop::JavaRegistry::getInstance()->unregisterMethod(kLauncher, "copyClipBoard", "(Ljava/lang/String;)V");
    plexovesk::NativeCodeLauncher::copyClipBoard("x");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].tag, "plexovesk");
    EXPECT_EQ(lines[0].text, "Failed to find static method id of copyClipBoard");
    // Nothing has cleared the calls since set-up, so this covers both failures above.
    EXPECT_TRUE(java().calls().empty());

    lines.clear();
    platform::desktop::JavaRegistry::getInstance()->unregisterClass(kPartyTrack);
    vesk::NativeCodePartyTrack::sendEvent(1001);
    ASSERT_EQ(lines.size(), 1u);
    // The tag is "VeskExt" although the class is in namespace `vesk`; the other two bridges log
    // under their own namespace name.
    EXPECT_EQ(lines[0].tag, "VeskExt");
}

TEST_F(PlatformBridges, NoLoggedLineCarriesTheUdid)
{
    // Removing the method forces a log line from an operation whose argument is a user's id. The
    // message may name the method but not the value passed to it.
    platform::desktop::JavaRegistry::getInstance()->unregisterMethod(kAD, "setTapjoyUserId", "(Ljava/lang/String;)V");
    VeskExt::NativeCodeAD::setTapjoyUserId("secret-udid-0001");
    // Without a line the loop below would check nothing and the test would pass for the wrong
    // reason.
    ASSERT_FALSE(lines.empty());
    for (const LogLine& l : lines) EXPECT_EQ(l.text.find("secret-udid"), std::string::npos) << l.text;
}

// These two differ from the bridges above: with their class gone, the version is an empty string,
// the store page call does nothing, and neither writes a log line.
TEST_F(PlatformBridges, AppVersionAndStorePageAreQuietWhenMissing)
{
    EXPECT_EQ(AppVersion::get(), "1.6");
    java().setAppVersion("1.10");
    // The new value shows that the version is asked of Java again and not kept from the first
    // call.
    EXPECT_EQ(AppVersion::get(), "1.10");
    Market::showMarket();
    EXPECT_EQ(java().count("helper/JniHelper", "showMarket"), 1u);

    platform::desktop::JavaRegistry::getInstance()->unregisterClass("helper/JniHelper");
    EXPECT_EQ(AppVersion::get(), "");
    Market::showMarket();
    // Still 1, from the call made before the class was removed.
    EXPECT_EQ(java().count("helper/JniHelper", "showMarket"), 1u);
    EXPECT_TRUE(lines.empty());
}

TEST_F(PlatformBridges, OfferWallEventsArePostedOnePerFrame)
{
    auto success = probe("tapjoyOnRequestSuccess");
    auto ready = probe("tapjoyOnContentReady");
    auto show = probe("tapjoyOnContentShow");
    auto dismiss = probe("tapjoyOnContentDismiss");
    auto failure = probe("tapjoyOnRequestFailure");
    // Leaves `failure` out, because a successful run must not post it; it is checked on its own.
    auto total = [&] { return success->count() + ready->count() + show->count() + dismiss->count(); };

    VeskExt::NativeCodeAD::showTapjoyAD();
    EXPECT_EQ(total(), 0u);
    step();
    // The probe writes "<null>" for a post without an object, so this also checks that the event
    // carries none.
    EXPECT_EQ(success->posts, std::vector<std::string>{"<null>"});
    EXPECT_EQ(total(), 1u);
    step();
    EXPECT_EQ(ready->count(), 1u);
    EXPECT_EQ(total(), 2u);
    // Two events remain for three frames. The spare frame shows that nothing is posted again after
    // the dismissal.
    run(3);
    EXPECT_EQ(show->count(), 1u);
    EXPECT_EQ(dismiss->count(), 1u);
    EXPECT_EQ(failure->count(), 0u);

    java().sendOfferWallEvent(platform::desktop::OfferWallEvent::RequestFailure);
    // An event sent directly is posted during the call; no step is needed.
    EXPECT_EQ(failure->count(), 1u);
}

TEST_F(PlatformBridges, AspectRatioIsFrameHeightOverWidth)
{
    // Called as a plain function, with null for the JNI environment and class. 1136 / 640 is
    // 1.775; width over height would give about 0.563.
    const float ratio = Java_jp_co_brinmoor_vezu_NativeCodeAD_nativeGetAspectRatio(nullptr, nullptr);
    EXPECT_FLOAT_EQ(ratio, 1136.f / 640.f);
}

// Every export the Java stand-ins call back, under the exact name the JVM looks up.
TEST(PlatformExports, EveryExportIsListedUnderItsJvmName)
{
    // This test has no fixture, so it must list the exports itself before it reads them.
    listJniExports();
    const std::string s = "Ljava/lang/String;";
    // Class, method and descriptor. Spelling counts, `nativeOnLoadFailer` included: a native
    // method is bound by its exact name, so a mismatch shows up when Java calls it and not when
    // the library is built.
    const std::set<std::tuple<std::string, std::string, std::string>> expected = {
        {kAD, "tapjoyOnRequestSuccess", "()V"},
        {kAD, "tapjoyOnRequestFailure", "()V"},
        {kAD, "tapjoyOnContentReady", "()V"},
        {kAD, "tapjoyOnContentShow", "()V"},
        {kAD, "tapjoyOnContentDismiss", "()V"},
        {kAD, "nativeGetAspectRatio", "()F"},
        {kLauncher, "nativeReviewYes", "()V"},
        {"jp/co/brinmoor/vezu/Vezu", "nativeTweetFinished", "()V"},
        {"jp/vesk/android/adfurikun/VeskAdfurikunMovieReward", "nativeAdfurikunOnStartPlaying", "()V"},
        {"jp/vesk/android/adfurikun/VeskAdfurikunMovieReward", "nativeAdfurikunOnFinishedPlaying", "()V"},
        {"jp/vesk/android/adfurikun/VeskAdfurikunMovieReward", "nativeAdfurikunOnFailedPlaying", "()V"},
        {"jp/vesk/android/adfurikun/VeskAdfurikunMovieReward", "nativeAdfurikunOnStartLoading", "(" + s + ")V"},
        {"jp/vesk/android/adfurikun/VeskAdfurikunMovieReward", "nativeAdfurikunOnFinishedLoading", "(" + s + ")V"},
        {"jp/vesk/android/adfurikun/VeskAdfurikunMovieReward", "nativeAdfurikunOnFailedLoading", "(" + s + ")V"},
        {"helper/CCAsyncSEPlayer", "nativeOnLoadSucceed", "(" + s + ")V"},
        {"helper/CCAsyncSEPlayer", "nativeOnLoadFailer", "(" + s + ")V"},
        {"helper/VeskAsyncSound", "nativeOnLoadSucceed", "(" + s + ")V"},
        {"helper/VeskAsyncSound", "nativeOnLoadFailer", "(" + s + ")V"},
    };
    std::set<std::tuple<std::string, std::string, std::string>> listed;
    for (const auto& entry : platform::NativeMethods::all()) {
        for (const platform::NativeMethod& m : entry.second) {
            // The symbol is derived from class path and method name, as in
            // Java_jp_co_brinmoor_vezu_NativeCodeAD_nativeGetAspectRatio, which is called above.
            EXPECT_EQ(m.symbol, platform::jniExportName(entry.first, m.name)) << entry.first << "." << m.name;
            EXPECT_NE(m.function, nullptr);
            listed.emplace(entry.first, m.name, m.signature);
        }
    }
    // Works in one direction: a missing export fails, while an additional one that isn't in
    // `expected` passes.
    for (const auto& e : expected)
        EXPECT_EQ(listed.count(e), 1u) << std::get<0>(e) << "." << std::get<1>(e) << std::get<2>(e);
}

}  // namespace
