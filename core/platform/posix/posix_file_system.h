// The host's files through the POSIX calls: one system call per operation, errno as it comes.
#pragma once

#include "core/platform/file_system.h"

namespace vrlx {

class PosixFileSystem final : public FileSystem {
public:
    OpenResult open(const std::string& path, OpenOptions options) override;
    TransferResult read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer) override;
    TransferResult write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override;
    FileStatus status(int handle) override;
    int lock_exclusive(int handle) override;
    int synchronise(int handle) override;
    int close(int handle) override;
    DirectoryListing list_directory(const std::string& path) override;
    CurrentDirectory current_directory() override;
};

} // namespace vrlx
