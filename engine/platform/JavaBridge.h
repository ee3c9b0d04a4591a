#pragma once
// The seam where the game's native wrappers call the phone's Java side. There is no JVM here:
// a registry keyed by (class path, method name, signature) answers the calls in C++. Stand-ins
// of the Java classes register their methods; anything not registered is "missing", and the
// wrapper takes its missing path. Main thread only.
//
// Instance methods are reached as on the phone: the class's static "getInstance" with the
// signature "()L" + class path + ";" supplies the object, then the method is called on it.
// Registering an instance method registers that getInstance as well.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace engine {

// JNI exports keep their phone names as plain C functions; they take this opaque environment
// (never dereferenced) and const char* where Java passes a string.
struct JavaEnv;
struct JavaVm;
using JavaObject = void*;
constexpr int32_t kJniVersion1_4 = 0x00010004;
// The environment the harness hands to exports; never null.
JavaEnv* javaEnv();

// One argument or result of a Java call.
struct JavaValue {
    enum class Kind { Void, String, Bool, Int, Long, Float, Object };
    Kind kind = Kind::Void;
    std::string s;
    int64_t i = 0;   // Bool, Int and Long
    float f = 0;

    static JavaValue none() { return {}; }
    static JavaValue string(std::string v) { JavaValue r; r.kind = Kind::String; r.s = std::move(v); return r; }
    static JavaValue boolean(bool v) { JavaValue r; r.kind = Kind::Bool; r.i = v; return r; }
    static JavaValue integer(int32_t v) { JavaValue r; r.kind = Kind::Int; r.i = v; return r; }
    static JavaValue longValue(int64_t v) { JavaValue r; r.kind = Kind::Long; r.i = v; return r; }
    static JavaValue floating(float v) { JavaValue r; r.kind = Kind::Float; r.f = v; return r; }
    // The object a getInstance answers with; it carries its class path.
    static JavaValue object(std::string classPath) { JavaValue r; r.kind = Kind::Object; r.s = std::move(classPath); return r; }

    const std::string& asString() const { return s; }
    bool asBool() const { return i != 0; }
    int32_t asInt() const { return static_cast<int32_t>(i); }
    int64_t asLong() const { return i; }
    float asFloat() const { return f; }
};
using JavaArgs = std::vector<JavaValue>;
using JavaMethod = std::function<JavaValue(const JavaArgs&)>;

// A method found by a lookup; calls go through it.
struct JavaMethodInfo {
    std::string classPath;
    std::string methodName;
    std::string signature;
    bool isStatic = true;
};

class JavaBridge {
public:
    static JavaBridge* getInstance();

    // --- Stand-ins ---------------------------------------------------------------------------
    // False (and nothing registered) for a signature the seam can't carry: parameters are
    // String, boolean, int, float and long; results those, void, or an object (getInstance).
    bool registerStaticMethod(const std::string& classPath, const std::string& method,
                              const std::string& signature, JavaMethod fn);
    bool registerInstanceMethod(const std::string& classPath, const std::string& method,
                                const std::string& signature, JavaMethod fn);
    void unregisterMethod(const std::string& classPath, const std::string& method, const std::string& signature);
    void unregisterClass(const std::string& classPath);
    // Forgets every registration.
    void resetForTests();

    // --- Environment (no-ops that succeed) ---------------------------------------------------
    bool getEnv(JavaEnv** env = nullptr) const { if (env) *env = javaEnv(); return true; }
    bool attachCurrentThread(JavaEnv** env = nullptr) const { return getEnv(env); }

    // --- Lookups -----------------------------------------------------------------------------
    bool findClass(const std::string& classPath) const;
    bool getStaticMethodInfo(JavaMethodInfo& info, const std::string& classPath,
                             const std::string& method, const std::string& signature) const;
    // An instance method whose class also answers getInstance.
    bool getMethodInfo(JavaMethodInfo& info, const std::string& classPath,
                       const std::string& method, const std::string& signature) const;

    // --- Calls -------------------------------------------------------------------------------
    // Calls a found method. Arguments must match the signature's parameters. A missing method
    // or a mismatch gives the default result of the signature: void, "", false or 0.
    JavaValue call(const JavaMethodInfo& info, const JavaArgs& args = {});
    // Lookup and call in one step (static; or getInstance then the method for instances).
    JavaValue callStatic(const std::string& classPath, const std::string& method,
                         const std::string& signature, const JavaArgs& args = {});
    JavaValue callInstance(const std::string& classPath, const std::string& method,
                           const std::string& signature, const JavaArgs& args = {});

    // The default result of a signature ("()Z" gives false, "()Ljava/lang/String;" gives "").
    static JavaValue defaultResult(const std::string& signature);
    // The signature of a class's getInstance: "()L" + class path + ";".
    static std::string instanceSignature(const std::string& classPath);

    // The VM handed over by JNI_OnLoad; opaque here.
    void setJavaVM(JavaVm* vm) { m_vm = vm; }
    JavaVm* getJavaVM() const { return m_vm; }

private:
    JavaBridge() = default;
    using Key = std::tuple<std::string, std::string, std::string>;
    struct Entry {
        JavaMethod fn;
        bool isStatic = true;
    };
    const Entry* find(const std::string& classPath, const std::string& method, const std::string& signature) const;

    std::map<Key, Entry> m_methods;
    JavaVm* m_vm = nullptr;
};

}  // namespace engine
