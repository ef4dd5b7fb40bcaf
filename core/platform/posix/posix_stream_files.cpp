// EINTR is handed up rather than retried, so that a request to stop reaches the caller.
#include "core/platform/posix/posix_stream_files.h"

#include "core/platform/posix/posix_file_system.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace vrlx {

OpenResult PosixStreamFiles::open_stream(const std::string& path)
{
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (handle < 0)
        return {.error = file_error_from_errno(errno)};
    return {.handle = handle};
}

TransferResult PosixStreamFiles::read_next(int handle, std::span<std::uint8_t> buffer)
{
    const ssize_t count = ::read(handle, buffer.data(), buffer.size());
    if (count < 0)
        return {.count = 0, .error = file_error_from_errno(errno)};
    return {.count = count, .error = FileError::none};
}

void PosixStreamFiles::close_stream(int handle)
{
    ::close(handle);
}

} // namespace vrlx
