// The JNI path end to end, as a phone takes it: a JVM started in this process with the Java
// stand-ins of platform/java on its class path loads the game's shared library (System.load),
// so the VM itself runs JNI_OnLoad and finds the exports by name; nothing is installed by hand.
// Calls then go both ways: the library calls the stand-ins' static and instance methods, and
// the stand-ins call the exports back. Skipped when there is no JVM or the stand-ins weren't
// built.
//
// This binary links the game library and the VM starter only: the game's code, and every
// engine singleton, exists once, in the library the VM loaded.
#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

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
#include "core/CurrentDate.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "platform/JavaSide.h"
#include "platform/JavaSignature.h"
#include "platform/NativeMethods.h"
#include "platform/jni/EmbeddedJvm.h"
#include "platform/jni/JniJavaSide.h"

#include "core/platform/NotificationProbe.h"

namespace {

using platform::JavaValue;

constexpr char kS[] = "Ljava/lang/String;";
constexpr char kVideo[] = "jp/vesk/android/adfurikun/VeskAdfurikunMovieReward";
constexpr char kFacebook[] = "jp/vesk/android/facebook/VeskFacebookWrapper";

class VideoTarget : public engine::Object {
public:
    void onVideo(VeskAdfurikunMovieReward_Status status) { statuses.push_back(status); }
    std::vector<int> statuses;
};

// A writable folder of its own for one test body, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "neko-jni-XXXXXX").string();
        if (mkdtemp(tmpl.data())) m_path = tmpl + "/";
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

class JniRoundTrip : public ::testing::Test {
protected:
    void TearDown() override { engine::setLogSink(nullptr); }

