/*
 * Checks how FileUtils finds, reads and writes files, using real files in temporary folders. The
 * fixture writes a small resource tree, points the shared FileUtils instance at it and sets four
 * search paths, so its tests begin with the same lookup state. That instance outlives a single
 * test, so it is reset before and after each one, and the root and search paths are set after the
 * first reset. The tests without the fixture call FileUtils through its static functions. Expected
 * paths are built from the temporary folder's own path, so they hold wherever that folder lies.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;
using testsupport::TempDir;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fu = FileUtils::getInstance();
        fu->resetForTests();
        root.write("images/hd/cutin/only_cutin.png", "c");
        // The two copies of both.png differ in content, so a lookup shows by its path, and a read
        // by its bytes, which copy was chosen.
        root.write("images/hd/both.png", "hd");
        root.write("both.png", "root");
        root.write("Sounds/x.ogg", "ogg");
        root.write("images/hd/question mark_btn.png", "q");
        root.write("images/hd/catroom/empty.txt", "");
        fu->setResourceRoot(root.path());
        // Order matters: images/hd comes before the rest and wins for both.png. Nothing is written
        // under images/hd/mongon, so the list also holds a folder without files that lookups must
        // pass over.
        fu->setSearchPaths({"images/hd", "images/hd/mongon", "images/hd/catroom", "images/hd/cutin"});
    }
    void TearDown() override { fu->resetForTests(); }

    TempDir root;
    FileUtils* fu = nullptr;
};

}  // namespace

TEST_F(FilesTest, LookupTable)
{
    // A second folder outside the resource root, so its file can be found only by taking the
    // absolute path as it is.
    TempDir elsewhere;
    std::string absolute = elsewhere.write("abs.png", "a");
    struct Case {
        std::string name;
        std::string expected;  // full path, or the name itself when missing
        bool exists;
    } cases[] = {
        {"only_cutin.png", root.file("images/hd/cutin/only_cutin.png"), true},
        {"both.png", root.file("images/hd/both.png"), true},  // a search path beats the bare root
        {"Sounds/x.ogg", root.file("Sounds/x.ogg"), true},
        {absolute, absolute, true},
        {"question mark_btn.png", root.file("images/hd/question mark_btn.png"), true},
        {"missing.png", "missing.png", false},
        {root.file("missing.png"), root.file("missing.png"), false},
    };
    // A missing name comes back unchanged, so the returned string alone does not tell success from
    // failure: an absolute path looks the same in both cases. That is why isFileExist is checked
    // for each row too.
    for (const auto& c : cases) {
        EXPECT_EQ(fu->fullPathForFilename(c.name), c.expected) << c.name;
        EXPECT_EQ(fu->isFileExist(c.name), c.exists) << c.name;
    }
}

TEST_F(FilesTest, ChangingSearchPathsClearsTheCache)
{
    // The same name is looked up after each change of the list, so a remembered answer would show.
    // It goes from images/hd/both.png to the root's both.png once the list is empty, and back
    // again after the add.
    EXPECT_EQ(fu->fullPathForFilename("both.png"), root.file("images/hd/both.png"));
    fu->setSearchPaths({});
    EXPECT_EQ(fu->fullPathForFilename("both.png"), root.file("both.png"));
    fu->addSearchPath("images/hd");
    EXPECT_EQ(fu->fullPathForFilename("both.png"), root.file("images/hd/both.png"));
}

TEST_F(FilesTest, RelativeNamesNeverResolveAgainstTheWorkingDirectory)
{
    TempDir cwd;
    cwd.write("in_cwd_only.txt", "x");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    // Both results are stored and judged after the old directory is restored. The working
    // directory belongs to the whole process, so later tests would inherit a changed one.
    bool exists = fu->isFileExist("in_cwd_only.txt");
    std::vector<uint8_t> bytes;
    bool read = fu->getFileData("in_cwd_only.txt", bytes);
    ASSERT_EQ(chdir(old), 0);
    EXPECT_FALSE(exists);
    EXPECT_FALSE(read);
}

TEST_F(FilesTest, ReadFile)
{
    // The starting 99 is a marker: a later 0 or 2 proves that the call wrote the size, even when
    // it returns null.
    unsigned long size = 99;
    unsigned char* data = fu->getFileData("both.png", "rb", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "hd");
    // The buffer belongs to the caller and is released with delete[]. Its length comes from size,
    // not from a terminator.
    delete[] data;

    // Empty and missing files both give null and size 0; every mode behaves the same.
    for (const char* mode : {"r", "rb", "rt"}) {
        size = 99;
        EXPECT_EQ(fu->getFileData("empty.txt", mode, &size), nullptr) << mode;
        EXPECT_EQ(size, 0u);
        size = 99;
        EXPECT_EQ(fu->getFileData("missing.png", mode, &size), nullptr) << mode;
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(fu->getStringFromFile(root.file("Sounds/x.ogg")), "ogg");
    EXPECT_EQ(fu->getStringFromFile("missing.png"), "");
}

TEST_F(FilesTest, WritablePathEndsInSlashAndExists)
{
    TempDir w;
    // Neither folder level exists yet and the name has no trailing slash, so the checks below
    // cover both the creation and the added slash.
    fu->setWritablePath(w.file("nested/deeper"));
    std::string p = fu->getWritablePath();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), '/');
    EXPECT_EQ(p, w.file("nested/deeper/"));
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // The default is never empty either (kept inside the scratch folder here).
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", w.file("xdg").c_str(), 1);
    // Drops the path set above, so the next getWritablePath has to work out the default while the
    // changed variable is in place.
    fu->resetForTests();
    std::string def = fu->getWritablePath();
    if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(def, w.file("xdg/nekopuzzle/"));
    EXPECT_EQ(stat(def.c_str(), &st), 0);
}

TEST(FilesSafety, SafeRelativeNames)
{
    // Two dots are refused only as a whole path component. "a..b.png" and "..hidden" merely
    // contain them and pass, while "a/.." is refused although it never climbs above its start.
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"banner.png", true},  {"sub/banner.png", true},    {"a..b.png", true},   {"..hidden", true},
        {"", false},           {"/etc/passwd", false},      {"../x.png", false},  {"a/../../x", false},
        {"a/..", false},       {"..", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FileUtils::isSafeRelativeName(c.name), c.safe) << c.name;
}

TEST(FilesAtomic, FailedRenameLeavesTheOldFile)
{
    TempDir dir;
    std::string target = dir.write("data.xml", "old");
    bool hookRan = false;
    // The hook runs once the temporary file is complete but before it replaces the target.
    // Returning false stops the write there, which stands in for a failed rename.
    FileUtils::setBeforeRenameHookForTests([&](const std::string& tmp) {
        hookRan = true;
        EXPECT_EQ(FileUtils::directoryOf(tmp), dir.path());  // same folder as the target
        EXPECT_EQ(testsupport::readAll(tmp), "new");
        return false;
    });
    EXPECT_FALSE(FileUtils::writeFileAtomically(target, "new", 3));
    // The hook is static state and its lambda refers to locals of this test, so it must be removed
    // before the next write and before the test ends.
    FileUtils::setBeforeRenameHookForTests({});
    EXPECT_TRUE(hookRan);
    EXPECT_EQ(testsupport::readAll(target), "old");

    EXPECT_TRUE(FileUtils::writeFileAtomically(target, "new", 3, 0600));
    EXPECT_EQ(testsupport::readAll(target), "new");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Missing parent folders are not created; the write just reports failure.
    EXPECT_FALSE(FileUtils::writeFileAtomically(dir.file("no/such/folder/x"), "a", 1));
}

// The writable folder holds the account's credential: it is made or narrowed to 0700, never
// taken from another user, and every data file in it is written 0600.
TEST_F(FilesTest, TheWritableFolderAndItsFilesArePrivate)
{
    TempDir w;
    // A folder of another user that we could still write into: as root one is made, otherwise
    // /tmp (root's) is one.
    std::string foreign = "/tmp/";
    if (::geteuid() == 0) {
        foreign = w.file("foreign/");
        ASSERT_EQ(::mkdir(foreign.c_str(), 0777), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }
    struct stat st;
    ASSERT_EQ(::stat(foreign.c_str(), &st), 0);
    // The refused row means something only if the folder really has another owner, so this is
    // checked first.
    ASSERT_NE(st.st_uid, ::geteuid());
    ASSERT_EQ(::mkdir(w.file("loose").c_str(), 0755), 0);
    // mkdir's mode is cut down by the umask; chmod makes it exactly 0755, so the later 0700 proves
    // that the folder was narrowed.
    ASSERT_EQ(::chmod(w.file("loose").c_str(), 0755), 0);

    struct Case {
        std::string folder;
        bool refused;
    } cases[] = {
        {w.file("made/here"), false},
        {w.file("loose"), false},
        {foreign, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // A new capture for each row, opened before the path is set, so a warning from an earlier
        // folder is not counted here.
        testsupport::LogCapture log;
        fu->setWritablePath(c.folder);
        const std::string used = fu->getWritablePath();
        bool logged = false;
        for (const std::string& line : log.texts()) logged |= line.find("owned by another user") != std::string::npos;
        EXPECT_EQ(logged, c.refused);
        if (c.refused) {
            EXPECT_NE(used, c.folder);
            // A refused folder is replaced by another one under /tmp/. When the refused folder is
            // /tmp/ itself, the check above still demands a different path.
            EXPECT_EQ(used.compare(0, 5, "/tmp/"), 0) << used;
        } else {
            EXPECT_EQ(used, c.folder + "/");
        }
        // The fallback folder has to meet the same owner and mode rules as an accepted one.
        ASSERT_EQ(::stat(used.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        Dictionary* d = Dictionary::create();
        d->setObject(String::create("secret"), "udid");
        ASSERT_TRUE(fu->writeToFile(d, used + "saved.xml"));
        ASSERT_EQ(::stat((used + "saved.xml").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ::unlink((used + "saved.xml").c_str());
    }
}
