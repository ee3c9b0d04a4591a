/*
 * Locates a Java VM library and a jar of Java classes, boots one VM from them and hands out a
 * JNIEnv for the calling thread. Both paths go through the same two lookups whether get() starts
 * the VM or canStart() just checks that the files exist. get() tries once: the resulting instance
 * or the failure text stays in function statics, and later calls return that outcome.
 */
#include "platform/jni/EmbeddedJvm.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

namespace platform::jni {

namespace {

// A variable that is set but empty counts as unset and gives the fallback.
std::string fromEnvOr(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

bool isFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

using CreateJavaVM = jint (*)(JavaVM**, void**, void*);

}  // namespace

std::string EmbeddedJvm::libjvmPath()
{
    std::string path = fromEnvOr("NEKO_LIBJVM", NEKO_LIBJVM_PATH);
    if (path.empty()) {
        // JAVA_HOME matters only when both the variable and the built-in path are empty. The
        // result is not checked here, so it may name a file that doesn't exist, or be empty.
        const char* home = std::getenv("JAVA_HOME");
        if (home && *home) path = std::string(home) + "/lib/server/libjvm.so";
    }
    return path;
}

std::string EmbeddedJvm::classPath()
{
    return fromEnvOr("NEKO_JAVA_STANDINS_JAR", NEKO_JAVA_STANDINS_JAR);
}

bool EmbeddedJvm::canStart(std::string* whyNot)
{
    std::string why;
    const std::string lib = libjvmPath();
    if (!isFile(lib)) why = "no Java VM library (" + (lib.empty() ? std::string("none found") : lib) + ")";
    else if (!isFile(classPath())) why = "the Java stand-ins were not built (no javac?)";
    // Written on success too, as an empty string; get() touches *whyNot only when it has no
    // instance to return.
    if (whyNot) *whyNot = why;
    return why.empty();
}

EmbeddedJvm* EmbeddedJvm::get(std::string* whyNot)
{
    static EmbeddedJvm* instance = nullptr;
    static std::string failure;
    // A recorded failure blocks a second attempt, so changing the environment variables after a
    // failed call has no effect.
    if (!instance && failure.empty()) {
        const std::string lib = libjvmPath();
        const std::string jar = classPath();
        // The handle is not closed: the VM's code must stay mapped while it runs.
        void* handle = isFile(lib) ? dlopen(lib.c_str(), RTLD_NOW | RTLD_GLOBAL) : nullptr;
        auto create = handle ? reinterpret_cast<CreateJavaVM>(dlsym(handle, "JNI_CreateJavaVM")) : nullptr;
        if (!create) {
            failure = "no Java VM library (" + (lib.empty() ? std::string("none found") : lib) + ")";
        } else if (!isFile(jar)) {
            failure = "the Java stand-ins were not built (no javac?)";
        } else {
            // The option keeps only a pointer into cp, so cp has to live until create() returns.
            std::string cp = "-Djava.class.path=" + jar;
            std::vector<JavaVMOption> options;
            options.push_back(JavaVMOption{const_cast<char*>(cp.c_str()), nullptr});
            // Small and quiet: the tests need a few classes, not a server VM.
            options.push_back(JavaVMOption{const_cast<char*>("-Xss1m"), nullptr});
            options.push_back(JavaVMOption{const_cast<char*>("-Xmx64m"), nullptr});
            // Reduces the VM's use of operating system signals, leaving more of them to the host
            // process.
            options.push_back(JavaVMOption{const_cast<char*>("-Xrs"), nullptr});
            JavaVMInitArgs args;
            args.version = JNI_VERSION_1_8;
            args.nOptions = static_cast<jint>(options.size());
            args.options = options.data();
            // An option the VM doesn't recognise makes the start fail instead of being skipped.
            args.ignoreUnrecognized = JNI_FALSE;
            JavaVM* vm = nullptr;
            JNIEnv* env = nullptr;
            if (create(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK || !vm) {
                failure = "the Java VM did not start";
            } else {
                instance = new EmbeddedJvm();
                instance->m_vm = vm;
            }
        }
    }
    if (!instance && whyNot) *whyNot = failure;
    return instance;
}

JNIEnv* EmbeddedJvm::env() const
{
    JNIEnv* e = nullptr;
    // GetEnv succeeds only on a thread the VM already knows. Another thread gets attached below
    // and is not detached here.
    if (m_vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_4) == JNI_OK) return e;
    if (m_vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) < 0) return nullptr;
    return e;
}

}  // namespace platform::jni
