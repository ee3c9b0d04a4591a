// The launch: the design size by frame shape, the version gates, install tracking, the engine
// set-up, background and foreground, the cat-voice load listener, and a recreated GL context.
#include <string>
#include <vector>

#include "BootFixture.h"
#include "core/AppVersionCheck.h"
#include "core/boot/SplashScene.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpClient.h"

namespace {

using engine::Size;
constexpr char kAD[] = "jp/co/brinmoor/vezu/NativeCodeAD";

// Adds the launch itself to the boot fixture. The application is created by the first launch() and
// not by SetUp, so a test can first choose the app version, frame size or timeouts that the launch
// will read.
class BootLaunch : public BootTest {
protected:
    void TearDown() override
    {
        // Deleted before the base class takes down what the application was running on.
        delete app;
        app = nullptr;
        BootTest::TearDown();
    }
    void launch()
    {
        // A second call in one test launches the same object again, which is how a later start is
        // played.
        if (!app) app = new GameApplication();
        ASSERT_TRUE(app->applicationDidFinishLaunching());
    }
    GameApplication* app = nullptr;
};

struct FrameCase {
    int w, h;
    float designHeight;
};

class BootDesignSize : public ::testing::TestWithParam<FrameCase> {};

// The width is 640 throughout and the shape picks the height. 800 x 1280 gives exactly 1.6 and
// still gets 1024, 480 x 800 gives 1.667 and gets 1080, and 600 x 1024 gives 1.707 and gets 1136.
// Landscape 1280 x 720 counts like 720 x 1280, because the longer side is divided by the shorter.
TEST_P(BootDesignSize, ByTheRatioOfTheLongerSideToTheShorter)
{
    const FrameCase& c = GetParam();
    const Size design = GameApplication::designSizeForFrame(Size(float(c.w), float(c.h)));
    EXPECT_EQ(design.width, 640);
    EXPECT_EQ(design.height, c.designHeight) << c.w << "x" << c.h;
}

INSTANTIATE_TEST_SUITE_P(Table, BootDesignSize,
                         ::testing::Values(FrameCase{768, 1024, 1024}, FrameCase{800, 1280, 1024},  // 1.333, exactly 1.6
                                           FrameCase{480, 800, 1080},                               // 1.667
                                           FrameCase{720, 1280, 1136}, FrameCase{1080, 1920, 1136}, // 1.778
                                           FrameCase{600, 1024, 1136},                              // 1.707
                                           FrameCase{1280, 720, 1136}));                            // landscape

// A version as Java reports it, and the two globals the launch should derive from it.
struct VersionCase {
    const char* appVersion;
    bool mouse;
    int maxStage;
};

class BootVersionGates : public BootLaunch, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(BootVersionGates, SetTheMouseAndTheLastStage)
{
    const VersionCase& c = GetParam();
    // Has to come before launch(), which reads the version and sets the globals checked below.
    java().setAppVersion(c.appVersion);
    launch();
    EXPECT_EQ(appVersion, c.appVersion);
    EXPECT_EQ(isShowMovieAdMouse, c.mouse);
    EXPECT_EQ(maxStageNo, c.maxStage);
}

// Two gates show in the table: 1.5 raises the last stage from 374 to 476, and 1.6 also switches
// the mouse on. Read as a decimal, "1.10" would fall below both; as integers its minor 10 is above
// 6.
INSTANTIATE_TEST_SUITE_P(Table, BootVersionGates,
                         ::testing::Values(VersionCase{"1.6", true, 476}, VersionCase{"1.5", false, 476},
                                           VersionCase{"1.4", false, 374}, VersionCase{"2.0", true, 476},
                                           VersionCase{"1.10", true, 476},   // minors compare as integers
                                           VersionCase{"1.6.1", false, 374}, // three parts fail every gate
                                           VersionCase{"", false, 374}));    // no version from Java

TEST_F(BootLaunch, HigherFlagAndMajorsCompareAsIntegers)
{
    java().setAppVersion("10.0");
    bool higher = false;
    // Compared as text, "10.0" would sort before "9.9"; as integers 10 is above 9.
    EXPECT_TRUE(checkAppVersionIsEqualOrHigher("9.9", &higher));
    EXPECT_TRUE(higher);
    // The flag was true from the call before, so this shows that it is written on a failed check
    // too.
    EXPECT_FALSE(checkAppVersionIsEqualOrHigher("10.1", &higher));
    EXPECT_FALSE(higher);
    // An equal version passes without counting as higher.
    EXPECT_TRUE(checkAppVersionIsEqualOrHigher("10.0", &higher));
    EXPECT_FALSE(higher);
}

TEST_F(BootLaunch, FirstLaunchStartsInstallTrackingAsNewThenAsSeenBefore)
{
    launch();
    const auto* first = java().last(kAD, "startMAT");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->args.size(), 1u);
    // The argument tells whether the app was started before: false on the first launch, true on
    // the second.
    EXPECT_FALSE(first->args[0].asBool());
    // The default of 1 is what a missing key would return, so 0 proves that the launch stored the
    // flag.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("isFirstBoot", 1), 0);

