// The seam's registry: lookups by (class, method, signature), static and instance calls with
// their arguments and results, the missing path with its default results, and signature checks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop/DesktopNatives.h"
#include "platform/desktop/JavaRegistry.h"

using namespace platform;
using platform::desktop::JavaRegistry;

namespace {

const char kHelper[] = "helper/JniHelper";
const char kLauncher[] = "jp/co/brinmoor/vezu/NativeCodeLauncher";
const char kSound[] = "helper/CCAsyncSEPlayer";
const char kFacebook[] = "jp/vesk/android/facebook/VeskFacebookWrapper";
const char kMovie[] = "jp/vesk/android/adfurikun/VeskAdfurikunMovieReward";

class JavaSeamTest : public ::testing::Test {
protected:
    // The registry is a single shared instance, so entries left by other tests would make the
    // "missing" lookups succeed.
    void SetUp() override { bridge()->resetForTests(); }
    void TearDown() override { bridge()->resetForTests(); }
    static JavaRegistry* bridge() { return JavaRegistry::getInstance(); }
};

TEST_F(JavaSeamTest, MissingMethodsGiveTheDefaultOfTheirSignature)
{
    struct Case {
        const char* cls;
        const char* method;
        const char* sig;
        // The kind the default result must have, which follows from the part of sig after the
        // closing parenthesis.
        JavaValue::Kind kind;
    };
    const std::vector<Case> cases = {
        {kHelper, "getAppVersion", "()Ljava/lang/String;", JavaValue::Kind::String},
        {kHelper, "showMarket", "()V", JavaValue::Kind::Void},
        {kHelper, "getSystemUptime", "()J", JavaValue::Kind::Long},
        {kSound, "playEffectStatic", "(Ljava/lang/String;Z)I", JavaValue::Kind::Int},
        {kMovie, "isPrepared", "()Z", JavaValue::Kind::Bool},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + c.sig);
        EXPECT_FALSE(bridge()->findClass(c.cls));
        JavaMethod info;
        EXPECT_FALSE(bridge()->getStaticMethod(info, c.cls, c.method, c.sig));
        EXPECT_FALSE(bridge()->getInstanceMethod(info, c.cls, c.method, c.sig));
        // Only the Int case declares parameters. It gets matching arguments, so its default comes
        // from the missing method and not from an argument mismatch.
        const JavaArgs args = c.kind == JavaValue::Kind::Int
                                  ? JavaArgs{JavaValue::string("/x.ogg"), JavaValue::boolean(false)}
                                  : JavaArgs{};
        // Both call paths must give the same default, whether the method was sought as static or
        // as instance.
        for (const JavaValue& v : {bridge()->callStatic(c.cls, c.method, c.sig, args),
                                   bridge()->callInstance(c.cls, c.method, c.sig, args)}) {
            EXPECT_EQ(v.kind, c.kind);
            // The accessors are read whatever the kind: a Long default also gives "" as text and
            // false as a bool.
            EXPECT_EQ(v.asString(), "");
            EXPECT_FALSE(v.asBool());
            EXPECT_EQ(v.asLong(), 0);
        }
    }
}

TEST_F(JavaSeamTest, StaticMethodsAnswerWithTheirResults)
{
    int marketCalls = 0;
    int64_t uptime = 5000000123LL;  // wider than 32 bits on purpose
    ASSERT_TRUE(bridge()->registerStaticMethod(kHelper, "getAppVersion", "()Ljava/lang/String;",
                                               [](const JavaArgs&) { return JavaValue::string("1.10"); }));
    ASSERT_TRUE(bridge()->registerStaticMethod(kHelper, "showMarket", "()V", [&](const JavaArgs&) {
        ++marketCalls;
        return JavaValue::none();
    }));
    // Captures uptime by reference, so a value assigned later shows up in the next call.
    ASSERT_TRUE(bridge()->registerStaticMethod(kHelper, "getSystemUptime", "()J",
                                               [&](const JavaArgs&) { return JavaValue::longValue(uptime); }));

    EXPECT_TRUE(bridge()->findClass(kHelper));
    EXPECT_EQ(bridge()->callStatic(kHelper, "getAppVersion", "()Ljava/lang/String;").asString(), "1.10");
    bridge()->callStatic(kHelper, "showMarket", "()V");
    EXPECT_EQ(marketCalls, 1);
    EXPECT_EQ(bridge()->callStatic(kHelper, "getSystemUptime", "()J").asLong(), 5000000123LL);
    // If the result had been stored at registration or at the first call, the call below would
    // still give 5000000123.
    uptime = 7;
    JavaMethod info;
    ASSERT_TRUE(bridge()->getStaticMethod(info, kHelper, "getSystemUptime", "()J"));
    // A JavaMethod filled in by a lookup can be called directly, without naming class, method and
    // signature again.
    EXPECT_EQ(bridge()->call(info).asLong(), 7);
}

