#include "platform/desktop/DesktopNatives.h"

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/data/Log.h"
#include "platform/JavaSignature.h"
#include "platform/NativeMethods.h"
#include "platform/jni/JniText.h"

namespace platform::desktop {

namespace {

using Kind = engine::JavaValue::Kind;

// A Java string of the stand-in environment. Only pointers to these are handed out as jstring.
struct DesktopString {
    std::u16string text;
};

DesktopString* unwrap(jstring s)
{
    return reinterpret_cast<DesktopString*>(s);
}

// Strings the environment made and not yet deleted; dropped at the end of each call.
std::vector<std::unique_ptr<DesktopString>>& liveStrings()
{
    static auto* list = new std::vector<std::unique_ptr<DesktopString>>();
    return *list;
}

jstring makeString(std::u16string text)
{
    liveStrings().push_back(std::make_unique<DesktopString>(DesktopString{std::move(text)}));
    return reinterpret_cast<jstring>(liveStrings().back().get());
}

jsize JNICALL getStringLength(JNIEnv*, jstring s)
{
    return s ? static_cast<jsize>(unwrap(s)->text.size()) : 0;
}

void JNICALL getStringRegion(JNIEnv*, jstring s, jsize start, jsize len, jchar* buf)
{
    if (!s || start < 0 || len < 0 || static_cast<size_t>(start) + static_cast<size_t>(len) > unwrap(s)->text.size())
        return;
    std::memcpy(buf, unwrap(s)->text.data() + start, static_cast<size_t>(len) * sizeof(jchar));
}

jstring JNICALL newString(JNIEnv*, const jchar* chars, jsize len)
{
    return makeString(std::u16string(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(len)));
}

void JNICALL deleteLocalRef(JNIEnv*, jobject ref)
{
    auto& live = liveStrings();
    for (auto it = live.begin(); it != live.end(); ++it) {
        if (reinterpret_cast<jobject>(it->get()) == ref) {
            live.erase(it);
            return;
        }
    }
}

jboolean JNICALL exceptionCheck(JNIEnv*)
{
    return JNI_FALSE;
}

JNIEnv* makeEnv()
{
    static JNINativeInterface_ functions{};
    functions.GetStringLength = getStringLength;
    functions.GetStringRegion = getStringRegion;
    functions.NewString = newString;
    functions.DeleteLocalRef = deleteLocalRef;
    functions.ExceptionCheck = exceptionCheck;
    static JNIEnv environment{};
    environment.functions = &functions;
    return &environment;
}

// The calling object: a static native gets its class, an instance native its object; the
// exports never look at it.
jobject callingObject()
{
    static char token;
    return reinterpret_cast<jobject>(&token);
}

// One JNI argument, passed in the C calling convention of its type.
union Arg {
    jobject l;
    jboolean z;
    jint i;
    jlong j;
    jfloat f;
};

template <class R, class... P>
R invoke(void* fn, P... p)
{
    return reinterpret_cast<R (*)(JNIEnv*, jobject, P...)>(fn)(env(), callingObject(), p...);
}

// Calls fn with each argument in the C convention of its type; R is void or a JNI primitive.
// The exports in use take up to five strings, or one number: other shapes are refused (false).
template <class R>
bool dispatch(void* fn, const std::vector<Kind>& params, const std::vector<Arg>& a, R* out)
{
    auto keep = [out](auto&& call) {
        if constexpr (std::is_void_v<R>) call();
        else *out = call();
        return true;
    };
    if (params.size() == 1 && params[0] != Kind::String) {
        switch (params[0]) {
        case Kind::Bool: return keep([&] { return invoke<R, jboolean>(fn, a[0].z); });
        case Kind::Int: return keep([&] { return invoke<R, jint>(fn, a[0].i); });
        case Kind::Long: return keep([&] { return invoke<R, jlong>(fn, a[0].j); });
        case Kind::Float: return keep([&] { return invoke<R, jfloat>(fn, a[0].f); });
        default: return false;
        }
    }
    for (Kind k : params)
        if (k != Kind::String) return false;
    auto s = [&](size_t i) { return static_cast<jstring>(a[i].l); };
    switch (params.size()) {
    case 0: return keep([&] { return invoke<R>(fn); });
    case 1: return keep([&] { return invoke<R, jstring>(fn, s(0)); });
    case 2: return keep([&] { return invoke<R, jstring, jstring>(fn, s(0), s(1)); });
    case 3: return keep([&] { return invoke<R, jstring, jstring, jstring>(fn, s(0), s(1), s(2)); });
    case 4: return keep([&] { return invoke<R, jstring, jstring, jstring, jstring>(fn, s(0), s(1), s(2), s(3)); });
    case 5:
        return keep([&] {
            return invoke<R, jstring, jstring, jstring, jstring, jstring>(fn, s(0), s(1), s(2), s(3), s(4));
        });
    default: return false;
    }
}

}  // namespace

JNIEnv* env()
{
    static JNIEnv* e = makeEnv();
    return e;
}

bool hasNative(const std::string& classPath, const std::string& name, const std::string& signature)
{
    return NativeMethods::find(classPath, name, signature) != nullptr;
}

engine::JavaValue callNative(const std::string& classPath, const std::string& name,
                             const std::string& signature, const engine::JavaArgs& args)
{
    JavaSignature sig;
    if (!JavaSignature::parse(signature, sig) || sig.result == Kind::String || sig.result == Kind::Object) {
        engine::devLog("java: can't call native %s.%s%s", classPath.c_str(), name.c_str(), signature.c_str());
        return engine::JavaValue();
    }
    const engine::JavaValue fallback = defaultJavaValue(sig.result);
    const NativeMethod* native = NativeMethods::find(classPath, name, signature);
    if (!native) {
        engine::devLog("java: no native %s.%s%s", classPath.c_str(), name.c_str(), signature.c_str());
        return fallback;
    }
    bool argsMatch = args.size() == sig.params.size();
    for (size_t i = 0; argsMatch && i < args.size(); ++i)
        argsMatch = args[i].kind == sig.params[i] || (sig.params[i] == Kind::String && args[i].kind == Kind::Void);
    if (!argsMatch) {
        engine::devLog("java: arguments don't match native %s.%s%s", classPath.c_str(), name.c_str(),
                       signature.c_str());
        return fallback;
    }

    // Strings of this call live until it returns, like a native frame's local references.
    const size_t mark = liveStrings().size();
    std::vector<Arg> a(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        switch (sig.params[i]) {
        case Kind::String:
            a[i].l = args[i].kind == Kind::Void ? nullptr : makeString(jni::utf8ToUtf16(args[i].asString()));
            break;
        case Kind::Bool: a[i].z = args[i].asBool() ? JNI_TRUE : JNI_FALSE; break;
        case Kind::Int: a[i].i = args[i].asInt(); break;
        case Kind::Long: a[i].j = args[i].asLong(); break;
        case Kind::Float: a[i].f = args[i].asFloat(); break;
        default: break;
        }
    }

    engine::JavaValue result = fallback;
    bool called = false;
    void* fn = native->function;
    switch (sig.result) {
    case Kind::Void: called = dispatch<void>(fn, sig.params, a, nullptr); break;
    case Kind::Bool: {
        jboolean r = JNI_FALSE;
        if ((called = dispatch(fn, sig.params, a, &r))) result = engine::JavaValue::boolean(r != JNI_FALSE);
        break;
    }
    case Kind::Int: {
        jint r = 0;
        if ((called = dispatch(fn, sig.params, a, &r))) result = engine::JavaValue::integer(r);
        break;
    }
    case Kind::Long: {
        jlong r = 0;
        if ((called = dispatch(fn, sig.params, a, &r))) result = engine::JavaValue::longValue(r);
        break;
    }
    case Kind::Float: {
        jfloat r = 0;
        if ((called = dispatch(fn, sig.params, a, &r))) result = engine::JavaValue::floating(r);
        break;
    }
    default: break;
    }
    if (!called)
        engine::devLog("java: native %s.%s%s has a shape the desktop side can't call", classPath.c_str(),
                       name.c_str(), signature.c_str());
    // Everything past the mark was made during this call (a nested call trims its own).
    if (liveStrings().size() > mark) liveStrings().resize(mark);
    return result;
}

}  // namespace platform::desktop
