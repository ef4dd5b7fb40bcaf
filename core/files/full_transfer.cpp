// Only an interruption is retried; every other error ends the transfer and is returned.
#include "core/files/full_transfer.h"

#include <algorithm>

namespace vrlx {

// Repeats the host's calls until the work is complete or fails. Reads and writes add what each
// call moved to `done` and ask for the rest at the matching offset, while open, lock and
// synchronise simply repeat as long as they are interrupted. The functions share no state, and the
// handle stays open whatever the outcome.
TransferResult read_fully(FileSystem& file_system, int handle, std::int64_t offset, std::span<std::uint8_t> buffer)
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        const auto result = file_system.read_at(handle, offset + static_cast<std::int64_t>(done), buffer.subspan(done));
        if (result.error == FileError::interrupted)
            continue;
        // On an error the count covers the bytes read before it, and the rest of the buffer is not
        // zeroed here.
        if (result.error != FileError::none)
            return {.count = static_cast<std::int64_t>(done), .error = result.error};
        // No bytes and no error is the end of the file: with 512 asked and 200 present, the last
        // 312 are zeroed and 200 is returned.
        if (result.count == 0) {
            std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(done), buffer.end(), std::uint8_t{0});
            break;
        }
        done += static_cast<std::size_t>(result.count);
    }
    return {.count = static_cast<std::int64_t>(done), .error = FileError::none};
}

FileError write_fully(FileSystem& file_system, int handle, std::int64_t offset, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto result = file_system.write_at(handle, offset + static_cast<std::int64_t>(done), bytes.subspan(done));
        if (result.error == FileError::interrupted)
            continue;
        // Pieces written by earlier rounds stay in the file, and the caller is not told how many
        // bytes they hold.
        if (result.error != FileError::none)
            return result.error;
        // A write that makes no progress would loop for ever; it means the disk is full.
        if (result.count == 0)
            return FileError::no_space;
        done += static_cast<std::size_t>(result.count);
    }
    return FileError::none;
}

OpenResult open_fully(FileSystem& file_system, const std::string& path, OpenOptions options)
{
    OpenResult opened;
    do
        opened = file_system.open(path, options);
    while (opened.error == FileError::interrupted);
    return opened;
}

FileError lock_fully(FileSystem& file_system, int handle)
{
    FileError error = FileError::none;
    do
        error = file_system.lock_exclusive(handle);
    while (error == FileError::interrupted);
    return error;
}

FileError synchronise_fully(FileSystem& file_system, int handle, SyncScope scope) noexcept
{
    FileError error = FileError::none;
    do
        error = scope == SyncScope::data ? file_system.synchronise_data(handle) : file_system.synchronise(handle);
    while (error == FileError::interrupted);
    return error;
}

} // namespace vrlx
