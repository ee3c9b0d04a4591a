#pragma once
// A Java VM started inside this process, with the Java stand-ins of platform/java on its class
// path: the integration tests of the JNI path run against it. One per process (a JVM can't be
// started twice), started on first use and never destroyed.
//
// libjvm is loaded at run time, so nothing else needs a JDK to run. Paths: NEKO_LIBJVM (the
// library), NEKO_JAVA_STANDINS_JAR (the class path), else what the build found.

#include <jni.h>

#include <string>

namespace platform::jni {

class EmbeddedJvm {
public:
    // The VM, or null (with the reason in *whyNot) when there is no JVM or no stand-ins.
    static EmbeddedJvm* get(std::string* whyNot = nullptr);
    // Whether get() has what it needs (the VM library and the stand-ins), without starting it.
    static bool canStart(std::string* whyNot = nullptr);

    JavaVM* vm() const { return m_vm; }
    // The calling thread's environment (attached on first use).
    JNIEnv* env() const;

    // The paths it was started from.
    static std::string libjvmPath();
    static std::string classPath();

private:
    EmbeddedJvm() = default;
    JavaVM* m_vm = nullptr;
};

}  // namespace platform::jni
