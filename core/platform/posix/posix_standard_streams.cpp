// An interrupted read or write comes back as FileError::interrupted instead of being retried
// here, so that a request to stop reaches the caller's check.
#include "core/platform/posix/posix_standard_streams.h"

#include "core/platform/posix/posix_file_system.h"

#include <cerrno>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrlx {

namespace {

// Each call goes straight to its descriptor, with no buffer and no state kept in between. Input
// comes back as whatever a single read gave, while output is looped until every byte is out or an
// error stops it. Failures on input and output are returned for the caller to judge; one on
// standard error ends that write silently.
int descriptor_of(StandardStream stream)
{
    switch (stream) {
    case StandardStream::input:
        return STDIN_FILENO;
    case StandardStream::output:
        return STDOUT_FILENO;
    case StandardStream::error:
        return STDERR_FILENO;
    }
    return STDERR_FILENO;
}

} // namespace

bool PosixStandardStreams::is_terminal(StandardStream stream)
{
    return ::isatty(descriptor_of(stream)) == 1;
}

std::optional<StandardInputFile> PosixStandardStreams::input_file()
{
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // The kernel's link to the open file, which resolves to the name it has now.
    return StandardInputFile{.handle = STDIN_FILENO, .path = "/dev/stdin"};
}

std::optional<FileIdentity> PosixStandardStreams::file_behind(StandardStream stream)
{
    struct stat status {};
    if (::fstat(descriptor_of(stream), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<int> PosixStandardStreams::error_columns()
{
    struct winsize size {};
    // A terminal whose size was never set can report 0 columns; that counts as unknown, so a width
    // given back is at least 1.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return std::nullopt;
    return static_cast<int>(size.ws_col);
}

TransferResult PosixStandardStreams::read_input(std::span<std::uint8_t> buffer)
{
    const ssize_t count = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (count < 0)
        return {.count = 0, .error = file_error_from_errno(errno)};
    return {.count = count, .error = FileError::none};
}

StreamWrite PosixStandardStreams::write_output(std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One call may take only part: if 4 of 10 bytes go out, the next call offers the 6 that
        // start at offset 4.
        const ssize_t count = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (count < 0) {
            // EPIPE can be seen here only while SIGPIPE does not end the process first.
            if (errno == EPIPE)
                return {.count = done, .error = FileError::other, .reader_gone = true};
            return {.count = done, .error = file_error_from_errno(errno)};
        }
        done += static_cast<std::size_t>(count);
    }
    return {.count = done};
}

void PosixStandardStreams::write_error(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t count = ::write(STDERR_FILENO, text.data(), text.size());
        // Retried, unlike in write_output, because there is no result that could tell the caller
        // of the interruption.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

} // namespace vrlx
