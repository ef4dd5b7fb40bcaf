// The table of host error codes and the failure each means for each kind of file operation.
#include "core/files/errno_failure.h"

#include <array>
#include <cerrno>
#include <system_error>

namespace vrlx {

namespace {

struct ErrorRow {
    std::errc error;
    int find_directory;
    int open_input;
    int open_binary;
    int transfer;
};

// Only std::errc codes, so the table is the same on every POSIX host. A lock held by another
// run and a read-only file system both count as "Permission denied" (70), as a sharing
// violation and a write-protected disk did; ENOSPC at creation is a full directory (67),
// during a write a full disk (61).
constexpr std::array kRows{
    ErrorRow{std::errc::no_such_file_or_directory, 76, 53, 76, 75},
    ErrorRow{std::errc::not_a_directory, 76, 76, 76, 75},
    ErrorRow{std::errc::too_many_symbolic_link_levels, 76, 76, 76, 75},
    ErrorRow{std::errc::permission_denied, 75, 75, 75, 75},
    ErrorRow{std::errc::operation_not_permitted, 75, 75, 75, 75},
    ErrorRow{std::errc::is_a_directory, 75, 75, 75, 75},
    ErrorRow{std::errc::bad_file_descriptor, 75, 75, 75, 75},
    ErrorRow{std::errc::operation_would_block, 70, 70, 70, 70},
    ErrorRow{std::errc::resource_unavailable_try_again, 70, 70, 70, 70},
    ErrorRow{std::errc::text_file_busy, 70, 70, 70, 70},
    ErrorRow{std::errc::device_or_resource_busy, 70, 70, 70, 70},
    ErrorRow{std::errc::read_only_file_system, 70, 70, 70, 70},
    ErrorRow{std::errc::no_space_on_device, 57, 53, 67, 61},
    ErrorRow{std::errc::file_too_large, 57, 53, 75, 61},
    ErrorRow{std::errc::too_many_files_open, 75, 53, 75, 75},
    ErrorRow{std::errc::too_many_files_open_in_system, 75, 53, 75, 75},
    ErrorRow{std::errc::filename_too_long, 64, 64, 64, 64},
    ErrorRow{std::errc::io_error, 57, 57, 57, 57},
    ErrorRow{std::errc::no_such_device_or_address, 68, 68, 68, 57},
    ErrorRow{std::errc::no_such_device, 68, 68, 68, 57},
};

constexpr ErrorRow kOtherwise{std::errc{}, 76, 53, 75, 75};

int column(const ErrorRow& row, FileOperation operation) noexcept
{
    switch (operation) {
    case FileOperation::find_directory:
        return row.find_directory;
    case FileOperation::open_input:
        return row.open_input;
    case FileOperation::open_binary:
        return row.open_binary;
    case FileOperation::transfer:
        return row.transfer;
    }
    return row.transfer;
}

} // namespace

int failure_for_error(int error, FileOperation operation) noexcept
{
#ifdef EDQUOT
    // Not a std::errc code, but a full quota is a full disk to the user.
    if (error == EDQUOT)
        error = static_cast<int>(std::errc::no_space_on_device);
#endif
    for (const auto& row : kRows) {
        if (static_cast<int>(row.error) == error)
            return column(row, operation);
    }
    return column(kOtherwise, operation);
}

} // namespace vrlx
