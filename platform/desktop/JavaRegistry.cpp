/*
 * Plays the part of the JVM with one ordered map from class path, method name and signature to a
 * C++ function. Registration checks the signature and stores the function; a lookup fills in a
 * JavaMethod, and call uses that description to find the entry again, check the arguments, obtain
 * the object for an instance method and run the function. As call searches anew, a JavaMethod kept
 * after its method was unregistered gives the default result.
 */
#include "platform/desktop/JavaRegistry.h"

#include "engine/base/ResettableState.h"
#include "engine/data/Log.h"
#include "platform/desktop/DesktopNatives.h"

namespace platform::desktop {

using Kind = JavaValue::Kind;

JavaRegistry* JavaRegistry::getInstance()
{
    // Made on first use and never deleted, so it can be reached during static initialisation and
    // at exit.
    static JavaRegistry* instance = new JavaRegistry();
    return instance;
}

namespace {
// Stand-ins a test registered never answer the next test.
const engine::ResettableState resetBetweenTests(engine::ResettableState::kServices,
                                                [] { JavaRegistry::getInstance()->resetForTests(); });
}  // namespace

bool JavaRegistry::add(const std::string& classPath, const std::string& method, const std::string& signature,
                       Answer fn, bool isStatic)
{
    JavaSignature sig;
    // The signature is parsed only to refuse one that can't be carried; the parsed form is
    // dropped. An empty function is refused because calling it would throw.
    if (classPath.empty() || method.empty() || !fn || !JavaSignature::parse(signature, sig)) {
        engine::devLog("java: can't register %s.%s%s", classPath.c_str(), method.c_str(), signature.c_str());
        return false;
    }
    // Registering the same key again replaces the function and the static flag. The flag is not
    // part of the key, so a static and an instance method can't share a name and signature.
    m_methods[Key(classPath, method, signature)] = Entry{std::move(fn), isStatic};
    return true;
}

bool JavaRegistry::registerStaticMethod(const std::string& classPath, const std::string& method,
                                        const std::string& signature, Answer fn)
{
    return add(classPath, method, signature, std::move(fn), true);
}

bool JavaRegistry::registerInstanceMethod(const std::string& classPath, const std::string& method,
                                          const std::string& signature, Answer fn)
{
    if (!add(classPath, method, signature, std::move(fn), false)) return false;
    const Key instanceKey(classPath, kGetInstance, instanceSignature(classPath));
    // A getInstance registered earlier, such as one that answers null, is kept; registering one
    // later replaces this default.
    if (!m_methods.count(instanceKey))
        m_methods[instanceKey] = Entry{[classPath](const JavaArgs&) { return JavaValue::object(classPath); }, true};
    return true;
}

void JavaRegistry::unregisterMethod(const std::string& classPath, const std::string& method,
                                    const std::string& signature)
{
    // Removing an instance method leaves the getInstance added with it, so findClass still reports
    // the class until unregisterClass.
    m_methods.erase(Key(classPath, method, signature));
}

void JavaRegistry::unregisterClass(const std::string& classPath)
{
    for (auto it = m_methods.begin(); it != m_methods.end();) {
        if (std::get<0>(it->first) == classPath)
            it = m_methods.erase(it);
        else
            ++it;
    }
}

void JavaRegistry::resetForTests()
{
    m_methods.clear();
}

JNIEnv* JavaRegistry::getEnv()
{
    return env();
}

const JavaRegistry::Entry* JavaRegistry::find(const std::string& classPath, const std::string& method,
                                              const std::string& signature) const
{
    auto it = m_methods.find(Key(classPath, method, signature));
    return it == m_methods.end() ? nullptr : &it->second;
}

bool JavaRegistry::findClass(const std::string& classPath)
{
    // Empty strings sort before any name, so this lands on the class's first entry if it has one.
    // With only "a/C" registered, a search for "a/B" lands on "a/C", which is why the class is
    // compared again.
    auto it = m_methods.lower_bound(Key(classPath, std::string(), std::string()));
    return it != m_methods.end() && std::get<0>(it->first) == classPath;
}

bool JavaRegistry::lookup(JavaMethod& out, const std::string& classPath, const std::string& name,
                          const std::string& signature, bool isStatic) const
{
    const Entry* e = find(classPath, name, signature);
    // A method registered as the other sort counts as missing.
    if (!e || e->isStatic != isStatic) return false;
    // getInstance can be unregistered by itself, and without it an instance method has no object
    // to be called on.
    if (!isStatic && !find(classPath, kGetInstance, instanceSignature(classPath))) return false;
    return JavaMethod::describe(out, classPath, name, signature, isStatic);
}

bool JavaRegistry::getStaticMethod(JavaMethod& out, const std::string& classPath, const std::string& name,
                                   const std::string& signature)
{
    return lookup(out, classPath, name, signature, true);
}

bool JavaRegistry::getInstanceMethod(JavaMethod& out, const std::string& classPath, const std::string& name,
                                     const std::string& signature)
{
    return lookup(out, classPath, name, signature, false);
}

JavaValue JavaRegistry::call(const JavaMethod& method, const JavaArgs& args)
{
    const JavaSignature& sig = method.types;
    const JavaValue fallback = defaultJavaValue(sig.result);

    const Entry* e = find(method.classPath, method.name, method.signature);
    // The entry may have been removed or replaced since the JavaMethod was filled in.
    if (!e || e->isStatic != method.isStatic) return fallback;

    // Only kinds are checked and reported: the values may carry credentials.
    if (!sig.accepts(args)) {
        engine::devLog("java: arguments don't match %s.%s%s", method.classPath.c_str(), method.name.c_str(),
                       method.signature.c_str());
        return fallback;
    }

    // Copied: a stand-in may change the registry while it runs.
    const Answer fn = e->fn;
    if (!method.isStatic) {
        const JavaValue object = callStatic(method.classPath, kGetInstance, instanceSignature(method.classPath));
        if (object.kind != Kind::Object) return fallback;  // getInstance answered null
    }
    JavaValue result = fn(args);
    if (sig.result == Kind::Void) return {};
    // Kinds must match exactly: an Int answer to a method declared to return long becomes the
    // default result, with no conversion.
    if (result.kind != sig.result) {
        engine::devLog("java: %s.%s%s answered the wrong type", method.classPath.c_str(), method.name.c_str(),
                       method.signature.c_str());
        return fallback;
    }
    return result;
}

}  // namespace platform::desktop
