/*
 * Runs one static void Java method by name, checking environment, thread, class and method in that
 * order before the call is made.
 */
#include "core/platform/JavaCalls.h"

#include "engine/data/Log.h"
#include "platform/JavaSide.h"

void JavaCalls::callStaticVoid(const char* tag, const char* classPath, const char* method, const char* signature,
                               const platform::JavaArgs& args)
{
    using engine::LogPriority;
    platform::JavaSide* java = platform::javaSide();
    // This failure is only logged: a thread not yet attached to the VM has no environment, and the
    // attach that follows can still give it one.
    if (!java->getEnv()) engine::logPrint(LogPriority::Debug, tag, "Failed to get the environment using GetEnv()");
    if (!java->attachCurrentThread())
        engine::logPrint(LogPriority::Debug, tag, "Failed to get the environment using AttachCurrentThread()");
    if (!java->findClass(classPath)) {
        engine::logPrint(LogPriority::Debug, tag, "Failed to find class of %s", classPath);
        return;
    }
    platform::JavaMethod m;
    if (!java->getStaticMethod(m, classPath, method, signature)) {
        engine::logPrint(LogPriority::Debug, tag, "Failed to find static method id of %s", method);
        return;
    }
    java->call(m, args);
}
