// The desktop stand-ins of the Java classes: what they record, what they answer, and the
// answers they send back through the exports (recorded here by stand-in natives).
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/FileUtils.h"
#include "engine/director/Clock.h"
#include "engine/sound/SoundEngine.h"
#include "support/EngineTest.h"
#include "engine/testing/Harness.h"
#include "platform/JavaSide.h"
#include "platform/NativeMethods.h"
#include "platform/desktop/AsyncSoundStandIn.h"
#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/FacebookStandIn.h"
#include "platform/desktop/JavaRegistry.h"
#include "platform/jni/JniText.h"

namespace {

using platform::JavaValue;
using platform::desktop::DesktopJava;
using platform::desktop::FacebookStandIn;
using Outcome = FacebookStandIn::Outcome;

// What reached the exports, one line per call: "name(arg|arg|...)".
std::vector<std::string> g_answers;

// Joins the arguments with bars after turning each to UTF-8. An argument with empty text still
// leaves its bar, so "7" followed by two empty ones gives "success(7||)". The tests compare whole
// lines, which checks the order and number of arguments along with their text.
void note(JNIEnv* env, const char* name, std::initializer_list<jstring> args)
{
    std::string line = std::string(name) + "(";
    bool first = true;
    for (jstring s : args) {
        line += (first ? "" : "|") + platform::jni::toUtf8(env, s);
        first = false;
    }
    g_answers.push_back(line + ")");
}

// The three strings have to agree with the signature paired with this function in the table below;
// change one and the other must follow.
void JNICALL fbSuccess(JNIEnv* env, jobject, jstring id, jstring result, jstring extra)
{
    note(env, "success", {id, result, extra});
}
void JNICALL fbCancel(JNIEnv* env, jobject, jstring id) { note(env, "cancel", {id}); }
void JNICALL fbError(JNIEnv* env, jobject, jstring id, jstring message) { note(env, "error", {id, message}); }
void JNICALL fbAppLink(JNIEnv* env, jobject, jstring url) { note(env, "appLink", {url}); }
void JNICALL soundLoaded(JNIEnv* env, jobject, jstring path) { note(env, "loaded", {path}); }
void JNICALL soundFailed(JNIEnv* env, jobject, jstring path) { note(env, "failed", {path}); }

// This binary has no game library: these stand in for its exports.
const platform::NativeTable kFacebookNatives("jp/vesk/android/facebook/VeskFacebookWrapper", {
    PLATFORM_NATIVE("nativeFBOnSuccess", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", fbSuccess),
    PLATFORM_NATIVE("nativeFBOnCancel", "(Ljava/lang/String;)V", fbCancel),
    PLATFORM_NATIVE("nativeFBOnError", "(Ljava/lang/String;Ljava/lang/String;)V", fbError),
    PLATFORM_NATIVE("nativeFBOnGotAppLinkTargetURL", "(Ljava/lang/String;)V", fbAppLink),
});
// Exports are matched by name and signature as text, so nativeOnLoadFailer keeps its spelling.
const platform::NativeTable kSoundNatives("helper/CCAsyncSEPlayer", {
    PLATFORM_NATIVE("nativeOnLoadSucceed", "(Ljava/lang/String;)V", soundLoaded),
    PLATFORM_NATIVE("nativeOnLoadFailer", "(Ljava/lang/String;)V", soundFailed),
});

constexpr char kFb[] = "jp/vesk/android/facebook/VeskFacebookWrapper";
constexpr char kS[] = "Ljava/lang/String;";

// Builds the JNI signature of a void method that takes only strings: sig(2) gives
// "(Ljava/lang/String;Ljava/lang/String;)V" and sig(0) gives "()V". Methods that return something,
// such as isLogIn, need theirs written out.
std::string sig(int strings)
{
    std::string s = "(";
    for (int i = 0; i < strings; ++i) s += kS;
    return s + ")V";
}

class DesktopJavaTest : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        java().reset();
        java().install();
        g_answers.clear();
    }
    void TearDown() override
    {
        java().reset();
        // The registry holds the installed classes apart from DesktopJava's own state. Emptying it
        // makes the next test depend on its own install.
        platform::desktop::JavaRegistry::getInstance()->resetForTests();
        EngineLogicTest::TearDown();
    }
    static DesktopJava& java() { return DesktopJava::instance(); }
    static FacebookStandIn& fb() { return java().facebook(); }
    static platform::JavaSide* side() { return platform::javaSide(); }

