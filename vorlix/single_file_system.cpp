// Only the one file can be named; never created, since it was there when vorlix checked.
#include "vorlix/single_file_system.h"

namespace vrlx {

namespace {

constexpr std::string_view kRootEntry = "DATA";

} // namespace

OpenResult SingleFileSystem::open(const std::string& path, OpenOptions options)
{
    if (path != "/" + std::string(kRootEntry))
        return {.handle = -1, .error = FileError::no_such_entry};
    options.creation = FileCreation::existing_only;
    return host().open(m_host_path, options);
}

FileError SingleFileSystem::for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit)
{
    if (path != "/")
        return FileError::no_such_entry;
    visit(kRootEntry);
    return FileError::none;
}

} // namespace vrlx
