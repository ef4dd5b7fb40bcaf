// The POSIX file system. Offsets are 64-bit on every host (the build defines _FILE_OFFSET_BITS).
#include "core/platform/posix/posix_file_system.h"

#include <climits>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vrlx {

// Each offset arrives as a std::int64_t and is cast to off_t. With a 32-bit off_t that cast would
// silently cut a position such as 5 GiB down to 1 GiB, and the write would land there, so a build
// like that stops here.
static_assert(sizeof(off_t) >= 8, "files beyond 4 GiB need 64-bit offsets");

namespace {

int access_flags(FileAccess access)
{
    switch (access) {
    case FileAccess::read_only:
        return O_RDONLY;
    case FileAccess::write_only:
        return O_WRONLY;
    case FileAccess::read_write:
        return O_RDWR;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can still warn when a new enumerator is left out.
    return O_RDONLY;
}

// Symbolic links have no case of their own, so entry_status, which does not follow them, reports
// one as FileKind::other.
FileKind kind_of(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::regular;
    if (S_ISDIR(mode))
        return FileKind::directory;
    if (S_ISFIFO(mode))
        return FileKind::fifo;
    if (S_ISCHR(mode))
        return FileKind::character_device;
    if (S_ISBLK(mode))
        return FileKind::block_device;
    if (S_ISSOCK(mode))
        return FileKind::socket;
    return FileKind::other;
}

// pread and pwrite may not be asked for more than SSIZE_MAX bytes.
std::size_t bounded(std::size_t size)
{
    // The cut shows to the caller as a short transfer. With a 32-bit ssize_t, a request for
    // 3,000,000,000 bytes goes out as 2,147,483,647, and the caller has to ask again for the rest.
    return size > SSIZE_MAX ? SSIZE_MAX : size;
}

// Takes the system call's result directly, so that nothing runs in between that could change
// errno. A count of 0 is passed on as success; from pread it means end of file. A count below the
// size asked for is no error either.
TransferResult transfer_result(ssize_t count)
{
    if (count < 0)
        return {.count = 0, .error = file_error_from_errno(errno)};
    return {.count = count, .error = FileError::none};
}

FileError last_error()
{
    return file_error_from_errno(errno);
}

} // namespace

FileError file_error_from_errno(int error) noexcept
{
    switch (error) {
    case 0:
        return FileError::none;
    case ENOENT:
        return FileError::no_such_entry;
    case ENOTDIR:
        return FileError::not_a_directory;
    case ELOOP:
        return FileError::symlink_loop;
    case EACCES:
        return FileError::access_denied;
    case EPERM:
        return FileError::not_permitted;
    case EISDIR:
        return FileError::is_a_directory;
    case EBADF:
        return FileError::bad_handle;
    // What flock with LOCK_NB gives when another holder has the lock. Where EAGAIN has the same
    // value, a second case label would not compile, hence the guard; EOPNOTSUPP below is guarded
    // for the same reason.
    case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
        return FileError::locked_elsewhere;
    case ETXTBSY:
    case EBUSY:
        return FileError::busy;
    case EROFS:
        return FileError::read_only_file_system;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return FileError::no_space;
    case EFBIG:
        return FileError::too_large;
    case EMFILE:
    case ENFILE:
        return FileError::too_many_open;
    case ENAMETOOLONG:
        return FileError::name_too_long;
    case EIO:
        return FileError::io;
    case ENXIO:
    case ENODEV:
        return FileError::no_such_device;
    case EINTR:
        return FileError::interrupted;
    case ENOLCK:
        return FileError::locks_unavailable;
    case EEXIST:
        return FileError::already_exists;
    // fgetxattr and fremovexattr report a missing attribute this way, so to callers it looks like
    // a missing file.
    case ENODATA:
        return FileError::no_such_entry;
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
        return FileError::unsupported;
    default:
        return FileError::other;
    }
}

OpenResult PosixFileSystem::open(const std::string& path, OpenOptions options)
{
    // O_CLOEXEC keeps the handle out of programs started later, and O_NOCTTY stops a terminal
    // device named by the path from becoming the controlling terminal.
    int flags = access_flags(options.access) | O_CLOEXEC | O_NOCTTY;
    // The kernel takes the umask off this: under 022 a new file gets 0644. Without O_CREAT the
    // mode is ignored.
    mode_t mode = 0666;
    if (options.creation == FileCreation::create_if_missing)
        flags |= O_CREAT;
    if (options.creation == FileCreation::create_exclusive) {
        // O_EXCL already refuses a symbolic link in the name; O_NOFOLLOW says so twice.
        flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
        // A file that must be new is open to its owner alone from the moment it exists, with no
        // gap before a later chmod.
        mode = 0600;
    }
    // Guards only the last part of the path; links in its directories are still followed. A link
    // there fails with ELOOP, which becomes symlink_loop.
    if (options.links == FileLinks::no_follow)
        flags |= O_NOFOLLOW;
    if (options.blocking == FileBlocking::non_blocking)
        flags |= O_NONBLOCK;
    const int handle = ::open(path.c_str(), flags, mode);
    if (handle < 0)
        return {.handle = -1, .error = last_error()};
    return {.handle = handle, .error = FileError::none};
}

TransferResult PosixFileSystem::read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer)
{
    return transfer_result(::pread(handle, buffer.data(), bounded(buffer.size()), static_cast<off_t>(offset)));
}

