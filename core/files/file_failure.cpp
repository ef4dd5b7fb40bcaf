// The table of file errors and the failure each means for each kind of file operation.
#include "core/files/file_failure.h"

#include <array>

namespace vrlx {

namespace {

struct ErrorRow {
    FileError error;
    int find_directory;
    int open_input;
    int open_binary;
    int transfer;
};

// A lock held by another run and a read-only file system both count as "Permission denied"
// (70), as a sharing violation and a write-protected disk did, and so does a file system that
// cannot lock at all: the run would go unguarded against a second one. No space at creation
// is a full directory (67), during a write a full disk (61). The file that standard output
// writes into is in use already, as a shared file was (70). A loop of symbolic links leads to
// no file and no directory: the name itself is bad (64).
constexpr std::array kRows{
    ErrorRow{FileError::no_such_entry, 76, 53, 76, 75},
    ErrorRow{FileError::not_a_directory, 76, 76, 76, 75},
    ErrorRow{FileError::symlink_loop, 64, 64, 64, 64},
    ErrorRow{FileError::access_denied, 75, 75, 75, 75},
    ErrorRow{FileError::not_permitted, 75, 75, 75, 75},
    ErrorRow{FileError::is_a_directory, 75, 75, 75, 75},
    ErrorRow{FileError::bad_handle, 75, 75, 75, 75},
    ErrorRow{FileError::locked_elsewhere, 70, 70, 70, 70},
    ErrorRow{FileError::busy, 70, 70, 70, 70},
    ErrorRow{FileError::read_only_file_system, 70, 70, 70, 70},
    ErrorRow{FileError::no_space, 57, 53, 67, 61},
    ErrorRow{FileError::too_large, 57, 53, 75, 61},
    ErrorRow{FileError::too_many_open, 75, 53, 75, 75},
    ErrorRow{FileError::name_too_long, 64, 64, 64, 64},
    ErrorRow{FileError::io, 57, 57, 57, 57},
    ErrorRow{FileError::no_such_device, 68, 68, 68, 57},
    ErrorRow{FileError::locks_unavailable, 70, 70, 70, 70},
    ErrorRow{FileError::standard_output, 70, 70, 70, 70},
};

constexpr ErrorRow kOtherwise{FileError::other, 76, 53, 75, 75};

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

int failure_for_error(FileError error, FileOperation operation) noexcept
{
    for (const auto& row : kRows) {
        if (row.error == error)
            return column(row, operation);
    }
    return column(kOtherwise, operation);
}

} // namespace vrlx
