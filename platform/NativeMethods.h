#pragma once
// The library's JNI exports, listed by the Java class that declares them native.
//
// A JVM finds an export by its name in the library it loaded, so only the desktop stand-ins
// need these lists: they call the exports through them (platform/desktop/DesktopNatives.h).
// The game lists its exports in one place (core/platform/JniExports.h), explicitly rather
// than from static initialisers, which a static library drops when nothing else in their file
// is used:
//
//   NativeMethods::add("helper/CCAsyncSEPlayer", {
//       PLATFORM_NATIVE("nativeOnLoadSucceed", "(Ljava/lang/String;)V",
//                       Java_helper_CCAsyncSEPlayer_nativeOnLoadSucceed),
//   });

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace platform {

struct NativeMethod {
    const char* name;       // the Java method's name
    const char* signature;  // its JNI signature
    const char* symbol;     // the export's symbol name
    void* function;         // the export
};

// Filled before the first lookup (from main, or a static NativeTable) and then only read.
class NativeMethods {
public:
    using Table = std::map<std::string, std::vector<NativeMethod>>;

    // A method listed again (same name and signature) replaces the earlier entry.
    static void add(const char* classPath, std::initializer_list<NativeMethod> methods);
    // Every list, by class path.
    static const Table& all();
    static const NativeMethod* find(const std::string& classPath, const std::string& name,
                                    const std::string& signature);

private:
    static Table& table();
};

// Lists a class's natives during static initialisation (for code that is always linked in,
// such as a test's own natives).
struct NativeTable {
    NativeTable(const char* classPath, std::initializer_list<NativeMethod> methods)
    {
        NativeMethods::add(classPath, methods);
    }
};

}  // namespace platform

// The symbol's text comes from the export itself, so a test can hold it against the name the
// JVM would look for.
#define PLATFORM_NATIVE(name, signature, fn) \
    ::platform::NativeMethod { name, signature, #fn, reinterpret_cast<void*>(&fn) }
