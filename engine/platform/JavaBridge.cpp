/*
 * Answers calls named by class path, method and signature from an in-process table of C++
 * functions. Registration parses the signature, refuses one it can't carry and stores the function
 * with a flag telling static from instance. A lookup fills a JavaMethodInfo for call; callStatic
 * and callInstance do both steps. call checks the argument kinds, obtains the object for an
 * instance method and checks the result kind, giving the signature's default value on failure.
 */
#include "engine/platform/JavaBridge.h"

#include "engine/data/Log.h"

namespace engine {

namespace {

using Kind = JavaValue::Kind;
constexpr const char kStringType[] = "Ljava/lang/String;";

// One type at s[pos]; advances pos. False for types the seam can't carry.
bool parseType(const std::string& s, size_t& pos, Kind& kind)
{
    if (pos >= s.size()) return false;
    switch (s[pos]) {
    case 'V': kind = Kind::Void; ++pos; return true;
    case 'Z': kind = Kind::Bool; ++pos; return true;
    case 'I': kind = Kind::Int; ++pos; return true;
    case 'J': kind = Kind::Long; ++pos; return true;
    case 'F': kind = Kind::Float; ++pos; return true;
    case 'L': {
        const size_t end = s.find(';', pos);
        // Both a missing ';' and the empty name in "L;" are refused, and pos stays where it was.
        if (end == std::string::npos || end == pos + 1) return false;
        // The compared text runs from 'L' through ';', so "Ljava/lang/String;" gives String while
        // "Ljava/lang/Object;" gives Object.
        kind = s.compare(pos, end + 1 - pos, kStringType) == 0 ? Kind::String : Kind::Object;
        pos = end + 1;
        return true;
    }
    default: return false;
    }
}

struct Signature {
    std::vector<Kind> params;
    Kind result = Kind::Void;
};

// Splits "(Ljava/lang/String;I)Z" into params {String, Int} and result Bool. On failure out may
// hold the parameters read so far, so callers drop it.
bool parseSignature(const std::string& sig, Signature& out)
{
    if (sig.empty() || sig[0] != '(') return false;
    size_t pos = 1;
    while (pos < sig.size() && sig[pos] != ')') {
        Kind k;
        if (!parseType(sig, pos, k) || k == Kind::Void || k == Kind::Object) return false;
        out.params.push_back(k);
    }
    if (pos >= sig.size()) return false;
    ++pos;
    // The whole string must be used up: "()VI" yields a Void result, then fails because one
    // character is left.
    return parseType(sig, pos, out.result) && pos == sig.size();
}

JavaValue defaultOf(Kind kind)
{
    JavaValue v;
    // An object result has no default object: it stays Void, which reads as null.
    if (kind != Kind::Object) v.kind = kind;
    return v;
}

const char* const kGetInstance = "getInstance";

}  // namespace

JavaEnv* javaEnv()
{
    // Its address serves as a unique non-null token that stays valid for the whole run.
    static char storage;
    return reinterpret_cast<JavaEnv*>(&storage);
}

JavaBridge* JavaBridge::getInstance()
{
    // Created on first use and not destroyed at exit, so static destructors can still reach it.
    static JavaBridge* instance = new JavaBridge();
    return instance;
}

std::string JavaBridge::instanceSignature(const std::string& classPath)
{
    return "()L" + classPath + ";";
}

JavaValue JavaBridge::defaultResult(const std::string& signature)
{
    Signature sig;
    if (!parseSignature(signature, sig)) return {};
    return defaultOf(sig.result);
}

bool JavaBridge::registerStaticMethod(const std::string& classPath, const std::string& method,
                                      const std::string& signature, JavaMethod fn)
{
    Signature sig;
    if (classPath.empty() || method.empty() || !fn || !parseSignature(signature, sig)) {
        devLog("java: can't register %s.%s%s", classPath.c_str(), method.c_str(), signature.c_str());
        return false;
    }
    // isStatic isn't part of the key, so registering the same three strings again replaces the
    // earlier entry, even one registered as an instance method.
    m_methods[Key(classPath, method, signature)] = Entry{std::move(fn), true};
    return true;
}

bool JavaBridge::registerInstanceMethod(const std::string& classPath, const std::string& method,
                                        const std::string& signature, JavaMethod fn)
{
    Signature sig;
    if (classPath.empty() || method.empty() || !fn || !parseSignature(signature, sig)) {
        devLog("java: can't register %s.%s%s", classPath.c_str(), method.c_str(), signature.c_str());
        return false;
    }
    m_methods[Key(classPath, method, signature)] = Entry{std::move(fn), false};
    const Key instanceKey(classPath, kGetInstance, instanceSignature(classPath));
    // A getInstance registered earlier is kept, and one registered later replaces this automatic
    // one.
    if (!m_methods.count(instanceKey))
        m_methods[instanceKey] = Entry{[classPath](const JavaArgs&) { return JavaValue::object(classPath); }, true};
    return true;
}

void JavaBridge::unregisterMethod(const std::string& classPath, const std::string& method, const std::string& signature)
{
    // Removes one key. A getInstance added by registerInstanceMethod stays, so findClass still
    // finds the class afterwards.
    m_methods.erase(Key(classPath, method, signature));
}

void JavaBridge::unregisterClass(const std::string& classPath)
{
    for (auto it = m_methods.begin(); it != m_methods.end();) {
        if (std::get<0>(it->first) == classPath)
            it = m_methods.erase(it);
        else
            ++it;
    }
}

void JavaBridge::resetForTests()
{
    m_methods.clear();
    m_vm = nullptr;
}

const JavaBridge::Entry* JavaBridge::find(const std::string& classPath, const std::string& method,
                                          const std::string& signature) const
{
    // The returned pointer leads into the map and holds until that entry is erased; other
    // insertions and removals don't move it.
    auto it = m_methods.find(Key(classPath, method, signature));
    return it == m_methods.end() ? nullptr : &it->second;
}

bool JavaBridge::findClass(const std::string& classPath) const
{
    // Empty strings sort first, so this lands on the class's first key if it has one, and
    // otherwise on a later class or the end.
    auto it = m_methods.lower_bound(Key(classPath, std::string(), std::string()));
    return it != m_methods.end() && std::get<0>(it->first) == classPath;
}

bool JavaBridge::getStaticMethodInfo(JavaMethodInfo& info, const std::string& classPath,
                                     const std::string& method, const std::string& signature) const
{
    const Entry* e = find(classPath, method, signature);
    if (!e || !e->isStatic) return false;
    info = JavaMethodInfo{classPath, method, signature, true};
    return true;
}

bool JavaBridge::getMethodInfo(JavaMethodInfo& info, const std::string& classPath,
                               const std::string& method, const std::string& signature) const
{
    const Entry* e = find(classPath, method, signature);
    if (!e || e->isStatic || !find(classPath, kGetInstance, instanceSignature(classPath))) return false;
    info = JavaMethodInfo{classPath, method, signature, false};
    return true;
}

JavaValue JavaBridge::call(const JavaMethodInfo& info, const JavaArgs& args)
{
    Signature sig;
    if (!parseSignature(info.signature, sig)) return {};
    const JavaValue fallback = defaultOf(sig.result);

    // Looked up again because the registry may have changed since info was filled. The flag is
    // compared because the key may now hold the other sort of method.
    const Entry* e = find(info.classPath, info.methodName, info.signature);
    if (!e || e->isStatic != info.isStatic) return fallback;

    // Only kinds are checked and reported: the values may carry credentials.
    bool argsMatch = args.size() == sig.params.size();
    // The size test comes first and stops the loop before it can index past sig.params.
    for (size_t i = 0; argsMatch && i < args.size(); ++i) argsMatch = args[i].kind == sig.params[i];
    if (!argsMatch) {
        devLog("java: arguments don't match %s.%s%s", info.classPath.c_str(), info.methodName.c_str(),
               info.signature.c_str());
        return fallback;
    }

    // Copied: a stand-in may change the registry while it runs.
    const JavaMethod fn = e->fn;
    if (!info.isStatic) {
        const JavaValue object = callStatic(info.classPath, kGetInstance, instanceSignature(info.classPath));
        if (object.kind != Kind::Object) return fallback;  // getInstance answered null
    }
    JavaValue result = fn(args);
    if (sig.result == Kind::Void) return {};
    if (result.kind != sig.result) {
        devLog("java: %s.%s%s answered the wrong type", info.classPath.c_str(), info.methodName.c_str(),
               info.signature.c_str());
        return fallback;
    }
    return result;
}

JavaValue JavaBridge::callStatic(const std::string& classPath, const std::string& method,
                                 const std::string& signature, const JavaArgs& args)
{
    JavaMethodInfo info;
    if (!getStaticMethodInfo(info, classPath, method, signature)) return defaultResult(signature);
    return call(info, args);
}

JavaValue JavaBridge::callInstance(const std::string& classPath, const std::string& method,
                                   const std::string& signature, const JavaArgs& args)
{
    JavaMethodInfo info;
    if (!getMethodInfo(info, classPath, method, signature)) return defaultResult(signature);
    return call(info, args);
}

}  // namespace engine
