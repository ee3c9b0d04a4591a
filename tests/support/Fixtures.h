#pragma once
// Where a test folder's fixture files are: "fixtures/" next to the test's source file.

#include <unistd.h>

#include <string>

#include "engine/data/FileUtils.h"

namespace testsupport {

// Absolute, whichever way the compiler was handed the source: call it with __FILE__.
inline std::string fixtureFolder(const char* testSource)
{
    std::string dir = engine::FileUtils::directoryOf(testSource) + "fixtures/";
    if (engine::FileUtils::isAbsolutePath(dir)) return dir;
    char cwd[4096];
    return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + dir;
}

}  // namespace testsupport
