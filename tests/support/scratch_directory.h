// A fresh directory for one test, removed with everything in it when the test is done.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vrlx::testing {

// Its name keeps to eight characters, so that the tools can name it, and it is open to every
// user, so that a tool run as an unprivileged user reaches its files.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// The names of the entries of `directory`, sorted.
std::vector<std::string> entry_names(const std::filesystem::path& directory);

} // namespace vrlx::testing