    java().clearCalls();
    // The stored flag is what makes this launch differ from the first.
    launch();
    const auto* second = java().last(kAD, "startMAT");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->args[0].asBool());
    EXPECT_GE(java().count(kAD, "resumeMAT"), 1u);
}

TEST_F(BootLaunch, ConfiguresTheEngineAndRunsTheSplash)
{
    // 1280 / 720 is 1.778, which leads to the design height of 1136 checked below.
    ASSERT_TRUE(harness().setFrameSize(720, 1280));
    // Set to another value first, so that the 30 found afterwards must come from the launch and
    // not from an earlier setting.
    engine::HttpClient::getInstance()->setTimeoutForRead(5);
    engine::HttpClient::getInstance()->setTimeoutForConnect(5);
    launch();

    engine::GLView* view = director()->getOpenGLView();
    EXPECT_EQ(view->getDesignResolutionSize().height, 1136);
    EXPECT_EQ(view->getDesignResolutionSize().width, 640);
    EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(),
              (std::vector<std::string>{"images/hd/", "images/hd/mongon/", "images/hd/catroom/", "images/hd/cutin/"}));
    EXPECT_EQ(engine::HttpClient::getInstance()->getTimeoutForRead(), 30);
    EXPECT_EQ(engine::HttpClient::getInstance()->getTimeoutForConnect(), 30);
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
    EXPECT_NE(overlay(), nullptr);
    EXPECT_FLOAT_EQ(GameApplication::getAspectRatio(), 1280.f / 720.f);

    // The ad start-up in its order, then the launch's own two calls.
    std::vector<std::string> ads;
    // Calls to other Java classes are left out, so they can't disturb the order compared below.
    for (const auto& call : java().calls())
        if (call.classPath == kAD) ads.push_back(call.method);
    // The whole sequence has to match, including the second displayADynamic after nonDisplayRask;
    // an added, missing or moved call fails the test.
    const std::vector<std::string> expected = {"initADynamic", "initRask", "initBead", "displayADynamic",
                                               "nonDisplayRask", "displayADynamic", "notificationConversionRask",
                                               "startMAT", "resumeMAT"};
    EXPECT_EQ(ads, expected);

    // The splash is looked for after a frame has run, so the director has had the chance to make
    // it the running scene.
    step();
    EXPECT_NE(runningLayer<SplashScene>(), nullptr);
}

