// The host's files as a run may open them: never the file that standard output writes into
// (VRLX F 5 >> F), whose passes would encrypt the tool's own messages into the data.
#pragma once

#include "core/platform/file_identity.h"
#include "core/platform/file_system.h"

#include <optional>

namespace vrlx {

class Terminal;

// Everything goes through to `host`, except that a file opened with the identity of
// standard output is closed again at once and refused with FileError::standard_output. The
// terminal's output is diverted to standard error first, so that the report of the refusal
// lands beside the file rather than in it. What was printed before is still held by the
// terminal (the banner, a VRLXT echo of any length), so it follows the report there; an open
// of any other file lets it go to standard output.
class OutputGuard final : public FileSystem {
public:
    OutputGuard(FileSystem& host, Terminal& terminal);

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
    FileError for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit) override
    {
        return m_host.for_each_entry(path, visit);
    }
    CurrentDirectory current_directory() override { return m_host.current_directory(); }
    FileError remove(const std::string& path) override { return m_host.remove(path); }
    FileError synchronise_directory(const std::string& path) override { return m_host.synchronise_directory(path); }

private:
    FileSystem& m_host;
    Terminal& m_terminal;
    std::optional<FileIdentity> m_output;
};

} // namespace vrlx
