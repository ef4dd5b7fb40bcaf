// What writing a new file safely needs beyond FileSystem: exclusive creation, renaming with
// or without replacing, removal and making a directory's entries durable. The POSIX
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

// What is at a path, without following it when it is a symbolic link to nothing.
enum class PathKind { missing, regular, directory, other };

struct PathStatus {
    PathKind kind = PathKind::missing;
    // Two paths naming one file have the same identity.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FileError error = FileError::none; // none also for a missing path
};

class OutputFiles {
public:
    virtual ~OutputFiles() = default;

    // Write-only, created only when nothing is at `path`.
    virtual CreateResult create_exclusive(const std::string& path) = 0;
    // Every byte appended, or the error that stopped it.
    virtual FileError write_all(int handle, std::span<const std::uint8_t> bytes) = 0;
    virtual FileError synchronise(int handle) = 0;
    // The handle is gone afterwards, whatever the result.
    virtual FileError close(int handle) = 0;
    virtual RenameResult rename(const std::string& from, const std::string& to, Replacing replacing) = 0;
    virtual FileError remove(const std::string& path) = 0;
    virtual FileError synchronise_directory(const std::string& path) = 0;
    virtual PathStatus status(const std::string& path) = 0;
};

} // namespace vrlx