TransferResult PosixFileSystem::write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    return transfer_result(::pwrite(handle, bytes.data(), bounded(bytes.size()), static_cast<off_t>(offset)));
}

namespace {

// Shared by status and entry_status, so both describe a file alike. Device and inode together
// identify it, whatever name it was reached by.
FileStatus status_from(const struct stat& status)
{
    // The mask keeps only the nine read, write and execute bits: a mode of 04755 is given as 0755,
    // without its set-user-ID bit.
    return {.kind = kind_of(status.st_mode),
            .size = static_cast<std::uint64_t>(status.st_size),
            .device = static_cast<std::uint64_t>(status.st_dev),
            .inode = static_cast<std::uint64_t>(status.st_ino),
            .owner = static_cast<std::uint32_t>(status.st_uid),
            .permissions = static_cast<std::uint32_t>(status.st_mode & 0777),
            .links = static_cast<std::uint64_t>(status.st_nlink),
            .error = FileError::none};
}

} // namespace

FileStatus PosixFileSystem::status(int handle)
{
    struct stat status {};
    if (::fstat(handle, &status) != 0)
        return {.kind = FileKind::other, .error = last_error()};
    return status_from(status);
}

// Uses lstat, so a symbolic link is described itself and not its target. On failure the kind is
// also FileKind::other, so the error must be looked at before the kind.
FileStatus PosixFileSystem::entry_status(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return {.kind = FileKind::other, .error = last_error()};
    return status_from(status);
}

FileError PosixFileSystem::lock_exclusive(int handle)
{
    // flock, not fcntl: it holds on a handle opened read-only too, and is not dropped when
    // some other handle on the same file is closed.
    return ::flock(handle, LOCK_EX | LOCK_NB) == 0 ? FileError::none : last_error();
}

FileError PosixFileSystem::lock_shared(int handle)
{
    return ::flock(handle, LOCK_SH | LOCK_NB) == 0 ? FileError::none : last_error();
}

FileError PosixFileSystem::synchronise(int handle)
{
    return ::fsync(handle) == 0 ? FileError::none : last_error();
}

// Leaves out metadata that is not needed to read the data back, such as the modification time, but
// does flush a changed file size.
FileError PosixFileSystem::synchronise_data(int handle)
{
    return ::fdatasync(handle) == 0 ? FileError::none : last_error();
}

FileError PosixFileSystem::start_writeback(int handle, std::int64_t offset, std::int64_t size)
{
#ifdef __linux__
    // Only starts writing the dirty pages of the range and promises no durability: synchronise or
    // synchronise_data is still needed for that. A size of 0 means up to the end of the file.
    return ::sync_file_range(handle, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE) == 0
               ? FileError::none
               : last_error();
#else
    (void)handle;
    (void)offset;
    (void)size;
    return FileError::none;
#endif
}

