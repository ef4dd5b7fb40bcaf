// The file is created with the caller's bits less the umask (0666 is what a shell redirection
// gives); a caller that wants exactly the mode of another file then sets it with
// set_permissions, which can only widen what others could already not open.
#include "core/platform/posix/posix_output_files.h"

#include "core/platform/posix/posix_file_system.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrlx {

namespace {

// This process's handles by number, each a link to its file.
constexpr const char* kOwnHandles = "/proc/self/fd";

FileError last_error()
{
    return file_error_from_errno(errno);
}

// Without replacing: renameat2 where the kernel and file system have it, else a hard link,
// which fails when the target exists, and the removal of the old name.
RenameResult rename_without_replacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno == EEXIST)
        return {.target_exists = true, .error = FileError::other};
    if (errno != EINVAL && errno != ENOSYS)
        return {.error = last_error()};
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST)
            return {.target_exists = true, .error = FileError::other};
        return {.error = last_error()};
    }
    ::unlink(from.c_str());
    return {};
}

} // namespace

CreateResult PosixOutputFiles::create_exclusive(const std::string& path, std::uint32_t permissions)
{
    const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                              static_cast<mode_t>(permissions & 0777));
    if (handle >= 0) {
        // Where the file system has no such locks the file is never found abandoned.
        ::flock(handle, LOCK_EX | LOCK_NB);
        return {.handle = handle};
    }
    if (errno == EEXIST)
        return {.already_exists = true, .error = FileError::other};
    return {.error = last_error()};
}

CreateResult PosixOutputFiles::create_unnamed(const std::string& directory, std::uint32_t permissions)
{
    // The name is given through /proc: linking the handle itself (AT_EMPTY_PATH) takes a
    // privilege that a user lacks.
    if (::access(kOwnHandles, X_OK) != 0)
        return {.error = FileError::unsupported};
    const int handle =
        ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(permissions & 0777));
    if (handle >= 0) {
        ::flock(handle, LOCK_EX | LOCK_NB);
        return {.handle = handle};
    }
    // A kernel without O_TMPFILE reads it as O_DIRECTORY and fails with EISDIR.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        return {.error = FileError::unsupported};
    return {.error = last_error()};
}

RenameResult PosixOutputFiles::link_into_place(int handle, const std::string& path)
{
    const std::string own = std::string(kOwnHandles) + "/" + std::to_string(handle);
    if (::linkat(AT_FDCWD, own.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return {};
    if (errno == EEXIST)
        return {.target_exists = true, .error = FileError::other};
    return {.error = last_error()};
}

bool PosixOutputFiles::remove_abandoned(const std::string& path)
{
    constexpr std::time_t kQuietSeconds = 60;
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (handle < 0)
        return false;
    struct stat status {};
    const bool abandoned = ::fstat(handle, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
                           status.st_mtime + kQuietSeconds < ::time(nullptr) && ::flock(handle, LOCK_EX | LOCK_NB) == 0;
    const bool removed = abandoned && ::unlink(path.c_str()) == 0;
    ::close(handle);
    return removed;
}

FileError PosixOutputFiles::set_permissions(int handle, std::uint32_t permissions)
{
    return ::fchmod(handle, static_cast<mode_t>(permissions & 07777)) == 0 ? FileError::none : last_error();
}

FileError PosixOutputFiles::write_all(int handle, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(handle, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return last_error();
        if (count == 0)
            return FileError::no_space;
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return FileError::none;
}

FileError PosixOutputFiles::synchronise(int handle)
{
    while (::fsync(handle) != 0) {
        if (errno != EINTR)
            return last_error();
    }
    return FileError::none;
}

FileError PosixOutputFiles::close(int handle)
{
    // After EINTR the handle is gone all the same; closing again could close another file.
    if (::close(handle) == 0 || errno == EINTR)
        return FileError::none;
    return last_error();
}

RenameResult PosixOutputFiles::rename(const std::string& from, const std::string& to, Replacing replacing)
{
    if (replacing == Replacing::refused)
        return rename_without_replacing(from, to);
    if (::rename(from.c_str(), to.c_str()) != 0)
        return {.error = last_error()};
    return {};
}

FileError PosixOutputFiles::remove(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? FileError::none : last_error();
}

FileError PosixOutputFiles::synchronise_directory(const std::string& path)
{
    const int handle = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return last_error();
    FileError error = FileError::none;
    while (::fsync(handle) != 0) {
        // Some file systems cannot sync a directory; there is nothing more to make durable.
        if (errno == EINVAL || errno == EROFS)
            break;
        if (errno != EINTR) {
            error = last_error();
            break;
        }
    }
    ::close(handle);
    return error;
}

PathStatus PosixOutputFiles::status(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        // A dangling symbolic link names nothing that can be read, yet renaming onto it would
        // replace it.
        if (::lstat(path.c_str(), &status) == 0)
            return {.kind = PathKind::dangling_link};
        if (error == ENOENT)
            return {};
        return {.kind = PathKind::other, .error = file_error_from_errno(error)};
    }
    PathKind kind = PathKind::other;
    if (S_ISREG(status.st_mode))
        kind = PathKind::regular;
    else if (S_ISDIR(status.st_mode))
        kind = PathKind::directory;
    return {.kind = kind,
            .device = static_cast<std::uint64_t>(status.st_dev),
            .inode = static_cast<std::uint64_t>(status.st_ino),
            .permissions = static_cast<std::uint32_t>(status.st_mode & 07777)};
}

ResolvedPath PosixOutputFiles::resolve_links(const std::string& path)
{
    // As many links as the kernel follows before it reports a loop.
    constexpr int kMostLinks = 40;
    std::string current = path;
    for (int followed = 0; followed <= kMostLinks; ++followed) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            if (errno == ENOENT)
                return {.path = current};
            return {.path = current, .error = last_error()};
        }
        if (!S_ISLNK(status.st_mode))
            return {.path = current};
        std::vector<char> target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0)
            return {.path = current, .error = last_error()};
        std::string next(target.data(), static_cast<std::size_t>(length));
        if (!next.starts_with('/')) {
            const auto slash = current.find_last_of('/');
            if (slash != std::string::npos)
                next.insert(0, current, 0, slash + 1);
        }
        current = next;
    }
    return {.path = path, .error = FileError::symlink_loop};
}

OpenResult PosixOutputFiles::open_existing_for_writing(const std::string& path)
{
    // A signal while a FIFO waits for its reader comes back as interrupted, for the caller to
    // see whether it asked to stop.
    const int handle = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (handle < 0)
        return {.error = last_error()};
    return {.handle = handle};
}

} // namespace vrlx
