// The file errors and the failure each means, by operation.
#include "core/files/file_failure.h"

#include <gtest/gtest.h>

namespace vrlx {
namespace {

// Checks failure_for_error by walking one table in which each row names a file error, the
// operation that met it and the failure number expected. The operation counts as much as the
// error: no_such_entry gives 53 from open_input but 76 from open_binary, and no_space gives 67
// from open_binary but 61 from transfer. Rows are aggregate-initialised, so the members must stay
// in the order of the table's columns.
struct ErrorCase {
    FileError error;
    FileOperation operation;
    int failure;
    const char* why;
};

TEST(FileFailure, MapsEachErrorByOperation)
{
    // A pair that has no row is not pinned by this test, so a new error or operation needs rows of
    // its own. FileError::other fixes the fallback of each of the four operations used here: 53
    // for open_input, 75 for open_binary and transfer, 76 for find_directory.
    const ErrorCase cases[] = {
        {FileError::no_such_entry, FileOperation::open_input, 53, "the file is not there"},
        {FileError::no_such_entry, FileOperation::find_directory, 76, "a directory is not there"},
        {FileError::no_such_entry, FileOperation::open_binary, 76, "creating in a vanished directory"},
        {FileError::not_a_directory, FileOperation::open_input, 76, "a file where a directory should be"},
        {FileError::access_denied, FileOperation::open_input, 75, "access refused"},
        {FileError::access_denied, FileOperation::open_binary, 75, "refused even read-only"},
        {FileError::not_permitted, FileOperation::transfer, 75, "write refused"},
        {FileError::locked_elsewhere, FileOperation::open_binary, 70, "locked by another run"},
        {FileError::read_only_file_system, FileOperation::open_binary, 70, "write-protected"},
        {FileError::busy, FileOperation::open_binary, 70, "busy elsewhere"},
        {FileError::no_space, FileOperation::open_binary, 67, "no room for a new entry"},
        {FileError::no_space, FileOperation::transfer, 61, "disk full"},
        {FileError::too_large, FileOperation::transfer, 61, "beyond the largest file"},
        {FileError::too_many_open, FileOperation::open_input, 53, "no free handle"},
        {FileError::too_many_open, FileOperation::open_binary, 75, "no free handle for the binary open"},
        {FileError::io, FileOperation::transfer, 57, "hardware error"},
        {FileError::io, FileOperation::open_input, 57, "hardware error at open"},
        {FileError::no_such_device, FileOperation::open_binary, 68, "no such unit"},
        {FileError::name_too_long, FileOperation::open_input, 64, "name too long for the host"},
        {FileError::symlink_loop, FileOperation::open_input, 64, "a loop of links at the file"},
        {FileError::symlink_loop, FileOperation::open_binary, 64, "a loop of links at the binary open"},
        {FileError::symlink_loop, FileOperation::find_directory, 64, "a loop of links on the way"},
        {FileError::locks_unavailable, FileOperation::open_binary, 70, "a file system without locks"},
        {FileError::standard_output, FileOperation::open_input, 70, "the file standard output writes into"},
        {FileError::other, FileOperation::open_input, 53, "anything else at open_input"},
        {FileError::other, FileOperation::open_binary, 75, "anything else at open_binary"},
        {FileError::other, FileOperation::transfer, 75, "anything else in a transfer"},
        {FileError::other, FileOperation::find_directory, 76, "anything else on the way"},
    };
    for (const auto& c : cases) {
        // All rows share one expectation, so this text is what tells a reader which row failed.
        // EXPECT_EQ does not stop the loop, and one run shows each wrong row.
        SCOPED_TRACE(c.why);
        EXPECT_EQ(failure_for_error(c.error, c.operation), c.failure);
    }
}

} // namespace
} // namespace vrlx
