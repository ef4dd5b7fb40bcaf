// The host's files and directories as the data file needs them: one call per operation, each
// reporting a FileError instead of throwing, so BlockFile can retry, fall back and choose the
// failure number. The POSIX implementation lives in platform/posix; tests use an
// in-memory fake.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vrlx {

// What went wrong, in the host's terms but without its numbers: the platform maps its own
// error codes onto these, and the core maps these onto failure numbers.
enum class FileError {
    none,
    no_such_entry,
    not_a_directory,
    symlink_loop,
    access_denied,
    not_permitted,
    is_a_directory,
    bad_handle,
    locked_elsewhere,
    busy,
    read_only_file_system,
    no_space, // a full disk or a full quota
    too_large,
    too_many_open,
    name_too_long,
    io,
    no_such_device,
    interrupted,
    locks_unavailable,
    standard_output, // the file standard output writes into, which a run never rewrites
    already_exists,
    unsupported, // the file system does not keep what was asked for (extended attributes)
    other,
};

enum class FileAccess { read_only, write_only, read_write };
// create_exclusive makes a new file that only its owner may read or write, and fails when the
// name is taken by anything, a symbolic link included.
enum class FileCreation { existing_only, create_if_missing, create_exclusive };
// no_follow refuses a symbolic link in the last component instead of opening what it names.
enum class FileLinks { follow, no_follow };
// Non-blocking, so that opening a FIFO or a device can never hang the tool.
enum class FileBlocking { blocking, non_blocking };
enum class FileKind { regular, directory, fifo, character_device, block_device, socket, other };

struct OpenOptions {
    FileAccess access = FileAccess::read_only;
    FileCreation creation = FileCreation::existing_only;
    FileBlocking blocking = FileBlocking::non_blocking;
    FileLinks links = FileLinks::follow;
};

struct OpenResult {
    int handle = -1;
    FileError error = FileError::none;
};

// One call's worth: `count` may be short of what was asked, 0 at the end of the file.
struct TransferResult {
    std::int64_t count = 0;
    FileError error = FileError::none;
};

struct FileStatus {
    FileKind kind = FileKind::other;
    std::uint64_t size = 0;
    // Together they name the file itself, whatever path reaches it.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t owner = 0; // user number
    std::uint32_t permissions = 0600; // the nine read, write and execute bits
    std::uint64_t links = 1; // names in directories
    FileError error = FileError::none;
};

struct RealPath {
    std::string path; // absolute, with no symbolic link, "." or ".." left in it
    FileError error = FileError::none;
};

struct AttributeResult {
    std::string value;
    FileError error = FileError::none; // no_such_entry when the file has none of that name
};

// Given each name of a directory in turn; the name lives only for the call, so a directory
// of any size is read in constant memory.
using DirectoryEntryVisitor = std::function<void(std::string_view name)>;

struct CurrentDirectory {
    std::string path; // absolute, '/'-separated
    FileError error = FileError::none;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Paths are the host's: absolute and '/'-separated.
    virtual OpenResult open(const std::string& path, OpenOptions options) = 0;
    virtual TransferResult read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer) = 0;
    virtual TransferResult write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) = 0;
    virtual FileStatus status(int handle) = 0;
    // Advisory, exclusive and non-blocking: a lock held elsewhere gives locked_elsewhere at once.
    virtual FileError lock_exclusive(int handle) = 0;
    // As lock_exclusive, of the same kind, but shared: it keeps others from the exclusive lock,
    // and gives locked_elsewhere only where another holds that.
    virtual FileError lock_shared(int handle) = 0;
    virtual FileError synchronise(int handle) = 0;
    // As synchronise, for what was written and what it takes to read it back, but not the
    // file's times: for a file rewritten in place, one disk flush instead of two.
    virtual FileError synchronise_data(int handle) = 0;
    // Starts writing the range out to storage without waiting, so that a later synchronise
    // finds less to do; promises nothing, and a host without it does nothing.
    virtual FileError start_writeback(int handle, std::int64_t offset, std::int64_t size) = 0;
    // The handle is gone afterwards, whatever the result.
    virtual FileError close(int handle) = 0;
    // Calls `visit` once for every entry but "." and "..", in the directory's own order.
    virtual FileError for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit) = 0;
    virtual CurrentDirectory current_directory() = 0;
    // Removes the directory entry; the file goes when nothing holds it open.
    virtual FileError remove(const std::string& path) = 0;
    // Makes the directory's entries durable: a file created or removed in it survives a
    // power failure only after this.
    virtual FileError synchronise_directory(const std::string& path) = 0;
    // The entry itself, a symbolic link not followed: for a file this process may not open.
    virtual FileStatus entry_status(const std::string& path) = 0;
    // Where the entry really is, every link on the way followed.
    virtual RealPath resolve(const std::string& path) = 0;

    // A named value kept with the file itself (its inode), so that every name of it sees the
    // same one; a file system that keeps none gives unsupported.
    virtual AttributeResult read_attribute(int handle, const std::string& name) = 0;
    virtual FileError write_attribute(int handle, const std::string& name, std::string_view value) = 0;
    virtual FileError remove_attribute(int handle, const std::string& name) = 0;

    // Who runs this process, and a user's name for messages ("" when the host has none).
    virtual std::uint32_t caller_user() = 0;
    virtual std::string user_name(std::uint32_t user) = 0;
};

} // namespace vrlx
