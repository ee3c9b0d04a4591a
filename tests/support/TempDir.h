#pragma once
// A private scratch folder for one test (or one fixture), removed with everything in it when
// it goes, and small whole-file helpers.

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "neko-test-XXXXXX").string();
        const char* made = ::mkdtemp(&tmpl[0]);
        EXPECT_NE(made, nullptr) << tmpl;
        m_path = tmpl + "/";
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, with a trailing "/".
    const std::string& path() const { return m_path; }
    std::string file(const std::string& rel) const { return m_path + rel; }

    // Writes rel (creating its folders) and returns its full path; empty, with a failure, when
    // it cannot.
    std::string write(const std::string& rel, const std::string& content) const
    {
        const std::string full = file(rel);
        for (size_t pos = m_path.size(); (pos = full.find('/', pos)) != std::string::npos; ++pos)
            ::mkdir(full.substr(0, pos).c_str(), 0755);
        FILE* f = std::fopen(full.c_str(), "wb");
        if (!f) {
            ADD_FAILURE() << "cannot write " << full;
            return std::string();
        }
        const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
        const bool closed = std::fclose(f) == 0;
        if (!written || !closed) {
            ADD_FAILURE() << "cannot write " << full;
            return std::string();
        }
        return full;
    }

private:
    std::string m_path;
};

inline std::string readAll(const std::string& path)
{
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

inline std::vector<uint8_t> readBytes(const std::string& path)
{
    const std::string text = readAll(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace testsupport
