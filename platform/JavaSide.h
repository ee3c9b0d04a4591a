#pragma once
// The one way the game reaches the phone's Java side. Two sides stand behind it:
//  - the JNI side, over a real Java VM (platform/jni/JniJavaSide.h), which the library's
//    JNI_OnLoad installs with the VM that loads it;
//  - the registry, where C++ stand-ins answer (platform/desktop/JavaRegistry.h: the desktop
//    hosts and most tests; platform/desktop/DesktopJava.h registers the stand-ins).
// The registry is in use until a JNI side is installed. GL thread only.
//
// A lookup is made in the steps a JNI caller makes (environment, class, method), so that the
// callers can log each failure their own way; call() then converts the arguments, makes the
// call and drops every local reference it made.

#include <jni.h>

#include <string>

#include "platform/JavaSignature.h"
#include "platform/JavaValue.h"

namespace platform {

// A method a lookup found. Instance methods are called on the object that the class's static
// "getInstance" (signature "()L" + class path + ";") answers.
struct JavaMethod {
    std::string classPath;
    std::string name;
    std::string signature;
    bool isStatic = true;
    JavaSignature types;  // the signature, read once by the lookup

    // False (and out untouched) for a signature the seam can't carry.
    static bool describe(JavaMethod& out, const std::string& classPath, const std::string& name,
                         const std::string& signature, bool isStatic);
};

class JavaSide {
public:
    virtual ~JavaSide() = default;

    // The calling thread's environment (GetEnv with JNI 1.4), and AttachCurrentThread; null
    // when there is none.
    virtual JNIEnv* getEnv() = 0;
    virtual JNIEnv* attachCurrentThread() = 0;

    virtual bool findClass(const std::string& classPath) = 0;
    virtual bool getStaticMethod(JavaMethod& out, const std::string& classPath, const std::string& name,
                                 const std::string& signature) = 0;
    // Found only when the class also has its getInstance.
    virtual bool getInstanceMethod(JavaMethod& out, const std::string& classPath, const std::string& name,
                                   const std::string& signature) = 0;

    // Texts pass as Java strings made from UTF-8. Arguments must match the signature. A call
    // that can't be made (a mismatch, a null instance, a Java exception) gives the signature's
    // default result: void, "", false or 0.
    virtual JavaValue call(const JavaMethod& method, const JavaArgs& args = {}) = 0;

    // Lookup and call in one step, quiet when the method is missing (default result then).
    JavaValue callStatic(const std::string& classPath, const std::string& name, const std::string& signature,
                         const JavaArgs& args = {});
    JavaValue callInstance(const std::string& classPath, const std::string& name, const std::string& signature,
                           const JavaArgs& args = {});
};

// The side in use.
JavaSide* javaSide();
// Installs a side; the caller keeps it alive while installed. Null: back to the registry.
void setJavaSide(JavaSide* side);
// The registry (platform::desktop::JavaRegistry).
JavaSide* registrySide();

}  // namespace platform
