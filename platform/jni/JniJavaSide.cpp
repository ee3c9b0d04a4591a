#include "platform/jni/JniJavaSide.h"

#include <vector>

#include "engine/data/Log.h"
#include "platform/JavaSignature.h"
#include "platform/NativeMethods.h"
#include "platform/jni/JniText.h"

namespace platform::jni {

namespace {

using Kind = engine::JavaValue::Kind;

// A pending Java exception is cleared, never described: its message may quote the arguments.
bool clearException(JNIEnv* env)
{
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

std::string instanceSignature(const std::string& classPath)
{
    return "()L" + classPath + ";";
}

}  // namespace

JniJavaSide::~JniJavaSide()
{
    JNIEnv* e = nullptr;
    if (m_vm && m_vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_4) == JNI_OK && e)
        for (auto& entry : m_classes) e->DeleteGlobalRef(entry.second);
}

JNIEnv* JniJavaSide::env()
{
    JNIEnv* e = nullptr;
    if (m_vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_4) == JNI_OK) return e;
    if (m_vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) < 0) return nullptr;
    return e;
}

bool JniJavaSide::getEnv()
{
    JNIEnv* e = nullptr;
    return m_vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_4) == JNI_OK && e;
}

bool JniJavaSide::attachCurrentThread()
{
    JNIEnv* e = nullptr;
    return m_vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) >= 0 && e;
}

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
    JavaSignature sig;
    JNIEnv* e = env();
    if (!e || !JavaSignature::parse(signature, sig) || !methodId(e, classPath, name, signature, true)) return false;
    out = JavaMethod{classPath, name, signature, true};
    return true;
}

bool JniJavaSide::getInstanceMethod(JavaMethod& out, const std::string& classPath, const std::string& name,
                                    const std::string& signature)
{
    JavaSignature sig;
    JNIEnv* e = env();
    if (!e || !JavaSignature::parse(signature, sig) || !methodId(e, classPath, name, signature, false) ||
        !methodId(e, classPath, "getInstance", instanceSignature(classPath), true))
        return false;
    out = JavaMethod{classPath, name, signature, false};
    return true;
}

JavaValue JniJavaSide::call(const JavaMethod& method, const JavaArgs& args)
{
    JavaSignature sig;
    if (!JavaSignature::parse(method.signature, sig)) return JavaValue();
    const JavaValue fallback = defaultJavaValue(sig.result);

    JNIEnv* e = env();
    if (!e) return fallback;
    jclass cls = classRef(e, method.classPath);
    jmethodID id = methodId(e, method.classPath, method.name, method.signature, method.isStatic);
    if (!cls || !id) return fallback;

    bool argsMatch = args.size() == sig.params.size();
    for (size_t i = 0; argsMatch && i < args.size(); ++i) argsMatch = args[i].kind == sig.params[i];
    if (!argsMatch) {
        engine::devLog("java: arguments don't match %s.%s%s", method.classPath.c_str(), method.name.c_str(),
                       method.signature.c_str());
        return fallback;
    }

    // Local references made here, dropped before returning.
    std::vector<jobject> locals;
    struct Dropper {
        JNIEnv* env;
        std::vector<jobject>& refs;
        ~Dropper()
        {
            for (jobject r : refs)
                if (r) env->DeleteLocalRef(r);
        }
    } dropper{e, locals};

    std::vector<jvalue> jargs(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        const JavaValue& a = args[i];
        switch (a.kind) {
        case Kind::String: {
            jstring s = newString(e, a.asString());
            if (clearException(e) || !s) return fallback;
            locals.push_back(s);
            jargs[i].l = s;
            break;
        }
        case Kind::Bool: jargs[i].z = a.asBool() ? JNI_TRUE : JNI_FALSE; break;
        case Kind::Int: jargs[i].i = a.asInt(); break;
        case Kind::Long: jargs[i].j = a.asLong(); break;
        case Kind::Float: jargs[i].f = a.asFloat(); break;
        default: return fallback;
        }
    }

    jobject instance = nullptr;
    if (!method.isStatic) {
        jmethodID getInstance = methodId(e, method.classPath, "getInstance", instanceSignature(method.classPath), true);
        if (!getInstance) return fallback;
        instance = e->CallStaticObjectMethod(cls, getInstance);
        if (clearException(e) || !instance) return fallback;
        locals.push_back(instance);
    }

    const jvalue* a = jargs.empty() ? nullptr : jargs.data();
    JavaValue result = fallback;
    switch (sig.result) {
    case Kind::Void:
        if (instance) e->CallVoidMethodA(instance, id, a);
        else e->CallStaticVoidMethodA(cls, id, a);
        break;
    case Kind::Bool: {
        const jboolean v = instance ? e->CallBooleanMethodA(instance, id, a) : e->CallStaticBooleanMethodA(cls, id, a);
        result = JavaValue::boolean(v != JNI_FALSE);
        break;
    }
    case Kind::Int: {
        const jint v = instance ? e->CallIntMethodA(instance, id, a) : e->CallStaticIntMethodA(cls, id, a);
        result = JavaValue::integer(v);
        break;
    }
    case Kind::Long: {
        const jlong v = instance ? e->CallLongMethodA(instance, id, a) : e->CallStaticLongMethodA(cls, id, a);
        result = JavaValue::longValue(v);
        break;
    }
    case Kind::Float: {
        const jfloat v = instance ? e->CallFloatMethodA(instance, id, a) : e->CallStaticFloatMethodA(cls, id, a);
        result = JavaValue::floating(v);
        break;
    }
    case Kind::String:
    case Kind::Object: {
        jobject v = instance ? e->CallObjectMethodA(instance, id, a) : e->CallStaticObjectMethodA(cls, id, a);
        if (v) locals.push_back(v);
        if (!e->ExceptionCheck()) {
            if (sig.result == Kind::String) result = JavaValue::string(toUtf8(e, static_cast<jstring>(v)));
            else if (v) result = JavaValue::object(method.classPath);
        }
        break;
    }
    }
    if (clearException(e)) {
        engine::devLog("java: %s.%s threw", method.classPath.c_str(), method.name.c_str());
        return fallback;
    }
    return result;
}

void useJavaVM(JavaVM* vm)
{
    // Never destroyed at exit: its global references belong to a VM that outlives main.
    static JniJavaSide* side = nullptr;
    if (side && side->vm() == vm) {
        setJavaSide(side);
        return;
    }
    if (side && javaSide() == side) setJavaSide(nullptr);
    delete side;
    side = vm ? new JniJavaSide(vm) : nullptr;
    if (side) setJavaSide(side);
}

int registerNatives(JNIEnv* env)
{
    int bound = 0;
    for (const auto& entry : NativeMethods::all()) {
        jclass cls = env->FindClass(entry.first.c_str());
        if (clearException(env) || !cls) continue;
        std::vector<JNINativeMethod> methods;
        for (const NativeMethod& m : entry.second)
            methods.push_back(JNINativeMethod{const_cast<char*>(m.name), const_cast<char*>(m.signature), m.function});
        // One by one: a method the Java class doesn't declare must not stop the others.
        for (const JNINativeMethod& m : methods) {
            if (env->RegisterNatives(cls, &m, 1) == JNI_OK) ++bound;
            clearException(env);
        }
        env->DeleteLocalRef(cls);
    }
    return bound;
}

}  // namespace platform::jni
