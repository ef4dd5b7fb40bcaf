// The data file, opened under a file number, read and written at 1-based positions.
#pragma once

#include "core/failures/call_site.h"
#include "core/files/file_failure.h"
#include "core/platform/file_identity.h"
#include "core/platform/file_system.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrlx {

// Every read_at and write_at goes straight to the host, in as few calls as the host allows
// (one, unless it transfers short or is interrupted), so what the file holds is what has been
// written, and a failure is raised by the call that met it. Files already open may be read,
// written, measured and synchronised from several threads at once, over a host that allows
// it (the map of open files is then only read, and each call is the host's own); opening and
// closing come from one thread while no other uses the files.
class BlockFile {
public:
    explicit BlockFile(FileSystem& file_system) : m_file_system(file_system) {}
    ~BlockFile(); // closes quietly
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;

    // Every operation raises RunTimeFailure on a problem, naming `site` as the caller.
    void open_input(std::string_view name, int number, CallSite site = CallSite::current());
    // Creates a missing file, as the legacy open for binary access did.
    void open_binary(std::string_view name, int number, CallSite site = CallSite::current());
    // Opens for rewriting the very file an earlier open found, without looking the name up
    // again and never creating one: a file removed since fails with 53, and another file put
    // in its place (a swapped link, a new file under the name) with 70.
    void reopen_binary(const FoundFile& file, int number, CallSite site = CallSite::current());
    FoundFile found(int number, CallSite site = CallSite::current());
    std::uint64_t length(int number, CallSite site = CallSite::current());
    // Bytes past the end of the file read as zero.
    void read_at(int number, std::int64_t position, std::span<std::uint8_t> buffer,
                 CallSite site = CallSite::current());
    // As read_at, for bytes a run has counted as the file's: a file that ends before them was
    // cut short by another process, and the read fails with 70 rather than give zeros.
    void read_existing(int number, std::int64_t position, std::span<std::uint8_t> buffer,
                       CallSite site = CallSite::current());
    void write_at(int number, std::int64_t position, std::span<const std::uint8_t> bytes,
                  CallSite site = CallSite::current());
    // Flushes what was written to stable storage, then closes every file.
    void close_all(CallSite site = CallSite::current());
    // For the end after a failure: closes everything, reports nothing.
    void close_all_quietly() noexcept;

    // For a rewrite that must survive a power failure: what was written is on stable storage
    // when this returns (the file's times may follow later).
    void synchronise(int number, CallSite site = CallSite::current());
    // Everything written, and the file's times, on stable storage when this returns; a
    // close after it loses nothing, so it cannot fail.
    void make_durable(int number, CallSite site = CallSite::current());
    // Asks the host to start storing what was written there; a later synchronise then waits
    // less. Promises nothing, so it never fails.
    void start_writeback(int number, std::int64_t position, std::uint64_t size) noexcept;
    FileIdentity identity(int number, CallSite site = CallSite::current());
    // The path on the host the name was found at, for files that belong beside this one.
    const std::string& host_path(int number, CallSite site = CallSite::current());
    // The host's handle, for what belongs to the file itself (its attributes); it stays the
    // BlockFile's to close.
    int host_handle(int number, CallSite site = CallSite::current());
    // False when open_binary fell back to read-only access, so the first write will fail.
    bool writable(int number, CallSite site = CallSite::current());

    // While it lives, threads may read, write and synchronise the open files at once: a full
    // disk then closes its file only when the sharing ends, not under the other threads.
    class Sharing {
    public:
        explicit Sharing(BlockFile& files);
        ~Sharing();
        Sharing(const Sharing&) = delete;
        Sharing& operator=(const Sharing&) = delete;

    private:
        BlockFile& m_files;
    };

private:
    enum class Written { no, yes };

    struct OpenFile {
        int handle = -1;
        FileAccess access = FileAccess::read_only;
        std::string path;
        Written written = Written::no;
        // What the first write to a handle that fell back to read-only raises: 75 for a
        // refused permission, 70 for a read-only file system (a write-protected disk).
        int write_refusal = 0;
    };

    void require_free(int number, const CallSite& site) const;
    OpenFile& opened(int number, const CallSite& site);
    FileStatus status_of(const OpenFile& file, const CallSite& site);
    // Refuses anything but a regular file, closing the handle, else gives it the number.
    void admit(int number, OpenFile file, FileOperation operation, const CallSite& site);
    // Takes the run's lock, or closes the file and frees its number.
    void lock(int number, const CallSite& site);
    // Read and write access, else the narrowest the host grants; the first refusal is kept
    // for the first write of a file that opened read-only. A missing entry is `missing_failure`.
    OpenFile open_narrowing(const std::string& path, int missing_failure, const CallSite& site);

    FileError synchronise_and_close(const OpenFile& file) noexcept;
    void close_after_disk_full(int number) noexcept;
    [[noreturn]] void fail_transfer(int number, FileError error, const CallSite& site);

    FileSystem& m_file_system;
    std::map<int, OpenFile> m_files;
    bool m_shared = false;
    std::mutex m_closing_lock;
    std::vector<int> m_closing; // files a full disk closes once the sharing ends
};

} // namespace vrlx