TEST_F(JavaSeamTest, ArgumentsArriveInOrderWithTheirKinds)
{
    std::vector<std::string> mail;
    int tweetKind = 0;
    std::string tweetText;
    int64_t score = 0;
    float volume = 0;
    bridge()->registerStaticMethod(kLauncher, "sendMail", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                                   [&](const JavaArgs& a) {
                                       for (const JavaValue& v : a) mail.push_back(v.asString());
                                       return JavaValue::none();
                                   });
    bridge()->registerStaticMethod(kLauncher, "tweet", "(ILjava/lang/String;)V", [&](const JavaArgs& a) {
        tweetKind = a[0].asInt();
        tweetText = a[1].asString();
        return JavaValue::none();
    });
    bridge()->registerStaticMethod(kLauncher, "reportScore", "(J)V", [&](const JavaArgs& a) {
        score = a[0].asLong();
        return JavaValue::none();
    });
    bridge()->registerStaticMethod(kSound, "setEffectsVolumeStatic", "(F)V", [&](const JavaArgs& a) {
        volume = a[0].asFloat();
        return JavaValue::none();
    });
    bridge()->registerStaticMethod(kSound, "playEffectStatic", "(Ljava/lang/String;Z)I", [](const JavaArgs& a) {
        // The result depends on the second argument: true gives 11 and false gives 10, so 11 below
        // shows that the flag arrived in its place.
        return JavaValue::integer(a[1].asBool() ? 11 : 10);
    });

    bridge()->callStatic(kLauncher, "sendMail", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                         {JavaValue::string("help@example.com"), JavaValue::string("件名"), JavaValue::string("a&b")});
    bridge()->callStatic(kLauncher, "tweet", "(ILjava/lang/String;)V", {JavaValue::integer(3), JavaValue::string("hi")});
    // 1LL << 40 is 1099511627776; cut to 32 bits it would arrive as 0.
    bridge()->callStatic(kLauncher, "reportScore", "(J)V", {JavaValue::longValue(1LL << 40)});
    bridge()->callStatic(kSound, "setEffectsVolumeStatic", "(F)V", {JavaValue::floating(0.25f)});
    const JavaValue id = bridge()->callStatic(kSound, "playEffectStatic", "(Ljava/lang/String;Z)I",
                                              {JavaValue::string("Sounds/cat001.ogg"), JavaValue::boolean(true)});

    EXPECT_EQ(mail, (std::vector<std::string>{"help@example.com", "件名", "a&b"}));
    EXPECT_EQ(tweetKind, 3);
    EXPECT_EQ(tweetText, "hi");
    EXPECT_EQ(score, 1LL << 40);
    EXPECT_FLOAT_EQ(volume, 0.25f);
    EXPECT_EQ(id.kind, JavaValue::Kind::Int);
    EXPECT_EQ(id.asInt(), 11);
}

TEST_F(JavaSeamTest, MismatchedArgumentsOrResultsTakeTheDefaultWithoutCalling)
{
    int calls = 0;
    bridge()->registerStaticMethod(kSound, "playEffectStatic", "(Ljava/lang/String;Z)I", [&](const JavaArgs&) {
        ++calls;
        return JavaValue::integer(5);
    });
    bridge()->registerStaticMethod(kMovie, "wrongType", "()Z", [](const JavaArgs&) { return JavaValue::integer(1); });
    const char* sig = "(Ljava/lang/String;Z)I";
    // One argument where the signature declares two.
    EXPECT_EQ(bridge()->callStatic(kSound, "playEffectStatic", sig, {JavaValue::string("x")}).asInt(), 0);
    // The right number of arguments in the wrong order: the kinds are compared position by
    // position.
    EXPECT_EQ(bridge()->callStatic(kSound, "playEffectStatic", sig, {JavaValue::boolean(true), JavaValue::string("x")})
                  .asInt(),
              0);
    EXPECT_EQ(calls, 0);
    const JavaValue wrong = bridge()->callStatic(kMovie, "wrongType", "()Z");
    EXPECT_EQ(wrong.kind, JavaValue::Kind::Bool);
    EXPECT_FALSE(wrong.asBool());
}

TEST_F(JavaSeamTest, KeyIncludesTheSignature)
{
    bridge()->registerStaticMethod("jp/co/brinmoor/vezu/NativeCodeAD", "displayADynamic", "(Z)V",
                                   [](const JavaArgs&) { return JavaValue::none(); });
    JavaMethod info;
    EXPECT_TRUE(bridge()->getStaticMethod(info, "jp/co/brinmoor/vezu/NativeCodeAD", "displayADynamic", "(Z)V"));
    EXPECT_FALSE(bridge()->getStaticMethod(info, "jp/co/brinmoor/vezu/NativeCodeAD", "displayADynamic", "()V"));
    // The class name differs only in its last letter, "d" for "D", so names are compared with
    // regard to case.
    EXPECT_FALSE(bridge()->getStaticMethod(info, "jp/co/brinmoor/vezu/NativeCodeAd", "displayADynamic", "(Z)V"));
}

