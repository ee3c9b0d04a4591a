#pragma once
// The seam's JNI side: calls go to a real Java VM. Found classes are kept as global
// references for the life of the side. GL thread only, like every call into Java.

#include <jni.h>

#include <map>
#include <string>
#include <tuple>

#include "platform/JavaSide.h"

namespace platform::jni {

class JniJavaSide final : public JavaSide {
public:
    explicit JniJavaSide(JavaVM* vm) : m_vm(vm) {}
    ~JniJavaSide() override;
    JniJavaSide(const JniJavaSide&) = delete;
    JniJavaSide& operator=(const JniJavaSide&) = delete;

    JavaVM* vm() const { return m_vm; }

    JNIEnv* getEnv() override;
    JNIEnv* attachCurrentThread() override;
    bool findClass(const std::string& classPath) override;
    bool getStaticMethod(JavaMethod& out, const std::string& classPath, const std::string& name,
                         const std::string& signature) override;
    bool getInstanceMethod(JavaMethod& out, const std::string& classPath, const std::string& name,
                           const std::string& signature) override;
    JavaValue call(const JavaMethod& method, const JavaArgs& args = {}) override;

private:
    JNIEnv* env();
    jclass classRef(JNIEnv* env, const std::string& classPath);
    jmethodID methodId(JNIEnv* env, const std::string& classPath, const std::string& name,
                       const std::string& signature, bool isStatic);

    JavaVM* m_vm;
    std::map<std::string, jclass> m_classes;
    std::map<std::tuple<std::string, std::string, std::string, bool>, jmethodID> m_methods;
};

// Installs a JNI side over `vm` as the seam's side for the rest of the process: what the
// library's JNI_OnLoad does with the VM that loads it. Null puts the registry back.
void useJavaVM(JavaVM* vm);

}  // namespace platform::jni
