#include "platform/JavaSide.h"

#include "platform/JavaSignature.h"

namespace platform {

namespace {

// Everything goes to engine::JavaBridge; the environment steps always succeed there.
class RegistrySide final : public JavaSide {
public:
    bool getEnv() override { return bridge()->getEnv(); }
    bool attachCurrentThread() override { return bridge()->attachCurrentThread(); }
    bool findClass(const std::string& classPath) override { return bridge()->findClass(classPath); }

    bool getStaticMethod(JavaMethod& out, const std::string& classPath, const std::string& name,
                         const std::string& signature) override
    {
        engine::JavaMethodInfo info;
        if (!bridge()->getStaticMethodInfo(info, classPath, name, signature)) return false;
        out = JavaMethod{classPath, name, signature, true};
        return true;
    }

    bool getInstanceMethod(JavaMethod& out, const std::string& classPath, const std::string& name,
                           const std::string& signature) override
    {
        engine::JavaMethodInfo info;
        if (!bridge()->getMethodInfo(info, classPath, name, signature)) return false;
        out = JavaMethod{classPath, name, signature, false};
        return true;
    }

    JavaValue call(const JavaMethod& method, const JavaArgs& args) override
    {
        const engine::JavaMethodInfo info{method.classPath, method.name, method.signature, method.isStatic};
        return bridge()->call(info, args);
    }

private:
    static engine::JavaBridge* bridge() { return engine::JavaBridge::getInstance(); }
};

RegistrySide& registry()
{
    static RegistrySide* side = new RegistrySide();
    return *side;
}

JavaSide* g_side = nullptr;

}  // namespace

JavaValue JavaSide::callStatic(const std::string& classPath, const std::string& name,
                               const std::string& signature, const JavaArgs& args)
{
    JavaMethod m;
    if (!getStaticMethod(m, classPath, name, signature)) {
        JavaSignature sig;
        return JavaSignature::parse(signature, sig) ? defaultJavaValue(sig.result) : JavaValue();
    }
    return call(m, args);
}

JavaValue JavaSide::callInstance(const std::string& classPath, const std::string& name,
                                 const std::string& signature, const JavaArgs& args)
{
    JavaMethod m;
    if (!getInstanceMethod(m, classPath, name, signature)) {
        JavaSignature sig;
        return JavaSignature::parse(signature, sig) ? defaultJavaValue(sig.result) : JavaValue();
    }
    return call(m, args);
}

JavaSide* javaSide()
{
    return g_side ? g_side : &registry();
}

void setJavaSide(JavaSide* side)
{
    g_side = side;
}

JavaSide* registrySide()
{
    return &registry();
}

}  // namespace platform