    // Runs `body` with the game library loaded by the JVM.
    // Under AddressSanitizer a JVM can't stay in the process until exit (the leak scan trips
    // over its threads' TLS and counts its internal allocations), so there the body runs in a
    // child process that leaves with _Exit; failures inside it still fail the test.
    static void withJvm(const std::function<void()>& body)
    {
        std::string why;
        if (!platform::jni::EmbeddedJvm::canStart(&why)) GTEST_SKIP() << "no JVM for the JNI path: " << why;
#if defined(__SANITIZE_ADDRESS__)
        GTEST_FLAG_SET(death_test_style, "threadsafe");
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

    static void run(const std::function<void()>& body)
    {
        std::string why;
        ASSERT_TRUE(loadGame(&why)) << why;
        ScratchFolder scratch;
        ASSERT_FALSE(scratch.path().empty());
        engine::FileUtils::getInstance()->setWritablePath(scratch.path());
        SoundManager::purgeInstance();
        VeskAdfurikunMovieReward::purgeInstance();
        javaLog();  // a fresh log
        body();
        SoundManager::purgeInstance();
        VeskAdfurikunMovieReward::purgeInstance();
    }

    // Starts the JVM and has it load the game library, once per process: the VM calls the
    // library's JNI_OnLoad, which must install the seam's JNI side by itself. The screen the
    // library reports to Java is 640 x 1136; nothing is drawn.
    static bool loadGame(std::string* why)
    {
        static std::string failure = [] {
            std::string reason;
            platform::jni::EmbeddedJvm* jvm = platform::jni::EmbeddedJvm::get(&reason);
            if (!jvm) return reason.empty() ? std::string("the JVM did not start") : reason;
            s_driver = new platform::jni::JniJavaSide(jvm->vm());
            const JavaValue loaded = s_driver->callStatic("neko/standin/GameLibrary", "load",
                                                          "(Ljava/lang/String;)Ljava/lang/String;",
                                                          {JavaValue::string(NEKO_GAME_LIBRARY)});
            if (loaded.kind != JavaValue::Kind::String) return std::string("no neko/standin/GameLibrary.load");
            if (!loaded.asString().empty()) return "System.load: " + loaded.asString();
            engine::GLView* view = engine::GLView::create();
            view->setFrameSize(640, 1136);
            engine::Director::getInstance()->setOpenGLView(view);
            engine::Director::getInstance()->setDrawEnabled(false);
            return std::string();
        }();
        *why = failure;
        return failure.empty();
    }

    // The seam as the game sees it: whatever the library's JNI_OnLoad installed.
    static platform::JavaSide* java() { return platform::javaSide(); }
    // The test's own way into the Java stand-ins (standing for the phone's Java code); it is
    // never installed as the game's side.
    static platform::JavaSide* driver() { return s_driver; }

    static void step() { engine::Director::getInstance()->mainLoopStep(1.f / 60); }

    // What the stand-ins were called with since the last look, one call per entry.
    static std::vector<std::string> javaLog()
    {
        const std::string all = driver()->callStatic("neko/standin/Calls", "take", "()Ljava/lang/String;").asString();
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            lines.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    static std::string sig2(const char* result) { return std::string("(") + kS + kS + ")" + result; }

    static platform::JavaSide* s_driver;
};

platform::JavaSide* JniRoundTrip::s_driver = nullptr;

TEST_F(JniRoundTrip, TheSeamRunsOverTheJvm)
{
    withJvm([&] {
        EXPECT_NE(java(), platform::registrySide());
        EXPECT_TRUE(java()->getEnv());
        EXPECT_TRUE(java()->attachCurrentThread());
    });
}

// The VM finds an export by its short JNI name among the library's dynamic symbols.
TEST_F(JniRoundTrip, EveryExportIsVisibleToTheVmByName)
{
    void* library = dlopen(NEKO_GAME_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << "the game library is not loaded";
    listJniExports();
    size_t exports = 0;
    for (const auto& entry : platform::NativeMethods::all()) {
        for (const platform::NativeMethod& m : entry.second) {
            const std::string name = platform::jniExportName(entry.first, m.name);
            EXPECT_EQ(dlsym(library, name.c_str()), m.function) << name;
            ++exports;
        }
    }
    EXPECT_GE(exports, 18u);
    dlclose(library);
}

TEST_F(JniRoundTrip, StaticCallsCarryTheirArgumentsIntoJava)
{
    withJvm([&] {
        VeskExt::NativeCodeAD::setTapjoyUserId("u-1&%=");
        VeskExt::NativeCodeAD::displayADynamic(true);
        VeskExt::NativeCodeAD::startMAT(false);
        VeskExt::NativeCodeAD::initVeskcon();
        plexovesk::NativeCodeLauncher::reportScore(5000000000LL);
        plexovesk::NativeCodeLauncher::tweet(2, "ねこ\xF0\x9F\x98\xBA");
        plexovesk::NativeCodeLauncher::sendMail("help@example.com", "件名", "本文");
        plexovesk::NativeCodeLauncher::copyClipBoard("ABCD-1234");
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
        driver()->callStatic("helper/JniHelper", "setAppVersion", "(Ljava/lang/String;)V", {JavaValue::string("1.10")});
        EXPECT_EQ(AppVersion::get(), "1.10");
        driver()->callStatic("helper/JniHelper", "setAppVersion", "(Ljava/lang/String;)V", {JavaValue::string("1.6")});
        EXPECT_GE(getSystemUptimeJni(), 0);

        VeskAdfurikunMovieReward* video = VeskAdfurikunMovieReward::getInstance();
        EXPECT_FALSE(video->isPrepared());
        driver()->callInstance(kVideo, "setPrepared", "(Z)V", {JavaValue::boolean(true)});
        EXPECT_TRUE(video->isPrepared());
        driver()->callInstance(kVideo, "setPrepared", "(Z)V", {JavaValue::boolean(false)});

        EXPECT_FALSE(java()->callInstance(kFacebook, "isLogIn", "()Z").asBool());
        EXPECT_EQ(java()->callInstance(kFacebook, "getFaceBookAppId", "()Ljava/lang/String;").asString(), "100000000000000");
        java()->callInstance(kFacebook, "logIn", sig2("V"),
                             {JavaValue::string("4711"), JavaValue::string("public_profile,user_friends")});
        EXPECT_EQ(java()->callInstance(kFacebook, "lastRequestId", "()Ljava/lang/String;").asString(), "4711");
        const std::vector<std::string> log = javaLog();
        ASSERT_FALSE(log.empty());
        EXPECT_NE(std::find(log.begin(), log.end(), "VeskFacebookWrapper.logIn(4711,public_profile,user_friends)"),
                  log.end());
    });
}

TEST_F(JniRoundTrip, MissingClassesAndMethodsAreLoggedAndLeaveTheVmUsable)
{
    withJvm([&] {
        std::vector<std::string> lines;
        engine::setLogSink([&](engine::LogPriority, const char* tag, const char* m) {
            lines.push_back(std::string(tag) + ": " + m);
        });
        JavaCalls::callStaticVoid("VeskExt", "jp/nowhere/Missing", "initBead", "()V");
        JavaCalls::callStaticVoid("plexovesk", "jp/co/brinmoor/vezu/NativeCodeLauncher", "showLeaderboard", "()V");
        EXPECT_EQ(lines, (std::vector<std::string>{"VeskExt: Failed to find class of jp/nowhere/Missing",
                                                   "plexovesk: Failed to find static method id of showLeaderboard"}));
        platform::JavaMethod m;
        EXPECT_FALSE(java()->getInstanceMethod(m, kVideo, "play", "(Z)V"));
        EXPECT_EQ(java()->callStatic("helper/JniHelper", "nope", "()Ljava/lang/String;").asString(), "");
        // No Java exception is left pending: the next call goes through.
        EXPECT_EQ(AppVersion::get(), "1.6");
    });
}

TEST_F(JniRoundTrip, RewardedVideoEventsComeBackThroughTheExports)
{
    withJvm([&] {
        auto hold = engine::adoptRef(new VideoTarget());
        VideoTarget* target = hold.get();
        auto loaded = probe("adfurikun_onFinishedLoading");
        auto finished = probe("adfurikun_onFinishedPlaying");

        VeskAdfurikunMovieReward::getInstance()->play(target, adfurikun_selector(&VideoTarget::onVideo));
        EXPECT_EQ(javaLog(), std::vector<std::string>{"VeskAdfurikunMovieReward.play()"});

        const std::string detail = "ゾーン\xF0\x9F\x98\xBA";
        driver()->callInstance(kVideo, "sendEvent", sig2("V"),
                             {JavaValue::string("finishedLoading"), JavaValue::string(detail)});
        driver()->callInstance(kVideo, "sendEvent", sig2("V"),
                             {JavaValue::string("finishedPlaying"), JavaValue::string("")});
        EXPECT_TRUE(target->statuses.empty()) << "handed on in the next tick";
        step();
        EXPECT_EQ(target->statuses, std::vector<int>{1});
        EXPECT_EQ(loaded->posts, std::vector<std::string>{detail});
        EXPECT_EQ(finished->posts, std::vector<std::string>{detail});
    });
}

TEST_F(JniRoundTrip, SoundLoadsComeBackThroughTheExports)
{
    withJvm([&] {
        const std::string folder = engine::FileUtils::getInstance()->getWritablePath();
        const std::string real = folder + "cat003.ogg";
        std::ofstream(real) << "ogg";
        const std::string missing = folder + "cat004.ogg";

        SoundManager* sm = SoundManager::getInstance();
        sm->setEffect(real.c_str(), "cat003", 0.5f, 0.0625f);
        sm->setEffect(missing.c_str(), "cat004", 0.5f, 0.0625f);
        sm->loadEffectAsync("cat003");
        engine::Array* both = engine::Array::create();
        both->addObject(engine::String::create("cat004"));
        sm->loadEffectsAsyncArray(both);
        EXPECT_EQ(javaLog(), (std::vector<std::string>{"CCAsyncSEPlayer.preloadEffectAsync(" + real + ")",
                                                       "CCAsyncSEPlayer.preloadEffectAsyncArray(" + missing + ")"}));

        EXPECT_EQ(driver()->callStatic("helper/CCAsyncSEPlayer", "deliverLoads", "()I").asInt(), 2);
        ASSERT_EQ(sm->getLoadedEffects()->count(), 2u);
        EXPECT_EQ(static_cast<engine::String*>(sm->getLoadedEffects()->objectAtIndex(0))->str(), "cat003");
        EXPECT_EQ(static_cast<engine::String*>(sm->getLoadedEffects()->objectAtIndex(1))->str(), "cat004");

        // The second Java class reports the same way.
        driver()->callStatic("helper/VeskAsyncSound", "report", "(Ljava/lang/String;Z)V",
                           {JavaValue::string(real), JavaValue::boolean(true)});
        EXPECT_EQ(sm->getLoadedEffects()->count(), 3u);

        const int id = sm->playEffect("cat003", false);
        EXPECT_GT(id, 0);
        EXPECT_EQ(sm->getEffect("cat003")->getKey(), id);
        EXPECT_EQ(javaLog(), (std::vector<std::string>{"CCAsyncSEPlayer.setEffectsVolumeStatic(0.5)",
                                                       "CCAsyncSEPlayer.playEffectStatic(" + real + ",false)"}));
    });
}

TEST_F(JniRoundTrip, OfferWallAndActivityCallbacks)
{
    withJvm([&] {
        auto shown = probe("tapjoyOnContentShow");
        auto dismissed = probe("tapjoyOnContentDismiss");
        driver()->callStatic("jp/co/brinmoor/vezu/NativeCodeAD", "sendOfferWallEvent", "(Ljava/lang/String;)V",
                           {JavaValue::string("contentShow")});
        driver()->callStatic("jp/co/brinmoor/vezu/NativeCodeAD", "sendOfferWallEvent", "(Ljava/lang/String;)V",
                           {JavaValue::string("contentDismiss")});
        EXPECT_EQ(shown->count(), 1u) << "posted at once";
        EXPECT_EQ(dismissed->count(), 1u);
        EXPECT_FLOAT_EQ(driver()->callStatic("jp/co/brinmoor/vezu/NativeCodeAD", "aspectRatio", "()F").asFloat(),
                        1136.f / 640.f);
        driver()->callStatic("jp/co/brinmoor/vezu/NativeCodeLauncher", "pressReviewYes", "()V");
        driver()->callStatic("jp/co/brinmoor/vezu/Vezu", "tweetFinished", "()V");
        EXPECT_EQ(AppVersion::get(), "1.6") << "the do-nothing exports left the VM usable";
    });
}

}  // namespace
