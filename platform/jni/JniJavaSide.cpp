/*
 * Carries out the seam's Java calls on a real VM through JNI. A lookup resolves the class and
 * method once and caches them; call() then checks the arguments, converts them, fetches the
 * receiver for an instance method, and picks the JNI call function from a table indexed by result
 * kind. Whatever goes wrong on that path ends in the default value of the result type, with any
 * Java exception cleared. useJavaVM() owns the one side that it installs in the seam.
 */
#include "platform/jni/JniJavaSide.h"

#include <vector>

#include "engine/data/Log.h"
#include "platform/jni/JniValues.h"

namespace platform::jni {

namespace {

using Kind = JavaValue::Kind;

// A pending Java exception is cleared, never described: its message may quote the arguments.
bool clearException(JNIEnv* env)
{
    // With an exception pending, most JNI functions must not be called, so this runs after each
    // step that may throw.
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// The call of each result kind, on a class (static) or on an object; in the order of Kind.
struct CallRow {
    Kind kind;
    jvalue (*onClass)(JNIEnv*, jclass, jmethodID, const jvalue*);
    jvalue (*onObject)(JNIEnv*, jobject, jmethodID, const jvalue*);
};

// Builds a row from the two JNIEnv member functions and the jvalue field that takes their result:
// for Kind::Int, a jint from CallStaticIntMethodA or CallIntMethodA lands in r.i. The lambdas
// capture nothing, so they convert to plain function pointers and the table can be constexpr.
template <class T, T (JNIEnv::*Static)(jclass, jmethodID, const jvalue*), T (JNIEnv::*Instance)(jobject, jmethodID, const jvalue*),
          T jvalue::*Field>
constexpr CallRow callRow(Kind kind)
{
    return CallRow{kind,
                   [](JNIEnv* e, jclass c, jmethodID id, const jvalue* a) {
                       jvalue r{};
                       r.*Field = (e->*Static)(c, id, a);
                       return r;
                   },
                   [](JNIEnv* e, jobject o, jmethodID id, const jvalue* a) {
                       jvalue r{};
                       r.*Field = (e->*Instance)(o, id, a);
                       return r;
                   }};
}

constexpr CallRow kCalls[] = {
    {Kind::Void,
     [](JNIEnv* e, jclass c, jmethodID id, const jvalue* a) { e->CallStaticVoidMethodA(c, id, a); return jvalue{}; },
     [](JNIEnv* e, jobject o, jmethodID id, const jvalue* a) { e->CallVoidMethodA(o, id, a); return jvalue{}; }},
    callRow<jobject, &JNIEnv::CallStaticObjectMethodA, &JNIEnv::CallObjectMethodA, &jvalue::l>(Kind::String),
    callRow<jboolean, &JNIEnv::CallStaticBooleanMethodA, &JNIEnv::CallBooleanMethodA, &jvalue::z>(Kind::Bool),
    callRow<jint, &JNIEnv::CallStaticIntMethodA, &JNIEnv::CallIntMethodA, &jvalue::i>(Kind::Int),
    callRow<jlong, &JNIEnv::CallStaticLongMethodA, &JNIEnv::CallLongMethodA, &jvalue::j>(Kind::Long),
    callRow<jfloat, &JNIEnv::CallStaticFloatMethodA, &JNIEnv::CallFloatMethodA, &jvalue::f>(Kind::Float),
    callRow<jobject, &JNIEnv::CallStaticObjectMethodA, &JNIEnv::CallObjectMethodA, &jvalue::l>(Kind::Object),
};

// call() indexes kCalls by the kind's number, so a row out of place would call the wrong JNI
// function and read the wrong field. A new Kind after Object needs the count here changed as well.
constexpr bool callsInKindOrder()
{
    for (size_t i = 0; i < sizeof kCalls / sizeof kCalls[0]; ++i)
        if (static_cast<size_t>(kCalls[i].kind) != i) return false;
    return sizeof kCalls / sizeof kCalls[0] == static_cast<size_t>(Kind::Object) + 1;
}
static_assert(callsInKindOrder(), "one call per result kind, in the order of JavaValue::Kind");

// Local references made during one call, dropped when it returns.
class LocalRefs {
public:
    explicit LocalRefs(JNIEnv* env) : m_env(env) {}
    // Runs on every return path of call(). Without it, references would pile up in a native thread
    // that rarely or never returns to Java.
    ~LocalRefs()
    {
        for (jobject r : m_refs)
            if (r) m_env->DeleteLocalRef(r);
    }
    LocalRefs(const LocalRefs&) = delete;
    LocalRefs& operator=(const LocalRefs&) = delete;
    // Null is accepted, and the destructor skips it, so callers can hand over a reference before
    // checking it.
    void keep(jobject r) { m_refs.push_back(r); }

private:
    JNIEnv* m_env;
    std::vector<jobject> m_refs;
};

}  // namespace

JniJavaSide::~JniJavaSide()
{
    // Does not attach the thread: on one the VM doesn't know, the global references are left
    // undeleted.
    JNIEnv* e = nullptr;
    if (m_vm && m_vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_4) == JNI_OK && e)
        for (auto& entry : m_classes) e->DeleteGlobalRef(entry.second);
}

JNIEnv* JniJavaSide::env()
{
    JNIEnv* e = getEnv();
    return e ? e : attachCurrentThread();
}

JNIEnv* JniJavaSide::getEnv()
{
    JNIEnv* e = nullptr;
    return m_vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_4) == JNI_OK ? e : nullptr;
}

JNIEnv* JniJavaSide::attachCurrentThread()
{
    JNIEnv* e = nullptr;
    return m_vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) >= 0 ? e : nullptr;
}

