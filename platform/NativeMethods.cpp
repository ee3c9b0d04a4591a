/*
 * Keeps one process-wide table of native methods by class path, filled by add() and searched in
 * order by find(). The pointers find() returns lead into the table's vectors, so a later add() for
 * the same class can leave them dangling.
 */
#include "platform/NativeMethods.h"


namespace platform {

NativeMethods::Table& NativeMethods::table()
{
    // Built on first use: the static tables of other files fill it before main.
    static Table* t = new Table();
    return *t;
}

void NativeMethods::add(const char* classPath, std::initializer_list<NativeMethod> methods)
{
    std::vector<NativeMethod>& list = table()[classPath];
    for (const NativeMethod& m : methods) {
        bool replaced = false;
        for (NativeMethod& old : list) {
            // Compared as text, because equal literals from different files may have different
            // addresses.
            if (std::string(old.name) == m.name && std::string(old.signature) == m.signature) {
                old = m;
                replaced = true;
            }
        }
        if (!replaced) list.push_back(m);
    }
}

const NativeMethods::Table& NativeMethods::all()
{
    return table();
}

const NativeMethod* NativeMethods::find(const std::string& classPath, const std::string& name,
                                        const std::string& signature)
{
    auto it = table().find(classPath);
    if (it == table().end()) return nullptr;
    for (const NativeMethod& m : it->second)
        if (name == m.name && signature == m.signature) return &m;
    return nullptr;
}

}  // namespace platform
