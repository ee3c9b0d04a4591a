/*
 * Asks Java for the version anew on each call and keeps no copy of the answer here.
 */
#include "core/platform/AppVersion.h"

#include "platform/JavaSide.h"

std::string AppVersion::get()
{
    platform::JavaSide* java = platform::javaSide();
    platform::JavaMethod m;
    if (!java->getStaticMethod(m, "helper/JniHelper", "getAppVersion", "()Ljava/lang/String;")) return std::string();
    return java->call(m).asString();
}
