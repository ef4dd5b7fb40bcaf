// The host error codes and the failure each means, by operation.
#include "core/files/errno_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vrlx {
namespace {

// An error code alone does not decide the failure number, so each row pairs it with the operation
// that met it.
struct ErrorCase {
    int error;
    FileOperation operation;
    int failure;
    const char* why;
};

// ENOSPC shows why the operation matters: while opening it means no room for a directory entry and
// gives 67, while in a transfer it means a full disk and gives 61. ENOENT likewise gives 53 for a
// missing input file and 76 when a directory is missing. The four EINVAL rows stand for codes
// without a rule of their own and pin the fallback of each operation: 53, 75, 75 and 76. EMFILE at
// the two opens gives the same numbers as that fallback.
TEST(ErrnoFailure, MapsEachErrorByOperation)
{
    const ErrorCase cases[] = {
        {ENOENT, FileOperation::open_input, 53, "the file is not there"},
        {ENOENT, FileOperation::find_directory, 76, "a directory is not there"},
        {ENOENT, FileOperation::open_binary, 76, "creating in a vanished directory"},
        {ENOTDIR, FileOperation::open_input, 76, "a file where a directory should be"},
        {EACCES, FileOperation::open_input, 75, "access refused"},
        {EACCES, FileOperation::open_binary, 75, "refused even read-only"},
        {EPERM, FileOperation::transfer, 75, "write refused"},
        {EWOULDBLOCK, FileOperation::open_binary, 70, "locked by another run"},
        {EROFS, FileOperation::open_binary, 70, "write-protected"},
        {ETXTBSY, FileOperation::open_binary, 70, "busy elsewhere"},
        {ENOSPC, FileOperation::open_binary, 67, "no room for a new entry"},
        {ENOSPC, FileOperation::transfer, 61, "disk full"},
        {EDQUOT, FileOperation::transfer, 61, "a full quota is a full disk"},
        {EFBIG, FileOperation::transfer, 61, "beyond the largest file"},
        {EMFILE, FileOperation::open_input, 53, "no free handle"},
        {EMFILE, FileOperation::open_binary, 75, "no free handle for the binary open"},
        {EIO, FileOperation::transfer, 57, "hardware error"},
        {EIO, FileOperation::open_input, 57, "hardware error at open"},
        {ENXIO, FileOperation::open_binary, 68, "no such unit"},
        {ENAMETOOLONG, FileOperation::open_input, 64, "name too long for the host"},
        {EINVAL, FileOperation::open_input, 53, "anything else at open_input"},
        {EINVAL, FileOperation::open_binary, 75, "anything else at open_binary"},
        {EINVAL, FileOperation::transfer, 75, "anything else in a transfer"},
        {EINVAL, FileOperation::find_directory, 76, "anything else on the way"},
    };
    for (const auto& c : cases) {
        // Several rows share an error code or a failure number, so the reason is what tells them
        // apart when one fails.
        SCOPED_TRACE(c.why);
        EXPECT_EQ(failure_for_error(c.error, c.operation), c.failure);
    }
}

} // namespace
} // namespace vrlx
