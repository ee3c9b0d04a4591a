// The JNI path end to end: a JVM started in this process with the Java stand-ins of
// platform/java, the seam's JNI side, and the library's exports bound to the stand-ins' native
// methods. Calls go both ways: the library calls the stand-ins' static and instance methods, and
// the stand-ins call the exports back. Skipped when there is no JVM or the stand-ins weren't built.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/CurrentDate.h"
#include "core/platform/AppVersion.h"
#include "core/platform/JavaCalls.h"
#include "core/platform/JniExports.h"
#include "core/platform/Market.h"
#include "core/platform/NativeCodeAD.h"
#include "core/platform/NativeCodeLauncher.h"
#include "core/platform/NativeCodePartyTrack.h"
#include "core/platform/VeskAdfurikunMovieReward.h"
#include "core/sound/Effect.h"
#include "core/sound/SoundManager.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "support/EngineTest.h"
#include "platform/JavaSide.h"
#include "platform/jni/EmbeddedJvm.h"
#include "platform/jni/JniJavaSide.h"

#include "NotificationProbe.h"

namespace {

using engine::JavaValue;

// Descriptor of one String argument or result, used to put longer signatures together.
constexpr char kS[] = "Ljava/lang/String;";
constexpr char kVideo[] = "jp/vesk/android/adfurikun/VeskAdfurikunMovieReward";
constexpr char kFacebook[] = "jp/vesk/android/facebook/VeskFacebookWrapper";

// Receives the bridge's status callback and keeps the values as ints, so a test can compare the
// whole sequence with plain numbers.
class VideoTarget : public engine::Object {
public:
    void onVideo(VeskAdfurikunMovieReward_Status status) { statuses.push_back(status); }
    std::vector<int> statuses;
};

class JniRoundTrip : public EngineLogicTest {
protected:
    void TearDown() override
    {
        engine::setLogSink(nullptr);
        EngineLogicTest::TearDown();
    }

