#include "platform/desktop/DesktopNatives.h"

#include <ffi.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Log.h"
#include "platform/JavaSignature.h"
#include "platform/NativeMethods.h"
#include "platform/jni/JniText.h"
#include "platform/jni/JniValues.h"

namespace platform::desktop {

namespace {

using Kind = JavaValue::Kind;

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

// The C type of each kind in a call into an export, and how a result of that type lands in a
// jvalue; in the order of JavaValue::Kind. Small integers come back widened to a whole word.
struct CallType {
    Kind kind;
    ffi_type* type;
    void (*land)(const ffi_arg& word, jvalue& out);
};

const CallType kCallTypes[] = {
    {Kind::Void, &ffi_type_void, [](const ffi_arg&, jvalue&) {}},
    {Kind::String, &ffi_type_pointer, [](const ffi_arg& w, jvalue& j) { std::memcpy(&j.l, &w, sizeof j.l); }},
    {Kind::Bool, &ffi_type_uint8, [](const ffi_arg& w, jvalue& j) { j.z = static_cast<jboolean>(w); }},
    {Kind::Int, &ffi_type_sint32, [](const ffi_arg& w, jvalue& j) { j.i = static_cast<jint>(w); }},
    {Kind::Long, &ffi_type_sint64, [](const ffi_arg& w, jvalue& j) { std::memcpy(&j.j, &w, sizeof j.j); }},
    {Kind::Float, &ffi_type_float, [](const ffi_arg& w, jvalue& j) { std::memcpy(&j.f, &w, sizeof j.f); }},
    {Kind::Object, &ffi_type_pointer, [](const ffi_arg& w, jvalue& j) { std::memcpy(&j.l, &w, sizeof j.l); }},
};
static_assert(sizeof kCallTypes / sizeof kCallTypes[0] == static_cast<size_t>(Kind::Object) + 1,
              "one C type per kind");
static_assert(sizeof(ffi_arg) >= sizeof(jlong) && sizeof(ffi_arg) >= sizeof(jobject), "a result fits a word");

const CallType& callType(Kind kind)
{
    return kCallTypes[static_cast<size_t>(kind)];
}

// Calls fn(env, object, args...) with each argument in the C convention of its kind.
bool invoke(void* fn, const JavaSignature& sig, std::vector<jvalue>& args, jvalue& result)
{
    JNIEnv* environment = env();
    jobject object = callingObject();
    std::vector<ffi_type*> types{&ffi_type_pointer, &ffi_type_pointer};
    std::vector<void*> values{&environment, &object};
    for (size_t i = 0; i < args.size(); ++i) {
        types.push_back(callType(sig.params[i]).type);
        values.push_back(&args[i]);  // every member of a jvalue starts at its first byte
    }
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), callType(sig.result).type,
                     types.data()) != FFI_OK)
        return false;
    ffi_arg word = 0;
    ffi_call(&cif, FFI_FN(fn), &word, values.data());
    callType(sig.result).land(word, result);
    return true;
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

JavaValue callNative(const std::string& classPath, const std::string& name, const std::string& signature,
                     const JavaArgs& args)
{
    JavaSignature sig;
    if (!JavaSignature::parse(signature, sig) || sig.result == Kind::String || sig.result == Kind::Object) {
        engine::devLog("java: can't call native %s.%s%s", classPath.c_str(), name.c_str(), signature.c_str());
        return JavaValue();
    }
    const JavaValue fallback = defaultJavaValue(sig.result);
    const NativeMethod* native = NativeMethods::find(classPath, name, signature);
    if (!native) {
        engine::devLog("java: no native %s.%s%s", classPath.c_str(), name.c_str(), signature.c_str());
        return fallback;
    }
    if (!sig.accepts(args, true)) {
        engine::devLog("java: arguments don't match native %s.%s%s", classPath.c_str(), name.c_str(),
                       signature.c_str());
        return fallback;
    }

    // Strings of this call live until it returns, like a native frame's local references.
    const size_t mark = liveStrings().size();
    std::vector<jvalue> jargs(args.size());
    JavaValue result = fallback;
    bool converted = true;
    for (size_t i = 0; converted && i < args.size(); ++i) converted = jni::toJni(env(), args[i], jargs[i]);
    jvalue answer{};
    if (converted && invoke(native->function, sig, jargs, answer)) result = jni::fromJni(env(), sig.result, answer);
    else engine::devLog("java: native %s.%s%s could not be called", classPath.c_str(), name.c_str(), signature.c_str());
    // Everything past the mark was made during this call (a nested call trims its own).
    if (liveStrings().size() > mark) liveStrings().resize(mark);
    return result;
}

}  // namespace platform::desktop