FileError PosixFileSystem::close(int handle)
{
    // After EINTR the handle is gone all the same; closing again could close another file.
    if (::close(handle) == 0 || errno == EINTR)
        return FileError::none;
    // An error such as EIO can be the first news that an earlier buffered write failed.
    return last_error();
}

FileError PosixFileSystem::for_each_entry(const std::string& path, const DirectoryEntryVisitor& visit)
{
    // Closes the directory on each way out, also when a visit throws.
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path.c_str()), ::closedir);
    if (!directory)
        return last_error();
    // readdir reports an error only through errno, and a visit may set errno itself.
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        // A null entry with errno still 0 is the end of the directory, which last_error turns into
        // FileError::none. The error is worked out before closedir runs and could change errno.
        if (entry == nullptr)
            return last_error();
        // Points into storage that the next readdir may overwrite, so a visitor that keeps a name
        // must copy it.
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            visit(name);
    }
}

CurrentDirectory PosixFileSystem::current_directory()
{
    // Given a null buffer and size 0, getcwd allocates as much as the path needs, and the caller
    // frees it.
    const std::unique_ptr<char, void (*)(void*)> path(::getcwd(nullptr, 0), ::free);
    if (!path)
        return {.path = {}, .error = last_error()};
    return {.path = path.get(), .error = FileError::none};
}

FileError PosixFileSystem::remove(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? FileError::none : last_error();
}

// Makes created, renamed or removed names in the directory durable, which syncing the file itself
// need not do.
FileError PosixFileSystem::synchronise_directory(const std::string& path)
{
    const int handle = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return last_error();
    FileError error = FileError::none;
    while (::fsync(handle) != 0) {
        error = last_error();
        if (error != FileError::interrupted)
            break;
        // Forgets the interruption before the retry: EINTR followed by success returns none, while
        // EINTR followed by EIO returns io.
        error = FileError::none;
    }
    ::close(handle);
    return error;
}

RealPath PosixFileSystem::resolve(const std::string& path)
{
    const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), ::free);
    if (!resolved)
        return {.path = {}, .error = last_error()};
    return {.path = resolved.get(), .error = FileError::none};
}

AttributeResult PosixFileSystem::read_attribute(int handle, const std::string& name)
{
    // A value that grows between the two calls is asked for again.
    for (;;) {
        // A size of 0 asks only for the length of the value.
        const ssize_t size = ::fgetxattr(handle, name.c_str(), nullptr, 0);
        if (size < 0)
            return {.value = {}, .error = last_error()};
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t read = ::fgetxattr(handle, name.c_str(), value.data(), value.size());
        if (read >= 0) {
            // The value may have shrunk since it was measured: 10 bytes, then 6, must not leave 4
            // zero bytes at the end.
            value.resize(static_cast<std::size_t>(read));
            return {.value = value, .error = FileError::none};
        }
        if (errno != ERANGE)
            return {.value = {}, .error = last_error()};
    }
}

FileError PosixFileSystem::write_attribute(int handle, const std::string& name, std::string_view value)
{
    // Flags of 0 create the attribute or replace its value. The length is passed along, so the
    // value may hold zero bytes.
    return ::fsetxattr(handle, name.c_str(), value.data(), value.size(), 0) == 0 ? FileError::none : last_error();
}

FileError PosixFileSystem::remove_attribute(int handle, const std::string& name)
{
    return ::fremovexattr(handle, name.c_str()) == 0 ? FileError::none : last_error();
}

std::uint32_t PosixFileSystem::caller_user()
{
    // The effective user, not the one who started the program, comparable with FileStatus::owner.
    return static_cast<std::uint32_t>(::geteuid());
}

std::string PosixFileSystem::user_name(std::uint32_t user)
{
    // The reentrant lookup, since nothing else in the process should see its buffer change.
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(static_cast<uid_t>(user), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    // The name lies inside the local buffer, so it is copied into the returned string before that
    // goes. An unknown user and a failed lookup both give an empty name.
    return found->pw_name;
}

} // namespace vrlx
