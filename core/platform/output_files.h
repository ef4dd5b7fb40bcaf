// What writing a new file safely needs beyond FileSystem: exclusive creation, renaming with
// or without replacing, removal, making a directory's entries durable, the links that lead
// to where a file really is, and writing straight into what is not a regular file. The POSIX
// implementation lives in platform/posix; tests use an in-memory fake.
#pragma once

#include "core/platform/file_system.h"

#include <cstdint>
#include <span>
#include <string>

namespace vrlx {

enum class Replacing { refused, allowed };

struct CreateResult {
    int handle = -1;
    bool already_exists = false; // then `error` is other
    FileError error = FileError::none;
};

struct RenameResult {
    bool target_exists = false; // only with Replacing::refused; then `error` is other
    FileError error = FileError::none;
};

// What is at a path, following symbolic links; dangling_link when the last one points to
// nothing, which renaming onto the path would replace. other is a device, FIFO or socket.
enum class PathKind { missing, regular, directory, other, dangling_link };

struct PathStatus {
    PathKind kind = PathKind::missing;
    // Two paths naming one file have the same identity.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t permissions = 0; // the mode's permission bits, 07777 at most
    FileError error = FileError::none; // none also for a missing path
};

struct ResolvedPath {
    std::string path{}; // what the path names once every symbolic link at its end is followed
    FileError error = FileError::none;
};

class OutputFiles {
public:
    virtual ~OutputFiles() = default;

    // Write-only, created only when nothing is at `path`, with no permission bits beyond
    // `permissions` (the umask may take more away): a private file is never open to others,
    // not even before set_permissions. The file is held (locked) while its handle is open,
    // which tells remove_abandoned that its run still lives.
    virtual CreateResult create_exclusive(const std::string& path, std::uint32_t permissions) = 0;
    // As create_exclusive, but with no name at all in `directory` until link_into_place
    // gives it one: a run that ends before, killed included, leaves nothing behind.
    // `unsupported` where the file system cannot make such a file.
    virtual CreateResult create_unnamed(const std::string& directory, std::uint32_t permissions) = 0;
    // Gives the unnamed file its name, never over anything there (then target_exists).
    virtual RenameResult link_into_place(int handle, const std::string& path) = 0;
    // Removes the file at `path` when a run that was stopped left it: a regular file of this
    // user that no open handle holds and that has not changed for a minute (a handle just
    // opened may not hold it yet). Whether it was removed.
    virtual bool remove_abandoned(const std::string& path) = 0;
    // Exactly these permission bits, whatever the umask: a new file's mode is chosen, not left
    // to the umask.
    virtual FileError set_permissions(int handle, std::uint32_t permissions) = 0;
    // Every byte appended, or the error that stopped it.
    virtual FileError write_all(int handle, std::span<const std::uint8_t> bytes) = 0;
    virtual FileError synchronise(int handle) = 0;
    // The handle is gone afterwards, whatever the result.
    virtual FileError close(int handle) = 0;
    virtual RenameResult rename(const std::string& from, const std::string& to, Replacing replacing) = 0;
    virtual FileError remove(const std::string& path) = 0;
    virtual FileError synchronise_directory(const std::string& path) = 0;
    virtual PathStatus status(const std::string& path) = 0;
    // The path with each symbolic link at its end replaced by what it points to, relative
    // links read from the link's own directory; a path that is no link comes back as it is,
    // also when nothing is there. A dangling link gives the path it would create.
    virtual ResolvedPath resolve_links(const std::string& path) = 0;
    // Write-only, for something that already exists and is not a regular file (a device, a
    // FIFO): nothing is created, truncated or renamed. Opening a FIFO waits for its reader.
    virtual OpenResult open_existing_for_writing(const std::string& path) = 0;
};

} // namespace vrlx