    // Sends every argument as a string and derives the signature from their number, so a test must
    // pass the unused ones too, as "". The first argument is the request id, which comes back in
    // the answer.
    static void fbCall(const char* method, std::vector<std::string> args)
    {
        platform::JavaArgs a;
        for (auto& s : args) a.push_back(JavaValue::string(s));
        side()->callInstance(kFb, method, sig(static_cast<int>(args.size())), a);
    }
};

// ---- helper/JniHelper and the recording stand-ins -------------------------------------------

TEST_F(DesktopJavaTest, AppVersionIsASettingWithDefault16)
{
    EXPECT_EQ(side()->callStatic("helper/JniHelper", "getAppVersion", "()Ljava/lang/String;").asString(), "1.6");
    java().setAppVersion("1.4");
    EXPECT_EQ(side()->callStatic("helper/JniHelper", "getAppVersion", "()Ljava/lang/String;").asString(), "1.4");
    // A reset also drops settings, so the version set above falls back to the default.
    java().reset();
    EXPECT_EQ(java().appVersion(), "1.6");
}

TEST_F(DesktopJavaTest, UptimeFollowsTheEngineClockUnlessInjected)
{
    auto uptime = [] { return side()->callStatic("helper/JniHelper", "getSystemUptime", "()J").asLong(); };
    const int64_t start = uptime();
    // Uptime is in whole seconds, so a step of 2.5 shows as 2 or 3 depending on the fraction at
    // the start: 10.2 to 12.7 gives 2, while 10.7 to 13.2 gives 3. Hence the check for at least 2.
    harness().advanceClock(2.5);
    EXPECT_EQ(uptime(), static_cast<int64_t>(engine::Clock::now()));
    EXPECT_GE(uptime() - start, 2);
    java().setUptimeSource([] { return int64_t{86400}; });
    EXPECT_EQ(uptime(), 86400);
    // A null source removes the injected one and hands uptime back to the engine clock.
    java().setUptimeSource(nullptr);
    EXPECT_EQ(uptime(), static_cast<int64_t>(engine::Clock::now()));
}

TEST_F(DesktopJavaTest, RecordsEveryCallWithItsArguments)
{
    side()->callStatic("jp/co/brinmoor/vezu/NativeCodeAD", "setTapjoyUserId", "(Ljava/lang/String;)V",
                       {JavaValue::string("udid-123")});
    side()->callStatic("jp/co/brinmoor/vezu/NativeCodeAD", "startMAT", "(Z)V", {JavaValue::boolean(true)});
    side()->callStatic("jp/co/brinmoor/vezu/NativeCodeLauncher", "sendMail",
                       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                       {JavaValue::string("a@b.c"), JavaValue::string("subject"), JavaValue::string("body")});
    side()->callStatic("jp/co/brinmoor/vezu/NativeCodeLauncher", "copyClipBoard", "(Ljava/lang/String;)V",
                       {JavaValue::string("ABC-123")});
    side()->callStatic("jp/co/brinmoor/vezu/NativeCodePartyTrack", "sendEvent", "(I)V", {JavaValue::integer(43126)});
    side()->callStatic("helper/JniHelper", "showMarket", "()V");

    // Records are kept in call order across all classes, so index 0 is the Tapjoy call. The lookup
    // at the end of the test is not a call and would not add one.
    ASSERT_EQ(java().calls().size(), 6u);
    EXPECT_EQ(java().calls()[0].text(0), "udid-123");
    EXPECT_TRUE(java().last("jp/co/brinmoor/vezu/NativeCodeAD", "startMAT")->args[0].asBool());
    const auto* mail = java().last("jp/co/brinmoor/vezu/NativeCodeLauncher", "sendMail");
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->text(0), "a@b.c");
    EXPECT_EQ(mail->text(1), "subject");
    EXPECT_EQ(mail->text(2), "body");
    // copyClipBoard has an effect beyond its record: the text can be read back as the clipboard.
    EXPECT_EQ(java().clipboard(), "ABC-123");
    EXPECT_EQ(java().last("jp/co/brinmoor/vezu/NativeCodePartyTrack", "sendEvent")->args[0].asInt(), 43126);
    EXPECT_EQ(java().count("helper/JniHelper", "showMarket"), 1u);
    // Methods the classes don't have stay missing.
    platform::JavaMethod m;
    EXPECT_FALSE(side()->getStaticMethod(m, "jp/co/brinmoor/vezu/NativeCodeAD", "showTapjoyAD", "(Z)V"));
}

