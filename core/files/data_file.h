// The one file a rewrite works on, addressed by byte offsets from 0: the legacy file number
// and 1-based positions of BlockFile stay behind this handle.
#pragma once

#include "core/failures/call_site.h"
#include "core/files/block_file.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vrlx {

class DataFile {
public:
    // The file open under `number` in `files`, which stays its owner.
    DataFile(BlockFile& files, int number) : m_files(files), m_number(number) {}
    // The very file a check found, opened again for rewriting and locked, as
    // BlockFile::reopen_binary opens it (53 when it is gone, 70 when another is in its place),
    // for a front end that numbers no files; the file is closed quietly, if still open, when
    // this goes.
    DataFile(FileSystem& file_system, const FoundFile& file, CallSite site = CallSite::current());

    // As BlockFile's own operations, naming `site` as the caller.
    std::uint64_t length(CallSite site = CallSite::current()) { return m_files.length(m_number, site); }
    FileIdentity identity(CallSite site = CallSite::current()) { return m_files.identity(m_number, site); }
    const std::string& host_path(CallSite site = CallSite::current()) { return m_files.host_path(m_number, site); }
    bool writable(CallSite site = CallSite::current()) { return m_files.writable(m_number, site); }
    // For what belongs to the file itself (its attributes); the handle stays the file's.
    int host_handle(CallSite site = CallSite::current()) { return m_files.host_handle(m_number, site); }
    void read_existing(std::uint64_t offset, std::span<std::uint8_t> buffer, CallSite site = CallSite::current())
    {
        m_files.read_existing(m_number, position_of(offset), buffer, site);
    }
    void write(std::uint64_t offset, std::span<const std::uint8_t> bytes, CallSite site = CallSite::current())
    {
        m_files.write_at(m_number, position_of(offset), bytes, site);
    }
    void start_writeback(std::uint64_t offset, std::uint64_t size) noexcept
    {
        m_files.start_writeback(m_number, position_of(offset), size);
    }
    void synchronise(CallSite site = CallSite::current()) { m_files.synchronise(m_number, site); }
    void make_durable(CallSite site = CallSite::current()) { m_files.make_durable(m_number, site); }
    // Flushes and closes the file, which releases its lock; over a BlockFile, every file it
    // holds, as its close_all does (the legacy tools hold only this one open by then).
    void close(CallSite site = CallSite::current()) { m_files.close_all(site); }
    // For the end after a failure: closes as close() does, reports nothing.
    void close_quietly() noexcept { m_files.close_all_quietly(); }
    // For the threads of one sweep, which use the file at once while it lives.
    [[nodiscard]] BlockFile::Sharing shared() { return BlockFile::Sharing(m_files); }

private:
    static std::int64_t position_of(std::uint64_t offset) { return static_cast<std::int64_t>(offset) + 1; }

    std::unique_ptr<BlockFile> m_own_files; // only when no BlockFile was given
    BlockFile& m_files;
    int m_number;
};

} // namespace vrlx