// A local reference would not survive the native call that made it, so the cache holds a global
// one. That also keeps the class loaded, which its cached method IDs depend on. Failed lookups are
// not cached, so the next call searches again.
jclass JniJavaSide::classRef(JNIEnv* e, const std::string& classPath)
{
    auto it = m_classes.find(classPath);
    if (it != m_classes.end()) return it->second;
    jclass local = e->FindClass(classPath.c_str());
    if (clearException(e) || !local) return nullptr;
    jclass global = static_cast<jclass>(e->NewGlobalRef(local));
    e->DeleteLocalRef(local);
    if (!global) return nullptr;
    m_classes.emplace(classPath, global);
    return global;
}

// Signature and static flag are part of the key, so overloads of one name get separate IDs.
jmethodID JniJavaSide::methodId(JNIEnv* e, const std::string& classPath, const std::string& name,
                                const std::string& signature, bool isStatic)
{
    const auto key = std::make_tuple(classPath, name, signature, isStatic);
    auto it = m_methods.find(key);
    if (it != m_methods.end()) return it->second;
    jclass cls = classRef(e, classPath);
    if (!cls) return nullptr;
    jmethodID id = isStatic ? e->GetStaticMethodID(cls, name.c_str(), signature.c_str())
                            : e->GetMethodID(cls, name.c_str(), signature.c_str());
    // A missing method raises a Java exception as well as giving null; it has to be cleared before
    // the next JNI call.
    if (clearException(e) || !id) return nullptr;
    m_methods.emplace(key, id);
    return id;
}

bool JniJavaSide::findClass(const std::string& classPath)
{
    JNIEnv* e = env();
    return e && classRef(e, classPath);
}

bool JniJavaSide::getStaticMethod(JavaMethod& out, const std::string& classPath, const std::string& name,
                                  const std::string& signature)
{
    // Filled aside, so out keeps its old content when a step fails.
    JavaMethod found;
    JNIEnv* e = env();
    if (!e || !JavaMethod::describe(found, classPath, name, signature, true) ||
        !methodId(e, classPath, name, signature, true))
        return false;
    out = std::move(found);
    return true;
}

bool JniJavaSide::getInstanceMethod(JavaMethod& out, const std::string& classPath, const std::string& name,
                                    const std::string& signature)
{
    JavaMethod found;
    JNIEnv* e = env();
    // The class must also have the static kGetInstance method, because call() gets the receiver
    // from it. Checking here makes a class without one fail at lookup rather than at the first
    // call.
    if (!e || !JavaMethod::describe(found, classPath, name, signature, false) ||
        !methodId(e, classPath, name, signature, false) ||
        !methodId(e, classPath, kGetInstance, instanceSignature(classPath), true))
        return false;
    out = std::move(found);
    return true;
}

// Returns the result type's default on failure, so the caller can't tell a failed call from a Java
// method that answered that same value.
JavaValue JniJavaSide::call(const JavaMethod& method, const JavaArgs& args)
{
    const JavaSignature& sig = method.types;
    const JavaValue fallback = defaultJavaValue(sig.result);

    JNIEnv* e = env();
    if (!e) return fallback;
    jclass cls = classRef(e, method.classPath);
    jmethodID id = methodId(e, method.classPath, method.name, method.signature, method.isStatic);
    if (!cls || !id) return fallback;

    // The ...MethodA functions read the jvalue array as the signature dictates, without checking
    // count or types, so a mismatch must stop here.
    if (!sig.accepts(args)) {
        engine::devLog("java: arguments don't match %s.%s%s", method.classPath.c_str(), method.name.c_str(),
                       method.signature.c_str());
        return fallback;
    }

    LocalRefs locals(e);
    std::vector<jvalue> jargs(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        // The reference is kept before the result is tested: if the third argument fails, the
        // references of the first two are still dropped.
        const bool made = toJni(e, args[i], jargs[i]);
        if (isReference(args[i].kind)) locals.keep(jargs[i].l);
        if (clearException(e) || !made) return fallback;
    }

    jobject instance = nullptr;
    if (!method.isStatic) {
        jmethodID getInstance = methodId(e, method.classPath, kGetInstance, instanceSignature(method.classPath), true);
        if (!getInstance) return fallback;
        // The receiver is fetched anew for each call, not cached, so a Java side that replaces its
        // instance is followed.
        instance = e->CallStaticObjectMethod(cls, getInstance);
        if (clearException(e) || !instance) return fallback;
        locals.keep(instance);
    }

    const jvalue* a = jargs.empty() ? nullptr : jargs.data();
    const CallRow& row = kCalls[static_cast<size_t>(sig.result)];
    // A null instance can only mean a static method here, since the instance branch above returns
    // when it gets none.
    const jvalue answer = instance ? row.onObject(e, instance, id, a) : row.onClass(e, cls, id, a);
    if (isReference(sig.result)) locals.keep(answer.l);
    if (clearException(e)) {
        engine::devLog("java: %s.%s threw", method.classPath.c_str(), method.name.c_str());
        return fallback;
    }
    // The value is built before locals is destroyed, so a string answer is read while its
    // reference is still valid.
    return fromJni(e, sig.result, answer, sig.resultClass);
}

void useJavaVM(JavaVM* vm)
{
    // Never destroyed at exit: its global references belong to a VM that outlives main.
    static JniJavaSide* side = nullptr;
    // The same VM again keeps the side with its caches and only reinstalls it.
    if (side && side->vm() == vm) {
        setJavaSide(side);
        return;
    }
    // The seam must let go of the old side before it is deleted. If another side has been
    // installed meanwhile, it is left in place at this step.
    if (side && javaSide() == side) setJavaSide(nullptr);
    delete side;
    side = vm ? new JniJavaSide(vm) : nullptr;
    if (side) setJavaSide(side);
}

}  // namespace platform::jni
