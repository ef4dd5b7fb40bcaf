// mkdtemp, so that two tests never share a directory.
#include "tests/support/scratch_directory.h"

#include <algorithm>
#include <cerrno>
#include <stdlib.h>
#include <system_error>

namespace vrlx::testing {

// Makes a directory under /tmp for one test and deletes the whole tree when the object goes;
// entry_names lists a directory in a comparable form.
ScratchDirectory::ScratchDirectory()
{
    char pattern[] = "/tmp/VXXXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    // mkdtemp has written the name it chose into the pattern itself.
    m_path = pattern;
    // mkdtemp gives access to the owner alone, so the mode is widened afterwards.
    std::filesystem::permissions(m_path, std::filesystem::perms::all);
}

ScratchDirectory::~ScratchDirectory()
{
    // With an error code remove_all reports failure without throwing a filesystem error out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> entry_names(const std::filesystem::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vrlx::testing
