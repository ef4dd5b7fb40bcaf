// The POSIX file system. Offsets are 64-bit on every host (the build defines _FILE_OFFSET_BITS).
#include "core/platform/posix/posix_file_system.h"

#include <climits>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrlx {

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
    return O_RDONLY;
}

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
    return size > SSIZE_MAX ? SSIZE_MAX : size;
}

TransferResult transfer_result(ssize_t count)
{
    if (count < 0)
        return {.count = 0, .error = errno};
    return {.count = count, .error = 0};
}

} // namespace

OpenResult PosixFileSystem::open(const std::string& path, OpenOptions options)
{
    int flags = access_flags(options.access) | O_CLOEXEC | O_NOCTTY;
    if (options.creation == FileCreation::create_if_missing)
        flags |= O_CREAT;
    if (options.blocking == FileBlocking::non_blocking)
        flags |= O_NONBLOCK;
    const int handle = ::open(path.c_str(), flags, 0666);
    if (handle < 0)
        return {.handle = -1, .error = errno};
    return {.handle = handle, .error = 0};
}

TransferResult PosixFileSystem::read_at(int handle, std::int64_t offset, std::span<std::uint8_t> buffer)
{
    return transfer_result(::pread(handle, buffer.data(), bounded(buffer.size()), static_cast<off_t>(offset)));
}

TransferResult PosixFileSystem::write_at(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    return transfer_result(::pwrite(handle, bytes.data(), bounded(bytes.size()), static_cast<off_t>(offset)));
}

FileStatus PosixFileSystem::status(int handle)
{
    struct stat status {};
    if (::fstat(handle, &status) != 0)
        return {.kind = FileKind::other, .size = 0, .error = errno};
    return {.kind = kind_of(status.st_mode), .size = static_cast<std::uint64_t>(status.st_size), .error = 0};
}

int PosixFileSystem::lock_exclusive(int handle)
{
    // flock, not fcntl: it holds on a handle opened read-only too, and is not dropped when
    // some other handle on the same file is closed.
    return ::flock(handle, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

int PosixFileSystem::synchronise(int handle)
{
    return ::fsync(handle) == 0 ? 0 : errno;
}

int PosixFileSystem::close(int handle)
{
    // After EINTR the handle is gone all the same; closing again could close another file.
    if (::close(handle) == 0 || errno == EINTR)
        return 0;
    return errno;
}

DirectoryListing PosixFileSystem::list_directory(const std::string& path)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path.c_str()), ::closedir);
    if (!directory)
        return {.names = {}, .error = errno};
    DirectoryListing listing;
    errno = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            listing.names.emplace_back(name);
    }
    listing.error = errno;
    return listing;
}

CurrentDirectory PosixFileSystem::current_directory()
{
    const std::unique_ptr<char, void (*)(void*)> path(::getcwd(nullptr, 0), ::free);
    if (!path)
        return {.path = {}, .error = errno};
    return {.path = path.get(), .error = 0};
}

} // namespace vrlx
