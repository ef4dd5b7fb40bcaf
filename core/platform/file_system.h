// The host's files and directories as the data file needs them: one call per operation, each
// reporting an errno-like code instead of throwing, so BlockFile can retry, fall back and
// choose the failure number. The POSIX implementation lives in platform/posix; tests use an
// in-memory fake.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vrlx {

enum class FileAccess { read_only, write_only, read_write };
enum class FileCreation { existing_only, create_if_missing };
// Non-blocking, so that opening a FIFO or a device can never hang the tool.
enum class FileBlocking { blocking, non_blocking };
enum class FileKind { regular, directory, fifo, character_device, block_device, socket, other };

struct OpenOptions {
    FileAccess access = FileAccess::read_only;
    FileCreation creation = FileCreation::existing_only;
    FileBlocking blocking = FileBlocking::non_blocking;
};

// `error` is 0 on success, else the errno of the failed call.
struct OpenResult {
    int handle = -1;
    int error = 0;
};

// One call's worth: `count` may be short of what was asked, 0 at the end of the file.
struct TransferResult {
    std::int64_t count = 0;
    int error = 0;
};

struct FileStatus {
    FileKind kind = FileKind::other;
    std::uint64_t size = 0;
    int error = 0;
};

struct DirectoryListing {
    std::vector<std::string> names; // without "." and ".."
    int error = 0;
};

struct CurrentDirectory {
    std::string path; // absolute, '/'-separated
    int error = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Paths are the host's: absolute and '/'-separated.
    virtual OpenResult open(const std::string& path, OpenOptions options) = 0;
    virtual TransferResult read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer) = 0;
    virtual TransferResult write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) = 0;
    virtual FileStatus status(int handle) = 0;
    // Advisory, exclusive and non-blocking: a lock held elsewhere gives EWOULDBLOCK at once.
    virtual int lock_exclusive(int handle) = 0;
    virtual int synchronise(int handle) = 0;
    // The handle is gone afterwards, whatever the result.
    virtual int close(int handle) = 0;
    virtual DirectoryListing list_directory(const std::string& path) = 0;
    virtual CurrentDirectory current_directory() = 0;
};

} // namespace vrlx