TEST_F(DesktopJavaTest, AnInstallSurvivesNoBridgeReset)
{
    // Clearing the registry makes the class lookup fail although DesktopJava itself was not reset.
    // A second install is enough to bring the classes back.
    platform::desktop::JavaRegistry::getInstance()->resetForTests();
    EXPECT_FALSE(side()->findClass("helper/JniHelper"));
    java().install();
    EXPECT_TRUE(side()->findClass("helper/JniHelper"));
}

// ---- Facebook ------------------------------------------------------------------------------

TEST_F(DesktopJavaTest, FacebookLogInOutcomesAnswerWithTheRequestId)
{
    // The text "no network" is set in all three cases but may appear only in the failing answer. A
    // log-in's success carries the id and two empty strings.
    struct Case {
        Outcome outcome;
        std::string answer;
        bool loggedIn;
    } cases[] = {
        {Outcome::Succeed, "success(7||)", true},
        {Outcome::Fail, "error(7|no network)", false},
        {Outcome::Cancel, "cancel(7)", false},
    };
    for (const Case& c : cases) {
        // The first case ends logged in. Starting each case afresh keeps that flag from reaching
        // the cases that expect it to be false.
        java().reset();
        java().install();
        g_answers.clear();
        fb().setLogInOutcome(c.outcome, "no network");
        fbCall("logIn", {"7", "public_profile,user_friends"});
        EXPECT_TRUE(g_answers.empty()) << "answers come in a later frame";
        step();
        EXPECT_EQ(g_answers, std::vector<std::string>{c.answer});
        EXPECT_EQ(side()->callInstance(kFb, "isLogIn", "()Z").asBool(), c.loggedIn);
        ASSERT_NE(fb().lastRequest("logIn"), nullptr);
        // The recorded arguments leave out the request id, so index 0 is the permission list, the
        // second string passed to the call.
        EXPECT_EQ(fb().lastRequest("logIn")->args[0], "public_profile,user_friends");
    }
}

TEST_F(DesktopJavaTest, FacebookNeverAnswersUntilAnsweredByHand)
{
    // With Never the request is recorded but stays unanswered through any number of frames run
    // here, which leaves the moment of the answer to the test.
    fb().setLogInOutcome(Outcome::Never);
    fbCall("logIn", {"9", "public_profile"});
    run(10);
    EXPECT_TRUE(g_answers.empty());
    EXPECT_FALSE(fb().lastRequest("logIn")->answered);
    // An answer given by hand reaches the export at once; no frame is stepped before the check.
    fb().answerCancel("9");
    EXPECT_EQ(g_answers, std::vector<std::string>{"cancel(9)"});
    EXPECT_TRUE(fb().lastRequest("logIn")->answered);
}

TEST_F(DesktopJavaTest, FacebookGraphAnswersMeAndFriendsUpToTheLimit)
{
    fb().setMe({"100", "Tama", "Neko \"the cat\""});
    fb().setFriends({{"201", "Mike", "A"}, {"202", "Kuro", "B"}, {"203", "Shiro", "C"}});
    fbCall("api", {"11", "me", "fields:id,first_name,last_name"});
    // The part after "@" limits the list: of the three friends set above, the first two come back
    // in their set order. Their ids are included even though the fields don't ask for them.
    fbCall("api", {"12", "me/friends", "fields:first_name,last_name@limit:2"});
    step();
    ASSERT_EQ(g_answers.size(), 2u);
    // The quotes inside the last name must be escaped for the result to stay valid JSON. The bar
    // before the closing bracket belongs to the empty third argument.
    EXPECT_EQ(g_answers[0], R"(success(11|{"id":"100","first_name":"Tama","last_name":"Neko \"the cat\""}|))");
    EXPECT_EQ(g_answers[1],
              R"(success(12|{"data":[{"id":"201","first_name":"Mike","last_name":"A"},)"
              R"({"id":"202","first_name":"Kuro","last_name":"B"}]}|))");
}

