// The host's errno values and the file error each becomes.
#include "core/platform/posix/posix_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vrlx {
namespace {

TEST(PosixFileError, MapsEachErrno)
{
    // Some values share a result: ETXTBSY and EBUSY both become busy, ENOSPC and EDQUOT no_space,
    // EMFILE and ENFILE too_many_open. EACCES and EPERM stay apart. Zero maps to none, so a result
    // of success can be passed through the same function. EINVAL stands for the values without an
    // error of their own and becomes other.
    const std::pair<int, FileError> cases[] = {
        {0, FileError::none},
        {ENOENT, FileError::no_such_entry},
        {ENOTDIR, FileError::not_a_directory},
        {ELOOP, FileError::symlink_loop},
        {EACCES, FileError::access_denied},
        {EPERM, FileError::not_permitted},
        {EISDIR, FileError::is_a_directory},
        {EBADF, FileError::bad_handle},
        {EWOULDBLOCK, FileError::locked_elsewhere},
        {ETXTBSY, FileError::busy},
        {EBUSY, FileError::busy},
        {EROFS, FileError::read_only_file_system},
        {ENOSPC, FileError::no_space},
        {EDQUOT, FileError::no_space},
        {EFBIG, FileError::too_large},
        {EMFILE, FileError::too_many_open},
        {ENFILE, FileError::too_many_open},
        {ENAMETOOLONG, FileError::name_too_long},
        {EIO, FileError::io},
        {ENXIO, FileError::no_such_device},
        {ENODEV, FileError::no_such_device},
        {EINTR, FileError::interrupted},
        {ENOLCK, FileError::locks_unavailable},
        {EEXIST, FileError::already_exists},
        {EINVAL, FileError::other},
    };
    for (const auto& [error, expected] : cases) {
        // Several rows expect the same FileError, so the trace gives the errno that tells which of
        // them failed.
        SCOPED_TRACE(::testing::Message() << "errno " << error);
        EXPECT_EQ(file_error_from_errno(error), expected);
    }
}

} // namespace
} // namespace vrlx
