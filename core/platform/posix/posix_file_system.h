// The host's files through the POSIX calls: one system call per operation, errno mapped
// onto FileError.
#pragma once

#include "core/platform/file_system.h"

namespace vrlx {

// The one place where errno becomes a FileError.
FileError file_error_from_errno(int error) noexcept;

class PosixFileSystem final : public FileSystem {
public:
    OpenResult open(const std::string& path, OpenOptions options) override;
    TransferResult read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer) override;
    TransferResult write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override;
    FileStatus status(int handle) override;
    FileError lock_exclusive(int handle) override;
    FileError lock_shared(int handle) override;
    FileError synchronise(int handle) override;
    FileError synchronise_data(int handle) override;
    FileError start_writeback(int handle, std::int64_t offset, std::int64_t size) override;
    FileError close(int handle) override;
    FileError for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit) override;
    CurrentDirectory current_directory() override;
    FileError remove(const std::string& path) override;
    FileError synchronise_directory(const std::string& path) override;
    FileStatus entry_status(const std::string& path) override;
    RealPath resolve(const std::string& path) override;
    AttributeResult read_attribute(int handle, const std::string& name) override;
    FileError write_attribute(int handle, const std::string& name, std::string_view value) override;
    FileError remove_attribute(int handle, const std::string& name) override;
    std::uint32_t caller_user() override;
    std::string user_name(std::uint32_t user) override;
};

} // namespace vrlx