TEST_F(BootLaunch, BackgroundAndForegroundPostPauseAndResume)
{
    launch();
    step();
    NotificationLog log({notificationName_appComeToBackground, notificationName_appComeToForeground});
    harness().enterBackground();
    EXPECT_TRUE(director()->isPaused());
    // The log holds the names as posted, and the two constants are the strings "2" and "3".
    // Comparing the full list also shows that neither is posted twice.
    EXPECT_EQ(log.names(), std::vector<std::string>{"2"});

    // The launch has called resumeMAT as well, so the log is emptied to count the one that belongs
    // to coming back.
    java().clearCalls();
    harness().enterForeground();
    EXPECT_FALSE(director()->isPaused());
    EXPECT_EQ(log.names(), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(java().count(kAD, "resumeMAT"), 1u);
    EXPECT_TRUE(isPauseSoundsOnBackground);
}

TEST_F(BootLaunch, ASecondRendererInitReloadsWithoutASecondLaunch)
{
    launch();
    run(60);  // the splash has faded in and loaded
    ASSERT_NE(roundedRectTexture, nullptr);
    NotificationNode* before = overlay();
    // The application and the overlay are remembered to show by pointer that the new context keeps
    // both and doesn't build new ones.
    engine::Application* application = engine::Application::getInstance();
    NotificationLog log({engine::kEventComeToForeground});
    // Leaves just the calls made by the second renderer init, so a startMAT from the first launch
    // can't be mistaken for a new one.
    java().clearCalls();

    // The harness runs this when the context is recreated. It is the JNI entry itself, which has
    // to notice that the game is already running and reload instead of launching.
    harness().setRendererInit([] { Java_neko_engine_EngineRenderer_nativeInit(nullptr, nullptr, 640, 1136); });
    ASSERT_TRUE(harness().loseContext());

    EXPECT_EQ(log.count(engine::kEventComeToForeground), 1);
    EXPECT_EQ(engine::Application::getInstance(), application);
    EXPECT_EQ(overlay(), before);
    EXPECT_EQ(java().count(kAD, "initADynamic"), 1u) << "the ads start again";
    EXPECT_EQ(java().count(kAD, "startMAT"), 0u) << "no second launch";
    EXPECT_NE(roundedRectTexture, nullptr);
    // The object could exist without anything in the new context; OpenGL uses 0 for no texture, so
    // the name is checked too.
    EXPECT_NE(roundedRectTexture->getName(), 0u);
    step();
    EXPECT_NE(runningLayer<SplashScene>(), nullptr);
}

TEST_F(BootLaunch, NativeProcessExistsOnceTheDirectorHasAView)
{
    // Passes without launch(), because the view set up by the fixture is enough.
    EXPECT_TRUE(Java_helper_JniHelper_isNativeProcessExists(nullptr, nullptr));
    NotificationLog log({"appOnStop"});
    Java_helper_JniHelper_appOnStop(nullptr, nullptr);
    EXPECT_EQ(log.count("appOnStop"), 1);
}

TEST_F(BootLaunch, VoiceLoadListenerRecordsOnlyTargetKeys)
{
    // Constructing the listener is all it takes to receive the posts below.
    VezuEffectLoadListener listener;
    auto post = [](const char* path) {
        engine::NotificationCenter::getInstance()->postNotification("soundManager_loadEffect_finished",
                                                                     engine::String::create(path));
    };
    // Not recorded now and not caught up on later, which is why cat001 is missing from the final
    // list although it is a target.
    post("Sounds/cat001.ogg");
    EXPECT_EQ(listener.getLoadedEffects()->count(), 0u) << "before the target list exists";

    // Null is accepted and leaves the listener without a target list.
    listener.setTargetEffects(nullptr);
    EXPECT_EQ(listener.getTargetEffects(), nullptr);
    engine::Array* keys = engine::Array::create();
    keys->addObject(engine::String::create("cat001"));
    keys->addObject(engine::String::create("cat002"));
    listener.setTargetEffects(keys);
    ASSERT_NE(listener.getTargetEffects(), keys) << "a copy is kept";

    // The key is the file name without folder and extension, so the .ogg and the .mp3 both count
    // as "cat002" and are recorded twice. The warp sound isn't among the targets and is passed
    // over, which leaves a count of 2.
    post("Sounds/cat002.ogg");
    post("Sounds/cat002.mp3");
    post("Sounds/warp_idoudekita.ogg");
    engine::Array* loaded = listener.getLoadedEffects();
    ASSERT_EQ(loaded->count(), 2u);
    EXPECT_EQ(static_cast<engine::String*>(loaded->objectAtIndex(0))->str(), "cat002");
    EXPECT_EQ(static_cast<engine::String*>(loaded->objectAtIndex(1))->str(), "cat002");
}

}  // namespace
