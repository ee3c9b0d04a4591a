#pragma once
// Resource lookup (root + search paths), whole-file reads, the writable folder and plist files.
// Configuration happens on the main thread; lookups and reads are also safe from workers
// (image loads run there).

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Array;
class Dictionary;

class FileUtils {
public:
    static FileUtils* getInstance();

    // The packaged-assets folder. Relative names are looked up below it.
    void setResourceRoot(const std::string& root);
    const std::string& getResourceRoot() const { return m_root; }

    // Sub-folders of the root, searched in order before the bare root. Changing them clears the lookup cache.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path);
    const std::vector<std::string>& getSearchPaths() const { return m_searchPaths; }

    // An absolute path comes back unchanged. A relative name resolves to the first existing
    // root/searchPath/name, then root/name; when none exists the name comes back unchanged.
    std::string fullPathForFilename(const std::string& name);
    // Absolute paths are tested with stat; relative ones through the lookup above (never the cwd).
    bool isFileExist(const std::string& path);

    static bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }
    // A name fit to look up when it comes from outside: not empty, not absolute, no ".." component.
    static bool isSafeRelativeName(const std::string& name);

    // Whole file into a new[] buffer the caller deletes; null with *size 0 when the file is
    // missing, unreadable or empty. Modes "r", "rb" and "rt" are the same.
    unsigned char* getFileData(const char* path, const char* mode, unsigned long* size);
    // The same into a vector; false (and out cleared) on missing, unreadable or empty.
    bool getFileData(const std::string& path, std::vector<uint8_t>& out);
    // Whole file as text; empty when it can't be read.
    std::string getStringFromFile(const std::string& path);

    // Always ends in "/" and is never empty; the folder is created (0700) on first use. A folder
    // owned by another user, or one that cannot be made or written, is refused with a log line
    // and a private folder under /tmp stands in. A looser mode of our own folder is narrowed.
    std::string getWritablePath();
    void setWritablePath(const std::string& path);

    // Plist dictionary of a file; autoreleased, or null when the file is missing, does not
    // parse or its root is not a dict.
    Dictionary* dictionaryWithContentsOfFile(const std::string& fullPath);
    // Plist array of a file; autoreleased, or null.
    Array* arrayWithContentsOfFile(const std::string& fullPath);
    // Writes dict as an XML plist, atomically, mode 0600. False on failure.
    bool writeToFile(Dictionary* dict, const std::string& fullPath);

    // Writes data to a temporary file in the target's folder, flushes it and renames it over
    // the target, so a crash leaves either the old file or the new one. Private (0600) unless
    // the caller asks for another mode.
    static bool writeFileAtomically(const std::string& path, const void* data, size_t size, mode_t mode = 0600);
    // Tests simulate a crash between the temporary write and the rename: a hook that returns
    // false stops the write there, leaving the temporary file behind. Empty function: no hook.
    static void setBeforeRenameHookForTests(std::function<bool(const std::string& tempPath)> hook);

    // Folder part of a path including its trailing "/", or "" when there is none.
    static std::string directoryOf(const std::string& path);

    // Back to the defaults: no root, no search paths, empty cache, default writable folder.
    void resetForTests();

private:
    FileUtils();
    std::string lookup(const std::string& name) const;
    void setWritablePathLocked(const std::string& path);

    mutable std::mutex m_mutex;  // guards everything below

    std::string m_root;
    std::vector<std::string> m_searchPaths;
    std::string m_writablePath;
    std::unordered_map<std::string, std::string> m_cache;
};

}  // namespace engine
