/*
 * Resolves resource names to paths, reads files whole, settles on a private writable folder and
 * replaces files atomically. A read goes from getFileData through fullPathForFilename, which asks
 * the cache and then lookup, to readWhole; the string and plist readers build on it. The
 * configuration, the cache and the writable folder share m_mutex, which must not be locked twice
 * by one thread: lookup and setWritablePathLocked run with it held, while file contents are read
 * after it is released. Relative names resolve only once a resource root is set.
 */
#include "engine/data/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/ResettableState.h"
#include "engine/data/Log.h"
#include "engine/data/Plist.h"

namespace engine {

namespace {

std::function<bool(const std::string&)>& beforeRenameHook()
{
    static std::function<bool(const std::string&)> hook;
    return hook;
}

std::string withSlash(std::string path)
{
    // An empty path stays empty, so an empty search path means the bare root and not "/".
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// A relative folder is taken from the cwd once, when it is configured; lookups never use the cwd.
std::string absoluteFolder(const std::string& path)
{
    if (path.empty()) return {};
    if (path[0] == '/') return withSlash(path);
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return withSlash(path);
    std::string base = withSlash(cwd);
    // With the cwd at "/opt/game", "." gives "/opt/game/" and "./assets" gives
    // "/opt/game/assets/".
    return withSlash(path == "." ? base : base + (path.compare(0, 2, "./") == 0 ? path.substr(2) : path));
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// mkdir -p; true when the folder exists afterwards.
bool makeDirs(const std::string& path, mode_t mode)
{
    if (path.empty()) return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over a leading "/": "/a/b" makes "/a", then "/a/b".
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        // EEXIST is also what a plain file in the way gives, so the stat below has the last word.
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder (0700) when missing and keeps it private: null when it is fit to hold the
// player's data, else why not. The files in it hold the account's credential, so a folder of
// another user is never used and a looser mode is narrowed.
const char* claimPrivateFolder(const std::string& path)
{
    if (!makeDirs(path, 0700)) return "cannot be created";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "is not a folder";
    // Tested before the chmod, which root could carry out on another user's folder.
    if (st.st_uid != ::geteuid()) return "is owned by another user";
    if ((st.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return "cannot be made private";
    // Catches a read-only file system, where a folder that is already 0700 needs no chmod and
    // passes so far.
    if (::access(path.c_str(), W_OK | X_OK) != 0) return "is not writable";
    return nullptr;
}

std::string defaultWritablePath()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return withSlash(xdg) + "nekopuzzle/";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return withSlash(home) + ".local/share/nekopuzzle/";
    return "/tmp/nekopuzzle-" + std::to_string(::geteuid()) + "/";
}

// Reads a whole regular file; false for missing, unreadable or empty files.
bool readWhole(const std::string& path, std::vector<uint8_t>& out)
{
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Asked of the open descriptor, so the test and the reads concern the same file; open also
    // succeeds on a folder.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Just a hint: the loop reads until the end of the file, so one that grows or reports size 0
    // still comes in whole.
    out.reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    ::close(fd);
    return !out.empty();
}

}  // namespace

FileUtils* FileUtils::getInstance()
{
    static FileUtils* instance = new FileUtils();  // leaked on purpose
    return instance;
}

FileUtils::FileUtils() = default;

void FileUtils::setResourceRoot(const std::string& root)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_root = absoluteFolder(root);
    m_cache.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchPaths.clear();
    for (const auto& p : paths) m_searchPaths.push_back(withSlash(p));
    m_cache.clear();
}

void FileUtils::addSearchPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchPaths.push_back(withSlash(path));
    m_cache.clear();
}

bool FileUtils::isSafeRelativeName(const std::string& name)
{
    if (name.empty() || isAbsolutePath(name)) return false;
    size_t start = 0;
    // The "<=" also takes in the empty component after a trailing "/". Whole components are
    // compared: "a/../b" is refused, "a..b" passes.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// The caller holds m_mutex. Root "/r/", search path "hd/" and name "a.png" try "/r/hd/a.png", then
// "/r/a.png".
std::string FileUtils::lookup(const std::string& name) const
{
    // Without a root, relative names have nowhere to be found: the cwd is never searched.
    if (m_root.empty()) return {};
    for (const auto& sp : m_searchPaths) {
        std::string candidate = isAbsolutePath(sp) ? sp + name : m_root + sp + name;
        if (isRegularFile(candidate)) return candidate;
    }
    std::string candidate = m_root + name;
    return isRegularFile(candidate) ? candidate : std::string();
}

std::string FileUtils::fullPathForFilename(const std::string& name)
{
    if (name.empty() || isAbsolutePath(name)) return name;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_cache.find(name);
    if (it != m_cache.end()) return it->second;
    std::string found = lookup(name);
    // Comes back relative, which is how isFileExist and getFileData tell a miss from a hit.
    if (found.empty()) return name;
    // Only hits are cached, so a file that appears later is still found.
    m_cache.emplace(name, found);
    return found;
}

bool FileUtils::isFileExist(const std::string& path)
{
    if (path.empty()) return false;
    if (isAbsolutePath(path)) return isRegularFile(path);
    std::string full = fullPathForFilename(path);
    // A cache hit is returned without looking at the disk, so a file deleted since is caught here.
    return isAbsolutePath(full) && isRegularFile(full);
}

bool FileUtils::getFileData(const std::string& path, std::vector<uint8_t>& out)
{
    out.clear();
    std::string full = fullPathForFilename(path);
    if (!isAbsolutePath(full)) return false;  // unresolved relative name
    return readWhole(full, out);
}

unsigned char* FileUtils::getFileData(const char* path, const char* mode, unsigned long* size)
{
    if (size) *size = 0;
    if (!path || !mode || mode[0] != 'r') return nullptr;
    std::vector<uint8_t> bytes;
    if (!getFileData(std::string(path), bytes)) return nullptr;
    auto* buffer = new unsigned char[bytes.size()];
    std::memcpy(buffer, bytes.data(), bytes.size());
    if (size) *size = static_cast<unsigned long>(bytes.size());
    return buffer;
}

std::string FileUtils::getStringFromFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!getFileData(path, bytes)) return {};
    return std::string(bytes.begin(), bytes.end());
}

std::string FileUtils::getWritablePath()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Empty means not chosen yet. setWritablePath would lock m_mutex a second time, hence the
    // Locked form.
    if (m_writablePath.empty()) setWritablePathLocked({});
    return m_writablePath;
}

void FileUtils::setWritablePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    setWritablePathLocked(path);
}

