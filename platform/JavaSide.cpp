/*
 * Routes the game's Java calls to whichever side is installed, and builds the one-step calls out
 * of that side's own lookup and call. When the lookup fails, a one-step call answers with the
 * signature's default result, so its caller can't tell a missing method from a genuine 0, false or
 * empty text.
 */
#include "platform/JavaSide.h"

#include "platform/desktop/JavaRegistry.h"

namespace platform {

namespace {

// Not owned. Null stands for the registry.
JavaSide* g_side = nullptr;

}  // namespace

bool JavaMethod::describe(JavaMethod& out, const std::string& classPath, const std::string& name,
                          const std::string& signature, bool isStatic)
{
    JavaSignature types;
    // Parsed into a local because parse() clears its output first, which would break the promise
    // to leave out untouched.
    if (!JavaSignature::parse(signature, types)) return false;
    out = JavaMethod{classPath, name, signature, isStatic, std::move(types)};
    return true;
}

JavaValue JavaSide::callStatic(const std::string& classPath, const std::string& name,
                               const std::string& signature, const JavaArgs& args)
{
    JavaMethod m;
    if (!getStaticMethod(m, classPath, name, signature)) return defaultResult(signature);
    return call(m, args);
}

JavaValue JavaSide::callInstance(const std::string& classPath, const std::string& name,
                                 const std::string& signature, const JavaArgs& args)
{
    JavaMethod m;
    if (!getInstanceMethod(m, classPath, name, signature)) return defaultResult(signature);
    return call(m, args);
}

JavaSide* javaSide()
{
    return g_side ? g_side : registrySide();
}

void setJavaSide(JavaSide* side)
{
    g_side = side;
}

JavaSide* registrySide()
{
    return desktop::JavaRegistry::getInstance();
}

}  // namespace platform
