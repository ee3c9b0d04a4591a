#pragma once
// The seam's side without a JVM: a registry keyed by (class path, method name, signature)
// answers the calls in C++. Stand-ins of the Java classes register their methods; anything not
// registered is "missing", and the caller takes its missing path. Main thread only.
//
// Instance methods are reached as on the phone: the class's static "getInstance" with the
// signature "()L" + class path + ";" supplies the object, then the method is called on it.
// Registering an instance method registers that getInstance as well.

#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "platform/JavaSide.h"

namespace platform::desktop {

class JavaRegistry final : public JavaSide {
public:
    // What a stand-in method does with its arguments.
    using Answer = std::function<JavaValue(const JavaArgs&)>;

    static JavaRegistry* getInstance();

    // --- Stand-ins ---------------------------------------------------------------------------
    // False (and nothing registered) for a signature the seam can't carry: parameters are
    // String, boolean, int, float and long; results those, void, or an object (getInstance).
    bool registerStaticMethod(const std::string& classPath, const std::string& method,
                              const std::string& signature, Answer fn);
    bool registerInstanceMethod(const std::string& classPath, const std::string& method,
                                const std::string& signature, Answer fn);
    void unregisterMethod(const std::string& classPath, const std::string& method, const std::string& signature);
    void unregisterClass(const std::string& classPath);
    // Forgets every registration.
    void resetForTests();

    // --- The seam ----------------------------------------------------------------------------
    // The environment is the one the desktop calls the exports with (DesktopNatives.h); it is
    // always there.
    JNIEnv* getEnv() override;
    JNIEnv* attachCurrentThread() override { return getEnv(); }
    bool findClass(const std::string& classPath) override;
    bool getStaticMethod(JavaMethod& out, const std::string& classPath, const std::string& name,
                         const std::string& signature) override;
    bool getInstanceMethod(JavaMethod& out, const std::string& classPath, const std::string& name,
                           const std::string& signature) override;
    // A missing method or a mismatch gives the default result of the signature.
    JavaValue call(const JavaMethod& method, const JavaArgs& args = {}) override;

private:
    JavaRegistry() = default;
    using Key = std::tuple<std::string, std::string, std::string>;
    struct Entry {
        Answer fn;
        bool isStatic = true;
    };
    bool add(const std::string& classPath, const std::string& method, const std::string& signature, Answer fn,
             bool isStatic);
    const Entry* find(const std::string& classPath, const std::string& method, const std::string& signature) const;
    bool lookup(JavaMethod& out, const std::string& classPath, const std::string& name, const std::string& signature,
                bool isStatic) const;

    std::map<Key, Entry> m_methods;
};

}  // namespace platform::desktop