void FileUtils::setWritablePathLocked(const std::string& path)
{
    std::string wanted = path.empty() ? defaultWritablePath() : absoluteFolder(path);
    const char* why = claimPrivateFolder(wanted);
    if (why) {
        devLog("FileUtils: the writable folder %s %s; a private temporary folder stands in", wanted.c_str(), why);
        // Still never empty: a folder that is ours stands in.
        std::string fallback = "/tmp/nekopuzzle-" + std::to_string(::geteuid()) + "/";
        // The folder that was just refused is not tried twice; a non-null result means the
        // fallback was refused too.
        if (wanted == fallback || claimPrivateFolder(fallback)) {
            // The shared name is held by someone else: a fresh folder only we can hold.
            std::string tmpl = "/tmp/nekopuzzle-" + std::to_string(::geteuid()) + "-XXXXXX";
            // mkdtemp puts the unique name into tmpl itself and creates the folder with mode 0700.
            if (::mkdtemp(&tmpl[0])) fallback = tmpl + "/";
        }
        wanted = fallback;
    }
    m_writablePath = wanted;
}

std::string FileUtils::directoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Dictionary* FileUtils::dictionaryWithContentsOfFile(const std::string& fullPath)
{
    std::vector<uint8_t> bytes;
    if (!getFileData(fullPath, bytes)) return nullptr;
    Object* root = plist::parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // parse hands over a reference: it is released when the root has the wrong type and
    // autoreleased on success, so a caller who keeps the dictionary must retain it. Casting a null
    // root gives null.
    auto* dict = dynamic_cast<Dictionary*>(root);
    if (!dict) {
        if (root) {
            devLog("FileUtils: %s is not a plist dictionary", fullPath.c_str());
            root->release();
        } else {
            devLog("FileUtils: %s does not parse as a plist", fullPath.c_str());
        }
        return nullptr;
    }
    dict->autorelease();
    return dict;
}

Array* FileUtils::arrayWithContentsOfFile(const std::string& fullPath)
{
    std::vector<uint8_t> bytes;
    if (!getFileData(fullPath, bytes)) return nullptr;
    Object* root = plist::parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto* array = dynamic_cast<Array*>(root);
    if (!array) {
        if (root) root->release();
        devLog("FileUtils: %s is not a plist array", fullPath.c_str());
        return nullptr;
    }
    array->autorelease();
    return array;
}

bool FileUtils::writeToFile(Dictionary* dict, const std::string& fullPath)
{
    if (!dict || fullPath.empty()) return false;
    std::string text = plist::serialize(dict);
    return writeFileAtomically(fullPath, text.data(), text.size(), 0600);
}

bool FileUtils::writeFileAtomically(const std::string& path, const void* data, size_t size, mode_t mode)
{
    if (path.empty() || path.back() == '/') return false;
    // The temporary file sits in the target's folder so the rename never crosses file systems.
    std::string dir = directoryOf(path);
    std::string base = path.substr(dir.size());
    std::string tmpl = dir + "." + base + ".tmp-XXXXXX";
    // mkstemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        devLog("FileUtils: cannot create a temporary file for %s (%s)", path.c_str(), std::strerror(errno));
        return false;
    }
    std::string tmpPath(name.data());
    // mkstemp creates the file as 0600; fchmod sets the mode asked for without the umask cutting
    // it.
    bool ok = ::fchmod(fd, mode) == 0;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    while (ok && left > 0) {
        // write may take fewer bytes than asked: 4 of 10 leaves 6 for the next round. Zero counts
        // as a failure, or the loop could spin forever.
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an empty or partial file.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so the descriptor is closed after a failed write too.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        devLog("FileUtils: writing %s failed (%s)", path.c_str(), std::strerror(errno));
        ::unlink(tmpPath.c_str());
        return false;
    }
    if (beforeRenameHook() && !beforeRenameHook()(tmpPath)) return false;  // simulated crash
    // The old file stays untouched up to here; rename puts the new one in its place in a single
    // step.
    if (::rename(tmpPath.c_str(), path.c_str()) != 0) {
        devLog("FileUtils: renaming over %s failed (%s)", path.c_str(), std::strerror(errno));
        ::unlink(tmpPath.c_str());
        return false;
    }
    return true;
}

void FileUtils::setBeforeRenameHookForTests(std::function<bool(const std::string&)> hook)
{
    beforeRenameHook() = std::move(hook);
}

void FileUtils::resetForTests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The rename hook lives outside the instance and survives this; passing an empty function
    // clears it.
    m_root.clear();
    m_searchPaths.clear();
    m_cache.clear();
    m_writablePath.clear();
}

namespace {
// The instance is fetched when the lambda runs, not when this object is constructed at start-up.
const ResettableState resetBetweenTests(ResettableState::kServices, [] { FileUtils::getInstance()->resetForTests(); });
}  // namespace

}  // namespace engine
