// The file system as BlockFile sees it when vorlix hands it one host file: a root that holds
// that file alone, under a name the legacy name rules accept, and every operation on it
// passed to the host. So the engine's data file opens the host's own name, whatever its
// case, length or characters, with no 8.3 fitting and no upper-casing.
#pragma once

#include "core/platform/forwarding_file_system.h"

#include <string>

namespace vrlx {

class SingleFileSystem final : public ForwardingFileSystem {
public:
    // The name to open through BlockFile.
    static constexpr const char* kLegacyName = "\\DATA";

    SingleFileSystem(FileSystem& host, std::string host_path)
        : ForwardingFileSystem(host)
        , m_host_path(std::move(host_path))
    {
    }

    OpenResult open(const std::string& path, OpenOptions options) override;
    FileError for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit) override;
    CurrentDirectory current_directory() override { return {.path = "/"}; }
    // Nothing beside the one file can be named, so nothing can be removed.
    FileError remove(const std::string&) override { return FileError::no_such_entry; }
    FileError synchronise_directory(const std::string& path) override
    {
        return path == "/" ? FileError::none : FileError::no_such_entry;
    }

private:
    std::string m_host_path;
};

} // namespace vrlx