TEST_F(JavaSeamTest, InstanceMethodsGoThroughGetInstance)
{
    // Captured by reference, so the test can change the answer between calls without registering
    // again.
    bool loggedIn = true;
    std::vector<std::string> api;
    bridge()->registerInstanceMethod(kFacebook, "isLogIn", "()Z",
                                     [&](const JavaArgs&) { return JavaValue::boolean(loggedIn); });
    bridge()->registerInstanceMethod(kFacebook, "api", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                                     [&](const JavaArgs& a) {
                                         for (const JavaValue& v : a) api.push_back(v.asString());
                                         return JavaValue::none();
                                     });

    const std::string instanceSig = instanceSignature(kFacebook);
    EXPECT_EQ(instanceSig, "()Ljp/vesk/android/facebook/VeskFacebookWrapper;");
    JavaMethod info;
    // The test never registers getInstance itself; registering an instance method made it
    // available as a static method returning the class's own type.
    EXPECT_TRUE(bridge()->getStaticMethod(info, kFacebook, "getInstance", instanceSig));
    EXPECT_EQ(bridge()->callStatic(kFacebook, "getInstance", instanceSig).kind, JavaValue::Kind::Object);
    EXPECT_FALSE(bridge()->getStaticMethod(info, kFacebook, "isLogIn", "()Z")) << "not a static method";
    ASSERT_TRUE(bridge()->getInstanceMethod(info, kFacebook, "isLogIn", "()Z"));
    EXPECT_FALSE(info.isStatic);
    // The same call() serves static and instance methods, with the lookup's result telling them
    // apart.
    EXPECT_TRUE(bridge()->call(info).asBool());
    loggedIn = false;
    EXPECT_FALSE(bridge()->callInstance(kFacebook, "isLogIn", "()Z").asBool());
    bridge()->callInstance(kFacebook, "api", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                           {JavaValue::string("1"), JavaValue::string("/me"), JavaValue::string("GET")});
    EXPECT_EQ(api, (std::vector<std::string>{"1", "/me", "GET"}));

    // Without its getInstance the class has no object to call on.
    bridge()->unregisterMethod(kFacebook, "getInstance", instanceSig);
    loggedIn = true;
    EXPECT_FALSE(bridge()->getInstanceMethod(info, kFacebook, "isLogIn", "()Z"));
    EXPECT_FALSE(bridge()->callInstance(kFacebook, "isLogIn", "()Z").asBool());
}

TEST_F(JavaSeamTest, SignaturesTheSeamCannotCarryAreRefused)
{
    // One working function serves all the attempts, so a refusal in the loop can only be due to
    // the signature.
    auto none = [](const JavaArgs&) { return JavaValue::none(); };
    // In order: empty, no result type, no parameter list, an object parameter other than String,
    // an array, a double, a class name without its semicolon, text after the result, and an
    // unclosed list.
    for (const char* sig : {"", "()", "V", "(Ljava/lang/Object;)V", "([I)V", "(D)V", "(Ljava/lang/String)V", "()VV",
                            "(I"}) {
        EXPECT_FALSE(bridge()->registerStaticMethod(kHelper, "m", sig, none)) << sig;
    }
    EXPECT_FALSE(bridge()->registerStaticMethod("", "m", "()V", none));
    // The signature is valid here; the default-constructed Answer is what gets refused.
    EXPECT_FALSE(bridge()->registerStaticMethod(kHelper, "m", "()V", JavaRegistry::Answer()));
    // A refused registration leaves nothing behind, not even the class name.
    EXPECT_FALSE(bridge()->findClass(kHelper));
}

TEST_F(JavaSeamTest, StandInMayChangeTheRegistryWhileItRuns)
{
    int calls = 0;
    // The function still has to return after its own entry is gone, so the registry must keep what
    // it is running alive until the call ends.
    bridge()->registerStaticMethod(kSound, "pauseAllEffectsStatic", "()V", [&](const JavaArgs&) {
        ++calls;
        bridge()->unregisterClass(kSound);  // destroys this very entry
        return JavaValue::none();
    });
    bridge()->callStatic(kSound, "pauseAllEffectsStatic", "()V");
    // The entry is gone by now, so this takes the missing-method path and calls stays at 1.
    bridge()->callStatic(kSound, "pauseAllEffectsStatic", "()V");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(bridge()->findClass(kSound));
}

TEST_F(JavaSeamTest, EnvironmentStepsSucceed)
{
    // The environment is the one the desktop hands to the exports.
    JNIEnv* env = bridge()->getEnv();
    EXPECT_TRUE(env);
    EXPECT_NE(env, nullptr);
    // Both ways of asking must give the very same pointer, not merely two working environments.
    EXPECT_EQ(env, platform::desktop::env());
    env = bridge()->attachCurrentThread();
    EXPECT_TRUE(env);
    EXPECT_NE(env, nullptr);
}

}  // namespace