    // Runs `body` with the JVM started, the exports bound and the seam on its JNI side.
    // Under AddressSanitizer a JVM can't stay in the process until exit (the leak scan trips
    // over its threads' TLS and counts its internal allocations), so there the body runs in a
    // child process that leaves with _Exit; failures inside it still fail the test.
    static void withJvm(const std::function<void()>& body)
    {
        std::string why;
        // GTEST_SKIP returns from this function, not from the test. The tests therefore keep all
        // their work inside the body and have nothing after the call to withJvm.
        if (!platform::jni::EmbeddedJvm::canStart(&why)) GTEST_SKIP() << "no JVM for the JNI path: " << why;
#if defined(__SANITIZE_ADDRESS__)
        // The threadsafe style starts the test binary again for the child process instead of
        // merely forking, so the child doesn't begin as a copy of a process whose other threads
        // are gone.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The child turns its test result into an exit code, 1 if a check failed and 0 otherwise,
        // and the parent accepts only 0. The explicit flush is needed because _Exit doesn't write
        // out buffered output, and the failure messages would be lost with it.
        EXPECT_EXIT(
            {
                run(body);
                std::fflush(nullptr);
                std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
#else
        run(body);
#endif
    }

    // The order matters. The exports must be listed before they can be registered with the JVM,
    // and the seam must be on the JNI side before javaLog is called, since that is itself a Java
    // call. Afterwards the singletons go first and the seam is switched last.
    static void run(const std::function<void()>& body)
    {
        std::string why;
        platform::jni::EmbeddedJvm* jvm = platform::jni::EmbeddedJvm::get(&why);
        ASSERT_NE(jvm, nullptr) << why;
        listJniExports();
        ASSERT_GE(platform::jni::registerNatives(jvm->env()), 18);
        platform::jni::useJavaVM(jvm->vm());
        // Drops instances left from earlier tests, so that the body creates its own with the seam
        // already on the JNI side and no old effects, target or status.
        SoundManager::purgeInstance();
        VeskAdfurikunMovieReward::purgeInstance();
        javaLog();  // a fresh log
        // An ASSERT that fails in the body returns from the body alone, so the steps below still
        // run.
        body();
        SoundManager::purgeInstance();
        VeskAdfurikunMovieReward::purgeInstance();
        platform::jni::useJavaVM(nullptr);
    }

    static platform::JavaSide* java() { return platform::javaSide(); }
    // What the stand-ins were called with since the last look, one call per entry.
    static std::vector<std::string> javaLog()
    {
        // Taking the log also empties it: the calls come as one text with a line for each, and the
        // next look starts after them.
        const std::string all = java()->callStatic("neko/standin/Calls", "take", "()Ljava/lang/String;").asString();
        std::vector<std::string> lines;
        size_t start = 0;
        // Splits at line breaks; the last line may end without one. For "a\nb" the loop takes "a",
        // moves to 2, takes "b" and stops with `start` at 4, past the size of 3. An empty text
        // gives no entries, and a trailing line break adds no empty one.
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            lines.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    // For a method taking two Strings: sig2("V") gives "(Ljava/lang/String;Ljava/lang/String;)V".
    static std::string sig2(const char* result) { return std::string("(") + kS + kS + ")" + result; }
};

TEST_F(JniRoundTrip, TheSeamRunsOverTheJvm)
{
    withJvm([&] {
        // If the seam were still on the registry side, calls in the other tests would not go
        // through the JVM at all.
        EXPECT_NE(java(), platform::registrySide());
        EXPECT_TRUE(java()->getEnv());
        EXPECT_TRUE(java()->attachCurrentThread());
    });
}

// Makes all calls first and compares the log once, so the order and the number of calls are
// checked along with the arguments.
TEST_F(JniRoundTrip, StaticCallsCarryTheirArgumentsIntoJava)
{
    withJvm([&] {
        VeskExt::NativeCodeAD::setTapjoyUserId("u-1&%=");
        VeskExt::NativeCodeAD::displayADynamic(true);
        VeskExt::NativeCodeAD::startMAT(false);
        // Arrives under its Java name, initRask.
        VeskExt::NativeCodeAD::initVeskcon();
        plexovesk::NativeCodeLauncher::reportScore(5000000000LL);
        // The four bytes at the end are one character outside the basic plane. JNI's own modified
        // UTF-8 writes such a character as two surrogates of three bytes each, so passing standard
        // UTF-8 straight to NewStringUTF would not carry it properly.
        plexovesk::NativeCodeLauncher::tweet(2, "ねこ\xF0\x9F\x98\xBA");
        plexovesk::NativeCodeLauncher::sendMail("help@example.com", "件名", "本文");
        plexovesk::NativeCodeLauncher::copyClipBoard("ABCD-1234");
        // Arrives as 43126, the mapped id.
        vesk::NativeCodePartyTrack::sendEvent(1012);
        Market::showMarket();
        EXPECT_EQ(javaLog(), (std::vector<std::string>{
                                 "NativeCodeAD.setTapjoyUserId(u-1&%=)",
                                 "NativeCodeAD.displayADynamic(true)",
                                 "NativeCodeAD.startMAT(false)",
                                 "NativeCodeAD.initRask()",
                                 "NativeCodeLauncher.reportScore(5000000000)",
                                 "NativeCodeLauncher.tweet(2,ねこ\xF0\x9F\x98\xBA)",
                                 "NativeCodeLauncher.sendMail(help@example.com,件名,本文)",
                                 "NativeCodeLauncher.copyClipBoard(ABCD-1234)",
                                 "NativeCodePartyTrack.sendEvent(43126)",
                                 "JniHelper.showMarket()",
                             }));
    });
}

TEST_F(JniRoundTrip, ResultsComeBackFromStaticAndInstanceMethods)
{
    withJvm([&] {
        EXPECT_EQ(AppVersion::get(), "1.6");
        java()->callStatic("helper/JniHelper", "setAppVersion", "(Ljava/lang/String;)V", {JavaValue::string("1.10")});
        EXPECT_EQ(AppVersion::get(), "1.10");
        // Put back by hand: the fixture doesn't reset the Java side, and other tests expect "1.6".
        java()->callStatic("helper/JniHelper", "setAppVersion", "(Ljava/lang/String;)V", {JavaValue::string("1.6")});
        // The value depends on the machine, so only its sign can be checked.
        EXPECT_GE(getSystemUptimeJni(), 0);

        VeskAdfurikunMovieReward* video = VeskAdfurikunMovieReward::getInstance();
        EXPECT_FALSE(video->isPrepared());
        // Changes the state in Java behind the bridge's back; the new answer below shows that
        // isPrepared asks Java each time.
        java()->callInstance(kVideo, "setPrepared", "(Z)V", {JavaValue::boolean(true)});
        EXPECT_TRUE(video->isPrepared());
        // Restored for the same reason as the version above.
        java()->callInstance(kVideo, "setPrepared", "(Z)V", {JavaValue::boolean(false)});

        EXPECT_FALSE(java()->callInstance(kFacebook, "isLogIn", "()Z").asBool());
        EXPECT_EQ(java()->callInstance(kFacebook, "getFaceBookAppId", "()Ljava/lang/String;").asString(), "100000000000000");
        // The second argument contains a comma itself, so the log entry looks like three values
        // although two were passed. lastRequestId confirms that "4711" arrived as an argument of
        // its own.
        java()->callInstance(kFacebook, "logIn", sig2("V"),
                             {JavaValue::string("4711"), JavaValue::string("public_profile,user_friends")});
        EXPECT_EQ(java()->callInstance(kFacebook, "lastRequestId", "()Ljava/lang/String;").asString(), "4711");
        const std::vector<std::string> log = javaLog();
        ASSERT_FALSE(log.empty());
        // Searched for instead of compared as a whole, because the log also covers the other calls
        // made so far.
        EXPECT_NE(std::find(log.begin(), log.end(), "VeskFacebookWrapper.logIn(4711,public_profile,user_friends)"),
                  log.end());
    });
}

// A failed JNI lookup leaves a Java exception pending, and few JNI functions may be called until
// it is cleared. Each miss here is therefore followed by further calls that must still work.
TEST_F(JniRoundTrip, MissingClassesAndMethodsAreLoggedAndLeaveTheVmUsable)
{
    withJvm([&] {
        std::vector<std::string> lines;
        engine::setLogSink([&](engine::LogPriority, const char* tag, const char* m) {
            lines.push_back(std::string(tag) + ": " + m);
        });
        // The first argument is the log tag, as the expected lines show; it plays no part in the
        // lookup.
        JavaCalls::callStaticVoid("VeskExt", "jp/nowhere/Missing", "initBead", "()V");
        JavaCalls::callStaticVoid("plexovesk", "jp/co/brinmoor/vezu/NativeCodeLauncher", "showLeaderboard", "()V");
        EXPECT_EQ(lines, (std::vector<std::string>{"VeskExt: Failed to find class of jp/nowhere/Missing",
                                                   "plexovesk: Failed to find static method id of showLeaderboard"}));
        platform::JavaMethod m;
        // `play` exists, but not with a boolean parameter. The descriptor is part of the lookup,
        // so the name alone doesn't find it.
        EXPECT_FALSE(java()->getInstanceMethod(m, kVideo, "play", "(Z)V"));
        // A failed call yields an empty result that can still be read as a string.
        EXPECT_EQ(java()->callStatic("helper/JniHelper", "nope", "()Ljava/lang/String;").asString(), "");
        // No Java exception is left pending: the next call goes through.
        EXPECT_EQ(AppVersion::get(), "1.6");
    });
}

TEST_F(JniRoundTrip, RewardedVideoEventsComeBackThroughTheExports)
{
    withJvm([&] {
        auto* target = new VideoTarget();
        // A new object starts with a count of one and the Ref adds its own; the release below
        // drops the first, which leaves `hold` as the owner.
        engine::Ref<VideoTarget> hold(target);
        target->release();
        auto loaded = probe("adfurikun_onFinishedLoading");
        auto finished = probe("adfurikun_onFinishedPlaying");

        VeskAdfurikunMovieReward::getInstance()->play(target, adfurikun_selector(&VideoTarget::onVideo));
        EXPECT_EQ(javaLog(), std::vector<std::string>{"VeskAdfurikunMovieReward.play()"});

        // Has a character outside the basic plane, so the text is tested on the way into Java and
        // on the way back through the export.
        const std::string detail = "ゾーン\xF0\x9F\x98\xBA";
        java()->callInstance(kVideo, "sendEvent", sig2("V"),
                             {JavaValue::string("finishedLoading"), JavaValue::string(detail)});
        // Sends an empty text, yet `finished` gets the zone text below: a playing event posts the
        // detail of the last finished load.
        java()->callInstance(kVideo, "sendEvent", sig2("V"),
                             {JavaValue::string("finishedPlaying"), JavaValue::string("")});
        EXPECT_TRUE(target->statuses.empty()) << "handed on in the next tick";
        step();
        // 1 is the finished status. The loading event leaves no entry here, as it is posted as a
        // notification only.
        EXPECT_EQ(target->statuses, std::vector<int>{1});
        EXPECT_EQ(loaded->posts, std::vector<std::string>{detail});
        EXPECT_EQ(finished->posts, std::vector<std::string>{detail});
    });
}

TEST_F(JniRoundTrip, SoundLoadsComeBackThroughTheExports)
{
    withJvm([&] {
        const std::string folder = engine::FileUtils::getInstance()->getWritablePath();
        // Of the two paths only this one gets a file. cat004 has none and still appears among the
        // loaded effects below.
        const std::string real = folder + "cat003.ogg";
        std::ofstream(real) << "ogg";
        const std::string missing = folder + "cat004.ogg";

        SoundManager* sm = SoundManager::getInstance();
        // Ties a path to a key. The library is addressed by key and Java by path, so the manager
        // translates in both directions. The volume 0.5 has an exact binary form, so it shows up
        // in the log as just "0.5".
        sm->setEffect(real.c_str(), "cat003", 0.5f, 0.0625f);
        sm->setEffect(missing.c_str(), "cat004", 0.5f, 0.0625f);
        sm->loadEffectAsync("cat003");
        engine::Array* both = engine::Array::create();
        both->addObject(engine::String::create("cat004"));
        // The array form takes keys as well and reaches a Java method of its own, again with the
        // path.
        sm->loadEffectsAsyncArray(both);
        EXPECT_EQ(javaLog(), (std::vector<std::string>{"CCAsyncSEPlayer.preloadEffectAsync(" + real + ")",
                                                       "CCAsyncSEPlayer.preloadEffectAsyncArray(" + missing + ")"}));

        EXPECT_EQ(java()->callStatic("helper/CCAsyncSEPlayer", "deliverLoads", "()I").asInt(), 2);
        // An ASSERT, because entries 0 and 1 are read next.
        ASSERT_EQ(sm->getLoadedEffects()->count(), 2u);
        EXPECT_EQ(static_cast<engine::String*>(sm->getLoadedEffects()->objectAtIndex(0))->str(), "cat003");
        EXPECT_EQ(static_cast<engine::String*>(sm->getLoadedEffects()->objectAtIndex(1))->str(), "cat004");

        // The second Java class reports the same way.
        java()->callStatic("helper/VeskAsyncSound", "report", "(Ljava/lang/String;Z)V",
                           {JavaValue::string(real), JavaValue::boolean(true)});
        // cat003 was already in the list; a second report adds it again, so the count goes from 2
        // to 3.
        EXPECT_EQ(sm->getLoadedEffects()->count(), 3u);

        const int id = sm->playEffect("cat003", false);
        EXPECT_GT(id, 0);
        // The id returned by Java's side of the play is kept on the effect, where it can be looked
        // up by name.
        EXPECT_EQ(sm->getEffect("cat003")->getKey(), id);
        // The volume is sent before the sound is started, so it already applies when playing
        // begins.
        EXPECT_EQ(javaLog(), (std::vector<std::string>{"CCAsyncSEPlayer.setEffectsVolumeStatic(0.5)",
                                                       "CCAsyncSEPlayer.playEffectStatic(" + real + ",false)"}));
    });
}

TEST_F(JniRoundTrip, OfferWallAndActivityCallbacks)
{
    withJvm([&] {
        auto shown = probe("tapjoyOnContentShow");
        auto dismissed = probe("tapjoyOnContentDismiss");
        java()->callStatic("jp/co/brinmoor/vezu/NativeCodeAD", "sendOfferWallEvent", "(Ljava/lang/String;)V",
                           {JavaValue::string("contentShow")});
        java()->callStatic("jp/co/brinmoor/vezu/NativeCodeAD", "sendOfferWallEvent", "(Ljava/lang/String;)V",
                           {JavaValue::string("contentDismiss")});
        EXPECT_EQ(shown->count(), 1u) << "posted at once";
        EXPECT_EQ(dismissed->count(), 1u);
        // Goes both ways in one call: Java asks the export for the ratio and returns the float it
        // got.
        EXPECT_FLOAT_EQ(java()->callStatic("jp/co/brinmoor/vezu/NativeCodeAD", "aspectRatio", "()F").asFloat(),
                        1136.f / 640.f);
        java()->callStatic("jp/co/brinmoor/vezu/NativeCodeLauncher", "pressReviewYes", "()V");
        java()->callStatic("jp/co/brinmoor/vezu/Vezu", "tweetFinished", "()V");
        EXPECT_EQ(AppVersion::get(), "1.6") << "the do-nothing exports left the VM usable";
    });
}

}  // namespace
