// The file system as BlockFile sees it when vorlix hands it one host file: a root that holds
// that file alone, under a name the legacy name rules accept, and every operation on it
// passed to the host. So the engine's data file opens the host's own name, whatever its
// case, length or characters, with no 8.3 fitting and no upper-casing.
#pragma once

#include "core/platform/file_system.h"

#include <string>

namespace vrlx {

class SingleFileSystem final : public FileSystem {
public:
    // The name to open through BlockFile.
    static constexpr const char* kLegacyName = "\\DATA";

    SingleFileSystem(FileSystem& host, std::string host_path) : m_host(host), m_host_path(std::move(host_path)) {}

    OpenResult open(const std::string& path, OpenOptions options) override;
    TransferResult read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer) override
    {
        return m_host.read_at(handle, offset, buffer);
    }
    TransferResult write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override
    {
        return m_host.write_at(handle, offset, bytes);
    }
    FileStatus status(int handle) override { return m_host.status(handle); }
    FileError lock_exclusive(int handle) override { return m_host.lock_exclusive(handle); }
    FileError synchronise(int handle) override { return m_host.synchronise(handle); }
    FileError synchronise_data(int handle) override { return m_host.synchronise_data(handle); }
    FileError start_writeback(int handle, std::int64_t offset, std::int64_t size) override
    {
        return m_host.start_writeback(handle, offset, size);
    }
    FileError close(int handle) override { return m_host.close(handle); }
    FileError for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit) override;
    CurrentDirectory current_directory() override { return {.path = "/"}; }
    // Nothing beside the one file can be named, so nothing can be removed.
    FileError remove(const std::string&) override { return FileError::no_such_entry; }
    FileError synchronise_directory(const std::string& path) override
    {
        return path == "/" ? FileError::none : FileError::no_such_entry;
    }

private:
    FileSystem& m_host;
    std::string m_host_path;
};

} // namespace vrlx
