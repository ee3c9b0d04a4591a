// The seam itself: signatures, export names, texts across JNI and the registry side.
#include <gtest/gtest.h>

#include "platform/JavaSide.h"
#include "platform/JavaSignature.h"
#include "platform/desktop/JavaRegistry.h"
#include "platform/jni/JniText.h"

namespace {

using platform::JavaArgs;
using platform::JavaValue;
using Kind = JavaValue::Kind;

// These tests parse signatures, build export names, convert text between UTF-8 and UTF-16, and
// make calls through the JavaSide interface. The first three are plain functions checked on fixed
// inputs. The calls go to whatever javaSide() returns: the registry side, unless setJavaSide has
// installed another. Both that choice and the registry are global, so the fixture further down
// restores them around its tests.
struct SignatureCase {
    const char* text;
    bool ok;
    // Compared only when ok is true, as is the result; in the failing rows they are mere fillers.
    std::vector<Kind> params;
    Kind result;
    // Stays empty unless the result is an Object. A String result has its own kind and leaves no
    // class name.
    const char* resultClass = "";
};

TEST(PlatformSignature, ParsesWhatTheSeamCarries)
{
    const SignatureCase cases[] = {
        {"()V", true, {}, Kind::Void},
        {"(Ljava/lang/String;Z)I", true, {Kind::String, Kind::Bool}, Kind::Int},
        {"(FJ)Ljava/lang/String;", true, {Kind::Float, Kind::Long}, Kind::String},
        {"()Ljp/vesk/android/facebook/VeskFacebookWrapper;", true, {}, Kind::Object,
         "jp/vesk/android/facebook/VeskFacebookWrapper"},
        {"(ILjava/lang/String;)V", true, {Kind::Int, Kind::String}, Kind::Void},
        {"", false, {}, Kind::Void},
        {"V", false, {}, Kind::Void},
        {"(V)V", false, {}, Kind::Void},                // void parameter
        {"(Ljava/lang/Object;)V", false, {}, Kind::Void},  // object parameter
        {"([I)V", false, {}, Kind::Void},               // arrays are not carried
        {"()", false, {}, Kind::Void},
        {"()VV", false, {}, Kind::Void},
        {"(L;)V", false, {}, Kind::Void},
    };
    for (const SignatureCase& c : cases) {
        // A fresh object for each case, so that nothing parsed earlier can make a later one pass.
        platform::JavaSignature sig;
        EXPECT_EQ(platform::JavaSignature::parse(c.text, sig), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(sig.params, c.params) << c.text;
        EXPECT_EQ(sig.result, c.result) << c.text;
        EXPECT_EQ(sig.resultClass, c.resultClass) << c.text;
    }
}

TEST(PlatformSignature, ExportNamesAreTheJvmShortNames)
{
    EXPECT_EQ(platform::jniExportName("helper/CCAsyncSEPlayer", "nativeOnLoadSucceed"),
              "Java_helper_CCAsyncSEPlayer_nativeOnLoadSucceed");
    EXPECT_EQ(platform::jniExportName("jp/vesk/android/adfurikun/VeskAdfurikunMovieReward",
                                      "nativeAdfurikunOnStartPlaying"),
              "Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnStartPlaying");
    // An underscore in a name is escaped, so it can't be read as a package separator.
    EXPECT_EQ(platform::jniExportName("a/my_pkg/C", "on_load"), "Java_a_my_1pkg_C_on_1load");
    // A dollar sign is written as _0 and its code in four hex digits: 0x24 becomes _00024.
    EXPECT_EQ(platform::jniExportName("a/B$C", "m"), "Java_a_B_00024C_m");
}

TEST(PlatformJniText, Utf8AndUtf16RoundTripOutsideTheBmp)
{
    const std::string text = "ねこ \xF0\x9F\x98\xBA cat";  // with U+1F63A, a surrogate pair in UTF-16
    const std::u16string u = platform::jni::utf8ToUtf16(text);
    // Two kana, a space, two surrogates, a space and three letters make 9 units.
    EXPECT_EQ(u.size(), 9u);
    // 0x1F63A less 0x10000 is 0xF63A. Its upper ten bits, 0x3D, are added to 0xD800, and its lower
    // ten, 0x23A, to 0xDC00 for the next unit.
    EXPECT_EQ(u[3], 0xD83D);
    EXPECT_EQ(u[4], 0xDE3A);
    EXPECT_EQ(platform::jni::utf16ToUtf8(u.data(), u.size()), text);
}

// The literal is split before the "b" because a hex escape takes in all the hex digits that
// follow, and "b" is one.
TEST(PlatformJniText, BrokenInputBecomesReplacementCharacters)
{
    // A lone continuation byte, a truncated sequence and an overlong encoding.
    const std::u16string u = platform::jni::utf8ToUtf16("a\x80" "b\xE3\x81" "\xC0\xAF");
    // Stops the test here if the text is too short for the indexing below.
    ASSERT_GE(u.size(), 4u);
    EXPECT_EQ(u[0], u'a');
    EXPECT_EQ(u[1], 0xFFFD);
    EXPECT_EQ(u[2], u'b');
    // How many replacements the broken tail yields is left open; there must be at least one, and
    // nothing else.
    for (size_t i = 3; i < u.size(); ++i) EXPECT_EQ(u[i], 0xFFFD);
    // A high surrogate without its partner. In UTF-8 the replacement character U+FFFD is the three
    // bytes EF BF BD.
    const char16_t lone[] = {u'x', 0xD800, u'y'};
    EXPECT_EQ(platform::jni::utf16ToUtf8(lone, 3), "x\xEF\xBF\xBDy");
}

class PlatformRegistrySide : public ::testing::Test {
protected:
    void SetUp() override { platform::desktop::JavaRegistry::getInstance()->resetForTests(); }
    void TearDown() override
    {
        // An installed side may be a local of the test body, which has ended by now, so the global
        // pointer must not keep it.
        platform::setJavaSide(nullptr);
        platform::desktop::JavaRegistry::getInstance()->resetForTests();
    }
};

TEST_F(PlatformRegistrySide, CallsReachRegisteredStandIns)
{
    ASSERT_EQ(platform::javaSide(), platform::registrySide());
    std::vector<std::string> seen;
    auto* bridge = platform::desktop::JavaRegistry::getInstance();
    // Joins both arguments, so "cat7" shows that each arrived with its value and in its place.
    bridge->registerStaticMethod("a/Static", "join", "(Ljava/lang/String;I)Ljava/lang/String;",
                                 [](const JavaArgs& a) { return JavaValue::string(a[0].s + std::to_string(a[1].i)); });
    bridge->registerInstanceMethod("a/Single", "ping", "()Z", [&](const JavaArgs&) {
        seen.push_back("ping");
        return JavaValue::boolean(true);
    });

    platform::JavaSide* java = platform::javaSide();
    EXPECT_TRUE(java->getEnv());
    EXPECT_TRUE(java->attachCurrentThread());
    EXPECT_TRUE(java->findClass("a/Static"));
    EXPECT_FALSE(java->findClass("a/Missing"));

    platform::JavaMethod m;
    ASSERT_TRUE(java->getStaticMethod(m, "a/Static", "join", "(Ljava/lang/String;I)Ljava/lang/String;"));
    EXPECT_EQ(java->call(m, {JavaValue::string("cat"), JavaValue::integer(7)}).asString(), "cat7");
    // A static lookup doesn't find an instance method, nor the other way round.
    EXPECT_FALSE(java->getStaticMethod(m, "a/Single", "ping", "()Z"));
    EXPECT_FALSE(java->getInstanceMethod(m, "a/Static", "join", "(Ljava/lang/String;I)Ljava/lang/String;"));
    EXPECT_TRUE(java->callInstance("a/Single", "ping", "()Z").asBool());
    // The failed static lookup of ping ran nothing; the single entry comes from callInstance.
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(PlatformRegistrySide, MissingMethodsAndMismatchesGiveTheDefaultResult)
{
    auto* bridge = platform::desktop::JavaRegistry::getInstance();
    // Adding one keeps a real answer apart from the default: 1 gives 2, while a refused call gives
    // 0.
    bridge->registerStaticMethod("a/S", "n", "(I)I", [](const JavaArgs& a) { return JavaValue::integer(a[0].asInt() + 1); });
    platform::JavaSide* java = platform::javaSide();
    EXPECT_EQ(java->callStatic("a/S", "missing", "()Ljava/lang/String;").kind, Kind::String);
    EXPECT_EQ(java->callStatic("a/S", "missing", "()Ljava/lang/String;").asString(), "");
    EXPECT_FALSE(java->callInstance("a/S", "missing", "()Z").asBool());
    // A string where an int is declared: refused, not converted.
    EXPECT_EQ(java->callStatic("a/S", "n", "(I)I", {JavaValue::string("1")}).asInt(), 0);
    EXPECT_EQ(java->callStatic("a/S", "n", "(I)I", {JavaValue::integer(1)}).asInt(), 2);
}

TEST_F(PlatformRegistrySide, AnInstalledSideTakesOverUntilCleared)
{
    // A side with no Java behind it: lookups fail and call() returns an empty JavaValue. The test
    // compares only its address, so these answers are not used.
    struct Fake : platform::JavaSide {
        JNIEnv* getEnv() override { return nullptr; }
        JNIEnv* attachCurrentThread() override { return nullptr; }
        bool findClass(const std::string&) override { return false; }
        bool getStaticMethod(platform::JavaMethod&, const std::string&, const std::string&, const std::string&) override
        {
            return false;
        }
        bool getInstanceMethod(platform::JavaMethod&, const std::string&, const std::string&, const std::string&) override
        {
            return false;
        }
        JavaValue call(const platform::JavaMethod&, const JavaArgs&) override { return {}; }
    } fake;
    // The pointer refers to a local, so it is cleared before the test returns.
    platform::setJavaSide(&fake);
    EXPECT_EQ(platform::javaSide(), &fake);
    platform::setJavaSide(nullptr);
    // Clearing brings back the registry side itself, not a null pointer.
    EXPECT_EQ(platform::javaSide(), platform::registrySide());
}

}  // namespace