TEST_F(DesktopJavaTest, FacebookGraphOutcomesArePerPath)
{
    // Outcomes are kept by the exact path, so cancelling "me" leaves "me/friends" and "me/picture"
    // alone. A text given to setGraphAnswer is passed on unchanged.
    fb().setGraphOutcome("me", Outcome::Cancel);
    fb().setGraphOutcome("me/friends", Outcome::Fail, "expired");
    fb().setGraphAnswer("me/picture", "[1,2]");
    fbCall("api", {"1", "me", ""});
    fbCall("api", {"2", "me/friends", ""});
    fbCall("api", {"3", "me/picture", ""});
    step();
    EXPECT_EQ(g_answers, (std::vector<std::string>{"cancel(1)", "error(2|expired)", "success(3|[1,2]|)"}));
}

TEST_F(DesktopJavaTest, FacebookGameRequestsAndInvitesAnswerWithNewIds)
{
    fb().setFriends({{"201", "Mike", "A"}, {"202", "Kuro", "B"}});
    // To chosen receivers, to app users (the dialog picks every friend), then to picked ones.
    fbCall("sendGameRequest", {"21", "msg", "title", "301,302", "0"});
    fbCall("sendGameRequest", {"22", "msg", "title", "", "1"});
    // The third request names no receivers either, but is answered with 555 in place of the
    // friends 201 and 202.
    fb().setRecipients("555");
    fbCall("sendGameRequest", {"23", "", "title", "", "2"});
    fbCall("appInvite", {"24", "https://fb.me/app", ""});
    step();
    ASSERT_EQ(g_answers.size(), 4u);
    // The new ids are not known beforehand, so they are cut out of the answers and then used to
    // build the expected lines.
    std::vector<std::string> ids;
    for (const std::string& a : g_answers) {
        const size_t bar = a.find('|');
        // Takes the text between the first two bars. In "success(21|1001|301,302)" the bars are at
        // 10 and 15, so four characters are taken from position 11. An invite's answer has an
        // empty last part but still its second bar, so the same cut works.
        ids.push_back(a.substr(bar + 1, a.find('|', bar + 1) - bar - 1));
        EXPECT_FALSE(ids.back().empty()) << a;
        // An empty string would pass this digit check, which is why emptiness is ruled out first.
        EXPECT_EQ(ids.back().find_first_not_of("0123456789"), std::string::npos) << a;
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(g_answers[0], "success(21|" + ids[0] + "|301,302)");
    EXPECT_EQ(g_answers[1], "success(22|" + ids[1] + "|201,202)");
    EXPECT_EQ(g_answers[2], "success(23|" + ids[2] + "|555)");
    EXPECT_EQ(g_answers[3], "success(24|" + ids[3] + "|)");
    // Without the request id, the fifth string of the call stands at index 3.
    EXPECT_EQ(fb().lastRequest("sendGameRequest")->args[3], "2");

    // The next check compares the whole list, so the four earlier answers have to go first.
    g_answers.clear();
    fb().setGameRequestOutcome(Outcome::Cancel);
    fb().setInviteOutcome(Outcome::Fail, "closed");
    fbCall("sendGameRequest", {"25", "m", "t", "", "1"});
    fbCall("appInvite", {"26", "https://fb.me/app", "https://img"});
    step();
    EXPECT_EQ(g_answers, (std::vector<std::string>{"cancel(25)", "error(26|closed)"}));
}

TEST_F(DesktopJavaTest, FacebookAppLinkGoesOutAtOnceAndResetDropsPendingAnswers)
{
    // An app link answers no request: it carries no id, needs no frame, and its "%2C" arrives
    // undecoded.
    fb().injectAppLinkURL("https://fb.me/x?request_ids=11%2C22");
    EXPECT_EQ(g_answers, std::vector<std::string>{"appLink(https://fb.me/x?request_ids=11%2C22)"});
    g_answers.clear();

    // The log-in is still waiting for its frame when the reset comes. Three frames, where an
    // answer needs one, then show that it was dropped and did not log anyone in.
    fbCall("logIn", {"31", "public_profile"});
    java().reset();
    java().install();
    run(3);
    EXPECT_TRUE(g_answers.empty());
    EXPECT_FALSE(fb().isLoggedIn());
}

TEST_F(DesktopJavaTest, FacebookLogOutIsFireAndForget)
{
    // Sets the flag directly, with no request and so no answer that could blur the check for
    // silence below.
    fb().setLoggedIn(true);
    // logOut takes no request id, so there is nothing an answer could refer to; its effect shows
    // only in the count and the flag.
    side()->callInstance(kFb, "logOut", "()V");
    run(3);
    EXPECT_TRUE(g_answers.empty());
    EXPECT_EQ(fb().logOutCount(), 1);
    EXPECT_FALSE(side()->callInstance(kFb, "isLogIn", "()Z").asBool());
    EXPECT_FALSE(side()->callInstance(kFb, "getFaceBookAppId", "()Ljava/lang/String;").asString().empty());
}

// ---- the asynchronous effect player ---------------------------------------------------------

TEST_F(DesktopJavaTest, SoundLoadsAreReportedOncePerFileInTheNextFrame)
{
    const std::string real = engine::FileUtils::getInstance()->getWritablePath() + "cat001.ogg";
    std::ofstream(real) << "not really ogg";
    const std::string missing = engine::FileUtils::getInstance()->getWritablePath() + "cat404.ogg";

    // The list ends with a comma, and the empty piece after it must not become a third load.
    side()->callStatic("helper/CCAsyncSEPlayer", "preloadEffectAsyncArray", "(Ljava/lang/String;)V",
                       {JavaValue::string(real + "," + missing + ",")});
    EXPECT_EQ(java().sound().pendingLoads().size(), 2u);
    EXPECT_TRUE(g_answers.empty());
    step();
    EXPECT_EQ(g_answers, (std::vector<std::string>{"loaded(" + real + ")", "failed(" + missing + ")"}));
    // More frames must add nothing, since a finished load is reported once.
    run(3);
    EXPECT_EQ(g_answers.size(), 2u);
}

TEST_F(DesktopJavaTest, SoundLoadsWaitWhileLoadingIsPaused)
{
    const char* sigPath = "(Ljava/lang/String;)V";
    // Pausing comes before the request, so the load is queued but held. The three silent frames
    // would otherwise have brought its failure.
    side()->callStatic("helper/CCAsyncSEPlayer", "pauseLoadingTask", "()V");
    side()->callStatic("helper/CCAsyncSEPlayer", "preloadEffectAsync", sigPath, {JavaValue::string("/nope.ogg")});
    run(3);
    EXPECT_TRUE(g_answers.empty());
    EXPECT_TRUE(java().sound().isLoadingPaused());
    side()->callStatic("helper/CCAsyncSEPlayer", "resumeLoadingTask", "()V");
    // The held load was kept, not dropped: one frame after resuming it is reported.
    step();
    EXPECT_EQ(g_answers, std::vector<std::string>{"failed(/nope.ogg)"});
}

TEST_F(DesktopJavaTest, SoundPlaysThroughTheEngineWithThePlayersVolume)
{
    // The engine takes ownership of the backend; recorder only borrows it and is valid as long as
    // that backend stays set. It has to be in place before the calls below to count them.
    auto* recorder = static_cast<engine::RecordingSoundBackend*>(
        engine::SoundEngine::getInstance()->setBackend(std::make_unique<engine::RecordingSoundBackend>()));
    // The volume is expected in two places, the engine and the player's own copy, and both are
    // checked below.
    side()->callStatic("helper/CCAsyncSEPlayer", "setEffectsVolumeStatic", "(F)V", {JavaValue::floating(0.25f)});
    const int id = side()->callStatic("helper/CCAsyncSEPlayer", "playEffectStatic", "(Ljava/lang/String;Z)I",
                                      {JavaValue::string("/snd/cat002.ogg"), JavaValue::boolean(true)})
                       .asInt();
    EXPECT_GT(id, 0);
    // The boolean given to playEffectStatic must arrive with the path, so the count is taken for
    // that pair.
    EXPECT_EQ(recorder->playCount("/snd/cat002.ogg", true), 1u);
    EXPECT_FLOAT_EQ(engine::SoundEngine::getInstance()->getEffectsVolume(), 0.25f);
    EXPECT_FLOAT_EQ(java().sound().volume(), 0.25f);
    side()->callStatic("helper/CCAsyncSEPlayer", "pauseAllEffectsStatic", "()V");
    side()->callStatic("helper/CCAsyncSEPlayer", "resumeAllEffectsStatic", "()V");
    // The player's static calls reach the backend under the engine's names, without "Static", once
    // each.
    EXPECT_EQ(recorder->count("pauseAllEffects"), 1u);
    EXPECT_EQ(recorder->count("resumeAllEffects"), 1u);
}

}  // namespace
