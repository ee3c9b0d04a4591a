// The desktop side calling exports: found by class, name and signature, with a stand-in JNI
// environment that carries strings both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/NativeMethods.h"
#include "platform/desktop/DesktopNatives.h"
#include "platform/jni/JniText.h"

namespace {

using platform::JavaValue;

// Native functions are listed in a table under one class name, and the tests call them through
// callNative by class, method and signature. The functions that take values write what they
// received as text into this shared list, except isGiven, which answers through its result. A test
// then compares the list, values and order together, and checks results through the JavaValue that
// callNative returns. The list outlives a single test, so the fixture empties it before each one.
std::vector<std::string> g_seen;

void JNICALL take3(JNIEnv* env, jobject, jstring a, jstring b, jstring c)
{
    // A null reference is recorded as the text "<null>", so the tests can tell it from an empty
    // string, which would be recorded as "".
    for (jstring s : {a, b, c}) g_seen.push_back(s ? platform::jni::toUtf8(env, s) : std::string("<null>"));
}

jfloat JNICALL ratio(JNIEnv*, jobject)
{
    return 1.5f;
}

jboolean JNICALL isGiven(JNIEnv*, jobject, jstring s)
{
    return s ? JNI_TRUE : JNI_FALSE;
}

void JNICALL count(JNIEnv*, jobject, jint n)
{
    g_seen.push_back(std::to_string(n));
}

// Makes a string of its own and reads it back, as an export that calls into Java would.
void JNICALL remake(JNIEnv* env, jobject, jstring s)
{
    // The added "!" shows that the text read back comes from the new string and not from the
    // argument: "mew" is recorded as "mew!".
    jstring copy = platform::jni::newString(env, platform::jni::toUtf8(env, s) + "!");
    g_seen.push_back(platform::jni::toUtf8(env, copy));
    // The local reference is given up only after the last read of the string it refers to.
    env->DeleteLocalRef(copy);
}

// Every parameter kind in one call, each in its own C convention (floats travel apart from
// integers), with a long result.
jlong JNICALL mixed(JNIEnv* env, jobject, jint n, jstring s, jfloat f, jlong big, jboolean flag)
{
    g_seen.push_back(std::to_string(n) + "|" + platform::jni::toUtf8(env, s) + "|" + std::to_string(f) + "|" +
                     std::to_string(big) + "|" + (flag ? "true" : "false"));
    // The jint widens to jlong before the addition, so 5000000000 + (-3) gives 4999999997 without
    // passing through 32 bits.
    return big + n;
}

// Being at namespace scope, the table is constructed before the tests run. Each signature must
// describe the function beside it: "(ILjava/lang/String;FJZ)J" stands for jint, jstring, jfloat,
// jlong, jboolean and a jlong result.
const platform::NativeTable kTestNatives("neko/test/Natives", {
    PLATFORM_NATIVE("take3", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", take3),
    PLATFORM_NATIVE("ratio", "()F", ratio),
    PLATFORM_NATIVE("isGiven", "(Ljava/lang/String;)Z", isGiven),
    PLATFORM_NATIVE("count", "(I)V", count),
    PLATFORM_NATIVE("remake", "(Ljava/lang/String;)V", remake),
    PLATFORM_NATIVE("mixed", "(ILjava/lang/String;FJZ)J", mixed),
});

// Must stay equal to the class name given to the table, or the lookups in these tests would miss.
constexpr char kClass[] = "neko/test/Natives";

class PlatformDesktopNatives : public ::testing::Test {
protected:
    void SetUp() override { g_seen.clear(); }
};

TEST_F(PlatformDesktopNatives, StringsArriveWholeAndNullsStayNull)
{
    using platform::desktop::callNative;
    callNative(kClass, "take3", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
               {JavaValue::string("12345"), JavaValue::string("ねこ\xF0\x9F\x90\xBE"), JavaValue::none()});
    EXPECT_EQ(g_seen, (std::vector<std::string>{"12345", "ねこ\xF0\x9F\x90\xBE", "<null>"}));
}

TEST_F(PlatformDesktopNatives, ResultsAndOtherParameterTypes)
{
    using platform::desktop::callNative;
    EXPECT_FLOAT_EQ(callNative(kClass, "ratio", "()F").asFloat(), 1.5f);
    // An empty string still arrives as a non-null jstring, so the answer is true; only none() on
    // the next line arrives as null.
    EXPECT_TRUE(callNative(kClass, "isGiven", "(Ljava/lang/String;)Z", {JavaValue::string("")}).asBool());
    EXPECT_FALSE(callNative(kClass, "isGiven", "(Ljava/lang/String;)Z", {JavaValue::none()}).asBool());
    callNative(kClass, "count", "(I)V", {JavaValue::integer(-7)});
    callNative(kClass, "remake", "(Ljava/lang/String;)V", {JavaValue::string("mew")});
    // ratio and isGiven record nothing, so only count and remake leave entries, in the order they
    // were called.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"-7", "mew!"}));
}

TEST_F(PlatformDesktopNatives, EveryKindTakesItsPlaceInOneCall)
{
    const platform::JavaValue answer = platform::desktop::callNative(
        kClass, "mixed", "(ILjava/lang/String;FJZ)J",
        {JavaValue::integer(-3), JavaValue::string("ねこ"), JavaValue::floating(0.5f),
         JavaValue::longValue(5000000000LL), JavaValue::boolean(true)});
    // std::to_string prints a float with six decimals, hence 0.500000 for 0.5f.
    EXPECT_EQ(g_seen, std::vector<std::string>{"-3|ねこ|0.500000|5000000000|true"});
    EXPECT_EQ(answer.kind, JavaValue::Kind::Long);
    EXPECT_EQ(answer.asLong(), 4999999997LL);
}

TEST_F(PlatformDesktopNatives, UnknownNativesAndWrongArgumentsCallNothing)
{
    using platform::desktop::callNative;
    EXPECT_TRUE(platform::desktop::hasNative(kClass, "ratio", "()F"));
    // The signature is part of the name: the same method with another signature is another native.
    EXPECT_FALSE(platform::desktop::hasNative(kClass, "ratio", "()I"));
    EXPECT_EQ(callNative(kClass, "ratio", "()I").asInt(), 0);
    EXPECT_FALSE(callNative("neko/test/Nobody", "isGiven", "(Ljava/lang/String;)Z", {JavaValue::string("x")}).asBool());
    // The text "7" is not converted to the declared int, and the next call lacks its argument. Had
    // either reached count, g_seen would hold an entry.
    callNative(kClass, "count", "(I)V", {JavaValue::string("7")});
    callNative(kClass, "count", "(I)V");
    EXPECT_TRUE(g_seen.empty());
}

}  // namespace
